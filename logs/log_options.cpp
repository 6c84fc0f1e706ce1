/*
 * Loads and saves two small settings files made of one key per line, some with a value after a
 * semicolon. Loading starts from the defaults and lets each known key change one field, so a
 * missing file or key leaves the default standing. Saving builds the whole text anew and hands it
 * to WriteFileAtomic. The check file also carries the clean-up stamp on its first line, so both of
 * its writers read the old content before they replace it.
 */
#include "logs/log_options.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace tkr {

namespace {

const char* kLogSetup = "log_setup.ini";
const char* kCheckFile = "printlogcheck.ini";

// The file's lines without their line ends (LF, CR LF); false when it
// cannot be opened.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

// Returns the text before the first semicolon, or the whole line when there is none. The value
// ends at the next semicolon: "EVERY;15;x" gives the key "EVERY" and the value "15". A line
// without a semicolon gives an empty value.
std::string KeyOf(const std::string& line, std::string* value = nullptr) {
  std::size_t semi = line.find(';');
  if (value) *value = semi == std::string::npos ? std::string() : line.substr(semi + 1);
  if (value) {
    std::size_t next = value->find(';');
    if (next != std::string::npos) value->resize(next);
  }
  return line.substr(0, semi);
}

}  // namespace

int LoadLogSetup(const std::string& folder, LogFileOptions& o) {
  o = LogFileOptions{};
  std::vector<std::string> lines;
  if (!ReadLines(folder + kLogSetup, lines)) return -2;
  for (const std::string& line : lines) {
    std::string value;
    std::string key = KeyOf(line, &value);
    // A value that is empty or does not start with a number reads as 0. The on/off keys further
    // down ignore it: their mere presence switches the option on.
    int number = std::atoi(value.c_str());
    if (key == "EVERY") o.scheduleCount = number;
    else if (key == "OLDEREVERY") o.ageCount = number;
    else if (key == "EVERYCTRL") o.scheduleUnit = number;
    else if (key == "OLDEREVERYCTRL") o.ageUnit = number;
    else if (key == "NOLONGER") o.clearMissing = 1;
    else if (key == "KEEPLOGS") o.keepCleared = 1;
    else if (key == "CLEAROLDER") o.clearOlder = 1;
    else if (key == "RUNSTARTUP") o.runStartup = 1;
    else if (key == "RUNMONITOR") o.runMonitor = 1;
  }
  return 0;
}

WriteResult SaveLogSetup(const std::string& folder, const LogFileOptions& o) {
  std::string text;
  // The on/off options are written as bare keys and left out when off, since loading takes any
  // such line as on, whatever follows the key.
  if (o.clearMissing) text += "NOLONGER\r\n";
  if (o.keepCleared) text += "KEEPLOGS\r\n";
  if (o.clearOlder) text += "CLEAROLDER\r\n";
  text += "EVERY;" + std::to_string(o.scheduleCount) + "\r\n";
  text += "OLDEREVERY;" + std::to_string(o.ageCount) + "\r\n";
  text += "EVERYCTRL;" + std::to_string(o.scheduleUnit) + "\r\n";
  text += "OLDEREVERYCTRL;" + std::to_string(o.ageUnit) + "\r\n";
  if (o.runStartup) text += "RUNSTARTUP\r\n";
  if (o.runMonitor) text += "RUNMONITOR\r\n";
  return WriteFileAtomic(folder + kLogSetup, text);
}

int LoadPrintLogCheckOptions(const std::string& folder, PrintLogCheckOptions& o) {
  o = PrintLogCheckOptions{};
  std::vector<std::string> lines;
  if (!ReadLines(folder + kCheckFile, lines)) return -2;
  for (const std::string& line : lines) {
    std::string key = KeyOf(line);
    if (key == "NOFILENAME") o.checkFileName = false;
    else if (key == "NOFILESIZE") o.checkFileSize = false;
    else if (key == "NOCREATEDDATE") o.checkCreatedDate = false;
    else if (key == "NOMODIFIEDDATE") o.checkModifiedDate = false;
  }
  return 0;
}

bool IsCleanupStamp(const std::string& line) {
  int v[6];
  int used = 0;
  // %n does not count towards the six conversions; it stores how many characters they used. For
  // "2026-12-16 08:00:00" that is 19, the whole length, and the loop below then accepts nothing
  // but blanks after it. Only the shape is tested, not whether the numbers make a real date.
  if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &used) != 6)
    return false;
  for (std::size_t i = static_cast<std::size_t>(used); i < line.size(); ++i)
    if (line[i] != ' ') return false;
  return true;
}

WriteResult SavePrintLogCheckOptions(const std::string& folder, const PrintLogCheckOptions& o) {
  std::vector<std::string> lines;
  ReadLines(folder + kCheckFile, lines);
  std::string text;
  // The stamp has to stay first, because ReadCleanupStamp looks at no other line. Its LF is put
  // back here since ReadLines took it off.
  if (!lines.empty() && IsCleanupStamp(lines.front())) text += lines.front() + "\n";
  if (!o.checkFileName) text += "NOFILENAME\r\n";
  if (!o.checkFileSize) text += "NOFILESIZE\r\n";
  if (!o.checkCreatedDate) text += "NOCREATEDDATE\r\n";
  if (!o.checkModifiedDate) text += "NOMODIFIEDDATE\r\n";
  return WriteFileAtomic(folder + kCheckFile, text);
}

bool ReadCleanupStamp(const std::string& folder, std::string& stamp, bool& fileExists) {
  std::vector<std::string> lines;
  fileExists = ReadLines(folder + kCheckFile, lines);
  // `stamp` is left untouched on failure, and `fileExists` tells a missing file from one without a
  // stamp.
  if (!fileExists || lines.empty() || !IsCleanupStamp(lines.front())) return false;
  stamp = lines.front();
  return true;
}

WriteResult WriteCleanupStamp(const std::string& folder, const std::string& stamp) {
  // The other lines go back byte for byte, line ends included.
  std::string old;
  ReadWholeFile(folder + kCheckFile, old);
  std::string rest = old;
  std::size_t firstEnd = old.find('\n');
  std::string first = old.substr(0, firstEnd);
  while (!first.empty() && first.back() == '\r') first.pop_back();
  // Only an old stamp is dropped. With "2026-12-16 08:00:00" and LF before "NOFILESIZE", the rest
  // starts at offset 20; when the first line is an option instead, the whole old text stays and
  // moves below the new stamp.
  if (!old.empty() && IsCleanupStamp(first)) rest = firstEnd == std::string::npos ? "" : old.substr(firstEnd + 1);
  return WriteFileAtomic(folder + kCheckFile, stamp + "\n" + rest);
}

}  // namespace tkr
