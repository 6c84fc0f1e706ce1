/*
 * Drops from print.log the lines that a test picks out, those whose file cannot be opened or those
 * past an age, and can keep them in a dated archive. RunLogCleanup chooses the passes by the
 * options. Both passes end in Filter, which takes a cross-process flag, creates the archive and
 * gives RewriteLog a callback that sorts lines into a kept and a removed buffer. The schedule
 * rests on a stamp that IsLogCleanupDue reads and renews. Times are compared in the seconds of
 * CleanupSeconds, which must not be mixed with epoch seconds.
 */
#include "logs/log_cleanup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "logs/log_layout.h"
#include "logs/log_lines.h"
#include "logs/log_options.h"
#include "logs/log_rewrite.h"
#include "platform/core/atomic_file.h"
#include "platform/locks/busy_flag.h"

namespace tkr {

namespace {

// Days before the first of each month in a year without a leap day.
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// The schedule counts in minutes, hours, days, 31-day months and 365-day years; an age starts at
// days, so unit 1 is an hour in one and a month in the other. A unit out of range falls back to
// the first of its table.
std::int64_t UnitSeconds(int unit, bool age) {
  static const std::int64_t schedule[] = {60, 3600, 86400, 2678400, 31536000};
  static const std::int64_t ages[] = {86400, 2678400, 31536000};
  if (age) return unit >= 0 && unit < 3 ? ages[unit] : ages[0];
  return unit >= 0 && unit < 5 ? schedule[unit] : schedule[0];
}

std::tm Local(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::int64_t Seconds(const std::tm& tm) {
  return CleanupSeconds(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The format must take six ints in the order year to second; a longer result is cut to 63
// characters.
std::string Stamp(const std::tm& tm, const char* format) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buf;
}

// The logged path of a line by the writer's layout; the fixed columns for a
// line that does not follow it.
std::string LoggedPath(std::string_view line) { return CutLogCell(LogKind::Print, line, 2); }

}  // namespace

// 2001-03-01 00:00:00 gives (365 + 59 + 1) * 86400 = 36720000. February 29 and March 1 fall on the
// same day number, 60. A month outside 1 to 12 adds no days instead of reading past the table.
std::int64_t CleanupSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::int64_t daysBefore = month >= 1 && month <= 12 ? kDaysBefore[month - 1] : 0;
  return ((static_cast<std::int64_t>(year) - 2000) * 365 + daysBefore + day) * 86400 +
         static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 + second;
}

// "2024-05" reads two fields and passes with day 0; on false, seconds is left untouched.
bool ParseCleanupTime(const std::string& text, std::int64_t& seconds) {
  int v[6] = {0, 0, 0, 0, 0, 0};
  int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  if (n < 1) return false;
  seconds = CleanupSeconds(v[0], v[1], v[2], v[3], v[4], v[5]);
  return true;
}

bool PrintLogCleanup::IsLogCleanupDue() {
  // Leaves before the stamp is read, so that nothing is written and no period starts.
  if (settingsWritesOff) return false;
  const std::tm nowTm = Local(now());
  const std::string nowStamp = Stamp(nowTm, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d");
  std::string stamp;
  bool exists = false;
  std::int64_t then = 0;
  // A missing file, or a first line that is not a time, starts a new period.
  if (!ReadCleanupStamp(folder_, stamp, exists) || !ParseCleanupTime(stamp, then)) {
    WriteResult w = WriteCleanupStamp(folder_, nowStamp);
    if (!w && trace) trace(w.error + "\r\n");
    return false;
  }
  std::int64_t nowSeconds = Seconds(nowTm);
  std::int64_t period = static_cast<std::int64_t>(options_.scheduleCount) * UnitSeconds(options_.scheduleUnit, false);
  // Seven days (count 7, unit 2) make a period of 604800 seconds. The stamp must be older than
  // that, not just as old, and a stamp in the future is never due.
  if (!(nowSeconds >= then && then < nowSeconds - period)) return false;
  // The new period starts before the clean-up runs, so a clean-up that fails waits for the next
  // one. If the stamp cannot be written the answer is still true.
  WriteResult w = WriteCleanupStamp(folder_, nowStamp);
  if (!w && trace) trace(w.error + "\r\n");
  return true;
}

// A forced run does not call IsLogCleanupDue, so it leaves the stamp alone. The age pass has no
// schedule and runs at each call; an age count of 0 would drop every line with a past time, so it
// switches the pass off.
void PrintLogCleanup::RunLogCleanup(bool forced) {
  if (options_.clearMissing && (forced || IsLogCleanupDue())) lastMissing_ = ClearMissingFromPrintLog();
  if (options_.clearOlder && options_.ageCount > 0) lastOlder_ = ClearOlderFromPrintLog();
}

CleanupOutcome PrintLogCleanup::ClearMissingFromPrintLog() {
  if (trace) trace("*** Cleaning up logs\r\n");
  return Filter([](std::string_view line) { return !LoggedFileReadable(LoggedPath(line)); });
}

CleanupOutcome PrintLogCleanup::ClearOlderFromPrintLog() {
  // Read once, so that the whole log is measured against one moment.
  const std::int64_t nowSeconds = Seconds(Local(now()));
  const std::int64_t age = static_cast<std::int64_t>(options_.ageCount) * UnitSeconds(options_.ageUnit, true);
  return Filter([=](std::string_view line) {
    std::string stamp(TrimBlanks(line.substr(0, log_width::kStamp)));
    std::int64_t then = 0;
    // A line without a readable time is kept, as is one dated in the future.
    if (!ParseCleanupTime(stamp, then)) return false;
    return nowSeconds >= then && then < nowSeconds - age;
  });
}

CleanupOutcome PrintLogCleanup::Filter(const std::function<bool(std::string_view line)>& remove) {
  CleanupOutcome out;
  BusyFlag running("Tarnwick Log Cleanup");
  if (!running.TryAcquire()) {
    // An empty Failure() is taken to mean that another process holds the flag.
    out.error = running.Failure().empty() ? "Another log clean-up is running." : running.Failure();
    if (trace) trace(out.error + "\r\n");
    return out;
  }
  const std::string log = folder_ + "print.log";
  struct stat st {};
  if (::stat(log.c_str(), &st) != 0) {
    out.error = "Can't open " + log + ": " + std::strerror(errno);
    return out;
  }

  // The archive gets a name no other clean-up has used.
  int archiveFd = -1;
  if (options_.keepCleared) {
    std::string logs = folder_ + "Logs";
    ::mkdir(logs.c_str(), 0700);
    std::string base = logs + "/" + Stamp(Local(now()), "print-%.4d-%.2d-%.2d %.2d.%.2d.%.2d");
    for (int n = 1; n < 1000 && archiveFd < 0; ++n) {
      // Two clean-ups in the same second get "….log" and "…-2.log": O_EXCL makes the second open
      // fail with EEXIST and the loop tries the next number. Another error ends the loop at once.
      std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".log";
      archiveFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (archiveFd >= 0) out.archive = name;
      else if (errno != EEXIST) break;
    }
    if (archiveFd < 0) {
      out.error = "Can't create the log archive in " + logs + ": " + std::strerror(errno);
      if (trace) trace(out.error + "\r\n");
      return out;
    }
  }

  LogRewrite rewrite{log, LogBusyFlagName("print.log"), st.st_dev, st.st_ino};
  rewrite.pump = pump;
  std::string archiveError;
  WriteResult result = RewriteLog(rewrite, [&](int fd, std::uint64_t& consumed) -> std::string {
    std::string kept, removed;
    bool writeFailed = false;
    // Both buffers go out in pieces of about 1 MiB, so a large log is not held in memory; last
    // writes out what remains.
    auto flush = [&](bool last) {
      if (kept.size() > (1 << 20) || (last && !kept.empty())) {
        if (!WriteAll(fd, kept)) writeFailed = true;
        kept.clear();
      }
      if (archiveFd >= 0 && (removed.size() > (1 << 20) || (last && !removed.empty()))) {
        if (!WriteAll(archiveFd, removed)) archiveError = std::strerror(errno);
        removed.clear();
      }
    };
    long lines = 0;
    bool read = ForEachLogLine(log, [&](std::string_view line, std::uint64_t end) {
      // Once every 1024 lines.
      if (pump && (++lines & 1023) == 0) pump();
      if (remove(line)) {
        ++out.removed;
        removed.append(line).append("\r\n");
      } else {
        kept.append(line).append("\r\n");
      }
      consumed = end;
      flush(false);
      return !writeFailed && archiveError.empty();
    });
    flush(true);
    if (!read) return std::string("can't read print.log: ") + std::strerror(errno);
    if (writeFailed) return std::strerror(errno);
    if (!archiveError.empty()) return "can't write the log archive: " + archiveError;
    if (out.removed == 0) return kUnchanged;
    // The removed lines are safe in the archive before print.log loses them.
    if (archiveFd >= 0 && ::fsync(archiveFd) != 0) return "can't write the log archive: " + std::string(std::strerror(errno));
    return {};
  });
  if (archiveFd >= 0) ::close(archiveFd);
  if (!result) {
    out.error = result.error;
    // With the count at 0 the archive is deleted below, as it is when no line had to go.
    out.removed = 0;
    if (trace) trace(out.error + "\r\n");
  }
  if (!out.archive.empty() && out.removed == 0) {
    ::unlink(out.archive.c_str());
    out.archive.clear();
  }
  // Reached after a failed rewrite too, so a caller has to look at error as well.
  out.ran = true;
  return out;
}

}  // namespace tkr
