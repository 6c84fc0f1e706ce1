#pragma once
// Rewriting a log that other processes keep appending to. The new content
// streams into a temporary file without the log's busy flag; the flag is
// held only to copy the lines appended meanwhile and to rename, so no writer
// waits long enough to drop its line.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/atomic_file.h"

namespace tkr {

// The busy flag the writers of a log take ("print.log" -> "Tarnwick Logging").
std::string LogBusyFlagName(const std::string& fileName);

struct LogRewrite {
  std::string path;      // the log
  std::string flagName;  // its writers' busy flag
  // The file that was read, to refuse replacing a log that was itself
  // replaced meanwhile; 0: the file found when the rewrite starts.
  dev_t device = 0;
  ino_t inode = 0;
  int maxTries = 2000;  // 5 ms apart
  std::function<void()> pump;
};

// `body` writes the new content into `fd` and sets `consumed` to how far it
// read the old log; it returns "" or the reason it failed, or kUnchanged to
// leave the log as it is. The log keeps its bytes after `consumed`.
inline constexpr const char* kUnchanged = "\x01unchanged";
WriteResult RewriteLog(const LogRewrite& rewrite,
                       const std::function<std::string(int fd, std::uint64_t& consumed)>& body);

}  // namespace tkr
