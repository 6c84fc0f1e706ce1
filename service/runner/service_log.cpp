#include "service/runner/service_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/core/atomic_file.h"
#include "platform/secrets/secrets.h"

namespace tkr::service {

namespace {
// The control handler, the watcher and the main thread all log.
std::mutex g_logLock;
}  // namespace

std::string FormatLogEntry(int month, int day, int year, int hour, int minute, int second, std::string_view text) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d - ", month, day, year, hour, minute, second);
  std::string entry = stamp;
  for (char c : text) {
    if (c == '\n') entry += '\r';
    entry += c;
  }
  return entry;
}

std::string SystemErrorText(int code) { return std::strerror(code); }

namespace {

// The log file, or -1. A log that is not a plain file of its own, or that
// belongs to someone other than this account or root, is not written into:
// another user's file (or a second name of one) would get the entries.
int OpenLog(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      (st.st_uid != 0 && st.st_uid != ::geteuid())) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

}  // namespace

void ServiceLog::Write(std::string_view text) {
  std::lock_guard<std::mutex> lock(g_logLock);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string entry = FormatLogEntry(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour,
                                     local.tm_min, local.tm_sec, secrets::MaskSecrets(text));
  int fd = fd_ >= 0 ? fd_ : OpenLog(path_);
  bool written = fd >= 0 && WriteAll(fd, entry);
  if (fd >= 0 && fd != fd_) ::close(fd);
  // Under systemd standard error is the journal: the entry is not lost there.
  if (!written) WriteAll(STDERR_FILENO, "TKVNTService: " + entry);
}

void ServiceLog::KeepOpen() {
  std::lock_guard<std::mutex> lock(g_logLock);
  if (fd_ < 0) fd_ = OpenLog(path_);
}

}  // namespace tkr::service
