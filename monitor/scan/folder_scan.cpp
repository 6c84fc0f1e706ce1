/*
 * Lists a monitored folder in sorted order, passes each entry through a chain of filters and hands
 * accepted files to the host as list rows. DoScanMonitorDirectory resets the per-scan state at
 * depth zero and calls ScanFolder, which runs the remote sources, reads the listing and gives each
 * entry to HandleEntry. A sub folder goes back through DoScanMonitorDirectory, with its open
 * descriptor passed in subFolderFd_ and the running count passed in and returned. FileIsReady and
 * the size rule come before Accept, which adds the rows and remembers used triggers for a later
 * count-only scan by the same object.
 */
#include "monitor/scan/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/set_aside.h"
#include "platform/core/ascii_case.h"
#include "platform/core/file_facts.h"
#include "platform/core/paths.h"
#include "platform/core/regular_file.h"
#include "platform/core/unpack_names.h"

namespace tkr::monitor {

namespace {

bool EndsWith(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  // The length test comes first because text.size() - n would wrap around for a text shorter than
  // the tail.
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Ends with the lower-case tail when the text's ASCII letters are lowered.
bool EndsWithFolded(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  if (text.size() < n) return false;
  // Only the text is lowered, so a tail holding a capital letter could never match.
  for (size_t i = 0; i < n; ++i)
    if (AsciiLower(text[text.size() - n + i]) != tail[i]) return false;
  return true;
}

bool IsWordDocument(const std::string& path) {
  return EndsWithFolded(path, ".doc") || EndsWithFolded(path, "docx") || EndsWithFolded(path, ".rtf");
}

// "." first, ".." next, then names by folded ASCII letters, then by bytes.
bool NameOrder(const std::string& a, const std::string& b) {
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  int ra = rank(a), rb = rank(b);
  // Equal special names must give false here, since std::sort needs an ordering in which no name
  // comes before itself.
  if (ra != rb || ra < 2) return ra < rb;
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The unsigned cast puts UTF-8 bytes after the ASCII letters; as signed char they would be
    // negative on many platforms and sort first.
    auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
    auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb;
  }
  // A name that is the start of another comes first. Names differing only in case, such as "A.ps"
  // and "a.ps", reach the byte comparison below, so the order never depends on what readdir
  // returned first.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The KB rule of a size in bytes.
int SizeInKb(long long bytes) {
  // 0 bytes give 0, 1 to 1023 give 1, 2047 also gives 1 and 2048 gives 2. Sizes too large for an
  // int are held at INT_MAX instead of wrapping to a negative number.
  if (bytes <= 0) return 0;
  if (bytes < 1024) return 1;
  long long kb = bytes / 1024;
  return kb > INT_MAX ? INT_MAX : static_cast<int>(kb);
}

bool Exists(const std::string& path) {
  int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

int GetFileSizeLong(const std::string& path) {
  struct stat st {};
  int fd = OpenRegularFile(path, &st);
  if (fd < 0) return 0;
  ::close(fd);
  return SizeInKb(st.st_size);
}

bool IsWordOwnerFile(const std::string& path, FolderScanHost* host) {
  size_t slash = path.find_last_of("/\\");
  // A file directly under "/" has its slash at position 0 and is answered with false, just like a
  // bare name.
  if (slash == std::string::npos || slash == 0) return false;
  const std::string folder = path.substr(0, slash + 1);
  const std::string name = path.substr(slash + 1);
  // For "/in/report.doc" the candidates are "/in/~$port.doc" and "/in/.~lock.report.doc#". The min
  // keeps substr from throwing when the name has fewer than two characters.
  for (const std::string& owner : {folder + "~$" + name.substr(std::min<size_t>(2, name.size())),
                                   folder + ".~lock." + name + "#"}) {
    if (!Exists(owner)) continue;
    if (host && host->TraceOn()) host->Trace("***found word temporary file: " + owner + "\r\n");
    return true;
  }
  return false;
}

void FolderScan::Trace(const char* format, ...) {
  if (!host_.TraceOn()) return;
  char small[512];
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so a second formatting pass for a long line needs its own
  // copy.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string line;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    line.assign(small, static_cast<size_t>(n));
  } else if (n >= 0) {
    // vsnprintf reports the length without the closing zero but writes one, so a line of 600
    // characters needs a 601 byte buffer and is then cut back to 600. Lines up to 511 characters
    // fit the stack buffer.
    line.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), format, copy);
    line.resize(static_cast<size_t>(n));
  }
  va_end(copy);
  host_.Trace(line);
}

int FolderScan::DoScanMonitorDirectory(int profile, bool firstFile, int fileLimit, const std::string& folder,
                                       int count, bool addRows, bool noSources) {
  // Only the outermost call resets this state. A nested call must keep root_, which link targets
  // are checked against, and openFolders_, which holds its parents. If realpath fails, root_ stays
  // empty and FollowableFile refuses links.
  if (depth_ == 0) {
    openFolders_.clear();
    root_.clear();
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
      root_ = real;
      std::free(real);
    }
  }
  ++depth_;
  int result = ScanFolder(profile, firstFile, fileLimit, folder, count, addRows, noSources);
  --depth_;
  return result;
}

bool FolderScan::RunSources(int profile) {
  if (profiles_.Number(profile, ProfileKey::MONITORPOP3ACTIVATE) == 1) {
    Trace("***Checking pop3 email\r\n");
    if (!Field(profile, ProfileKey::MONITORPOP3SERVER).empty() &&
        !Field(profile, ProfileKey::MONITORPOP3LOGIN).empty() &&
        !Field(profile, ProfileKey::MONITORPOP3PASSWORD).empty())
      host_.RunPop3Download(profile);
  }
  // Checked between the two sources because the POP3 download can take long, and a stop made
  // during it must not start the FTP scan.
  if (host_.StopRequested()) return false;
  if (profiles_.Number(profile, ProfileKey::MONITORFTPACTIVATE) == 1) {
    Trace("***Checking FTP email\r\n");
    if (!Field(profile, ProfileKey::MONITORFTPIP).empty()) host_.RunFtpScan(profile);
  }
  if (host_.StopRequested()) {
    Trace("***Stopping!!!\r\n");
    return false;
  }
  return true;
}

int FolderScan::ScanFolder(int profile, bool firstFile, int fileLimit, const std::string& folder, int count,
                           bool addRows, bool noSources) {
  // A sub folder comes opened from its parent's descriptor.
  struct Given {
    // Closes the descriptor on the early returns below. The exchange empties subFolderFd_ at once,
    // so the next scan cannot pick up a descriptor that belongs to this one.
    int fd;
    ~Given() {
      if (fd >= 0) ::close(fd);
    }
  } given{std::exchange(subFolderFd_, -1)};
  Trace("DoScanMonitorDirectory(), path: %s\r\n", folder.c_str());
  if (host_.StopRequested()) return 0;
  host_.SetMonitorReplicationFile("");
  if (!noSources && !RunSources(profile)) return 0;

  host_.SetStatusText("Scanning monitor dir: " + folder);
  Trace("Scanning monitor dir: %s\r\n", folder.c_str());
  // Tested only after the sources ran, so a profile without a folder still gets its downloads.
  if (folder.empty()) return count;
  Trace("***DoScanMonitorDirectory: %s, nItem: %d, count: %d, maxCount: %d\r\n", folder.c_str(), profile, count,
        fileLimit);

  DIR* dir = given.fd >= 0 ? ::fdopendir(given.fd) : ::opendir(folder.c_str());
  // A successful fdopendir owns the descriptor and closedir will close it; leaving it in given
  // would close it twice.
  if (dir) given.fd = -1;
  if (!dir) {
    Trace("Cannot list folder %s: %s\r\n", folder.c_str(), std::strerror(errno));
    return count;
  }
  const int dirFd = ::dirfd(dir);
  struct stat self {};
  // Device and inode identify a folder whatever path led to it, so a parent mounted again below
  // itself is recognised and the recursion ends.
  if (::fstat(dirFd, &self) == 0) {
    auto key = std::make_pair(self.st_dev, self.st_ino);
    if (std::find(openFolders_.begin(), openFolders_.end(), key) != openFolders_.end()) {
      Trace("Folder passed over, it is already being listed: %s\r\n", folder.c_str());
      ::closedir(dir);
      return count;
    }
    openFolders_.push_back(key);
  }

  // The whole listing first, so that entries come in name order.
  std::vector<Entry> entries;
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart. Entries read before an error are still handled.
  errno = 0;
  while (struct dirent* d = ::readdir(dir)) entries.push_back({d->d_name, d->d_type});
  if (errno != 0) Trace("Listing of %s ended early: %s\r\n", folder.c_str(), std::strerror(errno));
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return NameOrder(a.name, b.name); });

  for (size_t i = 0; i < entries.size(); ++i) {
    // The first entry is exempt from these checks; it is normally ".", which HandleEntry drops.
    // Since count includes files from earlier folders, the limit covers the whole scan, not each
    // folder.
    if (i > 0 && (!host_.MonitoringOn() || count >= fileLimit || host_.StopRequested())) break;
    HandleEntry(profile, firstFile, fileLimit, folder, count, addRows, dirFd, entries[i], i == 0);
    host_.PumpMessages();
    if (i == 0)
      Trace("GetLastError(): %ld, mon.m_monitor: %d, count: %d, maxCount: %ld\r\n", 0L,
            host_.MonitoringOn() ? 1 : 0, count, static_cast<long>(fileLimit));
  }
  // self stays zeroed when fstat failed, and then nothing was pushed that could be popped.
  if (self.st_ino != 0) openFolders_.pop_back();
  ::closedir(dir);
  return count;
}

bool FolderScan::FollowableFile(const Entry& entry, const std::string& path) {
  if (entry.type != DT_LNK) {
    Trace("Not a plain file, passed over: %s\r\n", path.c_str());
    return false;
  }
  // Where another user may swap the folder's entries, the print step never
  // follows a link, so the scan does not take one either.
  if (FolderOthersMayWrite(path)) {
    Trace("Link passed over, others may write its folder: %s\r\n", path.c_str());
    return false;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) {
    Trace("Link passed over, it leads nowhere or in a loop: %s\r\n", path.c_str());
    return false;
  }
  std::string target = real;
  std::free(real);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Trace("Link passed over, it does not lead to a plain file: %s\r\n", path.c_str());
    return false;
  }
  // With root_ "/in", the target "/in2/a.ps" has the same first three characters but a "2" where a
  // slash must follow, so it is refused. The size test keeps that index inside the string. A root
  // of "/" already ends in its slash and skips the last test.
  if (root_.empty() || target.size() <= root_.size() || target.compare(0, root_.size(), root_) != 0 ||
      (root_ != "/" && target[root_.size()] != '/')) {
    Trace("Link passed over, it leads out of the monitored folder: %s\r\n", path.c_str());
    return false;
  }
  return true;
}

void FolderScan::HandleEntry(int profile, bool& firstFile, int fileLimit, const std::string& folder, int& count,
                             bool addRows, int dirFd, const Entry& entry, bool first) {
  const std::string& name = entry.name;
  if (name.empty()) return;
  const char* two = first ? "" : "2 ";
  Trace("%sg_ffdFoundDataMon.cFileName: %s\r\n", two, name.c_str());

  Entry e = entry;
  // Some file systems leave the type out of the listing. The lookup does not follow links, so a
  // link stays a link; sockets, devices and the like are all marked DT_FIFO, which FollowableFile
  // turns away. An entry that has vanished is dropped.
  if (e.type == DT_UNKNOWN) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    e.type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
  }

  if (e.type == DT_DIR) {
    Trace("%sit is a directory\r\n", two);
    // Covers "." and ".." as well as hidden folders; without it the scan would descend into itself
    // and its parent.
    if (name[0] == '.') return;
    if (Field(profile, ProfileKey::INCLUDESUBDIRS) != "1") return;
    // count carries over from the parent and earlier sub folders, so once one file is taken no
    // further sub folder is entered for such a profile.
    if (count > 0 && Field(profile, ProfileKey::MONQUIREBIND) == "2") {
      Trace("Sub folder passed over, one folder makes one merged document: %s\r\n", name.c_str());
      return;
    }
    // Opened from this folder's descriptor, never through a link: an entry
    // swapped for a link since the listing is not entered.
    int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      Trace("Sub folder passed over, it cannot be opened or is no longer a folder: %s/%s\r\n", folder.c_str(),
            name.c_str());
      return;
    }
    subFolderFd_ = sub;
    Trace("%sSubdir DoScanMonitorDirectory\r\n", two);
    // The last argument is true so that the downloads run once for the top folder and not again
    // for each sub folder.
    count = DoScanMonitorDirectory(profile, firstFile, fileLimit, folder + "/" + name, count, addRows, true);
    return;
  }
  if (name[0] == '.') {
    // A download or unpack that a killed process left half made: its file
    // never stays in the folder.
    if (IsStaleUnpackFile(dirFd, name.c_str()) && ::unlinkat(dirFd, name.c_str(), 0) == 0)
      Trace("%sRemoved what a download or unpack that was cut off left: %s\r\n", two, name.c_str());
    return;
  }
  const std::string path = folder + "/" + name;
  if (e.type != DT_REG && !FollowableFile(e, path)) return;

  host_.SendNetworkLogLine("Found file: " + name);
  Trace("CheckForNewFilesInDir found: %s\r\n", path.c_str());
  if (EndsWith(path, "Thumbs.db") || (name.starts_with("~$") && IsWordDocument(path))) {
    host_.SendNetworkLogLine("*** Ignoring this type of file.");
    return;
  }
  if (!first) Trace("2 CheckForNewFilesInDir found: %s\r\n", path.c_str());

  // An empty type is the ending of every name, so the host's pattern is then not consulted.
  // Trigger files are kept out only on the pattern route; a type that literally ends the name is
  // enough by itself.
  const std::string& fileType = Field(profile, ProfileKey::MONFILETYPE);
  // A type is the name's ending: "invoice.ps.bat" is no ".ps" file, and a
  // folder's name takes no part in it.
  if (!name.ends_with(fileType) &&
      (!host_.MatchFileNamePattern(fileType, path) || EndsWith(path, ".TRG")))
    return;
  Trace("%scorrect filetype\r\n", two);
  Trace(".TRG file exists if needed?\r\n");

  int kb = 0;
  // From the print-log check to the new row, every look at the file shares
  // one open of it.
  std::optional<FileFactsHold> held;
  if (!FileIsReady(profile, path, name, first, held, &kb)) return;

  long long limit = profiles_.Number(profile, ProfileKey::PROCESSKB);
  // A limit of 100 takes only files above 100 KB, so 100 is refused and 101 passes. A limit of
  // -100 takes files up to and including 100 KB. A limit of 0 refuses just those measured as 0 KB,
  // such as empty files.
  if ((limit >= 0 && limit >= kb) || (limit < 0 && kb > -limit)) {
    Trace("File size %d KB refused by the size rule %lld: %s\r\n", kb, limit, path.c_str());
    return;
  }
  if (IsWordDocument(path) && IsWordOwnerFile(path, &host_)) return;

  Accept(profile, firstFile, path, addRows);
  // Counts files, not rows: a file printed in three copies still adds one.
  ++count;
}

bool FolderScan::FileIsReady(int profile, const std::string& path, const std::string& name, bool first,
                             std::optional<FileFactsHold>& held, int* kb) {
  const char* two = first ? "" : "2 ";
  // Accept deletes the trigger through the host, so a later count-only scan would no longer find
  // it; the remembered path stands in for it.
  if (!host_.FileTriggerPresent(path, profile) && !consumedTriggers_.contains(path)) return false;

  if (!host_.MatchFileContent(path, Field(profile, ProfileKey::MONFILECONTENT))) return false;
  host_.SendNetworkLogLine("Content match OK");
  Trace("content match OK\r\n");

  held.emplace(path);
  if (held->Facts().fd >= 0 && held->Facts().regular) {
    FileIdentity id;
    id.dev = held->Facts().dev;
    id.ino = held->Facts().ino;
    id.size = held->Facts().size;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. With size and time
    // in the identity, a file rewritten in place no longer presents the same one.
    id.modifiedNs = static_cast<long long>(held->Facts().modified.tv_sec) * 1000000000LL + held->Facts().modified.tv_nsec;
    if (IsSetAside(id)) {
      Trace("Set aside by an earlier pass and unchanged since, passed over: %s\r\n", path.c_str());
      return false;
    }
  }
  if (host_.CheckLog(path, profile)) {
    if (!first) {
      host_.SendNetworkLogLine("File: " + name + " matched print log!, so won't print as it has printed before!");
      Trace("2 matched log!, so won't print!\r\n");
    }
    return false;
  }
  Trace("%snot matched log\r\n", two);

  if (!host_.IsItAFile(path)) {
    if (first) Trace("isItAFile failed\r\n");
    return false;
  }
  Trace("%sisItAFile OK\r\n", two);

  // The host's check is the whole test for a finished file: its size held
  // over the transfer delay and no writer still holds it open.
  const bool ready = host_.CheckForSharingViolation(path, profile) == 1;
  *kb = 0;
  // The size comes from the facts held since the content match, not from a new open of the path.
  // It stays 0 when those facts have no open regular file.
  if (ready && held->Facts().fd >= 0 && held->Facts().regular) *kb = SizeInKb(held->Facts().size);
  if (!ready) {
    if (first) {
      Trace("CheckForSharingViolation failed\r\n");
    } else {
      host_.SendNetworkLogLine("*** Check For Sharing Violation has error");
      Trace("*** 2 CheckForSharingViolation has error!!!\r\n");
    }
    return false;
  }
  if (!first) {
    host_.SendNetworkLogLine("Check For Sharing Violation check OK");
    Trace("2 CheckForSharingViolation check OK\r\n");
  } else {
    Trace("CheckForNewFilesInDir adding filename: %s\r\n", path.c_str());
  }
  Trace("%sGetFileSizeLong: %ld\r\n", two, static_cast<long>(*kb));
  return true;
}

InsertColumns ProfileRowColumns(const MonitorProfiles& profiles, int profile) {
  auto field = [&](ProfileKey key) -> const std::string& { return profiles.Get(profile, key); };
  InsertColumns c;
  c.moveTo = field(ProfileKey::MONMOVETODIR);
  c.moveToOnError = field(ProfileKey::MONMOVETODIRERROR);
  if (field(ProfileKey::MONKEEPFOLDERSTRUCTURE) == "1") {
    // The monitored folder's own name goes under the move-to folders; an
    // empty move-to folder stays empty (no move) rather than becoming a
    // folder at the root.
    std::string monitored = field(ProfileKey::MONITORPATH);
    while (!monitored.empty() && paths::IsSeparator(monitored.back())) monitored.pop_back();
    // For the monitored path "/data/in/" the trailing separator is already gone, so the tail is
    // "in" and a move-to folder "/done/" becomes "/done" joined with "in". A path with no
    // separator left, such as "/" trimmed to nothing, leaves both folders as they are.
    size_t slash = monitored.find_last_of("/\\");
    if (slash != std::string::npos) {
      const std::string tail = monitored.substr(slash + 1);
      auto under = [&](std::string& folder) {
        if (folder.empty()) return;
        while (folder.size() > 1 && paths::IsSeparator(folder.back())) folder.pop_back();
        folder = paths::Join(folder, tail);
      };
      under(c.moveTo);
      under(c.moveToOnError);
    }
  }
  c.fromDirectory = field(ProfileKey::MONITORPATH);
  c.addonParameters = field(ProfileKey::ADDONSETTINGS);
  c.processingParameters = field(ProfileKey::PROCESSINGSETTINGS);
  c.balancedPrinters = field(ProfileKey::MONBALANCEDPRINTERS);
  c.priority = field(ProfileKey::PRIORITY);
  c.printDirect = field(ProfileKey::MONPRINTERDIRECT);
  c.extraOptions = field(ProfileKey::MONNOSEPARATOR);
  c.profiling = field(ProfileKey::MONFILENAMEPROFILING);
  c.zipOptions = field(ProfileKey::MONITORZIPOPTIONS);
  c.colorOptions = field(ProfileKey::MONITORCOLORBWOPTIONS);
  c.printerUsed = field(ProfileKey::PRINTER);
  c.separatorOptions = field(ProfileKey::MONPRINTSEPPERFILE);
  c.pdfPrintOptions = field(ProfileKey::PDFPRINTSETTINGS);
  return c;
}

void FolderScan::Accept(int profile, bool& firstFile, const std::string& path, bool addRows) {
  const std::string& prs = Field(profile, ProfileKey::PRSFILENAME);
  // The settings row goes in ahead of the file's own rows, and at most once per listing because
  // firstFile is cleared below. It carries empty columns, so no move-to folder applies to it.
  if (firstFile && prs.size() > 1 && addRows) host_.InsertItemsIntoList(prs, 1, InsertColumns{});

  InsertColumns c = ProfileRowColumns(profiles_, profile);
  // Kept apart because the copy loop overwrites both fields in c: with three copies, rows one and
  // two get empty strings and row three gets these values back.
  const std::string moveTo = c.moveTo;
  const std::string moveToError = c.moveToOnError;
  // Must be set before the rows are added, as the host expands it during InsertItemsIntoList.
  // ScanFolder clears it at the start of each folder.
  host_.SetMonitorReplicationFile(Field(profile, ProfileKey::MONITOREXTRAOPTIONSREPLICATIONFILEMON));

  // A copy count below 1 is corrected in the profile itself, even in a count-only scan, and read
  // again afterwards; otherwise the loop below would add no row for a file that is counted as
  // accepted.
  if (profiles_.Number(profile, ProfileKey::REPEATCOPIES) < 1) profiles_.Set(profile, ProfileKey::REPEATCOPIES, "1");
  const long long copies = profiles_.Number(profile, ProfileKey::REPEATCOPIES);

  if (addRows) {
    // A per-file trigger is used up only by a file that is taken.
    host_.ConsumeFileTrigger(path, profile);
    // The print step prints this very file or nothing.
    RememberScannedFile(path);
    if (!Field(profile, ProfileKey::MONTRIGGERPARAMS).empty()) consumedTriggers_.insert(path);

    for (long long copy = 1; copy <= copies; ++copy) {
      // Only the last copy moves the file, so it stays until every copy printed.
      const bool last = copy == copies;
      c.moveTo = last ? moveTo : std::string();
      c.moveToOnError = last ? moveToError : std::string();
      host_.InsertItemsIntoList(path, 1, c);
    }
  }
  // Cleared in a count-only scan too. The caller's variable is changed through the reference, so
  // later entries of the same folder see it.
  firstFile = false;
}

}  // namespace tkr::monitor
