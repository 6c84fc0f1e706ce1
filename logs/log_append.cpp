/*
 * Appends single lines to log files and keeps account of the ones that could not be written.
 * AppendLogLine retries while another process holds the busy flag, and a final failure goes to
 * Lost, which adds it to a total under a mutex. A main process then announces the first loss once,
 * while a worker only counts. The worker's total travels in front of its report text:
 * WorkerReportWithLostLines packs it, and TakeLostLinesFromWorkerReport unpacks it in the
 * receiving process and feeds it to Lost there.
 */
#include "logs/log_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

#include "core/mode_flags.h"
#include "logs/log_layout.h"
#include "platform/core/atomic_file.h"
#include "platform/locks/busy_flag.h"

namespace tkr {

namespace {

constexpr const char* kAppLogName = "tkv.log";
constexpr const char* kAppLogFlag = "Tarnwick TKR Logging";

// Opens a worker's report: the lost lines' count and the lengths of the log's
// path and the reason, then both, then the worker's own words.
constexpr std::string_view kReportMark = "\x1bTKR lost log lines ";
constexpr std::size_t kReportPathMax = 2048;
constexpr std::size_t kReportWhyMax = 512;

std::mutex g_lostMutex;
// The path and reason are those of the first loss; later losses only raise the count.
LostLines g_lost;                        // under g_lostMutex
std::atomic<bool> g_lostReported{false};

std::string Notice(const std::string& path, const std::string& why) {
  return "A log line could not be written to \"" + path + "\" (" + why + "); the logs of this run are not complete.";
}

// "/var/x/job.log" gives "/var/x/tkv.log", and a bare file name gives "tkv.log".
std::string AppLogBeside(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kAppLogName;
}

std::string Two(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%.2d", n);
  return buf;
}

void SayOnStandardError(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "Tarnwick Rovadididi: %s\n", LogText(Notice(path, why)).c_str());
}

// Counts `count` lines lost from `path` and says the first loss once: in the
// application log beside it while that can be written, else on standard
// error (waiting for its busy flag as `writer` does). A worker keeps it for
// the process that started it.
void Lost(const std::string& path, const std::string& why, int count, const LogAppend* writer = nullptr) {
  {
    std::lock_guard<std::mutex> lock(g_lostMutex);
    if (g_lost.count == 0) {
      g_lost.path = path;
      g_lost.why = why;
    }
    g_lost.count += count;
  }
  if (g_PrintWorkerMode || g_MonitorWorkerMode) return;
  // Set before the notice is tried. If that append fails too, it calls Lost again, and the inner
  // call counts its line and returns here instead of recursing without end. The mutex was released
  // above for the same reason.
  if (g_lostReported.exchange(true)) return;
  const std::string appLog = AppLogBeside(path);
  bool logged = false;
  // A loss in the application log itself goes to standard error, as a notice there would likely
  // fail the same way.
  if (path != appLog && !g_NoLogs) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    LogAppend app;
    app.path = appLog;
    app.flagName = kAppLogFlag;
    if (writer) {
      app.pump = writer->pump;
      app.stop = writer->stop;
      app.maxTries = writer->maxTries;
    }
    logged = AppendLogLine(app, FormatAppLogLine(Two(tm.tm_mon + 1) + "/" + Two(tm.tm_mday) + "/" +
                                                     Two(tm.tm_year % 100),
                                                 Two(tm.tm_hour) + ":" + Two(tm.tm_min) + ":" + Two(tm.tm_sec),
                                                 LogText(Notice(path, why)))) == 0;
  }
  if (!logged) SayOnStandardError(path, why);
}

// Reads digits up to the given end character and moves past it: "12 40" with a blank gives 12 and
// leaves "40". At most nine digits are taken, so the value fits an int and a tenth digit makes it
// fail. On failure the text is not advanced.
bool ReadNumber(std::string_view& text, std::size_t& n, char end) {
  n = 0;
  std::size_t i = 0;
  for (; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
  if (i == 0 || i >= text.size() || text[i] != end) return false;
  text.remove_prefix(i + 1);
  return true;
}

}  // namespace

int AppendLogLine(const LogAppend& log, const std::string& line) {
  int result = -1;
  std::string why;
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (log.noFollow ? O_NOFOLLOW : 0);
  // Only a busy flag leads to another try. Any other failure fills why, which ends the loop.
  for (int attempt = 0; result == -1 && why.empty() && attempt < log.maxTries; ++attempt) {
    if (log.pump) log.pump();
    std::optional<BusyFlag> flag;
    bool held = true;
    if (log.flagName) {
      flag.emplace(log.flagName);
      held = flag->TryAcquire();
      if (!held && !flag->Failure().empty()) {
        // A flag that cannot be opened never frees up: no point waiting for it.
        if (log.failureTrace) log.failureTrace(flag->Failure());
        why = flag->Name() + ": " + flag->Failure();
        break;
      }
    }
    if (held) {
      int fd = ::open(log.path.c_str(), flags, static_cast<mode_t>(log.mode));
      if (fd >= 0) {
        // The size before the write is what the file is cut back to if only part of the line gets
        // out.
        struct stat before {};
        bool sized = ::fstat(fd, &before) == 0;
        if (WriteAll(fd, line)) {
          result = 0;
        } else {
          // Read before ftruncate and close can change errno.
          why = std::strerror(errno);
          // Never leave half a line for the next writer to append to.
          if (sized) (void)!::ftruncate(fd, before.st_size);
        }
        ::close(fd);
      } else {
        why = std::strerror(errno);
      }
      if (flag) flag->Release();
    }
    if (log.tryTrace) log.tryTrace(result);
    if (result == -1 && why.empty() && log.stop && log.stop()) why = "stopped while another process kept the log busy";
    // There is no pause after the last try: three tries sleep twice, 10 ms in all.
    if (result == -1 && why.empty() && attempt + 1 < log.maxTries) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // An empty reason means that the tries ran out.
  if (result == -1) Lost(log.path, why.empty() ? "another process kept the log busy" : why, 1, &log);
  return result;
}

int LostLogLines() {
  std::lock_guard<std::mutex> lock(g_lostMutex);
  return g_lost.count;
}

LostLines LostLogLinesSoFar() {
  std::lock_guard<std::mutex> lock(g_lostMutex);
  return g_lost;
}

void ForgetLostLogLines() {
  std::lock_guard<std::mutex> lock(g_lostMutex);
  g_lost = LostLines();
  // A later loss is then announced again as a first one.
  g_lostReported = false;
}

void CountLostLogLine(const std::string& path, const std::string& why) { Lost(path, why, 1); }

std::string WorkerReportWithLostLines(const LostLines& lost, const std::string& words) {
  if (lost.count <= 0) return words;
  const std::string path = lost.path.substr(0, kReportPathMax), why = lost.why.substr(0, kReportWhyMax);
  // Two lines lost from "/l/a.log" for "No space" give the mark, then "2 8 8", a line feed, and
  // path, reason and words with nothing between them. The lengths are those after cutting, so the
  // reader can split them whatever characters they hold.
  return std::string(kReportMark) + std::to_string(lost.count) + " " + std::to_string(path.size()) + " " +
         std::to_string(why.size()) + "\n" + path + why + words;
}

void SayLostLinesOnStandardError(const LostLines& lost) {
  if (lost.count > 0) SayOnStandardError(lost.path, lost.why);
}

void TakeLostLinesFromWorkerReport(std::string& text) {
  if (text.compare(0, kReportMark.size(), kReportMark) != 0) return;
  std::string_view rest(text);
  rest.remove_prefix(kReportMark.size());
  std::size_t count = 0, pathLength = 0, whyLength = 0;
  // The whole header is checked before anything changes, so text that only resembles a report
  // stays as it was and counts nothing.
  if (!ReadNumber(rest, count, ' ') || !ReadNumber(rest, pathLength, ' ') || !ReadNumber(rest, whyLength, '\n') ||
      count == 0 || pathLength + whyLength > rest.size())
    return;
  const std::string path(rest.substr(0, pathLength)), why(rest.substr(pathLength, whyLength));
  // Copied out first, because rest is a view into text, which is overwritten below.
  const std::string words(rest.substr(pathLength + whyLength));
  Lost(path, why, static_cast<int>(count));
  text = words;
}

}  // namespace tkr
