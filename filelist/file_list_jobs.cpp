// The batch-file commands of the list service: loading, appending and saving
// ".job" files, and the window title that names the current one.
#include <unistd.h>

#include <QTableWidget>

#include "core/program.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"
#include "platform/core/ascii_case.h"
#include "platform/core/atomic_file.h"

namespace tkr {

namespace {
constexpr const char* kDefaultJob = "default.job";
}  // namespace

void FileListService::InstallJobLoader() {
  JobLoaderHooks h;
  const JobListHooks& jobs = env_.jobs;
  h.separators = jobs.separators;
  h.setSeparators = jobs.setSeparators;
  h.insert = [this](const std::string& path, int selected, const InsertColumns& c) {
    InsertItemsIntoList(path, selected, c);
  };
  h.filesMatching = jobs.filesMatching;
  h.download = jobs.download;
  h.message = jobs.message;
  h.report = env_.hooks.report;
  h.pumpMessages = [this] {
    if (env_.hooks.pumpMessages) env_.hooks.pumpMessages();
  };
  h.trace = env_.hooks.trace;
  h.jobRelative = jobs.jobRelative;
  h.deleteAfterLoad = jobs.deleteAfterLoad;
  h.profileText = jobs.profileText;
  jobLoader_ = std::make_unique<JobFileLoader>(std::move(h), nesting_);
  // A ".job" added as a row is read by the same reader; one that came from a
  // monitored folder may name only that folder's files.
  if (!env_.hooks.loadJobFile)
    env_.hooks.loadJobFile = [this](const std::string& path, const std::string& moveTo, const std::string& from) {
      JobLoadRequest r;
      r.reader = JobReader::kOther;
      r.path = path;
      r.moveTo = moveTo;
      r.baseFolder = from;
      r.unattended = !from.empty();
      r.confinedTo = from;
      return LoadJob(std::move(r));
    };
  if (!env_.hooks.loadAobFile)
    env_.hooks.loadAobFile = [this](const std::string& path, const std::string& from) {
      LoadAobFile(path, from);
      return 1;
    };
}

int FileListService::LoadJob(JobLoadRequest r) {
  // Every list the user loads goes on the recent-file list (Load Batch File
  // put it there before choosing the reader); lists that arrived unattended
  // do not.
  if (!r.unattended && r.reader != JobReader::kRecent && env_.jobs.addRecentFile) env_.jobs.addRecentFile(r.path);
  if (r.reader == JobReader::kOther) {
    r.addonParameters = state_.loadedJobFile.addonParameters;
    r.processingParameters = state_.loadedJobFile.processingParameters;
    r.printerUsed = state_.loadedJobFile.printerUsed;
  }
  // Many rows at once: redraw and the print-as-one offer wait for the end.
  const bool wasHeld = printAsOneHeld_;
  const bool outermost = scanDepth_++ == 0;
  if (outermost) {
    env_.list->SetRedraw(false);
    printAsOneHeld_ = true;
  }
  std::string read = jobLoader_->Load(r);
  if (outermost) {
    env_.list->SetRedraw(true);
    HoldPrintAsOneUpdates(wasHeld);
  }
  --scanDepth_;
  loadedRowCount_ = env_.list->rowCount();
  if (env_.setItemCount) env_.setItemCount(loadedRowCount_);
  return read.empty() ? 0 : 1;
}

int FileListService::LoadJobFileOther(const std::string& path, const std::string& moveTo,
                                      const std::string& sourceFolder) {
  JobLoadRequest r;
  r.reader = JobReader::kOther;
  r.path = path;
  r.moveTo = moveTo;
  r.baseFolder = sourceFolder;
  jobPath_ = path;
  int result = LoadJob(std::move(r));
  SetJobWindowTitle();
  return result;
}

void FileListService::LoadJobFile(const std::string& jobFile, const std::string& baseFolder) {
  JobLoadRequest r;
  r.reader = JobReader::kScheduled;
  r.path = jobFile;
  r.baseFolder = baseFolder;
  jobPath_ = jobFile;
  LoadJob(std::move(r));
  SetJobWindowTitle();
}

void FileListService::LoadMailList(const std::string& list, int position, bool mailbox,
                                   const std::string& confinedTo) {
  // No list (the module wrote none) adds no rows and asks nothing.
  if (::access(list.c_str(), R_OK) != 0) {
    if (env_.hooks.trace) env_.hooks.trace("No message list to load: " + list + "\r\n");
    return;
  }
  bool& mode = mailbox ? state_.pstListMode : state_.emlListMode;
  int& at = mailbox ? state_.pstListPosition : state_.emlListPosition;
  mode = true;
  at = position;
  JobLoadRequest r;
  r.reader = JobReader::kScheduled;
  r.path = list;
  r.unattended = true;
  r.confinedTo = confinedTo;
  LoadJob(std::move(r));
  mode = false;
  at = -1;
}

void FileListService::OnLoadJobFile() {
  if (env_.jobs.controlsToMembers) env_.jobs.controlsToMembers();
  if (!env_.jobs.chooseFile) return MissingHook("the batch file dialog");
  std::string path = env_.jobs.chooseFile(JobFileDialog::kLoad);
  if (path.empty()) return;
  // The old list stays until the chosen file can be read.
  if (::access(path.c_str(), R_OK) != 0) {
    if (env_.jobs.message) env_.jobs.message(path, "Can't read job parameters file.");
    return;
  }
  env_.list->DeleteAllItems();
  if (env_.setItemCount) env_.setItemCount(0);
  UpdatePrintAsOne();
  if (env_.jobs.addRecentFile) env_.jobs.addRecentFile(path);
  if (path.size() >= 4 && AsciiLower(path.substr(path.size() - 4)) == "jobx") return LoadJobxFile(path);
  jobPath_ = path;
  JobLoadRequest r;
  r.reader = JobReader::kRecent;
  r.path = path;
  LoadJob(std::move(r));
  SetJobWindowTitle();
}

void FileListService::LoadJobxFile(const std::string& path) {
  if (!env_.jobs.runJobxSources) return MissingHook("the .jobx source runner");
  std::optional<std::string> downloaded = env_.jobs.runJobxSources(path);
  if (!downloaded) {
    if (env_.jobs.message) env_.jobs.message(path, "Can't read jobX parameters file.");
    return;
  }
  if (!downloaded->empty()) DoScanDir(*downloaded, "", 1, 1, 0);
  if (env_.hooks.report) env_.hooks.report("JobX file load done");
}

void FileListService::AppendJobFile() {
  if (env_.jobs.controlsToMembers) env_.jobs.controlsToMembers();
  if (!env_.jobs.chooseFile) return MissingHook("the batch file dialog");
  std::string path = env_.jobs.chooseFile(JobFileDialog::kAppend);
  if (path.empty()) return;
  jobPath_ = path;
  SetJobWindowTitle();
  JobLoadRequest r;
  r.reader = JobReader::kAppend;
  r.path = path;
  LoadJob(std::move(r));
}

void FileListService::OnClearAll() {
  jobPath_ = kDefaultJob;
  env_.list->DeleteAllItems();
  if (env_.setItemCount) env_.setItemCount(0);
  UpdatePrintAsOne();
  if (env_.jobs.clearSeparators) env_.jobs.clearSeparators();
}

void FileListService::SaveJobFile() {
  if (env_.list->rowCount() == 0) {
    if (env_.jobs.message) env_.jobs.message("No Files to Save", "Save Error!");
    return;
  }
  if (jobPath_.empty()) jobPath_ = kDefaultJob;
  // The list came from an add-on job file: written again as one, or the
  // saved column texts (add-on parameters and the rest) would be lost.
  if (IsAobName(jobPath_)) return WriteAobFile();
  WriteJobFile();
}

void FileListService::SaveJobFileAs() {
  if (env_.list->rowCount() == 0) {
    if (env_.jobs.message) env_.jobs.message("No Files to Save", "Save Error!");
    return;
  }
  if (env_.jobs.controlsToMembers) env_.jobs.controlsToMembers();
  if (!env_.jobs.chooseFile) return MissingHook("the batch file dialog");
  std::string path = env_.jobs.chooseFile(JobFileDialog::kSaveAs);
  if (path.empty()) return;
  jobPath_ = path;
  SetJobWindowTitle();
  WriteJobFile();
}

// Writes the list over the current job file in one step: a failure leaves
// the old file as it was and is never announced as saved.
void FileListService::WriteJobFile() {
  auto tell = [this](const std::string& text, const std::string& caption) {
    if (env_.jobs.message) env_.jobs.message(text, caption);
  };
  std::vector<JobFileRow> rows;
  const ColorListCtrl& list = *env_.list;
  for (int r = 0; r < list.rowCount(); ++r)
    rows.push_back({list.GetItemText(r, col::kFilename), list.GetItemText(r, col::kSelected) != "No"});
  JobSeparatorValues separators{};
  if (env_.jobs.separators) separators = env_.jobs.separators();
  std::string refused;
  std::optional<std::string> bytes = FormatJobFile(separators, rows, &refused);
  if (!bytes)
    return tell(jobPath_ + "\n\nA line break in this name cannot be kept in a job file, nothing was saved:\n" + refused,
                "Can't write to job file.");
  WriteResult written = WriteFileAtomic(jobPath_, *bytes);
  if (!written) return tell(jobPath_ + "\n\n" + written.error, "Can't write to job file.");
  SetJobWindowTitle();
  tell(jobPath_, "Job Parameters Saved OK");
}

void FileListService::SetJobWindowTitle() {
  if (env_.jobs.setWindowTitle) env_.jobs.setWindowTitle(ProgramCaption() + " v" + kVersion + "  [" + jobPath_ + "]");
}

}  // namespace tkr
