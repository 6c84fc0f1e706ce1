#include "service/runner/service_log.h"

#include <fcntl.h>
#include <unistd.h>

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

void ServiceLog::Write(std::string_view text) {
  std::lock_guard<std::mutex> lock(g_logLock);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string entry = FormatLogEntry(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour,
                                     local.tm_min, local.tm_sec, secrets::MaskSecrets(text));
  int fd = fd_;
  if (fd < 0) fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  WriteAll(fd, entry);
  if (fd != fd_) ::close(fd);
}

void ServiceLog::KeepOpen() {
  std::lock_guard<std::mutex> lock(g_logLock);
  if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
}

}  // namespace tkr::service
