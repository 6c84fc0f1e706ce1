/*
 * Converts the batch file between bytes and its separator values and rows, without touching the
 * disk. Writing leaves two CRs before each LF; SplitLines swallows one of them with the LF, and
 * the one left over tells ParseJobFile that a line came from this format. That mark decides
 * whether the leading lines are header values or rows.
 */
#include "filelist/job_file.h"

#include "platform/core/ascii_case.h"

namespace tkr {

namespace {

constexpr const char* kLineEnd = "\r\r\n";

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;  // the pair is one LF
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      continue;
    }
    line += c;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool EndsWithPrs(const std::string& s) { return s.size() >= 4 && AsciiLower(s.substr(s.size() - 4)) == ".prs"; }

}  // namespace

std::optional<std::string> FormatJobFile(const JobSeparatorValues& separators, const std::vector<JobFileRow>& rows,
                                         std::string* refused) {
  // Separator values pass the same test as row names, so `refused` may hold either.
  auto keeps = [&](const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos) return true;
    if (refused) *refused = text;
    return false;
  };
  std::string out;
  for (const std::string& value : separators) {
    if (!keeps(value)) return std::nullopt;
    out += value + kLineEnd;
  }
  for (const JobFileRow& row : rows) {
    if (!keeps(row.name)) return std::nullopt;
    out += (row.selected ? "" : "~") + row.name + kLineEnd;
  }
  return out;
}

bool IsWildcardRow(const std::string& line) { return line.find_first_of("*?") != std::string::npos; }

ParsedJobFile ParseJobFile(const std::string& bytes, bool twoHeaderCheck) {
  const std::vector<std::string> lines = SplitLines(bytes);
  ParsedJobFile parsed;
  int counter = 0;
  bool seenCr = false, headerChecked = false, readAgain = false;
  size_t i = 0;
  for (;;) {
    bool restarted = false;
    for (; i < lines.size(); ++i) {
      std::string line = lines[i];
      // Tested before the CR comes off: an empty header value is written as a line holding one CR
      // and must still count.
      if (line.empty() || line[0] == ';') continue;
      if (line.back() == '\r') {
        line.pop_back();
        seenCr = true;
      } else if (!seenCr) {
        // No CR seen so far, so there is no header: the increment below makes this 6, past the
        // four header slots.
        counter = 5;
      }
      ++counter;
      if (counter > 4) {
        // A row without a name ("" or "~" alone) names nothing: taken as a
        // name it would become the base or the working folder, and every
        // file there would print.
        if (!line.empty() && line != "~") parsed.rows.push_back(std::move(line));
        continue;
      }
      parsed.separators[counter - 1] = line;
      if (counter == 4 && twoHeaderCheck && !headerChecked) {
        headerChecked = true;
        const bool beforeEmpty = parsed.separators[0]->empty() && parsed.separators[1]->empty();
        // Lines "", "", "a.pdf", "b.pdf": the fourth is no .prs name, so reading starts over with
        // counter 2. The two empty lines then fill slots 2 and 3 and both PDFs become rows.
        // headerChecked prevents a second restart.
        if (line.size() > 1 && !EndsWithPrs(line) && beforeEmpty) {
          parsed.separators[2] = std::string();
          parsed.separators[3] = std::string();
          counter = 2;
          i = 0;
          restarted = true;
          break;
        }
      }
    }
    if (restarted) continue;
    // Two lines "x" and "y.prs" end with counter 2; the second reading puts them in slots 2 and 3
    // and leaves slots 0 and 1 empty. readAgain limits this to once.
    if (seenCr && counter >= 1 && counter <= 4 && !readAgain) {
      readAgain = true;
      for (auto& value : parsed.separators) value = std::string();
      counter = 2;
      i = 0;
      continue;
    }
    return parsed;
  }
}

}  // namespace tkr
