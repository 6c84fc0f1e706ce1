#include "filelist/aob_file.h"

#include "platform/core/ascii_case.h"

namespace tkr {

namespace {

// Lines as the reader sees them: up to each LF, one CR before the LF dropped
// (so a line the writer ended CR CR LF keeps one CR); a last line without LF
// counts too.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t lf = bytes.find('\n', start);
    std::size_t end = lf == std::string::npos ? bytes.size() : lf;
    std::size_t stop = end;
    if (lf != std::string::npos && stop > start && bytes[stop - 1] == '\r') --stop;
    lines.push_back(bytes.substr(start, stop - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

// A settings file's name: the fourth header line of a file with an
// after-separator is such a name, never the first row.
bool IsPrs(const std::string& line) { return AsciiLower(line).ends_with(".prs"); }

void DropOneTrailingBlank(std::string& token) {
  if (!token.empty() && token.back() == ' ') token.pop_back();
}

}  // namespace

std::string FormatAobFile(const JobSeparatorValues& separators, const std::vector<std::vector<std::string>>& rows) {
  static const std::string kEnd = "\r\r\n";
  std::string out;
  for (const std::string& value : separators) out += value + kEnd;
  for (const auto& row : rows) {
    for (int c = 0; c < kAobColumns; ++c) {
      if (c < static_cast<int>(row.size())) out += row[c];
      out += " ;";
    }
    out += kEnd;
  }
  return out;
}

std::vector<std::string> SplitAobRow(const std::string& line) {
  // A remote address ("DL;...") and the internal PDF options ("INT;2-3")
  // carry a ";" of their own: shielded for the split, given back where they
  // begin a cell (inside a cell they stay shielded, as ":").
  std::string shielded = line;
  bool hadDl = false, hadInt = false;
  auto shield = [&shielded](const std::string& from, const std::string& to) {
    bool found = false;
    for (std::size_t at = shielded.find(from); at != std::string::npos; at = shielded.find(from, at + to.size())) {
      shielded.replace(at, from.size(), to);
      found = true;
    }
    return found;
  };
  hadDl = shield("DL;", "DL:");
  hadInt = shield("INT;", "INT:");
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < shielded.size()) {
    if (shielded[at] == ';') {
      ++at;
      continue;
    }
    std::size_t end = shielded.find(';', at);
    if (end == std::string::npos) end = shielded.size();
    std::string token = shielded.substr(at, end - at);
    if (hadDl && token.compare(0, 3, "DL:") == 0) token[2] = ';';
    if (hadInt && token.compare(0, 4, "INT:") == 0) token[3] = ';';
    tokens.push_back(std::move(token));
    at = end;
  }
  for (std::size_t m = 1; m < tokens.size(); ++m) DropOneTrailingBlank(tokens[m]);
  return tokens;
}

ParsedAobFile ParseAobFile(const std::string& bytes, bool replication) {
  const std::vector<std::string> lines = SplitLines(bytes);
  ParsedAobFile parsed;
  bool seenCr = false, firstPass = true;
  int counter = 0;
  for (;;) {
    bool rewindAllowed = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      if (line.size() > kAobLineLimit) {
        if (firstPass) parsed.skippedLines.push_back(i + 1);
        continue;
      }
      if (line.empty() || line[0] == ';') continue;
      if (line.back() == '\r') {
        if (!replication) {
          line.pop_back();
          seenCr = true;
        } else {
          // A replication file's CR is no header mark; it is not part of
          // the last cell either.
          line.pop_back();
          if (!seenCr) counter = 5;
        }
      } else if (!seenCr) {
        counter = 5;
      }
      ++counter;
      if (counter <= 4) {
        parsed.separators[counter - 1] = line;
        if (counter == 4 && rewindAllowed && line.size() > 1 && !IsPrs(line) && parsed.separators[0]->empty() &&
            parsed.separators[1]->empty()) {
          // Two header lines only, then documents: the file's first two
          // lines are the after-values.
          parsed.separators[2] = std::string();
          parsed.separators[3] = std::string();
          counter = 2;
          rewindAllowed = false;
          i = static_cast<std::size_t>(-1);  // from the first line again
        }
        continue;
      }
      std::vector<std::string> tokens = SplitAobRow(line);
      // A row whose Filename cell is empty names nothing: as a name it would
      // be the working folder.
      if (tokens.size() >= 2 && !tokens[1].empty()) parsed.rows.push_back(std::move(tokens));
    }
    if (seenCr && counter >= 1 && counter <= 4 && firstPass) {
      // Header lines and no row: read again, its first lines then being the
      // after-values and the rest rows.
      for (auto& value : parsed.separators) value = std::string();
      parsed.rows.clear();
      firstPass = false;
      counter = 2;
      continue;
    }
    return parsed;
  }
}

}  // namespace tkr
