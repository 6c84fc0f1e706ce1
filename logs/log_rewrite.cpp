/*
 * Replaces a log while other processes may still append to it. RewriteLog first lets the caller
 * write the bulk of the new file, then takes the busy flag, and CopyTail adds the old log's bytes
 * from the consumed offset to its end. Each step reports failure as text, an empty string meaning
 * success.
 */
#include "logs/log_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/locks/busy_flag.h"

namespace tkr {

std::string LogBusyFlagName(const std::string& fileName) {
  if (fileName == "print.log") return "Tarnwick Logging";
  if (fileName == "error.log") return "Tarnwick Error Logging";
  if (fileName == "move.log") return "Tarnwick Move Logging";
  if (fileName == "email.log") return "Tarnwick Email Logging";
  return "Tarnwick Logging " + fileName;
}

namespace {

std::string CopyTail(const std::string& path, const LogRewrite& rewrite, std::uint64_t from, int out) {
  int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "Can't read " + path + ": " + std::strerror(errno);
  struct stat st {};
  std::string error;
  if (::fstat(in, &st) != 0) {
    error = "Can't read " + path + ": " + std::strerror(errno);
  } else if ((rewrite.inode != 0 && (st.st_ino != rewrite.inode || st.st_dev != rewrite.device)) ||
             static_cast<std::uint64_t>(st.st_size) < from) {
    // Reached when the path now leads to another file, or when the log is shorter than what was
    // already consumed; in both cases `from` no longer marks a place in the content that was read.
    error = path + " was replaced since it was read; it was left as it is.";
  } else {
    std::vector<char> buf(1 << 16);
    std::uint64_t offset = from;
    for (;;) {
      ssize_t n = ::pread(in, buf.data(), buf.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = "Can't read " + path + ": " + std::strerror(errno);
        break;
      }
      // Reads until the end of the file rather than to st_size. If 1000 bytes were consumed and
      // the log has grown to 1040, the last 40 are copied.
      if (n == 0) break;
      if (!WriteAll(out, std::string_view(buf.data(), static_cast<std::size_t>(n)))) {
        error = "Can't write the new " + path + ": " + std::strerror(errno);
        break;
      }
      offset += static_cast<std::uint64_t>(n);
    }
  }
  ::close(in);
  return error;
}

}  // namespace

WriteResult RewriteLog(const LogRewrite& rewrite,
                       const std::function<std::string(int fd, std::uint64_t& consumed)>& body) {
  BusyFlag flag(rewrite.flagName);
  bool unchanged = false;
  WriteResult result = ReplaceFileAtomic(rewrite.path, [&](int fd) -> std::string {
    std::uint64_t consumed = 0;
    std::string error = body(fd, consumed);
    // The marker travels as an error, so that the callback ends without a finished replacement;
    // the result is turned into a success further down.
    if (error == kUnchanged) unchanged = true;
    if (!error.empty()) return error;
    // The bulk reaches the disk before the writers are held up.
    ::fsync(fd);
    if (!flag.Acquire(rewrite.maxTries, rewrite.pump)) {
      return flag.Failure().empty() ? "The log " + rewrite.path + " stayed busy; it was left as it is."
                                    : flag.Failure();
    }
    return CopyTail(rewrite.path, rewrite, consumed, fd);
  });
  // Released only after ReplaceFileAtomic returns, so the flag covers the rename too. Let go any
  // earlier, a writer could append to the old file after its tail was copied, and that line would
  // be lost.
  flag.Release();
  if (unchanged) return WriteResult{true, ""};
  return result;
}

}  // namespace tkr
