// The add-on job parameter files of the list service: ".aob" files (and the
// ".repl" replication files read like them) with the first fifteen column
// texts of every row and the four separator-page values.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/mode_flags.h"
#include "filelist/aob_file.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/directive_names.h"
#include "filelist/file_list_service.h"
#include "filelist/file_rows.h"
#include "platform/core/ascii_case.h"
#include "platform/core/atomic_file.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {
constexpr const char* kDefaultAob = "default.aob";

bool IsReplicationName(const std::string& path) { return path.size() >= 5 && path.ends_with(".repl"); }
}  // namespace

bool IsAobName(const std::string& path) {
  return path.size() > 4 && AsciiLower(path.substr(path.size() - 4)) == ".aob";
}

namespace {

// What a cell may hold so that the file gives it back: no line break, and a
// ";" only as part of the "DL;" and "INT;" prefixes that the reader shields.
bool CellKeepsInFile(const std::string& text) {
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1)) {
    const bool dl = at >= 2 && text.compare(at - 2, 3, "DL;") == 0;
    const bool internal = at >= 3 && text.compare(at - 3, 4, "INT;") == 0;
    if (!dl && !internal) return false;
  }
  return true;
}
}  // namespace

std::optional<std::string> FileListService::ReadAobBytes(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::to_string(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::to_string(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

void FileListService::ApplyAobSeparators(const std::array<std::optional<std::string>, 4>& values) {
  if (!env_.jobs.setSeparators) return;
  JobSeparatorValues now{};
  if (env_.jobs.separators) now = env_.jobs.separators();
  bool changed = false;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i]) {
      now[i] = *values[i];
      changed = true;
    }
  if (changed) env_.jobs.setSeparators(now);
}

void FileListService::EndAobLoad() {
  loadedRowCount_ = env_.list->rowCount();
  if (env_.setItemCount) env_.setItemCount(loadedRowCount_);
  UpdatePrintAsOne();
}

void FileListService::LoadAobFile(const std::string& path, const std::string& confinedTo) {
  jobPath_ = path;
  const bool replication = IsReplicationName(path);
  if (!replication) SetJobWindowTitle();
  if (!replication && confinedTo.empty() && env_.jobs.addRecentFile) env_.jobs.addRecentFile(path);
  std::string code;
  std::optional<std::string> bytes = ReadAobBytes(path, code);
  if (!bytes) {
    if (env_.hooks.trace) env_.hooks.trace("Can't read aob parameters file.: " + path + ", code: " + code + "\r\n");
    if (!g_ServiceMode && env_.jobs.message) env_.jobs.message(path, "Can't read aob parameters file.");
    return;
  }
  // Its rows may name further lists, never one being read now.
  ListNesting::Scope nested(nesting_, path);
  if (!nested.Entered()) return;
  // A list that arrived unattended sets its rows' cells (folders, printer,
  // add-on values) and the separator pages only when no one but this user
  // (or root) could have written it; otherwise its rows get their file names
  // alone and the columns of the insertion that found it.
  std::string untrusted;
  const bool trusted = confinedTo.empty() || FileAndFolderOursAlone(path, &untrusted);
  InsertColumns found;
  if (!trusted) {
    const auto& job = state_.loadedJobFile;
    found.moveTo = job.moveTo;
    found.moveToOnError = job.moveToOnError;
    found.fromDirectory = job.fromDirectory;
    found.addonParameters = job.addonParameters;
    found.processingParameters = job.processingParameters;
    found.printerUsed = job.printerUsed;
    if (env_.hooks.trace)
      env_.hooks.trace("Only the file names of " + path + " are used, its other cells are dropped: " + untrusted +
                       "\r\n");
  }
  ParsedAobFile parsed = ParseAobFile(*bytes, replication);
  for (std::size_t line : parsed.skippedLines) {
    std::string text = "Line " + std::to_string(line) + " of " + path + " is longer than " +
                       std::to_string(kAobLineLimit) + " characters and was skipped";
    if (env_.hooks.trace) env_.hooks.trace(text + "\r\n");
    if (env_.hooks.report) env_.hooks.report(text);
  }
  if (trusted) ApplyAobSeparators(parsed.separators);

  ColorListCtrl& list = *env_.list;
  const bool wasHeld = printAsOneHeld_;
  const bool outermost = scanDepth_++ == 0;
  if (outermost) {
    list.SetRedraw(false);
    printAsOneHeld_ = true;
  }
  for (const std::vector<std::string>& tokens : parsed.rows) {
    const std::string& name = tokens[1];
    if (!confinedTo.empty() && !ResolvesInside(name, confinedTo)) {
      std::string text = "Add-on job file row refused, it names something outside " + confinedTo + ": " + name;
      if (env_.hooks.trace) env_.hooks.trace(text + "\r\n");
      if (env_.hooks.report) env_.hooks.report(text);
      continue;
    }
    const int before = list.rowCount();
    if (!trusted) {
      // A directive item would set the printer or its settings for the rows after it.
      if (IsDirectiveItemName(name) || IsProcessingItemName(name)) {
        std::string text = "Add-on job file row refused, a list from another user cannot set options: " + name;
        if (env_.hooks.trace) env_.hooks.trace(text + "\r\n");
        if (env_.hooks.report) env_.hooks.report(text);
        continue;
      }
      InsertItemsIntoList(name, tokens[0].empty() || tokens[0][0] != 'N' ? 1 : 0, found);
      continue;
    }
    InsertItemsIntoList(name, tokens[0].empty() || tokens[0][0] != 'N' ? 1 : 0, InsertColumns{});
    // The saved texts belong to what this line added; a line that added
    // nothing must not overwrite a row an earlier line made.
    if (list.rowCount() <= before) continue;
    const int last = list.rowCount() - 1;
    for (std::size_t m = 2; m < tokens.size() && static_cast<int>(m) < list.columnCount(); ++m)
      list.SetItemText(last, static_cast<int>(m), tokens[m]);
  }
  if (outermost) {
    list.SetRedraw(true);
    HoldPrintAsOneUpdates(wasHeld);
  }
  --scanDepth_;
  EndAobLoad();
}

void FileListService::OnLoadAob() {
  if (env_.jobs.controlsToMembers) env_.jobs.controlsToMembers();
  if (!env_.jobs.chooseFile) return MissingHook("the batch file dialog");
  std::string path = env_.jobs.chooseFile(JobFileDialog::kAobLoad);
  if (path.empty()) return;
  // The old list stays until the chosen file can be read.
  if (::access(path.c_str(), R_OK) != 0) {
    if (env_.jobs.message) env_.jobs.message(path, "Can't read aob parameters file.");
    return;
  }
  env_.list->DeleteAllItems();
  if (env_.setItemCount) env_.setItemCount(0);
  LoadAobFile(path);
}

void FileListService::OnAppendAob() {
  if (env_.jobs.controlsToMembers) env_.jobs.controlsToMembers();
  if (!env_.jobs.chooseFile) return MissingHook("the batch file dialog");
  std::string path = env_.jobs.chooseFile(JobFileDialog::kAobAppend);
  if (path.empty()) return;
  jobPath_ = path;
  SetJobWindowTitle();
  if (env_.jobs.addRecentFile) env_.jobs.addRecentFile(path);
  std::string code;
  std::optional<std::string> bytes = ReadAobBytes(path, code);
  if (!bytes) {
    if (env_.jobs.message) env_.jobs.message(path, "Can't read job parameters file.");
    return;
  }
  ParsedAobFile parsed = ParseAobFile(*bytes, false);
  for (std::size_t line : parsed.skippedLines)
    if (env_.hooks.report)
      env_.hooks.report("Line " + std::to_string(line) + " of " + path + " is longer than " +
                        std::to_string(kAobLineLimit) + " characters and was skipped");
  ApplyAobSeparators(parsed.separators);
  // Rows come back as saved: nothing is expanded, counted or examined.
  ColorListCtrl& list = *env_.list;
  list.SetRedraw(false);
  for (std::vector<std::string> tokens : parsed.rows) {
    if (!tokens[0].empty() && tokens[0].back() == ' ') tokens[0].pop_back();
    const int row = list.rowCount();
    list.InsertItem(row, tokens[0]);
    for (std::size_t m = 1; m < tokens.size() && static_cast<int>(m) < list.columnCount(); ++m)
      list.SetItemText(row, static_cast<int>(m), tokens[m]);
  }
  list.SetRedraw(true);
  EndAobLoad();
}

void FileListService::OnSaveAob() {
  if (env_.list->rowCount() == 0) {
    if (env_.jobs.message) env_.jobs.message("No Files to Save", "Save Error!");
    return;
  }
  if (jobPath_.empty()) jobPath_ = kDefaultAob;
  WriteAobFile();
}

void FileListService::OnSaveAobAs() {
  if (env_.list->rowCount() == 0) {
    if (env_.jobs.message) env_.jobs.message("No Files to Save", "Save Error!");
    return;
  }
  if (env_.jobs.controlsToMembers) env_.jobs.controlsToMembers();
  if (!env_.jobs.chooseFile) return MissingHook("the batch file dialog");
  std::string path = env_.jobs.chooseFile(JobFileDialog::kAobSaveAs);
  if (path.empty()) return;
  jobPath_ = path;
  SetJobWindowTitle();
  WriteAobFile();
}

// The list goes over the file in one step: a failure leaves the old file as
// it was and is never announced as saved.
void FileListService::WriteAobFile() {
  auto tell = [this](const std::string& text, const std::string& caption) {
    if (env_.jobs.message) env_.jobs.message(text, caption);
  };
  const ColorListCtrl& list = *env_.list;
  std::vector<std::vector<std::string>> rows;
  rows.reserve(static_cast<std::size_t>(list.rowCount()));
  for (int r = 0; r < list.rowCount(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < kAobColumns; ++c) {
      std::string text = c < list.columnCount() ? list.GetItemText(r, c) : std::string();
      if (!CellKeepsInFile(text))
        return tell(jobPath_ + "\n\nRow " + std::to_string(r + 1) + ", column " + std::to_string(c) +
                        " holds a line break or a \";\", which an add-on job file cannot keep; nothing was saved:\n" +
                        text,
                    "Can't write to aob file.");
      cells.push_back(std::move(text));
    }
    rows.push_back(std::move(cells));
  }
  JobSeparatorValues separators{};
  if (env_.jobs.separators) separators = env_.jobs.separators();
  WriteResult written = WriteFileAtomic(jobPath_, FormatAobFile(separators, rows));
  if (!written) return tell(jobPath_ + "\n\n" + written.error, "Can't write to aob file.");
  SetJobWindowTitle();
  tell(jobPath_, "Addon Job Parameters Saved OK");
}

}  // namespace tkr
