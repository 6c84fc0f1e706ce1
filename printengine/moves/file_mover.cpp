#include "printengine/moves/file_mover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/set_aside.h"
#include "core/string_table.h"
#include "platform/core/file_facts.h"
#include "platform/core/file_move.h"
#include "platform/core/folder_syncs.h"
#include "platform/core/open_writers.h"
#include "platform/core/paths.h"
#include "platform/core/regular_file.h"
#include "platform/core/trash.h"
#include "platform/ui/message_pump.h"
#include "settings/general_setup.h"

namespace tkr {
namespace {

namespace fs = std::filesystem;

// A converted PDF lies alone in a folder of its own ("conv-...") in the
// private work folder: once the PDF is gone, so is its folder. rmdir takes an
// empty folder only and follows no link.
void RemoveConversionFolder(const std::string& pdf) {
  const std::string folder = paths::FolderPart(pdf);
  if (folder.size() < 2) return;
  const std::string leaf = paths::FileNamePart(folder.substr(0, folder.size() - 1));
  if (leaf.rfind("conv-", 0) != 0) return;
  try {
    if (paths::WithTrailingSeparator(paths::FolderPart(folder.substr(0, folder.size() - 1))) !=
        paths::WithTrailingSeparator(paths::PrivateWorkFolder()))
      return;
  } catch (std::exception&) {
    return;
  }
  ::rmdir(folder.c_str());
}

constexpr int kPrintErrorMail = 2;
constexpr int kBaseTries = 200;
constexpr int kVersionLimit = 999999;
// The CloseApp add-on's answer when it found and ended the program.
constexpr int kWordProcessorEnded = 999;
constexpr int kRetriesAfterWordProcessor = 100;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsCopyText(const std::string& moveTo) {
  return StartsWith(moveTo, "copy:") || StartsWith(moveTo, "Copy:") || StartsWith(moveTo, "COPY:");
}

bool IsMergedFile(const std::string& path) {
  return path.find("/TKRMerged_") != std::string::npos || path.find("\\TKRMerged_") != std::string::npos;
}

// True when a component of the path is "..": a target built from a Move To
// text, a file's subfolders and a placeholder must stay under its folder.
bool LeadsOutOfFolder(const std::string& path) {
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

long long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// "DD-MM-YYYY" of a time in local time.
std::string DayText(std::time_t t) {
  struct tm lt {};
  localtime_r(&t, &lt);
  char text[32];
  std::snprintf(text, sizeof text, "%.2d-%.2d-%.4d", lt.tm_mday, lt.tm_mon + 1, lt.tm_year + 1900);
  return text;
}

void ReplaceAll(std::string& text, const std::string& token, const std::string& value) {
  for (std::string::size_type at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
}

std::string NowText(const char* format) {
  std::time_t now = std::time(nullptr);
  struct tm lt {};
  localtime_r(&now, &lt);
  char text[32];
  std::strftime(text, sizeof text, format, &lt);
  return text;
}

// The part of a path on disk after its last "/". A Linux file name is bytes:
// a "\" in it is part of the name, never a separator.
std::string NameOnDisk(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The part of a path on disk up to and including its last "/".
std::string FolderOnDisk(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The source's path below the From Directory, so that subfolders below it
// stay in the name; the bare file name when the source does not lie there.
std::string TitleBelow(const std::string& source, const std::string& fromDirectory) {
  if (!fromDirectory.empty() && source.size() > fromDirectory.size() && StartsWith(source, fromDirectory.c_str()))
    return source.substr(fromDirectory.size());
  return NameOnDisk(source);
}

// The Move To folder as an absolute folder ending in "/": a relative one lies
// in the working folder, and an empty one (or a lone separator) is the
// working folder itself, never the root.
std::string TargetFolder(const std::string& text) {
  std::string folder = paths::NormalizeFolderOption(text);
  if (folder.empty() || folder[0] != '/') {
    std::error_code ec;
    std::string cwd = fs::current_path(ec).string();
    folder = folder.empty() ? cwd : paths::Join(cwd, folder);
  }
  return paths::WithTrailingSeparator(folder);
}

// Keeps the file at `target` under the version name `kept` without ever
// leaving neither: a second link first (the target stays where it is until
// the new file replaces it), a rename that never replaces where links are not
// to be had. Returns 0, or the errno.
int KeepOldVersion(const std::string& target, const std::string& kept, bool* stillAtTarget) {
  *stillAtTarget = false;
  if (::link(target.c_str(), kept.c_str()) == 0) {
    *stillAtTarget = true;
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  if (::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

}  // namespace

FileMover::FileMover(PrintRunState& run, const GeneralSetup& settings, FileMoverHost& host, FileMoverSteps& steps)
    : run_(run), settings_(settings), host_(host), steps_(steps) {}

void FileMover::Trace(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  host_.Trace(line);
}

std::string FileMover::CollapseDoubleBackslashes(const std::string& path, int keep) {
  size_t kept = static_cast<size_t>(std::clamp(keep, 0, static_cast<int>(path.size())));
  std::string out = paths::ToSlashes(path.substr(0, kept));
  bool previousWasSeparator = false;
  for (size_t i = kept; i < path.size(); ++i) {
    bool separator = paths::IsSeparator(path[i]);
    if (separator && previousWasSeparator) continue;
    out += separator ? '/' : path[i];
    previousWasSeparator = separator;
  }
  return out;
}

std::string FileMover::ExpandMoveToPlaceholders(const std::string& target, const std::string& source) {
  if (target.find('[') == std::string::npos) return target;

  std::string created, modified;
  struct stat st {};
  int fd = OpenRegularFile(source, &st);
  if (fd >= 0) {
    std::time_t born = st.st_mtim.tv_sec;
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
      born = static_cast<std::time_t>(sx.stx_btime.tv_sec);
    created = DayText(born);
    modified = DayText(st.st_mtim.tv_sec);
    ::close(fd);
  }
  const std::string name = NameOnDisk(source);

  std::string text = target;
  static const std::string kFirst = "[FILETITLEFIRST";
  std::string::size_type at = text.find(kFirst);
  if (at != std::string::npos) {
    std::string::size_type close = text.find(']', at);
    if (close != std::string::npos) {
      int n = std::atoi(text.c_str() + at + kFirst.size());
      n = std::clamp(n, 0, static_cast<int>(name.size()));
      text.replace(at, close - at + 1, name.substr(0, static_cast<size_t>(n)));
    }
  }
  ReplaceAll(text, "[CREATED-DD-MM-YYYY]", created);
  ReplaceAll(text, "[MODIFIED-DD-MM-YYYY]", modified);
  return text;
}

bool FileMover::RecycleFile(const std::string& path) { return static_cast<bool>(MoveToTrash(path)); }

bool FileMover::MayMoveInThisProcess() const {
  if (g_PrintWorkerMode) return true;
  if (g_multiThreadingDisable || run_.g_multiThreadingDisableTemporary) return true;
  // The process that printed the row moves it: a row a print worker took is
  // that worker's to move, whatever the monitor worker settings say; one no
  // worker took (a PDF the main process printed through the shell) no one
  // else would ever move.
  return !run_.RowHandedToWorker;
}

bool FileMover::ShouldKeepTrying(bool done) const { return !done && !g_bStop && !run_.RowSkipped; }

void FileMover::Wait(std::chrono::milliseconds pause) const {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + pause;
  for (;;) {
    ui::PumpMessages();
    auto left = end - clock::now();
    if (left <= clock::duration::zero() || g_bStop) return;
    std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(50)));
  }
}

void FileMover::CheckForFileOnMove(const std::string& sourceText, const std::string& moveToText,
                                   const std::string& fileTitle, const std::string& fromDirectory, int row,
                                   int batchCopy, int rowCopy) {
  const std::string moveTo = steps_.ExpandEnvironmentVariables(moveToText);
  run_.MovedToPath.clear();
  lastError_ = 0;
  lastErrorText_.clear();
  extraTries_ = settings_.extraMoveRetry;
  Trace("CheckForFileOnMove fn=%s, fn_to=%s, fileTitle=%s\r\n", sourceText.c_str(), moveTo.c_str(),
        fileTitle.c_str());
  if (!MayMoveInThisProcess()) {
    Trace("CheckForFileOnMove returning not right type of exe, must be monitor or main to move.\r\n");
    return;
  }

  // The file's path is taken as it is on disk; only the settings (Move To,
  // From Directory) may be written the Windows way.
  const std::string& source = sourceText;
  const bool isDelete = StartsWith(moveTo, "tkrdelete");
  const bool merged = IsMergedFile(source);
  const bool lastBatchCopy = batchCopy + 1 >= settings_.printCopies;
  // A merged file of "print as one" is printed once per copy: it may go
  // only after the last one.
  if ((rowCopy != -1 && isDelete && merged && rowCopy + 1 < run_.RowCopies) ||
      (isDelete && merged && !lastBatchCopy)) {
    Trace("CheckForFileOnMove must be first copy, no point re-appending same over again!\r\n");
    return;
  }
  if (StartsWith(moveTo, "tkrjobdelete")) {
    Trace("CheckForFileOnMove only for .job files loaded not files\r\n");
    return;
  }
  if (run_.ConvertedToPdf && isDelete && !run_.printFilename.empty() &&
      run_.printFilename != source) {
    ::unlink(run_.printFilename.c_str());
    RemoveConversionFolder(run_.printFilename);
    if (!run_.m_monitor) return;
  }

  if (isDelete) {
    DeleteSource(source, moveTo, fileTitle, row, lastBatchCopy);
    return;
  }

  std::string from = paths::ToSlashes(fromDirectory);
  bool keepOldVersions = false;
  if (host_.SchedulerActive()) {
    from = paths::ToSlashes(host_.SchedulerScanDir());
    keepOldVersions = host_.SchedulerRenameOld();
  }
  if (!keepOldVersions) {
    const bool overwrite = !host_.MonitorRenameOld() || host_.MoveFolderFromCommandLine() || !run_.m_monitor ||
                           (host_.SchedulerActive() && !host_.SchedulerRenameOld());
    keepOldVersions = !overwrite;
  }
  if (keepOldVersions)
    KeepOldVersionsPath(source, moveTo, from);
  else
    OverwritePath(source, moveTo, fileTitle, from);
}

void FileMover::DeleteSource(const std::string& source, const std::string& moveTo, const std::string& fileTitle,
                             int row, bool lastBatchCopy) {
  steps_.FindLocalizedPrintWindow();
  const bool recycle = moveTo.find("recycle") != std::string::npos;
  bool deleted = false;
  std::string why;
  for (int tries = 0; tries < settings_.extraMoveRetry + kBaseTries && ShouldKeepTrying(deleted); ++tries) {
    if (steps_.IsSkipPressed()) {
      run_.RowSkipped = 1;
      break;
    }
    // The first try is made at once; the pause lets the printing program
    // let go of the file only after a try that failed.
    Wait(tries > 0 ? tryPause : std::chrono::milliseconds(0));
    int err = 0;
    if (recycle) {
      WriteResult r = MoveToTrash(source);
      err = r ? 0 : errno;
      deleted = r.ok;
      if (!r) why = r.error;
    } else {
      deleted = ::unlink(source.c_str()) == 0;
      err = deleted ? 0 : errno;
      if (!deleted) why = std::string("Cannot delete \"") + source + "\": " + std::strerror(err);
    }
    if (err == ENOENT) deleted = true;  // already gone is as good as deleted
    Trace("Delete file status %d, errorcode: %ld\r\n", deleted ? 1 : 0, static_cast<long>(err));
    Trace("DeleteFile: %d, 0=error moving file  %s to %s, lasterror: %d\r\n", deleted ? 1 : 0, source.c_str(),
          moveTo.c_str(), err);
    ui::PumpMessages();
  }

  if (deleted) ForgetScannedFile(source);
  if (!deleted) {
    Trace("%s\r\n", why.c_str());
    ReportFailure("Delete Error", source, moveTo + fileTitle, "Delete Error", LoadString(str::kMoveDeleteErrorCaption),
                  LoadString(str::kMoveDeleteError) + " " + source + LoadString(str::kMoveDeleteLogHint));
  }
  if (IsMergedFile(source) && row >= 0 && lastBatchCopy) host_.RemoveListRow(row);
}

bool FileMover::TryMove(const std::string& source, const std::string& destination, bool copy, int* tries,
                        int limit) {
  bool done = false;
  for (*tries = 0; *tries < (limit >= 0 ? limit : extraTries_ + kBaseTries) && ShouldKeepTrying(done);) {
    if (steps_.IsSkipPressed()) {
      run_.RowSkipped = 1;
      break;
    }
    Wait(*tries > 0 ? tryPause : std::chrono::milliseconds(0));
    ++*tries;
    WriteResult r;
    if (copy) {
      host_.SetStatusText("Copying file to: " + destination);
      r = CopyFileSafely(source, destination);
    } else {
      std::string status = "Moving file to: " + destination;
      if (*tries > 50 && !lastErrorText_.empty()) status += " retry due to: " + lastErrorText_;
      host_.SetStatusText(status);
      // The folder syncs of a pass's moves are done together (at most a
      // second or 256 moves later, and at the end of the pass).
      r = MoveFileSafely(source, destination, &MovedFileSyncs());
    }
    int err = r ? 0 : errno;
    done = r.ok;
    if (done) {
      run_.MovedToPath = destination;
      if (!copy) ForgetScannedFile(source);
    } else {
      // From the first failed try on, a later pass over the file's folder
      // must not print it again while the tries go on (in a worker, say).
      if (*tries == 1 && !IsSetAside(source)) SetAside(source, "Move Error " + r.error);
      lastError_ = err;
      lastErrorText_ = r.error;
      // A file still held busy: give a large file time to be let go.
      if ((err == EBUSY || err == ETXTBSY) && extraTries_ < kBaseTries)
        extraTries_ = static_cast<int>(FileSize(source) / 2048) + 50;
      // Only a busy file can come free by waiting: a target folder that is
      // full, missing, not a folder or refused fails now, and is reported
      // while the process that printed the row still runs.
      if (err != EBUSY && err != ETXTBSY && err != EAGAIN && err != EINTR) {
        Trace("Move file status 0, error: %s, code: %d, not tried again\r\n", lastErrorText_.c_str(), err);
        break;
      }
    }
    Trace("Move file status %d, error: %s, code: %d\r\n", done ? 1 : 0, lastErrorText_.c_str(), lastError_);
    Trace("MoveFile: %d, 0=error moving file  %s to %s\r\n", done ? 1 : 0, source.c_str(), destination.c_str());
    ui::PumpMessages();
  }
  return done;
}

bool FileMover::RetryAfterEndingWordProcessor(const std::string& source, const std::string& destination, bool copy,
                                              int* tries) {
  // Only a file still held busy comes free when the program holding it ends.
  const bool busy = lastError_ == EBUSY || lastError_ == ETXTBSY;
  if (!busy || (run_.RowExtension != "doc" && run_.RowExtension != "docx") || g_bStop || run_.RowSkipped)
    return false;
  Trace("Try to Move file again after killing winword.exe, last file type: %s\r\n", run_.RowExtension.c_str());
  std::optional<int> killed = steps_.EndWordProcessor();
  if (!killed) return false;
  Trace("Killed status: %d, 999 is a match!\r\n", *killed);
  if (*killed != kWordProcessorEnded) return false;
  int more = 0;
  const bool done = TryMove(source, destination, copy, &more, kRetriesAfterWordProcessor);
  *tries += more;
  return done;
}

void FileMover::OverwritePath(const std::string& source, const std::string& moveTo, const std::string& fileTitle,
                              const std::string& fromDirectory) {
  const bool copy = IsCopyText(moveTo);
  std::string folder = TargetFolder(copy ? moveTo.substr(5) : moveTo);

  std::string title = TitleBelow(source, fromDirectory);
  const bool commandLineFolder = host_.MoveFolderFromCommandLine();
  const bool wqx = run_.WqxJobLoaded != 0;
  if (((commandLineFolder || wqx) && title.find('/') != std::string::npos) ||
      (!commandLineFolder && !wqx && !run_.m_monitor) || StartsWith(title, "/"))
    title = NameOnDisk(title);

  // Placeholders and separators are read in the Move To text only, never in
  // the file's own name.
  const std::string target =
      ExpandMoveToPlaceholders(CollapseDoubleBackslashes(folder, 2), source) + title;
  if (LeadsOutOfFolder(target)) {
    lastErrorText_ = LoadString(str::kMoveRefusedParent) + target;
    Trace("%s\r\n", lastErrorText_.c_str());
  } else {
    std::error_code ec;
    std::string targetFolder = FolderOnDisk(target);
    if (!targetFolder.empty()) fs::create_directories(targetFolder, ec);

    for (int round = 0; round < settings_.pauseMove * 10 && !g_bStop; ++round) Wait(std::chrono::milliseconds(100));

    int tries = 0;
    if (TryMove(source, target, copy, &tries) || RetryAfterEndingWordProcessor(source, target, copy, &tries)) {
      host_.LogMovedFile(source, run_.MovedToPath, "", "", tries);
      host_.SetStatusText("");
      return;
    }
  }
  ReportFailure("Move Error", source, moveTo + fileTitle, "Move Error " + lastErrorText_,
                LoadString(str::kMoveErrorCaption) + " " + lastErrorText_,
                LoadString(str::kMoveDidntMove) + " " + source + "\n" + LoadString(str::kMoveTo) + " " + target +
                    "\n\n" + LoadString(str::kMoveLogHint));
}

void FileMover::KeepOldVersionsPath(const std::string& source, const std::string& moveTo,
                                    const std::string& fromDirectory) {
  const bool copy = IsCopyText(moveTo);
  std::string folder = TargetFolder(copy ? moveTo.substr(5) : moveTo);
  folder = ExpandMoveToPlaceholders(CollapseDoubleBackslashes(folder, 2), source);

  std::string title = TitleBelow(source, fromDirectory);
  if (StartsWith(title, "/")) title = NameOnDisk(title);
  const std::string target = folder + title;
  auto fail = [&](const std::string& destination) {
    ReportFailure("Rename Error", source, moveTo + title, "Rename Error " + lastErrorText_,
                  LoadString(str::kMoveRenameErrorCaption),
                  LoadString(str::kMoveDidntRename) + " " + source + "\n" + LoadString(str::kMoveTo) + " " +
                      destination + "\n\n" + LoadString(str::kMoveRenameLogHint));
  };
  if (LeadsOutOfFolder(target)) {
    lastErrorText_ = LoadString(str::kMoveRefusedParent) + target;
    Trace("%s\r\n", lastErrorText_.c_str());
    fail(target);
    return;
  }
  std::error_code ec;
  fs::create_directories(FolderOnDisk(target), ec);

  // "name.ext" keeps its old versions as "name_v1.ext", "name_v2.ext"...
  std::string::size_type slash = title.rfind('/');
  std::string::size_type dot = title.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string name = hasExtension ? title.substr(0, dot) : title;
  const std::string extension = hasExtension ? title.substr(dot) : "";
  auto versionName = [&](int v) {
    char number[16];
    std::snprintf(number, sizeof number, "_v%d", v);
    return folder + name + number + extension;
  };
  int v = 1;
  while (v < kVersionLimit && Exists(versionName(v))) ++v;
  if (v >= kVersionLimit) {
    Trace("Sorry same name limit reached message!\r\n");
    if (!g_ServiceMode)
      ui::ShowMessage({LoadString(str::kMoveLimit), LoadString(str::kMoveLimitCaption), ui::Buttons::Ok,
                       ui::Icon::Warning});
    return;
  }

  std::string kept;
  bool oldStillAtTarget = false;
  if (Exists(target) && !SameFile(source, target)) {
    kept = versionName(v);
    Trace("Moving file: %s to %s\r\n", target.c_str(), kept.c_str());
    if (int err = KeepOldVersion(target, kept, &oldStillAtTarget); err != 0) {
      lastError_ = err;
      lastErrorText_ = "Cannot keep the old version \"" + target + "\" as \"" + kept + "\": " + std::strerror(err);
      Trace("%s\r\n", lastErrorText_.c_str());
      fail(target);
      return;
    }
  }

  if (PdfAddonLoadedAndClosing()) host_.CloseAcrobat();

  int tries = 0;
  bool done = TryMove(source, target, copy, &tries);
  Trace("Rename File status %d\r\n", done ? 1 : 0);
  Trace("Rename: %d, 0=error renaming file, err code: %d,  %s to %s\r\n", done ? 1 : 0, lastError_, source.c_str(),
        target.c_str());
  if (done) {
    host_.LogMovedFile(source, run_.MovedToPath, "", "", tries);
    host_.SetStatusText("");
    return;
  }
  // The old file still stands at the target: its second name is not needed.
  if (oldStillAtTarget) ::unlink(kept.c_str());
  fail(target);
}

int FileMover::CheckForSharingViolation(const std::string& path, int profile) {
  Trace("CheckForSharingViolation\r\n");
  // A folder scan that holds the file's facts lends its open; the lease
  // test below asks the system about writers now, whichever open it uses.
  int fd = -1;
  bool own = false;
  long long sizeBefore = 0;
  if (const FileFacts* held = FileFactsHold::For(path)) {
    if (held->fd >= 0 && held->regular) {
      fd = held->fd;
      sizeBefore = held->size;
    }
  } else {
    struct stat before {};
    fd = OpenRegularFile(path, &before);
    own = fd >= 0;
    sizeBefore = static_cast<long long>(before.st_size);
  }
  if (fd < 0) {
    Trace("CheckForSharingViolation no file exists\r\n");
    return 0;
  }
  auto release = [&] {
    if (own) ::close(fd);
    own = false;
    fd = -1;
  };
  // One look at the window per file keeps it answering; a scan of many
  // files must not pay for more.
  ui::PumpMessages();
  const int delay = host_.MonitorTransferDelay(profile);
  if (delay > 0) {
    release();
    for (int second = 0; second < delay && !g_bStop; ++second)
      for (int round = 0; round < 10 && !g_bStop; ++round) Wait(std::chrono::milliseconds(100));
    if (g_bStop) return 0;
    // The file as it is now: one renamed into place meanwhile counts too.
    struct stat after {};
    int again = OpenRegularFile(path, &after);
    if (again < 0 || static_cast<long long>(after.st_size) != sizeBefore) {
      if (again >= 0) ::close(again);
      Trace("File is still been written to: %s\r\n", path.c_str());
      return 0;
    }
    // What the scan holds of the file is what is there now.
    if (FileFactsHold::Renew(path, again)) {
      const FileFacts* held = FileFactsHold::For(path);
      fd = held && held->regular ? held->fd : -1;
      if (fd < 0) {
        Trace("CheckForSharingViolation no file exists\r\n");
        return 0;
      }
    } else {
      fd = again;
      own = true;
    }
  }
  if (g_bStop) {
    release();
    return 0;
  }
  if (settings_.noShareViolationCheck) {
    release();
    Trace("Not checking for Sharing Violation: %s\r\n", path.c_str());
    return 1;
  }
  // Linux lets anyone open a file that is still being written, so the
  // sharing test asks whether a writer still holds it open.
  const bool writerHoldsIt = CheckOpenWriters(fd) == OpenWriters::kSome;
  release();
  if (writerHoldsIt) {
    Trace("Sharing Violation: %s\r\n", path.c_str());
    return 0;
  }
  Trace("CheckForSharingViolation not been shared, ok\r\n");
  return 1;
}

bool FileMover::PdfAddonLoadedAndClosing() const {
  return host_.PdfAddonLoaded() &&
         (settings_.closeAcrobat || settings_.closeAcrobatEveryFile || settings_.closeAcrobatList);
}

void FileMover::ReportFailure(const std::string& kind, const std::string& source, const std::string& secondFile,
                              const std::string& logText, const std::string& boxCaption, const std::string& boxText) {
  // A file that stays where it was after a failed move would be printed
  // again by the next pass over its folder: it is set aside until it changes.
  std::string setAside;
  FileIdentity id;
  if (IdentityOf(source, &id)) {
    std::string error;
    setAside = IsSetAside(id) || SetAside(source, kind + " " + logText, &error)
                   ? " The file stays where it is and is not printed again until it changes."
                   : " " + error;
  }
  // A worker or a service run shows no message: its failures go to
  // error.log as a monitor run's do.
  if (settings_.errorLog || run_.m_monitor || g_PrintWorkerMode || g_MonitorWorkerMode || g_ServiceMode) {
    host_.SetStatusText(kind == "Rename Error" ? "Sending error email." : "Sending email.");
    steps_.SendNotificationMail(kPrintErrorMail,
                                "Date/Time: " + NowText("%m/%d/%y") + " " + NowText("%H:%M:%S") + "\r\nStatus: " +
                                    kind + "\r\nFilename: " + source + steps_.GetErrorMessageText(),
                                "");
    host_.LogPrintError(source, secondFile, logText + setAside, host_.CurrentPrinterName());
    host_.SetStatusText("");
  } else if (!g_ServiceMode) {
    ui::ShowMessage({boxText, boxCaption, ui::Buttons::Ok, ui::Icon::Error});
  }
}

}  // namespace tkr
