/*
 * Answers small questions a print run asks about names, files and processes. Rows are sorted into
 * documents and directives by name alone, with case-sensitive matching, some marks counting
 * anywhere in the name and others only at its end. The rest works on files: time limits from size,
 * option strings from settings lines, and the removal of work files whose owner, read from the
 * process id in the name, is gone. No state is kept between calls.
 */
#include "printengine/pass/run_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/ascii_case.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "platform/core/input_file.h"

namespace tkr {

namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool ContainsAny(std::string_view s, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts)
    if (Contains(s, p)) return true;
  return false;
}
bool EndsWithAny(std::string_view s, std::initializer_list<std::string_view> tails) {
  for (std::string_view t : tails)
    if (EndsWith(s, t)) return true;
  return false;
}

}  // namespace

std::string GetFileExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return AsciiLower(name.substr(dot + 1));
}

bool IsPrintableDocumentName(std::string_view name) {
  if (EndsWithAny(name, {".bat", ".BAT", ".vbs", ".VBS", ".prs", ".tra", ".pro", ".ppp", ".pfs", ".printer",
                         ".processing"}))
    return false;
  if (name == rowtext::kSeparatorName) return false;
  return !ContainsAny(name, {".control", ".paperorientation", ".paperscale", ".papercolor", ".papersize",
                             ".papercopies", ".paperduplex"});
}

// Here ".prs" and ".printer" count anywhere in the name, while IsPrintableDocumentName looks for
// them only at the end, so the two are not exact opposites.
bool IsDirectiveOrScriptName(std::string_view name) {
  return ContainsAny(name, {".control", ".prs", ".printer", ".paperorientation", ".vbs", ".paperscale",
                            ".papercolor", ".papersize", ".papercopies", ".paperduplex"}) ||
         EndsWithAny(name, {".tra", ".pro", ".bat", ".ppp", ".processing", ".pfs"});
}

bool IsMergedFileName(std::string_view name) {
  return Contains(name, "\\TKRMerged_") || Contains(name, "/TKRMerged_");
}

int CountPrintableRows(const ColorListCtrl& list) {
  int count = 0;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (list.GetItemText(row, col::kSelected) == rowtext::kNo) continue;
    std::string name = list.GetItemText(row, col::kFilename);
    if (IsMergedFileName(name)) continue;
    if (ContainsAny(name, {".control", ".printer", ".paperorientation", ".vbs", ".prs", ".paperscale", ".papercolor",
                           ".papersize", ".papercopies", ".paperduplex"}))
      continue;
    if (EndsWithAny(name, {".tra", ".bat", ".pro", ".ppp", ".processing", ".pfs"})) continue;
    ++count;
  }
  return count;
}

int PrintTimeout(const std::string& path, int& hangTimer, long long& size) {
  size = 0;
  InputFile in(path);
  if (!in) return 900000;
  std::error_code ec;
  auto bytes = std::filesystem::file_size(path, ec);
  size = ec ? 0 : static_cast<long long>(bytes);
  if (hangTimer < 2) hangTimer = 2;
  // Whole megabytes and whole fifths only: 52 MB with hangTimer 2 gives 10 + 2 = 12 minutes,
  // 720000 ms, and a file below 5 MB adds nothing.
  long long minutes = size / 1024 / 1024 / 5 + hangTimer;
  return static_cast<int>(minutes * 60000);
}

// A file with fewer than sixteen values still returns 1: the empty rest becomes 0 or empty text.
// When it cannot be opened, destination keeps its old content.
int BuildPdfPrintOptionString(const std::string& path, std::string& destination) {
  InputFile in(path);
  if (!in) return 0;
  std::array<std::string, 16> values;
  size_t n = 0;
  std::string line;
  while (n < values.size() && std::getline(in, line)) {
    if (line.size() > 255) line.resize(255);
    // Without this, a blank line of a CRLF file would hold "\r" and take a slot, shifting the
    // values after it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    values[n++] = line;
  }
  auto num = [&](int i) { return std::atoi(values[i].c_str()); };
  char buf[1024];
  // Three texts of at most 255 characters, thirteen numbers of at most 11 and 47 fixed characters
  // make 955, which fits the buffer.
  std::snprintf(buf, sizeof buf, "-c%d|-l%d|-S%d|-E%d|-D%d|-X%d|-K%d|-H%d|-M%d|-Z%d|-I%d|-C%d|-s%s|-P%s|-T%s|-p%d",
                num(0), num(1), num(2), num(3), num(4), num(5), num(6), num(7), num(8), num(9), num(10), num(11),
                values[12].c_str(), values[13].c_str(), values[14].c_str(), num(15));
  destination = buf;
  return 1;
}

void DeletePdfPrinterTempFiles(const std::string& tempFolder) {
  std::error_code ec;
  // The name is appended as it stands, so tempFolder must end with a separator; a missing file is
  // no error.
  std::filesystem::remove(tempFolder + "Tarnwick.ppp", ec);
}

long WorkFileOwner(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
  std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Only the part after the last dash is the id: "pass_start_7-345.prs" gives 345.
  if (std::size_t dash = middle.rfind('-'); dash != std::string_view::npos) middle = middle.substr(dash + 1);
  if (middle.empty() || middle.size() > 9) return 0;
  long pid = 0;
  for (char c : middle) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

namespace {

// The name a file was being written under when its process ended: an atomic
// write goes to "." + name + ".XXXXXX" first and is renamed when whole.
std::string_view NameBeingWritten(std::string_view temporary) {
  // The shortest possible form has nine characters: dot, one letter, dot and six more.
  // ".separator-12.prs.Ab12Cd" gives "separator-12.prs". The result points into the argument.
  if (temporary.size() < 9 || temporary.front() != '.') return {};
  const std::size_t dot = temporary.rfind('.');
  if (dot == 0 || temporary.size() - dot != 7) return {};
  return temporary.substr(1, dot - 1);
}

}  // namespace

// An owner counts as ended only when kill with signal 0 reports ESRCH; EPERM means that the
// process exists. An id that has been taken over by a new process therefore keeps the file.
int RemoveWorkFilesOfEndedProcesses(const std::string& folder, std::string_view prefix, std::string_view suffix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const int dirFd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    long owner = WorkFileOwner(entry->d_name, prefix, suffix);
    if (owner <= 0) owner = WorkFileOwner(NameBeingWritten(entry->d_name), prefix, suffix);
    if (owner <= 0 || owner == ::getpid()) continue;
    // A process that still runs may yet need its file.
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    // Links are not followed, so a link that has a matching name is left in place.
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

int RemoveStalePassFiles(const std::string& folder) {
  return RemoveWorkFilesOfEndedProcesses(folder, "pass_start_", ".prs") +
         RemoveWorkFilesOfEndedProcesses(folder, "_default_", ".prs");
}

}  // namespace tkr
