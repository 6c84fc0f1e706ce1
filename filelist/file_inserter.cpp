/*
 * Turns a path into rows of the main list. InsertItemsIntoList first saves the caller's columns in
 * the shared state, then sends folders to the scan hook and containers to ExpandContainer, and
 * leaves what remains to InsertDocument, which makes one row and fills its cells. Archives, WQX
 * folders and shortcuts lead back into InsertItemsIntoList directly or through hooks, so the
 * shared state and the list can change during a call. In InsertDocument the order of the writes
 * matters, because later steps overwrite cells or read what earlier ones put there. TakeOnce ends
 * the handling of list files that an unattended monitor pass found.
 */
#include "filelist/file_inserter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "core/set_aside.h"
#include "platform/core/ascii_case.h"
#include "platform/core/paths.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_icons.h"
#include "filelist/file_rows.h"
#include "filelist/page_count.h"
#include "platform/core/file_facts.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {

// A text shorter than `n` comes back whole, so short names can be compared without a range check.
// For "scan.zip", 3 gives "zip" and 4 gives ".zip".
std::string LastChars(const std::string& s, size_t n) { return s.size() >= n ? s.substr(s.size() - n) : s; }

// The comparison is exact in case, so callers list each spelling they accept.
bool EndsWithAny(const std::string& s, std::initializer_list<const char*> tails) {
  return std::any_of(tails.begin(), tails.end(), [&](const char* t) { return std::string_view(s).ends_with(t); });
}

// Gives local time, zero-padded from year to second, so that comparing two stamps as text also
// orders them by time. `tm_year` counts from 1900 and `tm_mon` from 0, hence the two additions.
std::string LocalStamp(time_t t) {
  struct tm tmv {};
  localtime_r(&t, &tmv);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
                tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
  return buf;
}

// What one open of the file tells: its size and times. A name that is not a
// regular file (a folder among them) cannot be opened.
struct DocumentFacts {
  bool opened = false;
  long long size = 0;
  std::string created, modified;
};

// Prefers facts already held for this path and opens the file itself only when there are none. On
// failure the result keeps `opened` false, size 0 and empty dates, and InsertDocument relies on
// these defaults.
DocumentFacts ReadFacts(const std::string& path) {
  DocumentFacts f;
  if (const FileFacts* held = FileFactsHold::For(path)) {
    if (held->fd < 0 || !held->regular) return f;
    f.opened = true;
    f.size = held->size;
    f.modified = LocalStamp(static_cast<time_t>(held->modified.tv_sec));
    // Without a recorded birth time the modified time stands in, so an opened file has both dates.
    f.created = held->hasBirthTime ? LocalStamp(static_cast<time_t>(held->created.tv_sec)) : f.modified;
    return f;
  }
  struct stat st {};
  int fd = OpenRegularFile(path, &st);
  if (fd < 0) return f;
  f.opened = true;
  f.size = static_cast<long long>(st.st_size);
  f.modified = LocalStamp(st.st_mtime);
  struct statx sx {};
  // The empty name with AT_EMPTY_PATH asks about the open descriptor, so the birth time belongs to
  // the same file as the size even if the name is replaced meanwhile. The mask is tested as well
  // because statx can succeed on a file system that has no birth time to give.
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    f.created = LocalStamp(static_cast<time_t>(sx.stx_btime.tv_sec));
  else
    f.created = f.modified;
  ::close(fd);
  return f;
}

// True when `target` lies inside `folder` (by whole path components).
bool InsideFolder(const std::string& target, const std::string& folder) {
  // realpath resolves symbolic links and ".." on both sides, so neither can disguise where the
  // target lies. It returns null for a path that does not exist, and the answer is then false.
  char* realTarget = ::realpath(target.c_str(), nullptr);
  char* realFolder = ::realpath(folder.c_str(), nullptr);
  bool inside = false;
  if (realTarget && realFolder) {
    std::string t = realTarget, f = realFolder;
    // The closing slash makes the prefix end at a component: "/in/" does not match "/inbox/a.pdf",
    // while "/in" would. The folder itself does not count as inside.
    if (!f.ends_with('/')) f += '/';
    inside = t.starts_with(f);
  }
  // realpath allocated these buffers with malloc; free accepts the null of a failed call.
  std::free(realTarget);
  std::free(realFolder);
  return inside;
}

}  // namespace

// Finds the keyword, reads the first page right behind its 9 letters and the last page behind the
// next dash. "my-file PAGERANGE2-5" gives 2 and 5: the dash search starts after the keyword, so
// the one in "my-file" is not used. The lower-case spelling wins if both occur. When the result is
// false, `first` and `last` are left untouched.
bool ParsePageRange(const std::string& text, int& first, int& last) {
  size_t b = text.find("PAGERANGE");
  size_t lower = text.find("pagerange");
  if (lower != std::string::npos) b = lower;
  if (b == std::string::npos) return false;
  first = b + 9 <= text.size() ? std::atoi(text.c_str() + b + 9) : 0;
  size_t dash = b + 9 <= text.size() ? text.find('-', b + 9) : std::string::npos;
  last = std::atoi(dash == std::string::npos ? text.c_str() : text.c_str() + dash + 1);
  return true;
}

int FileInserter::InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& c) {
  auto& job = state_.loadedJobFile;
  // These must be stored before a container is expanded: LoadAobFile takes the columns for the
  // rows of an untrusted list from this job record. Each nested insert overwrites them with its
  // own columns.
  job.moveTo = c.moveTo;
  job.moveToOnError = c.moveToOnError;
  job.fromDirectory = c.fromDirectory;
  job.addonParameters = c.addonParameters;
  job.processingParameters = c.processingParameters;
  job.printerUsed = c.printerUsed;

  if (path.ends_with("Thumbs.db")) return 1;
  if (hooks_.applyRowOptions) hooks_.applyRowOptions(c.colorOptions, c.separatorOptions, c.pdfPrintOptions);
  // A folder is never a row: its files are.
  const FileFacts* held = FileFactsHold::For(path);
  struct stat st {};
  // Held facts answer without touching the disk. Otherwise stat follows symbolic links, so a link
  // to a folder is scanned like the folder, and an empty path is not a folder.
  const bool folder = held && held->fd >= 0 ? held->folder
                                            : !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (folder) {
    if (hooks_.scanFolder) hooks_.scanFolder(path);
    else Report("Folders cannot be added here: " + path);
    return 1;
  }
  // True means the name has been dealt with, even if nothing was added, and must not become a row
  // as well.
  if (ExpandContainer(path, selected, c)) return 1;
  return InsertDocument(path, selected, c);
}

// Archives, job files, add-on lists, replication files and shortcuts.
bool FileInserter::ExpandContainer(const std::string& name, int selected, const InsertColumns& c) {
  const std::string ext3 = AsciiLower(LastChars(name, 3)), ext4 = AsciiLower(LastChars(name, 4));
  const bool archive = ext4 == ".zip" || ext4 == "7zip" || ext3 == ".7z" || ext3 == "rar";
  if (archive) {
    ZipOptions zip = settings_.zip;
    // The row's own zip options count only while the monitor runs; in other cases the general
    // settings apply.
    if (MonitorRuns() && !c.zipOptions.empty()) zip = ParseZipOptions(c.zipOptions, settings_.zip);
    // With extraction turned off, or with the "DL;" prefix, the archive falls through the tests
    // below and can end up as an ordinary row.
    if (!zip.dontExtract && !name.starts_with("DL;")) {
      ArchiveKind kind = ext4 == ".zip" ? ArchiveKind::kZip : ext3 == "rar" ? ArchiveKind::kRar : ArchiveKind::kSevenZip;
      if (!hooks_.extractArchive) {
        Report("Archives cannot be unpacked here; added as a file: " + name);
      } else {
        InsertColumns inner = c;
        // The extracted files do not inherit the printer of the archive's row.
        inner.printerUsed.clear();
        int result = hooks_.extractArchive(kind, name, selected, inner);
        // Zero means that the archive was not taken, and it goes on as a plain file. A positive
        // result lets it be deleted unless the options keep it. A negative one never deletes it
        // but hands it to TakeOnce as a failure.
        if (result != 0) {
          if (!zip.dontDelete && result > 0) ::unlink(name.c_str());
          // An archive that could not be unpacked whole would be unpacked
          // (and its good entries printed) again at every pass.
          if (result < 0) TakeOnce(name, c, "The archive could not be unpacked whole");
          return true;
        }
      }
    }
  }
  if (EndsWithAny(name, {".job", ".Job", ".JOB"})) {
    auto& job = state_.loadedJobFile;
    state_.wqxJobLoaded = true;
    job.path = name;
    // A WQX job adds its folder's files itself; any other job file is loaded.
    if (!LoadWqxJob(name, selected, c)) {
      if (hooks_.loadJobFile)
        hooks_.loadJobFile(name, c.moveTo, c.fromDirectory);
      else
        Report("Job files cannot be loaded here: " + name);
    }
    // A non-empty `fromDirectory` marks an unattended source; lists the user opened are not logged
    // as handled.
    if (!c.fromDirectory.empty() && hooks_.logPrintedFile) hooks_.logPrintedFile(name);
    // This comes after loading, because the loader reads the file under its present path and
    // TakeOnce may move it away.
    TakeOnce(name, c, std::string());
    return true;
  }
  if (name.ends_with(".aob")) {
    state_.wqxJobLoaded = true;
    if (hooks_.loadAobFile)
      hooks_.loadAobFile(name, c.fromDirectory);
    else
      Report("Add-on job files cannot be loaded here: " + name);
    if (!c.fromDirectory.empty() && hooks_.logPrintedFile) hooks_.logPrintedFile(name);
    TakeOnce(name, c, std::string());
    return true;
  }
  if (name.ends_with(".repl")) {
    state_.wqxJobLoaded = false;
    if (!hooks_.loadAobFile) {
      Report("Replication files cannot be loaded here: " + name);
      return true;
    }
    hooks_.loadAobFile(name, c.fromDirectory);
    TakeOnce(name, c, std::string());
    bool scheduler = hooks_.schedulerRunning && hooks_.schedulerRunning();
    // The replication is started from here only when neither the monitor nor the scheduler is
    // running.
    if (!MonitorRuns() && !scheduler && hooks_.runReplication) hooks_.runReplication();
    return true;
  }
  // With a replication file set, a file the monitor finds does not get a row of its own. The
  // replication file's rows are loaded instead, and those that carry the placeholder name receive
  // the found file's name. Archives and list files were tested earlier, so they are expanded
  // first.
  if (MonitorRuns() && !state_.monitorReplicationFile.empty() && !state_.replicationInProgress &&
      hooks_.loadAobFile) {
    state_.wqxJobLoaded = false;
    // The rows of the replication file come back through InsertItemsIntoList and reach this same
    // test. Without the flag each of them would load the replication file again, without end.
    state_.replicationInProgress = true;
    hooks_.loadAobFile(state_.monitorReplicationFile, std::string());
    for (int r = 0; r < list_.rowCount(); ++r)
      if (list_.GetItemText(r, col::kFilename) == rowtext::kReplicationName)
        list_.SetItemText(r, col::kFilename, name);
    state_.replicationInProgress = false;
    return true;
  }
  if (name.ends_with(".lnk")) {
    std::optional<std::string> target = hooks_.resolveShortcut ? hooks_.resolveShortcut(name) : std::nullopt;
    // A shortcut that cannot be resolved is dropped without a row, as is one whose target does not
    // exist.
    if (!target || target->empty()) return true;
    // A link that arrived unattended is not followed out of its folder.
    if (!c.fromDirectory.empty() && !InsideFolder(*target, c.fromDirectory)) {
      Report("Shortcut refused, its target lies outside " + c.fromDirectory + ": " + name);
      return true;
    }
    struct stat st {};
    if (::stat(target->c_str(), &st) != 0) return true;
    if (S_ISDIR(st.st_mode)) {
      if (hooks_.scanFolder) hooks_.scanFolder(*target);
    } else {
      InsertColumns inner = c;
      inner.printerUsed.clear();
      // The target goes through the whole decision again, so it may itself be an archive or a
      // list. `inner` keeps `fromDirectory`, so a further shortcut is held to the same folder.
      InsertItemsIntoList(*target, selected, inner);
    }
    return true;
  }
  return false;
}

// Compares the file's identity before and after the move hook, since the hook returns no result.
// If the same file still stands there, it is set aside, otherwise the next monitor pass would read
// it again.
void FileInserter::TakeOnce(const std::string& path, const InsertColumns& c, const std::string& failure) {
  // Files the user opened stay where they are; only those found by a monitor pass are taken.
  if (!MonitorRuns() || c.fromDirectory.empty()) return;
  FileIdentity before;
  if (!IdentityOf(path, &before)) return;  // already gone: deleted after loading
  // A file that was read well but has no Move To folder also goes to the error folder, if there is
  // one.
  const std::string target = failure.empty() && !c.moveTo.empty() ? c.moveTo : c.moveToOnError;
  if (!target.empty() && hooks_.moveListFile) hooks_.moveListFile(path, target, c.fromDirectory);
  FileIdentity after;
  // A missing file and a different one under the same name both mean that the original has left. A
  // target that only copies leaves the original in place, so that case continues to the set-aside
  // below.
  if (!IdentityOf(path, &after) || !(after == before)) {
    // Gone where it was sent; a failure is still reported.
    if (!failure.empty() && hooks_.logError) hooks_.logError(path, target, failure + "; moved to " + target + ".");
    return;
  }
  std::string why = failure.empty() ? "The list file was read and stays in its folder" : failure;
  why += target.empty() ? " (no folder to move it to)" : " (it could not be moved to " + target + ")";
  why += "; it is set aside and not taken again until it changes.";
  std::string error;
  // If setting aside fails as well, its error joins the reason, so the log line tells both.
  if (!SetAside(path, why, &error)) why += " " + error;
  Trace("Set aside: " + path + ": " + why + "\r\n");
  if (hooks_.logError) hooks_.logError(path, target, why);
}

// True means the file was handled as a WQX job, even if it added no rows; false makes
// ExpandContainer load it as an ordinary job file. A user file (kind 2) switches the user and
// still returns false.
bool FileInserter::LoadWqxJob(const std::string& name, int selected, const InsertColumns& c) {
  const WqxJobHooks& wqx = hooks_.wqx;
  const int kind = wqx.isJob ? wqx.isJob(name) : 0;
  if (kind == 2) {
    if (wqx.load) wqx.load(name);
    Report("Set to WQX userid: " + (wqx.userId ? wqx.userId() : std::string()));
    return false;  // read as any other job file
  }
  if (kind != 1) return false;
  // The job's folder may hold the job itself, or a job whose folder leads
  // back here: such a job is refused, not read again.
  std::optional<ListNesting::Scope> nested;
  // The scope lives in the optional declared outside this block, so the job stays registered until
  // the function returns, that is, while its folder's files are inserted. Inside the block it
  // would end too early to stop a loop.
  if (nesting_) {
    nested.emplace(*nesting_, name);
    if (!nested->Entered()) return true;
  }
  // The job's columns were taken from `c` when the insert began.
  auto& job = state_.loadedJobFile;
  const int documents = wqx.load ? wqx.load(name) : 0;
  if (documents <= 0) return true;
  InsertColumns columns = c;
  const std::string printer = wqx.printer ? wqx.printer() : std::string();
  // A printer named by the job replaces the caller's for its files, both in their columns and in
  // the shared job record.
  if (!printer.empty()) columns.printerUsed = job.printerUsed = printer;
  const std::string folder = wqx.monitorFolder ? wqx.monitorFolder() : std::string();
  if (folder.empty()) return true;
  // Every file of the job's folder, in name order.
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives no files instead of an exception.
  // The names are collected before the first insert, because inserting can delete archives from
  // this same folder.
  for (const auto& entry : std::filesystem::directory_iterator(paths::ToSlashes(folder), ec))
    if (entry.is_regular_file(ec)) files.push_back(entry.path().string());
  // Directory order is unspecified, so sorting makes the row order repeatable. It compares
  // characters, not numbers: "10.pdf" comes before "2.pdf".
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) InsertItemsIntoList(file, selected, columns);
  char line[64];
  std::snprintf(line, sizeof line, "WQX m_items: %d loaded from folder: ", list_.rowCount());
  Trace(line + folder + "\r\n");
  // The job file is deleted only in a monitor run with tracing off; a missing `traceOn` hook
  // counts as off. TakeOnce then finds the file gone and does nothing.
  if (!(wqx.traceOn && wqx.traceOn()) && MonitorRuns()) ::unlink(name.c_str());
  return true;
}

// Works in a fixed order: position, file facts, selection, the new row, pages, colour, then the
// remaining cells. A failed open does not stop it; the row is still made, and shows its state.
int FileInserter::InsertDocument(const std::string& original, int selected, const InsertColumns& c) {
  std::string name = original;
  // Cuts a doubled backslash after a colon to one, so C:\\a becomes C:\a. The search resumes at
  // the same colon, so a longer run also shrinks to one.
  for (size_t pos = 0; (pos = name.find(":\\\\", pos)) != std::string::npos;) name.erase(pos + 1, 1);
  Pump();

  int index = list_.rowCount();
  // Later tests win: the end of the list is the default, then the one-shot position, the EML
  // position and the PST position.
  if (state_.nextInsertPosition >= 0) index = state_.nextInsertPosition;
  if (state_.emlListMode && state_.emlListPosition >= 0) index = state_.emlListPosition;
  if (state_.pstListMode && state_.pstListPosition >= 0) index = state_.pstListPosition;
  // Cleared even when a message list position was used instead, so that it cannot misplace a later
  // row.
  state_.nextInsertPosition = -1;
  // Must be read now, because the checks below can change `selected` to 0 or 1 and the 9999 would
  // be lost.
  const bool replace = selected == 9999;

  DocumentFacts facts = ReadFacts(name);
  std::string sizeText = "0";
  if (!facts.opened) {
    if (!c.namedFile) selected = 0;
  } else {
    char buf[64];
    // Kilobytes with one decimal: 1536 bytes give "1.5", but 30 bytes give "0.0". Tests for an
    // empty file therefore use `facts.size` and not this text.
    std::snprintf(buf, sizeof buf, "%.1lf", static_cast<double>(facts.size) / 1024.0);
    sizeText = buf;
    Trace("file: " + name + ", bytes:" + std::to_string(facts.size) + "\r\n");
    if (hooks_.networkLog) hooks_.networkLog("File: " + name + ", bytes: " + std::to_string(facts.size));
    // An empty file the user named stays selected, so that its row fails
    // when the run reaches it instead of passing unnoticed.
    if (facts.size == 0 && !c.namedFile) selected = 0;
  }
  bool webRow = false;
  // These names need not be local files, so the deselection above is undone. `webRow` later spares
  // them the "no file" status.
  if (IsWebAddress(name) || IsRemoteItem(name) || IsAlwaysSelectedName(name)) {
    selected = 1;
    webRow = true;
  }

  // A replacement changes only the file name cell of the existing row. If the index is outside the
  // list no cell is written, but the name is still remembered.
  if (replace) {
    if (state_.replaceRowIndex >= 0 && state_.replaceRowIndex < list_.rowCount())
      list_.SetItemText(state_.replaceRowIndex, col::kFilename, name);
    state_.lastReplacedFileName = name;
    return 1;
  }

  if (list_.columnCount() < col::kColumnCount) list_.setColumnCount(col::kColumnCount);
  // A stored position may lie beyond the end if rows have gone since: with 3 rows, position 7
  // becomes 3.
  index = std::clamp(index, 0, list_.rowCount());
  const bool isYes = selected == 1 || name == rowtext::kReplicationName;
  const int row = list_.InsertItem(index, std::string(isYes ? rowtext::kYes : rowtext::kNo));
  // A message list keeps its order: each row goes below the one before.
  if (state_.emlListMode && state_.emlListPosition >= 0) state_.emlListPosition = row + 1;
  if (state_.pstListMode && state_.pstListPosition >= 0) state_.pstListPosition = row + 1;
  if (icons_)
    if (QTableWidgetItem* first = list_.item(row, col::kSelected)) first->setIcon(icons_->IconFor(name));
  state_.lastReplacedFileName.clear();
  list_.SetItemText(row, col::kFilename, name);

  // Pages.
  int pages = 0;
  std::string pagesText(rowtext::kUnknownPages);
  const bool count = !settings_.noPdfPages;
  if (EndsWithAny(name, {".pdf", ".PDF", ".Pdf"})) {
    if (count && facts.size != 0) {
      pages = CountPdfPagesShown(name, settings_.pdfOpenPassword, settings_.quietMode, hooks_.processingWindow);
      pagesText = FormatPages(pages, settings_.pageMask);
    }
    // A portfolio may show just one cover page, so a one-page PDF is tried as one, and so is each
    // PDF when counting is off. If the hook inserted something, the page text becomes "0", which
    // the portfolio test below looks for.
    if ((pages == 1 || settings_.noPdfPages) && hooks_.insertPortfolioFolder &&
        hooks_.insertPortfolioFolder(name, row, c) > 0)
      pagesText = "0";
    if (hooks_.extractPdfAttachments) hooks_.extractPdfAttachments(name, row, c);
  } else if (EndsWithAny(name, {".ps", ".PS"})) {
    if (count && facts.size != 0) {
      pages = CountPostScriptPages(name);
      pagesText = FormatPages(pages, settings_.pageMask);
    }
  } else if (EndsWithAny(name, {".pcl", ".PCL", ".dat", ".DAT"})) {
    if (count) {
      pages = CountPclPages(name);
      pagesText = FormatPages(pages, settings_.pageMask);
    }
  }
  // -1 marks a failed count. The row is deselected here and gets the "no file" status further
  // down, unless it is a web row.
  if (pages == -1) list_.SetItemText(row, col::kSelected, std::string(rowtext::kNo));
  list_.SetItemText(row, col::kPages, pagesText);
  bool colored = false;
  // This has to read the status before the other branch writes "ready" over it.
  if (list_.GetItemText(row, col::kStatus) == rowtext::kPortfolio && pagesText == "0") {
    list_.SetItemText(row, col::kSelected, std::string(rowtext::kNo));
    Trace("Set to not print because of portfolio\r\n");
    SetRowBackground(list_, row, rowcolor::kPortfolio);
    colored = true;
  } else {
    list_.SetItemText(row, col::kStatus, std::string(rowtext::kReady));
  }

  // Colour by kind.
  const bool separator = name == rowtext::kSeparatorName;
  // Read the other way round: the file has content, or the name is an always-selected one, or it
  // is the separator. An empty file of another kind gets no kind colour.
  if (!(facts.size == 0 && !IsAlwaysSelectedName(name) && !separator)) {
    if (IsDirectiveItemName(name)) {
      SetRowBackground(list_, row, rowcolor::kDirective);
      colored = true;
    } else if (IsProcessingItemName(name)) {
      SetRowBackground(list_, row, rowcolor::kProcessing);
      // Only the cell is shortened; `name` keeps the full path for the steps that follow.
      list_.SetItemText(row, col::kFilename, BareFileName(name));
      colored = true;
    }
  }
  if (separator) {
    list_.SetItemText(row, col::kSelected, std::string(rowtext::kYes));
    list_.SetItemText(row, col::kStatus, std::string(rowtext::kSeparatorStatus));
    SetRowBackground(list_, row, rowcolor::kSeparator);
    colored = true;
  }

  // Move To.
  std::string moveTo = c.moveTo;
  // The running schedule's folder beats the row's column, and the general Move To setting fills in
  // only when both are empty and no monitor runs. Message list mode then overrides the result:
  // ".msg" rows get no target and the other rows get the delete mark.
  if (hooks_.schedulerRunning && hooks_.schedulerRunning() && hooks_.scheduleMoveFolder) {
    std::string folder = hooks_.scheduleMoveFolder();
    if (!folder.empty()) moveTo = folder;
  }
  if (!MonitorRuns() && moveTo.empty() && settings_.alwaysMoveTo && !settings_.moveToDlg.empty())
    moveTo = settings_.moveToDlg;
  if (state_.emlListMode) moveTo = name.ends_with(".msg") ? "" : std::string(rowtext::kMoveDelete);
  list_.SetItemText(row, col::kMoveTo, moveTo);
  list_.SetItemText(row, col::kCreatedDate, facts.created);
  list_.SetItemText(row, col::kModifiedDate, facts.modified);

  if (pages == -1 || (facts.size == 0 && !separator)) {
    if (!webRow) {
      // An empty or unopened file that the user named keeps its tick, so the run reaches it and
      // reports the failure.
      if (!(c.namedFile && (!facts.opened || facts.size == 0)))
        list_.SetItemText(row, col::kSelected, std::string(rowtext::kNo));
      list_.SetItemText(row, col::kStatus, std::string(rowtext::kNoFile));
      ColorRowByState(list_, row, list_.GetItemText(row, col::kFilename), std::string(rowtext::kNoFile),
                      hooks_.colors);
      colored = true;
    }
  }
  list_.SetItemText(row, col::kFromDirectory, c.fromDirectory);
  list_.SetItemText(row, col::kSizeKB, sizeText);

  // Add-on parameters.
  if (c.addonParameters.empty()) {
    if (hooks_.addonClaims) {
      // Claims are applied in the order given, and each overwrites the cells of the one before, so
      // the last non-empty default stays. Command-line parameters then replace it, but parameters
      // from the caller's columns skip this whole branch.
      for (const AddonClaim& claim : hooks_.addonClaims(name)) {
        if (!claim.defaultParameters.empty()) list_.SetItemText(row, col::kAddonParameters, claim.defaultParameters);
        if (claim.countPages && !settings_.noPdfPages) {
          const bool watch = claim.watchOfficePasswords && hooks_.startOfficePasswordWatcher;
          // The watcher must be running before the count starts, because the count may wait at a
          // password prompt until it is answered.
          if (watch) hooks_.startOfficePasswordWatcher();
          if (claim.showCalculating) list_.SetItemText(row, col::kPages, "Calculating");
          int pages = claim.countPages();
          if (watch && hooks_.stopOfficePasswordWatcher) hooks_.stopOfficePasswordWatcher();
          list_.SetItemText(row, col::kPages, FormatPages(pages, settings_.pageMask));
        }
      }
    }
    if (!settings_.commandLineAddonParameters.empty())
      list_.SetItemText(row, col::kAddonParameters, settings_.commandLineAddonParameters);
  } else {
    list_.SetItemText(row, col::kAddonParameters, c.addonParameters);
  }
  const bool pdfName = AsciiLower(name).ends_with(".pdf");
  if (!c.processingParameters.empty() && pdfName)
    list_.SetItemText(row, col::kProcessingParameters, c.processingParameters);
  Trace("Printer to use: '" + c.printerUsed + "'\r\n");
  if (!c.printerUsed.empty()) list_.SetItemText(row, col::kPrinterUsed, c.printerUsed);
  if (!c.balancedPrinters.empty()) list_.SetItemText(row, col::kBalancedPrinters, c.balancedPrinters);
  // "0" counts as not set, so with a general priority of 3 the cell becomes "3". If neither gives
  // a priority, the cell is not written.
  if (!c.priority.empty() && c.priority != "0")
    list_.SetItemText(row, col::kPriority, c.priority);
  else if (settings_.printPriority > 0)
    list_.SetItemText(row, col::kPriority, std::to_string(settings_.printPriority));
  if (!c.printDirect.empty()) list_.SetItemText(row, col::kPrintDirect, c.printDirect);

  std::string addon = list_.GetItemText(row, col::kAddonParameters);
  int first = 0, last = 0;
  // A page range in the name fills the cell only if it is empty or begins with "INT", so other
  // add-on parameters are kept. "PAGERANGE2-5" gives "-s2|-e5".
  if ((addon.empty() || addon.starts_with("INT")) && ParsePageRange(name, first, last))
    list_.SetItemText(row, col::kAddonParameters, "-s" + std::to_string(first) + "|-e" + std::to_string(last));

  // For these files the processing cell is overwritten in turn: the caller's value from above,
  // then the command line's, then the add-on defaults, each only if not empty.
  if (pdfName || (hooks_.convertsToPdf && hooks_.convertsToPdf(AsciiLower(LastChars(name, 4)), name))) {
    if (!settings_.commandLineProcessingParameters.empty())
      list_.SetItemText(row, col::kProcessingParameters, settings_.commandLineProcessingParameters);
    if (hooks_.processingDefaults) {
      std::string defaults = hooks_.processingDefaults(name);
      if (!defaults.empty()) list_.SetItemText(row, col::kProcessingParameters, defaults);
    }
  }
  if (name.ends_with(".pro") && hooks_.rebuildProcessingParams) hooks_.rebuildProcessingParams(name);

  list_.SetItemText(row, col::kMoveToOnError, c.moveToOnError);
  list_.SetItemText(row, col::kFileTitle, BareFileName(name));
  list_.SetItemText(row, col::kExtraOptions, c.extraOptions);
  list_.SetItemText(row, col::kProfiling, c.profiling);
  list_.SetItemText(row, col::kZipOptions, c.zipOptions);
  list_.SetItemText(row, col::kColorOptions, c.colorOptions);
  list_.SetItemText(row, col::kSeparatorOptions, c.separatorOptions);
  list_.SetItemText(row, col::kPdfPrintOptions, c.pdfPrintOptions);
  Pump();
  // Colours set above for a kind or a missing file are kept; only an uncoloured row with profiling
  // text is coloured by its state.
  if (!colored && !c.profiling.empty())
    ColorRowByState(list_, row, list_.GetItemText(row, col::kFilename), list_.GetItemText(row, col::kStatus),
                    hooks_.colors);
  return 1;
}

}  // namespace tkr
