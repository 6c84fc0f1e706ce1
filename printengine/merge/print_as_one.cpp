/*
 * Joins runs of selected PDF rows into merged files, so that each run prints as one job.
 * PrintasOneFile walks the list, and Prepare first downloads or converts a row where needed.
 * JoinRow appends it to the open group, and InsertMerged writes the group out and puts it in the
 * list as a new row. The group is described by groupOpen_, groupFirst_ and the session in merge_,
 * which have to change together. A stop by the user goes through UndoAll, which takes back what
 * this call did.
 */
#include "printengine/merge/print_as_one.h"

#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "platform/secrets/secrets.h"
#include "printengine/run_state.h"
#include "settings/general_setup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tkr {

namespace {

constexpr const char* kMergedPrefix = "TKRMerged_";
// Also serves as a marker: RevertDoneAppend and UndoAll find appended rows by this exact status
// text.
constexpr const char* kDoneAppend = "Done Append";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsMergedFile(const std::string& name) {
  return name.find(std::string("/") + kMergedPrefix) != std::string::npos ||
         name.find(std::string("\\") + kMergedPrefix) != std::string::npos;
}

// The process that made a merged file: its names read
// "TKRMerged_<time><number>-<pid>-<unique>.pdf".
long MakerOf(const std::string& name) {
  if (!StartsWith(name, kMergedPrefix) || !EndsWith(name, ".pdf")) return 0;
  std::size_t dash = name.find('-');
  if (dash == std::string::npos) return 0;
  std::size_t end = name.find('-', dash + 1);
  if (end == std::string::npos || end == dash + 1) return 0;
  // "TKRMerged_17000000003-4321-Ab12Cd.pdf" gives 4321. A name that does not fit the pattern gives
  // 0, which callers treat as no maker.
  std::string digits = name.substr(dash + 1, end - dash - 1);
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return 0;
  // Nine digits at most keep the number within the range of a 32-bit pid.
  if (digits.size() > 9) return 0;
  return std::atol(digits.c_str());
}

}  // namespace

// Opens the file rather than just looking it up, so one that exists but cannot be read counts as
// absent.
bool MergedFileExists(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int RemoveStaleMergedFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  // The descriptor belongs to dir and is closed by closedir. Working relative to it keeps the
  // checks and removals in the folder that was opened.
  const int dirFd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    long pid = MakerOf(name);
    // The kill below sends no signal, it only asks whether the pid exists. ESRCH alone proves it
    // gone: a permission error means a live process of another user, so that file stays.
    if (pid <= 0 || pid == ::getpid()) continue;
    // A process that still runs may yet print its file.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    // Links are not followed, and anything but a regular file is left in place.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

std::vector<std::string> RemoveOwnMergedFiles(const std::string& folder) {
  std::vector<std::string> removed;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return removed;
  const int dirFd = ::dirfd(dir);
  std::string base = folder;
  // The returned names are full paths, so the folder needs its slash before a name is added.
  if (!base.empty() && base.back() != '/') base += '/';
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (MakerOf(name) != ::getpid()) continue;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(dirFd, name.c_str(), 0) == 0) removed.push_back(base + name);
  }
  ::closedir(dir);
  return removed;
}

// "INT:3-7" gives 3 and 7, and "INT:5" gives 5 and 99999. Without the "INT" prefix both outputs
// keep the caller's values.
bool IntPageRange(const std::string& addonParameters, int& first, int& last) {
  if (!StartsWith(addonParameters, "INT")) return false;
  first = addonParameters.size() > 4 ? std::atoi(addonParameters.c_str() + 4) : 0;
  std::size_t dash = addonParameters.find('-');
  last = dash == std::string::npos ? 99999 : std::atoi(addonParameters.c_str() + dash + 1);
  return true;
}

// merge_ is built from p_.library, so p_ must be declared before it in the class.
PrintAsOne::PrintAsOne(Parts parts) : p_(std::move(parts)), merge_(p_.library) {
  if (!p_.workFolder.empty() && p_.workFolder.back() != '/') p_.workFolder += '/';
}

std::string PrintAsOne::Cell(int row, int column) const { return p_.list.GetItemText(row, column); }

void PrintAsOne::SetStatus(int row, const std::string& status) {
  p_.list.SetItemText(row, col::kStatus, status);
  p_.host.ColorRow(row);
}

void PrintAsOne::Trace(const std::string& line) { p_.host.Trace(secrets::MaskAddressPasswords(line)); }

// With start time 1700000000, number 3 and pid 4321 the name is
// "TKRMerged_17000000003-4321-XXXXXX.pdf". The six X are a template that mkostemps fills in later.
void PrintAsOne::FormMergedName(int number) {
  mergedName_ = std::string(kMergedPrefix) + std::to_string(startTime_) + std::to_string(number) + "-" +
                std::to_string(::getpid()) + "-XXXXXX.pdf";
}

// Searches strictly below the given row, so -1 starts at the top. A cell that does not begin with
// "N" counts as selected, even an empty one.
int PrintAsOne::NextSelected(int after) const {
  for (int row = after + 1, rows = p_.list.GetItemCount(); row < rows; ++row)
    if (!StartsWith(Cell(row, col::kSelected), "N")) return row;
  return -1;
}

bool PrintAsOne::Appendable(int row) const {
  // A prepared row is judged by its downloaded or converted file, not by the name in the list.
  auto it = prepared_.find(row);
  const std::string file = Lower(it != prepared_.end() ? it->second.file : Cell(row, col::kFilename));
  return EndsWith(file, ".pdf") && !StartsWith(file, "http:") && !StartsWith(file, "https:") && !IsMergedFile(file);
}

// Works once per row: the result is kept in prepared_, so a row already seen through look-ahead is
// not fetched or converted again. kDone does not mean success, and a stopped row is not recorded.
PrintAsOne::Prep PrintAsOne::Prepare(int row, bool lookAhead) {
  if (prepared_.count(row)) return Prep::kDone;
  const std::string name = Cell(row, col::kFilename);
  const std::string lower = Lower(name);
  Prepared prep{name, false};
  // A plain web address of a PDF is neither downloaded nor converted here, and Appendable then
  // turns it down.
  const bool webPdf = (StartsWith(lower, "http:") || StartsWith(lower, "https:")) && EndsWith(lower, ".pdf");
  const bool download = StartsWith(lower, "dl;http://") || StartsWith(lower, "dl;https://");
  const bool convert = !webPdf && p_.host.WantsConversion(row, name);
  if (!download && !convert) {
    prepared_[row] = prep;
    return Prep::kDone;
  }
  const char* which = lookAhead ? "2" : "1";
  if (download) {
    // Drops the three characters of "dl;" and keeps the address.
    const std::string address = name.substr(3);
    const std::string shown = secrets::MaskSecrets(name);
    if (Cell(row, col::kStatus) != "Downloaded") {
      p_.host.SetProgressAction("Downloading file");
      p_.host.SetStatusText("Downloading file: " + shown);
      p_.host.SendNetworkLogLine("Downloading HTTP file: " + shown);
      Trace(std::string(which) + "PrintAsOne Downloading file: " + shown);
      SetStatus(row, "Downloading");
      PrintAsOneHost::Download got = p_.host.DownloadHttpFile(address);
      if (got.stopped) {
        p_.host.SetStatusText("Stopped by user.");
        SetStatus(row, "Ready.");
        return Prep::kStopped;
      }
      if (got.path.empty()) {
        // Nothing to append: the row ends any run it would have joined.
        SetStatus(row, "Error - " + secrets::MaskSecrets(got.error.empty() ? "the download failed" : got.error));
        // The entry without a file name is not appendable, and its presence keeps a later Prepare
        // from trying the download again.
        prepared_[row] = Prepared{};
        return Prep::kDone;
      }
      SetStatus(row, "Downloaded");
      prep.file = got.path;
    } else {
      prep.file = p_.host.DownloadedPath(address);
    }
    Trace(std::string(which) + (lookAhead ? "PrintAsOne Downloading HTTP file fn2: " : "PrintAsOne Downloading HTTP file fn: ") +
          prep.file);
    Trace("PrintAsOne DL;http ConvertFileToPDF? : " + prep.file);
  }
  if (!EndsWith(Lower(prep.file), ".pdf")) {
    unsigned char converted = 0;
    // If conversion fails, prep.file keeps its old name, which does not end in ".pdf", so the row
    // cannot join.
    std::string pdf = p_.host.ConvertItemToPdf(prep.file, converted, row);
    if (converted && !pdf.empty()) {
      prep.file = pdf;
      prep.converted = true;
    }
  } else {
    prep.converted = true;
  }
  // Fills in the page count only where the list still shows it as unknown.
  if (prep.converted && Cell(row, col::kPages) == rowtext::kUnknownPages && !p_.settings.noPdfPages)
    p_.list.SetItemText(row, col::kPages, FormatPages(p_.host.GetPageCount(prep.file), p_.settings.pageMask != 0));
  prepared_[row] = prep;
  return Prep::kDone;
}

bool PrintAsOne::AddToMergedPdf(const std::string& source, const std::string&, const std::string& addonParameters) {
  // The whole file is the default range, kept unless the parameters begin with "INT".
  int first = 1, last = INT_MAX;
  IntPageRange(addonParameters, first, last);
  if (merge_.Files() > 0) p_.host.SetStatusText("Appending file:" + source);
  lastError_ = merge_.Add(source, p_.openPassword, first, last);
  return lastError_.empty();
}

bool PrintAsOne::JoinRow(int row) {
  const std::string file = prepared_.count(row) ? prepared_[row].file : Cell(row, col::kFilename);
  SetStatus(row, "Appending");
  if (AddToMergedPdf(file, p_.workFolder + mergedName_, Cell(row, col::kAddonParameters))) {
    SetStatus(row, kDoneAppend);
    // The first row to join marks the group's start. It later serves as the model for the merged
    // row and as the lower limit when statuses are reverted.
    if (!groupOpen_) groupFirst_ = row;
    groupOpen_ = true;
    return true;
  }
  p_.host.SetStatusText("Error appending file: " + file);
  Trace("PrintasOneFile: " + lastError_);
  // One failed file gives up the whole group, since the rows before it sit in the same document.
  // They return to "Ready." below, while this row keeps its error.
  merge_.Discard();
  FormMergedName(row + 1);
  SetStatus(row, "Error - " + lastError_);
  p_.host.StopOnErrorCheck(row);
  if (groupOpen_) RevertDoneAppend(row - 1);
  groupOpen_ = false;
  return false;
}

// Every row of the open group is printable one by one again, also across
// unselected rows inside the run.
void PrintAsOne::RevertDoneAppend(int fromRow) {
  for (int row = fromRow; row >= 0 && row >= groupFirst_; --row)
    if (Cell(row, col::kStatus) == kDoneAppend) SetStatus(row, "Ready.");
}

void PrintAsOne::ShiftPrepared(int fromRow) {
  // Built as a new map because moving keys in place could overwrite a neighbour. From row 3 on,
  // keys 2, 3 and 4 become 2, 4 and 5.
  std::map<int, Prepared> shifted;
  for (auto& [row, prep] : prepared_) shifted[row >= fromRow ? row + 1 : row] = std::move(prep);
  prepared_ = std::move(shifted);
}

bool PrintAsOne::InsertMerged(int position) {
  groupOpen_ = false;
  const int likeRow = groupFirst_;
  std::string path = p_.workFolder + mergedName_;
  std::string problem;
  // Replaces the X in path itself and creates the file, which reserves a unique name for Save to
  // write over. The 4 is the length of ".pdf".
  int fd = ::mkostemps(path.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    problem = "Can't make the merged file in " + p_.workFolder + ": " + std::strerror(errno);
    merge_.Discard();
  } else {
    ::close(fd);
    problem = merge_.Save(path);
    if (problem.empty() && !MergedFileExists(path)) problem = "The merged file " + path + " can't be read.";
    if (problem.empty() && !p_.host.InsertMergedRow(path, position, likeRow))
      problem = "The merged file " + path + " could not be added to the list.";
    // Whichever step failed, the reserved file must not stay behind.
    if (!problem.empty()) ::unlink(path.c_str());
  }
  FormMergedName(position + 1);
  if (!problem.empty()) {
    p_.host.SetStatusText("Error appending file: " + problem);
    Trace("PrintasOneFile: " + problem);
    RevertDoneAppend(position - 1);
    return false;
  }
  // UndoAll knows the merged rows by these paths, so only a file that reached the list is
  // recorded.
  made_.push_back(path);
  Trace("PrintasOneFile merged file: " + path);
  // The new row pushed the rows from this position down by one, and the keys of prepared_ have to
  // follow.
  ShiftPrepared(position);
  return true;
}

// After a stop nothing of this call stays: the merged rows and files go and
// the appended rows are printable one by one, as the pass will print them.
void PrintAsOne::UndoAll() {
  merge_.Discard();
  groupOpen_ = false;
  // Goes from the bottom up, so deleting a row does not move the ones still to be visited.
  for (int row = p_.list.GetItemCount() - 1; row >= 0; --row) {
    const std::string file = Cell(row, col::kFilename);
    if (std::find(made_.begin(), made_.end(), file) != made_.end()) {
      p_.list.DeleteItem(row);
      ::unlink(file.c_str());
    } else if (Cell(row, col::kStatus) == kDoneAppend) {
      SetStatus(row, "Ready.");
    }
  }
  made_.clear();
}

// Returns 0 when nothing was merged because there are too few rows or the user stopped, and 1
// otherwise, also when merging is switched off. Take a.pdf, b.pdf, c.txt, d.pdf, with c.txt not
// converted: a and b join, c ends the run and the merged row goes in at 2. The walk resumes at c,
// now row 3, and d stays single because nothing follows it.
int PrintAsOne::PrintasOneFile() {
  PrintRunState& st = p_.state;
  Trace("PrintasOneFile m_appendAll: " + std::to_string(st.m_appendAll) +
        ", m_monAppendAll: " + std::to_string(st.m_monAppendAll));
  if (!st.m_appendAll && !st.m_monAppendAll) return 1;
  startTime_ = static_cast<long long>(std::time(nullptr));
  FormMergedName(0);
  Trace("PrintasOneFile g_tempAppendFilename: " + p_.workFolder + mergedName_);
  st.printAsOne = 0;
  if (p_.list.GetItemCount() < 2) return 0;
  // What an earlier call left must go first, since its row numbers may no longer fit the list.
  prepared_.clear();
  made_.clear();
  merge_.Discard();
  groupOpen_ = false;
  groupFirst_ = -1;

  int start = 0;
  for (;;) {
    if (start >= p_.list.GetItemCount() - 1) return 1;
    const int first = start > 0 ? NextSelected(start - 1) : NextSelected(-1);
    const int next = first < 0 ? -1 : NextSelected(first);
    // Rows merged before stay merged: answering 0 would have the pass print
    // them one by one as well as in their merged file.
    if (first < 0 || next < 0) return made_.empty() ? 0 : 1;
    bool restart = false;
    for (int row = first; row < p_.list.GetItemCount() && !restart; ++row) {
      // Must come before the Appendable test, which needs the prepared file name.
      if (!StartsWith(Cell(row, col::kSelected), "N") && Prepare(row, false) == Prep::kStopped) {
        UndoAll();
        return 0;
      }
      if (!StartsWith(Cell(row, col::kSelected), "Y")) continue;
      if (Appendable(row)) {
        // An open group takes the next appendable row without looking ahead. A first row joins
        // only if the next selected row can be appended too, so a lone PDF is not merged.
        bool join = groupOpen_;
        if (!join) {
          const int ahead = NextSelected(row);
          if (ahead >= 0) {
            if (Prepare(ahead, true) == Prep::kStopped) {
              UndoAll();
              return 0;
            }
            join = Appendable(ahead);
          }
        }
        if (join && !JoinRow(row)) {
          // The failed row is passed over, and the rows after it may form a new group.
          start = row + 1;
          restart = true;
        }
        continue;
      }
      if (groupOpen_) {
        // A merged row of an earlier call ends the run like any other row.
        InsertMerged(row);
        // After an insertion this is the row that ended the run, moved down by one, so the merged
        // row above it is not visited.
        start = row + 1;
        restart = true;
      }
    }
    if (!restart) {
      // A run that reaches the end of the list has no row to close it, so its merged row goes in
      // last.
      if (groupOpen_) InsertMerged(p_.list.GetItemCount());
      return 1;
    }
  }
}

}  // namespace tkr
