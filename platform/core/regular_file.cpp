/*
 * Opens files without hanging on a FIFO, judges who may write a file or folder, and remembers
 * which file a scan saw. OpenDocumentFile goes through OpenGuarded, which goes through the folder
 * walk of OpenHoldingFolder, then compares the open descriptor with the remembered identity. The
 * identities live in one process-wide map behind one mutex. A path must be remembered before it is
 * opened for that comparison to take place; without an entry it is skipped. Failed opens return -1
 * with errno set.
 */
#include "platform/core/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/file_facts.h"

namespace tkr {

int OpenRegularFile(const std::string& path, struct stat* st) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat own {};
  struct stat& s = st ? *st : own;
  bool statted = ::fstat(fd, &s) == 0;
  if (!statted || !S_ISREG(s.st_mode)) {
    // Worked out before the close, which may overwrite errno.
    int err = !statted ? errno : S_ISDIR(s.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = err;
    return -1;
  }
  // Only O_NONBLOCK of the settable flags was asked for, so clearing them
  // all needs no look at them first.
  ::fcntl(fd, F_SETFL, 0);
  return fd;
}

}  // namespace tkr

namespace tkr {
namespace {

struct Identity {
  dev_t dev;
  ino_t ino;
};

// Built on first use, so it is ready even when a static initialiser elsewhere gets here first.
std::mutex& ScannedLock() {
  static std::mutex lock;
  return lock;
}

// Callers must hold ScannedLock. The key is the path text as given, so "a/b" and "./a/b" are
// separate entries.
std::unordered_map<std::string, Identity>& Scanned() {
  static std::unordered_map<std::string, Identity> files;
  return files;
}

}  // namespace

bool OwnedByUsAlone(const struct stat& st) {
  // Mode 0755 passes and 0775 does not. The sticky bit is not considered, so a 1777 folder counts
  // as shared.
  return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool FolderOthersMayWrite(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  // "f" gives ".", "/f" gives "/" and "/d/f" gives "/d".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  // stat follows links, so a linked folder is judged by the folder it leads to.
  return ::stat(folder.c_str(), &st) != 0 || !OwnedByUsAlone(st);
}

bool FileAndFolderOursAlone(const std::string& path, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  struct stat st {};
  // lstat, so that a link is refused as not plain instead of being judged by its target; the
  // folder below is looked at through links.
  if (::lstat(path.c_str(), &st) != 0) return fail("\"" + path + "\" cannot be looked at: " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("\"" + path + "\" is not a plain file.");
  if (!OwnedByUsAlone(st))
    return fail("\"" + path + "\" belongs to another user or others may write it.");
  std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0)
    return fail("The folder of \"" + path + "\" cannot be looked at: " + std::strerror(errno));
  if (!OwnedByUsAlone(dir))
    return fail("The folder of \"" + path + "\" belongs to another user or others may write it.");
  return true;
}

void RememberScannedFile(const std::string& path) {
  Identity id{};
  if (const FileFacts* held = FileFactsHold::For(path)) {
    // Without an open descriptor nothing is recorded, and an earlier entry for the path stays.
    if (held->fd < 0) return;
    id = {held->dev, held->ino};
  } else {
    struct stat st {};
    // Following links here gives the target's identity, which is what fstat on the opened file
    // reports later.
    if (::stat(path.c_str(), &st) != 0) return;
    id = {st.st_dev, st.st_ino};
  }
  std::lock_guard<std::mutex> hold(ScannedLock());
  Scanned()[path] = id;
}

void RememberScannedIdentity(const std::string& path, dev_t dev, ino_t ino) {
  std::lock_guard<std::mutex> hold(ScannedLock());
  Scanned()[path] = Identity{dev, ino};
}

void ForgetScannedFile(const std::string& path) {
  std::lock_guard<std::mutex> hold(ScannedLock());
  Scanned().erase(path);
}

// Each component is opened relative to the descriptor of the folder before it, so renaming a
// folder already passed cannot redirect the walk. One descriptor is held at a time, and the caller
// must close the one returned.
int OpenHoldingFolder(const std::string& path, std::string* name, bool* shared, std::string* why) {
  auto fail = [&](int err, const std::string& reason) {
    if (why) *why = reason;
    errno = err;
    return -1;
  };
  if (path.empty()) return fail(ENOENT, "No file name was given.");
  std::vector<std::string> parts;
  // Empty and "." components are dropped: "/a//./b" gives "a" and "b". A ".." is kept and opened
  // like any other folder.
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = end + 1;
  }
  if (parts.empty() || path.back() == '/') return fail(EISDIR, "\"" + path + "\" names a folder, not a file.");
  // O_PATH needs no read permission on the folder itself, and the descriptor still serves for
  // openat and fstat.
  int dir = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(errno, "Cannot open the folders of \"" + path + "\": " + std::strerror(errno));
  // Text used for messages and the lstat below, not for opening: "/a/f" walks "/a", while "a/f"
  // walks "./a".
  std::string walked = path[0] == '/' ? "" : ".";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    struct stat here {};
    // Judged afresh for each folder, because the right to swap an entry depends on the folder
    // holding it. A failed fstat counts as shared.
    const bool others = ::fstat(dir, &here) != 0 || !OwnedByUsAlone(here);
    int next = ::openat(dir, parts[i].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (others ? O_NOFOLLOW : 0));
    int err = errno;
    ::close(dir);
    walked += "/" + parts[i];
    if (next < 0) {
      // Both codes can mean a refused link, as O_DIRECTORY with O_NOFOLLOW may report ENOTDIR. A
      // plain file gives ENOTDIR too, so lstat tells them apart; it chooses just the message,
      // since the open has already failed.
      if (others && (err == ELOOP || err == ENOTDIR)) {
        struct stat link {};
        if (::lstat(walked.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
          return fail(ELOOP, "\"" + walked + "\" is a link in a folder that others may write; it is not followed.");
      }
      return fail(err, "Cannot open \"" + path + "\": " + std::strerror(err));
    }
    dir = next;
  }
  struct stat holder {};
  if (shared) *shared = ::fstat(dir, &holder) != 0 || !OwnedByUsAlone(holder);
  if (name) *name = parts.back();
  return dir;
}

int OpenGuarded(const std::string& path, int flags, std::string* why) {
  std::string name;
  bool shared = true;
  int dir = OpenHoldingFolder(path, &name, &shared, why);
  if (dir < 0) return -1;
  // In a folder that others cannot write, a link as last component is followed normally.
  int fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC | (shared ? O_NOFOLLOW : 0));
  int err = errno;
  ::close(dir);
  if (fd < 0) {
    if (why)
      *why = err == ELOOP && shared
                 ? "\"" + path + "\" is a link in a folder that others may write; it is not followed."
                 : "Cannot open \"" + path + "\": " + std::strerror(err);
    errno = err;
  }
  return fd;
}

bool ScannedIdentity(const std::string& path, dev_t* dev, ino_t* ino) {
  std::lock_guard<std::mutex> hold(ScannedLock());
  auto it = Scanned().find(path);
  // `dev` and `ino` are left untouched when there is no entry.
  if (it == Scanned().end()) return false;
  *dev = it->second.dev;
  *ino = it->second.ino;
  return true;
}

int OpenDocumentFile(const std::string& path, struct stat* st, std::string* why) {
  auto fail = [&](int err, const std::string& reason) {
    if (why) *why = reason;
    errno = err;
    return -1;
  };
  struct stat own {};
  struct stat& s = st ? *st : own;
  std::string reason;
  int fd = OpenGuarded(path, O_RDONLY | O_NONBLOCK, &reason);
  if (fd < 0) return fail(errno, reason);
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    int err = S_ISDIR(s.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return fail(err, "\"" + path + "\" is not a plain file.");
  }
  {
    std::lock_guard<std::mutex> hold(ScannedLock());
    auto it = Scanned().find(path);
    // The descriptor is compared, not the path, so a swap after the open changes nothing. A file
    // edited in place keeps its inode and passes; one replaced by renaming a new file over it has
    // another inode and fails with ESTALE.
    if (it != Scanned().end() && (it->second.dev != s.st_dev || it->second.ino != s.st_ino)) {
      ::close(fd);
      return fail(ESTALE, "\"" + path + "\" was replaced after it was found; the file found is gone.");
    }
  }
  // Only O_NONBLOCK of the settable flags was asked for, so clearing them
  // all needs no look at them first.
  ::fcntl(fd, F_SETFL, 0);
  return fd;
}

}  // namespace tkr
