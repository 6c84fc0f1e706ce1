#pragma once
// The print-log clean-up: removing the entries whose file is gone (on a
// schedule kept in printlogcheck.ini) and the entries older than an age,
// optionally keeping the removed lines in an archive under "Logs/".
//
// Only one clean-up runs at a time, across processes too. print.log is
// rewritten while its writers keep appending: their lines are never lost.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "logs/log_services.h"

namespace tkr {

// A moment in the clean-up's clock: days counted as 365-day years from 2000
// without leap days, in 64 bits.
std::int64_t CleanupSeconds(int year, int month, int day, int hour, int minute, int second);
// "%d-%d-%d %d:%d:%d" with missing fields as 0; false when no field reads.
bool ParseCleanupTime(const std::string& text, std::int64_t& seconds);

struct CleanupOutcome {
  bool ran = false;       // false: nothing was looked at (busy, unreadable, ...)
  long removed = 0;
  std::string error;      // why print.log was left as it is
  std::string archive;    // the archive that holds the removed lines
};

class PrintLogCleanup {
 public:
  PrintLogCleanup(std::string folder, const LogFileOptions& options) : folder_(std::move(folder)), options_(options) {}

  std::function<std::time_t()> now = [] { return std::time(nullptr); };
  std::function<void()> pump;                     // lets the window run between lines
  std::function<void(const std::string&)> trace;  // the debug trace
  bool settingsWritesOff = false;

  // Both clean-ups as the options ask; forced: the missing-file one runs
  // whatever its schedule says.
  void RunLogCleanup(bool forced);
  bool IsLogCleanupDue();
  CleanupOutcome ClearMissingFromPrintLog();
  CleanupOutcome ClearOlderFromPrintLog();

  const CleanupOutcome& LastMissing() const { return lastMissing_; }
  const CleanupOutcome& LastOlder() const { return lastOlder_; }

 private:
  CleanupOutcome Filter(const std::function<bool(std::string_view line)>& remove);

  std::string folder_;
  LogFileOptions options_;
  CleanupOutcome lastMissing_, lastOlder_;
};

}  // namespace tkr
