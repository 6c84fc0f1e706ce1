#include "platform/core/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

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

std::mutex& ScannedLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_map<std::string, Identity>& Scanned() {
  static std::unordered_map<std::string, Identity> files;
  return files;
}

}  // namespace

bool OwnedByUsAlone(const struct stat& st) {
  return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool FolderOthersMayWrite(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  return ::stat(folder.c_str(), &st) != 0 || !OwnedByUsAlone(st);
}

void RememberScannedFile(const std::string& path) {
  Identity id{};
  if (const FileFacts* held = FileFactsHold::For(path)) {
    if (held->fd < 0) return;
    id = {held->dev, held->ino};
  } else {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    id = {st.st_dev, st.st_ino};
  }
  std::lock_guard<std::mutex> hold(ScannedLock());
  Scanned()[path] = id;
}

void ForgetScannedFile(const std::string& path) {
  std::lock_guard<std::mutex> hold(ScannedLock());
  Scanned().erase(path);
}

int OpenDocumentFile(const std::string& path, struct stat* st, std::string* why) {
  auto fail = [&](int err, const std::string& reason) {
    if (why) *why = reason;
    errno = err;
    return -1;
  };
  struct stat own {};
  struct stat& s = st ? *st : own;
  const bool shared = FolderOthersMayWrite(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (shared ? O_NOFOLLOW : 0));
  if (fd < 0) {
    int err = errno;
    if (err == ELOOP && shared)
      return fail(err, "\"" + path + "\" is a link in a folder that others may write; it is not followed.");
    return fail(err, "Cannot open \"" + path + "\": " + std::strerror(err));
  }
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    int err = S_ISDIR(s.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return fail(err, "\"" + path + "\" is not a plain file.");
  }
  {
    std::lock_guard<std::mutex> hold(ScannedLock());
    auto it = Scanned().find(path);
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
