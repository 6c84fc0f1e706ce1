/*
 * Backs up, restores, resets and copies the set of settings files, and guards the settings folder
 * against other running copies. HoldSettingsFolder gives the process a shared lock on a file in
 * the folder, and SettingsFolderAlone tries to make it exclusive for as long as the object lives.
 * The functions that change files do not take that lock themselves, so it is for the caller to
 * hold it around them. Backup and single-file copy both write a temporary file and rename it into
 * place, while restore unpacks and checks the whole archive before it touches a live file.
 */
#include "settings/settings_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/program.h"
#include "core/settings_folder.h"
#include "documents/archive/zip_archive.h"
#include "platform/core/paths.h"

namespace tkr {

namespace {

// The one name that PathOf places in the service folder; the others go to the settings folder.
constexpr const char* kServiceIni = "TKVNTService.ini";
constexpr const char* kHoldFile = ".settings-in-use";
constexpr size_t kPiece = 16384;

// System calls refuse an empty path, so the working folder has to be written out.
std::string Folder(const std::string& folder) { return folder.empty() ? std::string("./") : folder; }

std::string Errno(int err) { return std::strerror(err); }

// The process's shared hold of its settings folder.
struct Hold {
  std::string folder;
  int fd = -1;
};
// One hold for the whole process. Its descriptor stays open, because closing it would give up the
// lock.
Hold& ProcessHold() {
  static Hold hold;
  return hold;
}

int OpenHoldFile(const std::string& folder) {
  const std::string path = Folder(folder) + kHoldFile;
  // Shared locks need a descriptor open for reading and exclusive ones need it open for writing,
  // hence O_RDWR. O_CLOEXEC keeps a started program from inheriting the descriptor and prolonging
  // the hold.
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// The holds are locks of the open file description over the whole file: a
// shared hold turned exclusive either turns or stays shared. (flock() drops
// the shared lock first and, when the exclusive one is refused, leaves the
// process holding nothing, so a second copy could then take the folder alone
// while this one runs.)
bool LockHold(int fd, short type, bool wait) {
  // The zero initialisation matters: these lock commands require l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // A length of 0 reaches to the end of the file however large it is, so the empty hold file can
  // be locked as well.
  lock.l_len = 0;
  for (;;) {
    // Only an interrupted call is repeated. Without wait, a lock held elsewhere comes back as
    // false at once.
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool IsSetName(const std::string& name) {
  for (const auto& entry : SettingsFileList())
    if (entry.source == name) return true;
  return false;
}

// A rename is certain to survive a power loss only after the folder itself has been synced.
bool FsyncFolder(const std::string& folder) {
  const int fd = open(Folder(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Removes a private work folder and the plain files in it (no links followed:
// the folder was made by us and holds only files we created).
void RemoveWorkFolder(const std::string& folder) {
  const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd >= 0) {
    // From here on the stream owns the descriptor and closedir closes it, so it is closed by hand
    // only when fdopendir fails.
    if (DIR* dir = fdopendir(dfd)) {
      std::vector<std::string> names;
      while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      // The names are collected first so that deleting does not disturb the listing. With flag 0
      // unlinkat removes no subfolder, and a folder that is not empty survives the rmdir.
      for (const auto& n : names) unlinkat(dirfd(dir), n.c_str(), 0);
      closedir(dir);
    } else {
      close(dfd);
    }
  }
  rmdir(folder.c_str());
}

std::string FormatBackupName(const std::tm& t) {
  char name[64];
  // std::tm counts years from 1900 and months from 0, so tm_year 100 and tm_mon 0 print as
  // 2000-01. The name goes down to the minute, so a second backup within the same minute replaces
  // the first.
  std::snprintf(name, sizeof name, "TKR_Settings_%.4d-%.2d-%.2d %.2d.%.2d.zip", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min);
  return name;
}

}  // namespace

SettingsSetPaths SettingsSetPaths::Current() {
  SettingsSetPaths p;
  p.settingsFolder = g_SettingsPath;
  p.serviceFolder = ProgramInstallFolder();
  p.defaultsFolder = ProgramInstallFolder() + "Backup/";
  return p;
}

std::string SettingsSetPaths::PathOf(const std::string& name) const {
  // Nothing is put between folder and name, so both folders must be empty or end in a separator.
  return (name == kServiceIni ? serviceFolder : settingsFolder) + name;
}

bool HoldSettingsFolder(const std::string& folder) {
  Hold& hold = ProcessHold();
  if (hold.fd >= 0 && hold.folder == folder) return true;
  const int fd = OpenHoldFile(folder);
  if (fd < 0) return false;
  // Waits while another copy holds the folder exclusively. The new lock is taken before the old
  // descriptor is closed, so a failed change of folder leaves the earlier hold in force.
  if (!LockHold(fd, F_RDLCK, true)) {
    close(fd);
    return false;
  }
  if (hold.fd >= 0) close(hold.fd);
  hold = {folder, fd};
  return true;
}

// Never waits: acquired_ is false as soon as anyone else holds the folder. The folder must be
// spelled as it was given to HoldSettingsFolder. A different spelling opens a second description
// of the same file, and the process's own shared hold would then refuse the exclusive lock.
SettingsFolderAlone::SettingsFolderAlone(const std::string& folder) {
  Hold& hold = ProcessHold();
  if (hold.fd >= 0 && hold.folder == folder) {
    fd_ = hold.fd;
  } else {
    fd_ = OpenHoldFile(folder);
    own_ = true;
  }
  // A shared hold of our own turns exclusive only when no one else holds it.
  acquired_ = fd_ >= 0 && LockHold(fd_, F_WRLCK, false);
}

SettingsFolderAlone::~SettingsFolderAlone() {
  if (fd_ < 0) return;
  if (own_) {
    // A descriptor opened by this object is closed, which drops its lock. A borrowed one belongs
    // to ProcessHold and must stay open.
    close(fd_);
  } else if (acquired_) {
    // Back to shared: never refused, since no one else can hold it now.
    LockHold(fd_, F_RDLCK, false);
  }
}

std::string SettingsFolderAlone::BusyText() {
  return "Another running copy of the program (a service or a second window) uses the settings folder. "
         "Close it first; nothing was changed.";
}

bool AddFileToZip(ZipArchiveWriter& zip, const std::string& path, const std::string& entryName) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file returns before an entry is opened, so the archive holds no trace of it.
  if (fd < 0) return false;
  ZipFileInfo info;
  ZipArchiveWriter::ReadFileStatus(info, fd);
  zip.OpenNewFile(entryName, info, 9);
  char buffer[kPiece];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n > 0) zip.WriteInFile(buffer, static_cast<size_t>(n));
    if (n == 0) break;
  }
  close(fd);
  return ok;
}

// Builds the archive under a temporary name in the backup folder and renames it when it is
// complete, so the final name never shows a half-written file. Set files that cannot be opened are
// left out without an error, and result.files lists what went in.
BackupResult BackupSettingsSet(const SettingsSetPaths& paths, const std::tm& localNow) {
  BackupResult result;
  const std::string backupFolder = paths.settingsFolder + "Backup/";
  if (mkdir(Folder(backupFolder).c_str(), 0700) != 0 && errno != EEXIST) {
    result.error = "The folder " + backupFolder + " could not be created: " + Errno(errno) + ".";
    return result;
  }
  const std::string archive = backupFolder + FormatBackupName(localNow);
  std::string temp = backupFolder + ".backup-XXXXXX";
  // mkostemp creates the file readable by its owner only and so reserves the name; the archive
  // writer then opens it by path.
  const int tfd = mkostemp(temp.data(), O_CLOEXEC);
  if (tfd < 0) {
    result.error = "The backup could not be written in " + backupFolder + ": " + Errno(errno) + ".";
    return result;
  }
  close(tfd);
  try {
    ZipArchiveWriter zip(temp);
    for (const auto& entry : SettingsFileList()) {
      const std::string name(entry.source);
      if (AddFileToZip(zip, paths.PathOf(name), name)) result.files.push_back(name);
    }
    // Closing belongs inside the try, since a failure to finish the archive has to discard it like
    // any other error.
    zip.Close(std::string());
  } catch (const std::exception& e) {
    unlink(temp.c_str());
    result.files.clear();
    result.error = "The backup could not be written: " + std::string(e.what());
    return result;
  }
  const int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  // The data must be on disk before the rename; otherwise a crash could leave the final name
  // pointing at an incomplete archive.
  const bool synced = fd >= 0 && fsync(fd) == 0;
  if (fd >= 0) close(fd);
  if (!synced || rename(temp.c_str(), archive.c_str()) != 0) {
    result.error = "The backup could not be saved as " + archive + ": " + Errno(errno) + ".";
    unlink(temp.c_str());
    result.files.clear();
    return result;
  }
  FsyncFolder(backupFolder);
  result.archive = archive;
  return result;
}

// Works in two stages. First every entry is checked and unpacked into a private work folder, where
// a failure only costs that folder. Then the files are moved into place one by one, with the old
// ones set aside so that the moves can be undone.
RestoreResult RestoreSettingsSet(const std::string& archive, const SettingsSetPaths& paths, std::uint64_t sizeCap) {
  RestoreResult result;
  // A private folder below the settings folder's Temp, on the same file
  // system, so the files can be renamed into place.
  const std::string tempRoot = paths.settingsFolder + "Temp/";
  if (mkdir(Folder(tempRoot).c_str(), 0700) != 0 && errno != EEXIST) {
    result.error = "The folder " + tempRoot + " could not be created: " + Errno(errno) + ".";
    return result;
  }
  std::string work = Folder(tempRoot) + "restore-XXXXXX";
  if (!mkdtemp(work.data())) {
    result.error = "No work folder could be made in " + tempRoot + ": " + Errno(errno) + ".";
    return result;
  }
  work += "/";
  struct Unpacked {
    std::string name;
  };
  std::vector<Unpacked> files;
  // Names the entry in the error texts. While it is still empty, the failure came before the first
  // entry was read.
  std::string current;
  try {
    ZipArchiveReader zip(archive);
    std::set<std::string> seen;
    std::uint64_t total = 0;
    if (zip.EntryCount() > 0) zip.GoToFirstFile();
    for (uint32_t i = 0; i < zip.EntryCount(); ++i) {
      if (i > 0 && !zip.GoToNextFile()) break;
      std::string name;
      const ZipEntryInfo info = zip.CurrentFileInfo(&name);
      // "Backup/" is skipped, because its only slash is its last character. "a/b/" has an earlier
      // slash, falls through to the name check and is refused.
      current = name;
      // A folder entry of the archive's own top level holds nothing of the set.
      if (!name.empty() && name.back() == '/' && name.find('/') == name.size() - 1) continue;
      // Comes before the name is joined to the work folder, so only the exact names of the set
      // ever become paths.
      if (!IsSetName(name))
        throw std::runtime_error("the entry \"" + name + "\" is not a file of the settings set");
      // The upper 16 bits hold the Unix mode. For a link stored as 0xA1FF0000 the shift gives
      // 0xA1FF and the mask 0xA000, which is not S_IFREG, so it is refused. A type of 0 means that
      // none was recorded and is accepted.
      const unsigned unixType = (info.externalAttributes >> 16) & S_IFMT;
      const bool madeOnUnix = (info.versionMadeBy >> 8) == 3;
      if ((madeOnUnix && unixType != 0 && unixType != S_IFREG) || (info.externalAttributes & 0x10))
        throw std::runtime_error("the entry \"" + name + "\" is not a plain file (a link or a special file)");
      // O_EXCL below would fail on a second copy as well, but with a less helpful message.
      if (!seen.insert(name).second)
        throw std::runtime_error("the entry \"" + name + "\" is in the archive twice");
      const std::string target = work + name;
      const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) throw std::runtime_error("the entry \"" + name + "\" could not be unpacked: " + Errno(errno));
      files.push_back({name});
      zip.OpenCurrentFile();
      char buffer[kPiece];
      for (;;) {
        const size_t n = zip.ReadCurrentFile(buffer, sizeof buffer);
        if (n == 0) break;
        total += n;
        // Counts the bytes really unpacked, summed over all entries, and not the sizes the archive
        // states. The test comes before the write, so no more than the cap reaches the disk; a
        // total equal to the cap is still accepted.
        if (total > sizeCap) {
          close(fd);
          throw std::runtime_error("the entry \"" + name + "\" unpacks to more than the " +
                                   std::to_string(sizeCap >> 20) + " MiB a settings set may hold");
        }
        if (write(fd, buffer, n) != static_cast<ssize_t>(n)) {
          const int err = errno;
          close(fd);
          throw std::runtime_error("the entry \"" + name + "\" could not be written: " + Errno(err));
        }
      }
      zip.CloseCurrentFile();
      const int64_t when = ZipArchiveReader::TimeFromEntry(info);
      const timespec times[2] = {{when, 0}, {when, 0}};
      // Set after the last write, which would otherwise replace the archive's time with the
      // current one.
      futimens(fd, times);
      const bool synced = fsync(fd) == 0;
      close(fd);
      if (!synced) throw std::runtime_error("the entry \"" + name + "\" could not be written: " + Errno(errno));
    }
    zip.Close();
  } catch (const CZipException& e) {
    RemoveWorkFolder(work);
    result.error = "The archive " + archive + " is damaged" +
                   (current.empty() ? std::string() : " at the entry \"" + current + "\"") +
                   (e.Code() == zip_code::kCrcError ? " (CRC error)" : "") + "; nothing was restored.";
    return result;
  } catch (const ArchiveFileException& e) {
    RemoveWorkFolder(work);
    result.error = "The archive " + archive + " could not be read" +
                   (current.empty() ? std::string() : " at the entry \"" + current + "\"") + ": " + e.what() +
                   "; nothing was restored.";
    return result;
  } catch (const std::exception& e) {
    RemoveWorkFolder(work);
    result.error = "The archive " + archive + " was refused: " + e.what() + "; nothing was restored.";
    return result;
  }

  // Each old file (or link) is moved aside into the work folder, then the new
  // one renamed in; on a failure everything goes back.
  struct Placed {
    // Enough to undo one move: hadOld tells whether aside has to be renamed back or the new file
    // simply removed.
    std::string target, aside;
    bool hadOld;
  };
  std::vector<Placed> placed;
  std::string failure;
  for (const auto& f : files) {
    std::string target = paths.PathOf(f.name);
    if (f.name == kServiceIni) {
      // The service's file goes back beside the runner only when it is ours.
      struct stat st{};
      const bool exists = lstat(target.c_str(), &st) == 0;
      struct stat folder{};
      // An existing file is judged by its own owner, and a missing one by the owner of the folder
      // that would receive it. A refusal is listed in skipped and does not fail the restore.
      const bool ours = exists ? st.st_uid == getuid()
                               : stat(Folder(paths.serviceFolder).c_str(), &folder) == 0 && folder.st_uid == getuid();
      if (!ours) {
        result.skipped.push_back(f.name + ": it belongs to another user");
        continue;
      }
    }
    const std::string aside = work + f.name + ".old";
    struct stat st{};
    // lstat also sees a link whose target is gone, and the rename below moves the link itself and
    // not what it points to.
    const bool hadOld = lstat(target.c_str(), &st) == 0;
    if (hadOld && rename(target.c_str(), aside.c_str()) != 0) {
      // Another file system (the service folder): copy the new file over instead.
      std::string why;
      if (errno == EXDEV && CopyFileReplacing(work + f.name, target, &why)) {
        result.restored.push_back(f.name);
        continue;
      }
      failure = target + ": " + (why.empty() ? Errno(errno) : why);
      break;
    }
    if (rename((work + f.name).c_str(), target.c_str()) != 0) {
      // Kept at once, since the copy and the rename that follow may change errno.
      const int err = errno;
      // Reached when no old file stood at the target, so the other file system first shows up
      // here. The copy is recorded with hadOld false, and an undo removes it.
      if (err == EXDEV && CopyFileReplacing(work + f.name, target)) {
        placed.push_back({target, aside, hadOld});
        result.restored.push_back(f.name);
        continue;
      }
      // This file is not in placed yet, so its old version has to be put back here and not by the
      // loop below.
      if (hadOld) rename(aside.c_str(), target.c_str());
      failure = target + ": " + Errno(err);
      break;
    }
    placed.push_back({target, aside, hadOld});
    result.restored.push_back(f.name);
  }
  if (!failure.empty()) {
    // Undone in reverse order, so the last change is taken back first.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      if (it->hadOld)
        rename(it->aside.c_str(), it->target.c_str());
      else
        unlink(it->target.c_str());
    }
    result.restored.clear();
    result.error = "The settings could not be put in place (" + failure + "); the old files were kept.";
  }
  FsyncFolder(paths.settingsFolder);
  // This also deletes the old files set aside in the work folder, so it must come after the undo.
  RemoveWorkFolder(work);
  return result;
}

const std::vector<std::string>& ResetDeletedFiles() {
  static const std::vector<std::string> names = {
      "TKRNTService.ini", "TKVNTService.ini", "branding.ini", "default_addon_setup.ini",
      "default_processing_setup.ini", "email_setup.ini", "general_setup.ini", "log_setup.ini", "misc.ini",
      "password.ini", "pdfcolorprinters.ini", "printfile.ini", "convertlogcheck.ini", "printpdf.ini",
      "printxps.ini", "profilessetup.ini", "quickjobsetup.ini", "separator_setup.ini", "setup.ini",
      "conversion.ini", "pdfprintsettings.ini", "balancedprinters.ini", "printlogcheck.ini"};
  return names;
}

// The same names as ResetDeletedFiles except "TKRNTService.ini", which a reset removes and never
// brings back.
const std::vector<std::string>& ResetRestoredFiles() {
  static const std::vector<std::string> names = {
      "TKVNTService.ini", "branding.ini", "default_addon_setup.ini", "default_processing_setup.ini",
      "email_setup.ini", "general_setup.ini", "log_setup.ini", "misc.ini", "password.ini",
      "pdfcolorprinters.ini", "printfile.ini", "convertlogcheck.ini", "printpdf.ini", "printxps.ini",
      "profilessetup.ini", "quickjobsetup.ini", "separator_setup.ini", "setup.ini", "printlogcheck.ini",
      "conversion.ini", "pdfprintsettings.ini", "balancedprinters.ini"};
  return names;
}

// Deletes first and copies the defaults afterwards, so a file with no default is simply absent
// after a reset. The result names only the files that were copied.
std::vector<std::string> ResetSettingsSet(const SettingsSetPaths& paths) {
  const auto ownedServiceFile = [&](const std::string& path) {
    struct stat st{};
    // A missing file counts as ours. A service file deleted in the first loop therefore passes
    // again in the second, while one of another user is left alone both times.
    return lstat(path.c_str(), &st) != 0 || st.st_uid == getuid();
  };
  for (const auto& name : ResetDeletedFiles()) {
    const std::string path = paths.PathOf(name);
    if (name == kServiceIni && !ownedServiceFile(path)) continue;
    unlink(path.c_str());
  }
  unlink((paths.settingsFolder + "errorlog.log").c_str());
  unlink((paths.settingsFolder + "error.log").c_str());
  std::vector<std::string> copied;
  for (const auto& name : ResetRestoredFiles()) {
    const std::string target = paths.PathOf(name);
    if (name == kServiceIni && !ownedServiceFile(target)) continue;
    if (CopyFileReplacing(paths.defaultsFolder + name, target)) copied.push_back(name);
  }
  return copied;
}

const std::vector<std::string>& MigrationLogs() {
  static const std::vector<std::string> names = {"print.log", "error.log", "email.log", "ftp.log",
                                                 "ftp-error.log", "move.log", "tkv.log", "processhangs.log"};
  return names;
}

// Copies whatever is there: a file that cannot be copied is left out of the result and does not
// stop the rest. The returned names are those in the new folder, which may differ from the source
// names.
std::vector<std::string> CopySettingsFiles(const std::string& from, const std::string& to, bool includeLogs) {
  const std::string src = paths::WithTrailingSeparator(from), dst = paths::WithTrailingSeparator(to);
  std::vector<std::string> written;
  for (const auto& entry : SettingsFileList())
    if (CopyFileReplacing(src + std::string(entry.source), dst + std::string(entry.target)))
      written.emplace_back(entry.target);
  if (includeLogs)
    for (const auto& log : MigrationLogs())
      if (CopyFileReplacing(src + log, dst + log)) written.push_back(log);
  return written;
}

// Writes a temporary file beside the target and renames it over it, so readers see either the old
// or the new file. A link at the target is replaced and not written through. The copy keeps the
// source's times but gets the owner-only mode of mkostemp.
bool CopyFileReplacing(const std::string& from, const std::string& to, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(from + ": " + Errno(errno));
  struct stat st{};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return fail(from + ": not a plain file");
  }
  std::string temp = paths::FolderPart(to);
  // The temporary file must lie in the target's own folder, because a rename cannot cross file
  // systems.
  temp = (temp.empty() ? std::string("./") : paths::WithTrailingSeparator(temp)) + ".copy-XXXXXX";
  const int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    close(in);
    return fail(to + ": " + Errno(errno));
  }
  char buffer[kPiece];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // A short write counts as a failure, so a full disk cannot pass for a complete copy.
    if (write(out, buffer, n) != n) {
      ok = false;
      break;
    }
  }
  const timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(out, times);
  ok = ok && fsync(out) == 0;
  // Saved before the two closes, which may overwrite it.
  const int err = errno;
  close(out);
  close(in);
  if (!ok || rename(temp.c_str(), to.c_str()) != 0) {
    // With ok still true it was the rename that failed, so errno is current; otherwise the saved
    // value applies. Either is read before unlink can change errno.
    const int why = ok ? errno : err;
    unlink(temp.c_str());
    return fail(to + ": " + Errno(why));
  }
  return true;
}

}  // namespace tkr
