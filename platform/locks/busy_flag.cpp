#include "platform/locks/busy_flag.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/paths.h"

namespace tkr {

BusyFlag::~BusyFlag() { Release(); }

BusyFlag::BusyFlag(BusyFlag&& other) noexcept
    : name_(std::move(other.name_)), path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

BusyFlag& BusyFlag::operator=(BusyFlag&& other) noexcept {
  if (this != &other) {
    Release();
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

// Escaped names longer than this keep their first part and get a hash (the
// longest file name is 255 bytes; ".lock" and the hash must fit beside it).
constexpr std::size_t kMaxPlainName = 200;
constexpr std::size_t kKeptPart = 120;

std::string HashHex(std::string_view name) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(name.data(), name.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

std::string LocksFolder(std::string& why) {
  std::string folder;
  try {
    folder = paths::PrivateWorkFolder() + "locks";
  } catch (const std::exception& e) {
    why = e.what();
    return {};
  }
  why = paths::EnsurePrivateFolder(folder);
  return why.empty() ? folder : std::string();
}

}  // namespace

std::string BusyFlag::LockFileName(std::string_view name) {
  std::string file;
  for (unsigned char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_' || c == '-';
    if (plain && !(c == '.' && file.empty())) {
      file.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      file += hex;
    }
  }
  if (file.size() > kMaxPlainName) {
    // "~" never appears in an escaped name, so a hashed name cannot equal a
    // plain one. The cut never splits a %XX.
    std::size_t keep = kKeptPart;
    if (file[keep - 1] == '%') keep -= 1;
    else if (file[keep - 2] == '%') keep -= 2;
    file = file.substr(0, keep) + "~" + HashHex(name);
  }
  return file + ".lock";
}

std::string BusyFlag::LockFilePath(std::string_view name) {
  std::string why;
  std::string folder = LocksFolder(why);
  if (folder.empty()) throw std::runtime_error("The busy flags' folder is not safe to use: " + why);
  return folder + "/" + LockFileName(name);
}

namespace {

// True while `path` still names the file open on `fd`: a holder removes the
// file when it lets go, so a lock taken on a file already removed guards
// nothing.
bool StillNamed(int fd, const std::string& path) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// Attempts at a file that was removed under us before the flag counts as
// busy for this round.
constexpr int kRenamedTries = 8;

}  // namespace

bool BusyFlag::TryAcquire() {
  failure_.clear();
  if (fd_ >= 0) return true;
  for (int attempt = 0; attempt < kRenamedTries; ++attempt) {
    std::string why;
    std::string folder = LocksFolder(why);
    if (folder.empty()) {
      failure_ = "The busy flag \"" + name_ + "\" cannot be used: " + why;
      return false;
    }
    std::string path = folder + "/" + LockFileName(name_);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      // The empty folder was taken away by a process at its end: make it again.
      if (errno == ENOENT) continue;
      failure_ = "Can't open the lock file " + path + ": " + std::strerror(errno);
      return false;
    }
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      if (errno != EWOULDBLOCK) failure_ = "Can't lock " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (StillNamed(fd, path)) {
      fd_ = fd;
      path_ = std::move(path);
      return true;
    }
    ::close(fd);
  }
  return false;  // busy for now: the caller tries again
}

int BusyFlag::RemoveUnusedLockFiles() {
  std::string why;
  const std::string folder = LocksFolder(why);
  if (folder.empty()) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0) names.push_back(name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path) &&
        ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

bool BusyFlag::Acquire(int maxTries, const std::function<void()>& pump,
                       const std::function<bool()>& stop, int retryMs) {
  for (int attempt = 0; maxTries == 0 || attempt < maxTries; ++attempt) {
    if (TryAcquire()) return true;
    if (!failure_.empty()) return false;
    if (stop && stop()) return false;
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
  }
  return false;
}

void BusyFlag::Release() {
  if (fd_ >= 0) {
    // No file is left behind: a process that opened it meanwhile sees that it
    // is gone once it has the lock, and takes the new one.
    ::unlink(path_.c_str());
    path_.clear();
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace tkr
