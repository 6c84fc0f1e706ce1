#pragma once
// The runner's log: one time-stamped entry per event, appended to the log
// file beside the program. The runner shows nothing on screen; this file is
// all it says. Every entry passes the secrets mask, so a password read from
// the settings can never reach it.
#include <string>
#include <string_view>

namespace tkr::service {

class ServiceLog {
 public:
  explicit ServiceLog(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  // "MM/DD/YYYY hh:mm:ss - text", local time, each "\n" of the text written as
  // "\r\n". An entry that cannot be written to the file goes to standard
  // error (the journal under systemd).
  void Write(std::string_view text);

  // Keeps the file open from now on (taken before the runner gives up root,
  // when the file beside the program may no longer be opened afterwards).
  void KeepOpen();

 private:
  std::string path_;
  int fd_ = -1;
};

// The entry as written, without the time stamp's value (for tests).
std::string FormatLogEntry(int month, int day, int year, int hour, int minute, int second, std::string_view text);

// "error code = %d, %s" texts: the system's message for an errno value.
std::string SystemErrorText(int code);

}  // namespace tkr::service
