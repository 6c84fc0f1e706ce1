#include "platform/locks/busy_flag.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/paths.h"

namespace tkr {

BusyFlag::~BusyFlag() { Release(); }

BusyFlag::BusyFlag(BusyFlag&& other) noexcept : name_(std::move(other.name_)), fd_(other.fd_) {
  other.fd_ = -1;
}

BusyFlag& BusyFlag::operator=(BusyFlag&& other) noexcept {
  if (this != &other) {
    Release();
    name_ = std::move(other.name_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::string BusyFlag::LockFilePath(std::string_view name) {
  std::string folder = paths::PrivateWorkFolder() + "locks";
  paths::EnsurePrivateFolder(folder);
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
  return folder + "/" + file + ".lock";
}

bool BusyFlag::TryAcquire() {
  if (fd_ >= 0) return true;
  std::string path = LockFilePath(name_);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool BusyFlag::Acquire(int maxTries, const std::function<void()>& pump,
                       const std::function<bool()>& stop, int retryMs) {
  for (int attempt = 0; maxTries == 0 || attempt < maxTries; ++attempt) {
    if (TryAcquire()) return true;
    if (stop && stop()) return false;
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
  }
  return false;
}

void BusyFlag::Release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace tkr
