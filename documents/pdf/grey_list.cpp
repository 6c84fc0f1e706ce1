/*
 * Turns the grey list between file text and sorted, unique colour values, and merges new colours
 * into it. Reading runs from the whole file through ParseGreyList, which splits lines and hands
 * each to ParseLine; writing runs through FormatGreyList into one atomic replacement.
 * AddToGreyList joins both paths, and stops before writing if the read fails. No state is kept
 * between calls, so each call works from the file as it then stands.
 */
#include "documents/pdf/grey_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tkr {

namespace {

void SortUnique(std::vector<GreyColour>& colours) {
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
}

// One decimal number 0..255 at the start of `text`, consuming it.
bool TakeChannel(std::string_view& text, unsigned& value) {
  size_t digits = 0;
  value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
    // Checked at each digit, so a long run of digits stops here before the value can overflow.
    // Leading zeros pass: "007" gives 7.
    if (value > 255) return false;
    ++digits;
  }
  if (digits == 0) return false;
  text.remove_prefix(digits);
  return true;
}

bool ParseLine(std::string_view line, GreyColour& colour) {
  unsigned rgb[3];
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (line.empty() || line.front() != ',') return false;
      line.remove_prefix(1);
    }
    if (!TakeChannel(line, rgb[i])) return false;
  }
  // Anything after the third number, even a space, makes the line invalid.
  if (!line.empty()) return false;
  colour = MakeGreyColour(rgb[0], rgb[1], rgb[2]);
  return true;
}

}  // namespace

std::string GreyListPath(std::string_view settingsFolder) {
  std::string path(settingsFolder);
  path += kGreyListFileName;
  return path;
}

bool ParseGreyList(std::string_view bytes, std::vector<GreyColour>& colours, std::string& error) {
  std::vector<GreyColour> parsed;
  int lineNumber = 0;
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A last line without "\n" gives npos; all that remains is then consumed, which ends the loop.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // The header is skipped on the first line only; further down it fails as a colour.
    if (lineNumber == 1 && line == kGreyListHeader) continue;
    GreyColour colour = 0;
    if (!ParseLine(line, colour)) {
      error = "The grey list is damaged at line " + std::to_string(lineNumber) +
              ": a line must hold three numbers from 0 to 255, separated by commas.";
      return false;
    }
    parsed.push_back(colour);
  }
  SortUnique(parsed);
  // Assigned only once every line has parsed, so a failure leaves the caller's colours untouched.
  colours = std::move(parsed);
  return true;
}

std::string FormatGreyList(std::vector<GreyColour> colours) {
  SortUnique(colours);
  std::string bytes(kGreyListHeader);
  bytes += "\r\n";
  for (GreyColour c : colours) {
    bytes += std::to_string((c >> 16) & 0xFF);
    bytes += ',';
    bytes += std::to_string((c >> 8) & 0xFF);
    bytes += ',';
    bytes += std::to_string(c & 0xFF);
    bytes += "\r\n";
  }
  return bytes;
}

bool ReadGreyList(const std::string& path, std::vector<GreyColour>& colours, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    // This relies on errno still being the one from the failed read, so no other call may come
    // between.
    if (errno == ENOENT) {
      colours.clear();
      return true;
    }
    error = "Can't read the grey list " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!ParseGreyList(bytes, colours, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

WriteResult WriteGreyList(const std::string& path, const std::vector<GreyColour>& colours) {
  return WriteFileAtomic(path, FormatGreyList(colours));
}

int AddToGreyList(const std::string& path, const std::vector<GreyColour>& added, std::string& error) {
  std::vector<GreyColour> colours;
  if (!ReadGreyList(path, colours, error)) return -1;
  std::vector<GreyColour> fresh;
  for (GreyColour c : added)
    if (!std::binary_search(colours.begin(), colours.end(), c)) fresh.push_back(c);
  // Repeats within the added colours would otherwise inflate the returned count.
  SortUnique(fresh);
  if (fresh.empty()) return 0;
  // Appending breaks the sort order; FormatGreyList restores it when writing.
  colours.insert(colours.end(), fresh.begin(), fresh.end());
  WriteResult written = WriteGreyList(path, colours);
  if (!written) {
    error = written.error;
    return -1;
  }
  return static_cast<int>(fresh.size());
}

}  // namespace tkr
