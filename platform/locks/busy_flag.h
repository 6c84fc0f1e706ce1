#pragma once
// Cross-process busy flags.
//
// A named flag is an flock()ed file in the private work folder's "locks"
// folder. Holding it means "another process is inside"; it is never waited on
// in the kernel: callers try, and retry every 5 ms while letting the window
// run, until they get it, give up, or see the stop request. The kernel drops
// the lock when the holder closes it or dies, so a crashed process never
// leaves a flag set. The holder removes the file as it lets go, so the folder
// holds only the flags in use (and those of a process that died holding one).
#include <functional>
#include <string>
#include <string_view>

namespace tkr {

class BusyFlag {
 public:
  BusyFlag() = default;
  explicit BusyFlag(std::string name) : name_(std::move(name)) {}
  ~BusyFlag();
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  BusyFlag(BusyFlag&& other) noexcept;
  BusyFlag& operator=(BusyFlag&& other) noexcept;

  // One attempt; true when this process now holds the flag. False when
  // another holder has it, or when the flag cannot be used at all (its lock
  // file cannot be opened, the work folder is unsafe): Failure() then says why.
  bool TryAcquire();

  // Retries every `retryMs` ms, calling `pump` between attempts, up to
  // `maxTries` attempts (0: no limit). Stops early when `stop` returns true,
  // and at once on a failure: a flag that cannot be opened never frees up.
  bool Acquire(int maxTries = 0, const std::function<void()>& pump = {},
               const std::function<bool()>& stop = {}, int retryMs = 5);

  // Why the last attempt failed, in the program's words; "" when it failed
  // only because another holder had the flag.
  const std::string& Failure() const { return failure_; }

  void Release();
  bool Held() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }

  // The lock file for a flag name, in the work folder's "locks" folder (made
  // when missing). Throws std::runtime_error when the work folder is unsafe.
  static std::string LockFilePath(std::string_view name);

  // The lock file's name. Every byte outside [A-Za-z0-9._-] is written as %XX,
  // so names that differ only in a trailing blank stay apart; a name too long
  // for a file name keeps its start and gets a hash of the whole name.
  static std::string LockFileName(std::string_view name);

  // Removes the lock files no process holds (one whose holder died holding
  // it stays behind), each under its own lock as a holder would. Returns how
  // many went.
  static int RemoveUnusedLockFiles();

 private:
  std::string name_;
  std::string failure_;
  std::string path_;  // the lock file while held
  int fd_ = -1;
};

// Holds a flag for a scope.
class BusyFlagGuard {
 public:
  explicit BusyFlagGuard(BusyFlag& flag) : flag_(flag) {}
  ~BusyFlagGuard() { flag_.Release(); }
  BusyFlagGuard(const BusyFlagGuard&) = delete;
  BusyFlagGuard& operator=(const BusyFlagGuard&) = delete;

 private:
  BusyFlag& flag_;
};

}  // namespace tkr
