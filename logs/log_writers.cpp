/*
 * Composes the lines of the five logs and answers whether a file already stands in print.log or
 * error.log. A composer tests the log switches, takes the clock once, reads the file's size and
 * times, and passes them to a writer, which formats the line and sends it through AppendLine. The
 * look-ups rebuild the wanted fields in the log's layout and compare text, either straight from
 * the files or against a LoggedFiles snapshot that indexes print.log by hash. Folder, pump, try
 * limit and check options are members read at each call, so the owner sets them first.
 */
#include "logs/log_writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/mode_flags.h"
#include "core/string_table.h"
#include "core/settings_folder.h"
#include "core/text.h"
#include "core/support_trace.h"
#include "platform/core/atomic_file.h"
#include "platform/core/file_facts.h"
#include "platform/core/input_file.h"
#include "platform/core/paths.h"
#include "platform/core/utf8_text.h"
#include "platform/locks/busy_flag.h"
#include "platform/secrets/secrets.h"
#include "core/message_box.h"

namespace tkr {

namespace {

// error.log's first file field, as the look-ups compare it.
constexpr std::size_t kErrorFileAt = 2 * log_width::kDateTime;
// Width of that field: a shorter path is followed by blanks up to it, a longer one runs on past
// it, which is why the look-ups treat long paths apart.
constexpr std::size_t kErrorFile = log_width::kErrorField;

constexpr const char* kPrintLog = "print.log";
constexpr const char* kErrorLog = "error.log";
constexpr const char* kMoveLog = "move.log";
constexpr const char* kEmailLog = "email.log";
constexpr const char* kAppLog = "tkv.log";
// The flag names are shared between processes: whoever writes, empties or converts a log must take
// the same name, or the lock excludes nobody.
constexpr const char* kPrintFlag = "Tarnwick Logging";
constexpr const char* kErrorFlag = "Tarnwick Error Logging";
constexpr const char* kMoveFlag = "Tarnwick Move Logging";
constexpr const char* kEmailFlag = "Tarnwick Email Logging";
constexpr const char* kAppFlag = "Tarnwick TKR Logging";

std::tm Local(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string Format(const char* fmt, int a, int b, int c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// The nanoseconds are dropped, so two changes of a file within one second give the same stamp and
// the look-ups cannot tell them apart.
std::string StampOf(const struct statx_timestamp& ts) {
  return LogStamp(static_cast<std::time_t>(ts.tv_sec));
}

// A colon followed by two backslashes becomes a colon and one backslash.
std::string SingleBackslashAfterColon(std::string path) {
  // The search resumes at the same colon after each erase, so a longer run shrinks too: a colon
  // with three backslashes loses one, matches again, and ends with a single one.
  std::size_t pos = 0;
  while ((pos = path.find(":\\\\", pos)) != std::string::npos) path.erase(pos + 1, 1);
  return path;
}


// The length of the file's first line, its line end included, as a 512-byte
// line buffer reads it (at most 511); -1 when the file cannot be read.
int FirstLineLength(const std::string& path) {
  // Only a failed open gives -1. A read error later ends the loop as the end of the file does, and
  // the bytes read so far are measured.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[511];
  std::size_t have = 0;
  // A read may deliver less than asked for, so the loop goes on until a line end is seen, the
  // buffer is full or nothing more comes.
  while (have < sizeof buf && std::memchr(buf, '\n', have) == nullptr) {
    ssize_t n = ::read(fd, buf + have, sizeof buf - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const void* nl = std::memchr(buf, '\n', have);
  // The line end counts: for "ab\n" the newline lies at offset 2 and the result is 3. Without a
  // newline the result is the number of bytes read.
  return static_cast<int>(nl ? static_cast<const char*>(nl) - buf + 1 : have);
}

// Bodies for ReplaceFileAtomic that stream the source file into the new
// file: a plain copy, or line by line through `convert`.
std::function<std::string(int)> CopyOf(const std::string& source) {
  // The returned body follows the convention that an empty string means success and any other text
  // is the error. The path is captured by value, since the body runs after this function has
  // returned.
  return [source](int fd) -> std::string {
    InputFile in(source);
    if (!in) return "cannot read " + source;
    char chunk[65536];
    // The last, partly filled chunk makes read report failure although bytes arrived; testing
    // gcount as well keeps that tail from being lost.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
      if (!WriteAll(fd, std::string_view(chunk, static_cast<std::size_t>(in.gcount())))) return std::strerror(errno);
    // Reaching the end sets the fail state too, so only bad() tells a real read error from a
    // finished copy.
    return in.bad() ? "cannot read " + source : std::string();
  };
}

std::function<std::string(int)> ConvertedLinesOf(const std::string& source,
                                                 std::function<void(std::string_view line, std::string& out)> convert) {
  return [source, convert = std::move(convert)](int fd) -> std::string {
    InputFile in(source);
    if (!in) return "cannot read " + source;
    std::string line;
    std::string out;
    // getline removes only the "\n"; a "\r" before it stays in the line, and `convert` has to deal
    // with it and append its own line end.
    while (std::getline(in, line)) {
      convert(line, out);
      // Converted lines are gathered to about 64 KiB per write, so a large log needs neither a
      // write per line nor memory for the whole file.
      if (out.size() >= 65536) {
        if (!WriteAll(fd, out)) return std::strerror(errno);
        out.clear();
      }
    }
    if (in.bad()) return "cannot read " + source;
    return WriteAll(fd, out) ? std::string() : std::strerror(errno);
  };
}

}  // namespace

// The tm fields count years from 1900 and months from 0: tm_year 126 and tm_mon 11 come out as
// "2026-12". Every part has a fixed width, which the columns of the logs rely on.
std::string LogStamp(std::time_t t) {
  std::tm tm = Local(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// tm_year counts from 1900, and the remainder gives the two-digit year: 126 % 100 is 26.
std::string LogDate(std::time_t t) {
  std::tm tm = Local(t);
  return Format("%.2d/%.2d/%.2d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
}

std::string LogTime(std::time_t t) {
  std::tm tm = Local(t);
  return Format("%.2d:%.2d:%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

LoggedFileFacts ReadLoggedFileFacts(const std::string& path) {
  LoggedFileFacts facts;
  // Facts already held for this path win over the disk. A held entry without a descriptor returns
  // size 0 and empty times, and the file is not tried again.
  if (const FileFacts* held = FileFactsHold::For(path)) {
    if (held->fd >= 0) {
      facts.size = held->size;
      facts.modified = StampOf(held->modified);
      facts.created = held->hasBirthTime ? StampOf(held->created) : facts.modified;
    }
    return facts;
  }
  // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return facts;
  struct statx sx {};
  // The empty path with AT_EMPTY_PATH asks about the open descriptor itself, so the facts belong
  // to the file just opened even if its name is changed meanwhile.
  if (statx(fd, "", AT_EMPTY_PATH, STATX_SIZE | STATX_MTIME | STATX_BTIME, &sx) == 0) {
    facts.size = static_cast<long long>(sx.stx_size);
    facts.modified = StampOf(sx.stx_mtime);
    // stx_mask tells whether the file system really supplied a birth time; without that bit the
    // field must not be used.
    facts.created = (sx.stx_mask & STATX_BTIME) ? StampOf(sx.stx_btime) : facts.modified;
  }
  ::close(fd);
  return facts;
}

namespace {

// The whole file in one string, as far as it could be read; false when it
// cannot be opened or a read failed.
bool ReadLogText(const std::string& path, std::string& text) {
  text.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  // The size is only a hint to avoid regrowing the string. The log may grow while it is read, so
  // the loop below runs to the real end.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size) + 1);
  char chunk[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // A failed read keeps the text gathered so far; the caller decides how much of it is usable.
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

// Calls `line` for each line of the text, without its "\n".
template <class F>
void ForEachLine(std::string_view text, F line) {
  // A final "\n" yields no extra empty line: "a\nb\n" calls `line` for "a" and "b". The views
  // point into the caller's text, which must stay unchanged meanwhile; ReadLoggedFiles computes
  // offsets from them.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      line(text);
      return;
    }
    line(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
}

}  // namespace

LogWriters::LogWriters() = default;

LogWriters::LogWriters(std::string settingsFolder) : ownFolder_(std::move(settingsFolder)) {}

// Folder and name are joined without a separator, so the folder text must already end in one.
std::string LogWriters::LogPath(std::string_view fileName) const {
  return (ownFolder_ ? *ownFolder_ : g_SettingsPath) + std::string(fileName);
}

int LogWriters::AppendLine(const char* fileName, const char* flagName, const std::string& line,
                           const char* writerName, const std::string& traceValue) {
  LogAppend log;
  log.path = LogPath(fileName);
  log.flagName = flagName;
  log.pump = pump;
  log.maxTries = maxTries;
  log.failureTrace = [writerName](const std::string& why) { SupportTrace(std::string(writerName) + ": " + why + "\r\n"); };
  // Left unset while tracing is off, so no trace text is built per try. The lambda refers to this
  // call's arguments and must not be used after it returns.
  if (SupportTraceOn())
    log.tryTrace = [&](int result) {
      SupportTrace(std::string(writerName) + ": " + LogText(traceValue) + ", ret: " + std::to_string(result) + "\r\n");
    };
  return AppendLogLine(log, line);
}

int LogWriters::DoLog0(const std::string& printTime, long long size, const std::string& path,
                       const std::string& created, const std::string& modified, int pages,
                       const std::string& printer) {
  std::string line = FormatPrintLogLine(printTime, size, path, created, modified, pages, printer);
  int result = AppendLine(kPrintLog, kPrintFlag, line, "DoLog0", path);
  if (result == 0 && webLog.logFile)
    webLog.logFile(printTime, static_cast<long>(size), LogPathText(path), created, modified, pages, LogText(printer));
  return result;
}

// Date and time come last among the arguments but first in the line. The printer goes into the log
// line only; the add-on's entry has no place for it.
int LogWriters::OnErrorLog0(const std::string& file, const std::string& secondFile, const std::string& errorText,
                            const std::string& printer, const std::string& date, const std::string& time) {
  std::string line = FormatErrorLogLine(date, time, file, secondFile, errorText, printer);
  int result = AppendLine(kErrorLog, kErrorFlag, line, "OnErrorLog0", file);
  if (result == 0 && webLog.logErrorFile)
    webLog.logErrorFile(date, time, LogPathText(file), LogPathText(secondFile), LogText(errorText));
  return result;
}

int LogWriters::OnMoveLog0(const std::string& source, const std::string& target, const std::string& /*third*/,
                           const std::string& /*fourth*/, const std::string& date, const std::string& time,
                           int tries, const std::string& created, const std::string& modified, long long size) {
  if (SupportTraceOn()) SupportTrace("OnMoveLog0 " + LogText(source) + " to " + LogText(target) + "\r\n");
  std::string line = FormatMoveLogLine(date, time, size, source, target, created, modified, tries);
  return AppendLine(kMoveLog, kMoveFlag, line, "OnMoveLog0", source);
}

// The trace names the mail by its subject, unlike the print, error and move writers, which trace
// the file.
int LogWriters::OnEmailLog0(const std::string& stamp, long long size, const std::string& savedFile,
                            const std::string& created, const std::string& modified, const std::string& sender,
                            const std::string& recipient, const std::string& subject) {
  std::string line = FormatEmailLogLine(stamp, size, savedFile, created, modified, sender, recipient, subject);
  return AppendLine(kEmailLog, kEmailFlag, line, "OnEmailLog0", subject);
}

int LogWriters::OnAppLog0(const std::string& date, const std::string& time, const std::string& text) {
  // Workers get -1 before anything is tried, the same value as for a dropped line.
  // WriteAppLogInAnyProcess goes round this writer for that reason.
  if (g_PrintWorkerMode || g_MonitorWorkerMode) return -1;
  std::string line = FormatAppLogLine(date, time, text);
  int result = AppendLine(kAppLog, kAppFlag, line, "OnAppLog0", text);
  if (result == 0 && webLog.logApp) {
    // The texts below are matched as prefixes: "Closed" leads to the wait, "Closing" does not. The
    // wait blocks the calling thread for a second, and only when the add-on is loaded.
    webLog.logApp(date, time, LogText(text));
    // Give the add-on time to pass the last line on before the program ends.
    if (text.rfind("Close", 0) == 0 || text.rfind("Quit", 0) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
  return result;
}

void LogWriters::LogPrintedFile(const std::string& path, int pages, const std::string& printer) {
  // With logs off the row is counted here and the file is not opened. Otherwise the overload does
  // the counting, so one call adds exactly one.
  if (g_NoLogs) {
    ++rowsPrinted_;
    return;
  }
  LogPrintedFile(path, pages, printer, ReadLoggedFileFacts(path));
}

void LogWriters::LogPrintedFile(const std::string& path, int pages, const std::string& printer,
                                const LoggedFileFacts& facts) {
  // Counted before the switch is tested, because success is judged by this count even where no log
  // is written.
  ++rowsPrinted_;
  if (g_NoLogs) return;
  std::string printTime = LogStamp(std::time(nullptr));
  DoLog0(printTime, facts.size, path, facts.created, facts.modified, pages, printer);
}

void LogWriters::LogPrintError(const std::string& file, const std::string& secondFile,
                               const std::string& errorText, const std::string& printer) {
  if (g_NoLogs) return;
  // One clock reading serves both date and time. Two readings around midnight could pair the old
  // date with 00:00:00, a day off.
  std::time_t now = std::time(nullptr);
  OnErrorLog0(file, secondFile, errorText, printer, LogDate(now), LogTime(now));
}

void LogWriters::LogMovedFile(const std::string& source, const std::string& target, const std::string& third,
                              const std::string& fourth, int tries) {
  if (SupportTraceOn())
    SupportTrace("OnMoveLog bNoLogs: " + std::to_string(g_NoLogs) + ", " + LogText(source) + " to " +
                 LogText(target) + "\r\n");
  // Moves have their own switch; g_NoLogs is only traced here and does not stop the line.
  if (g_NoMoveLog) return;
  std::time_t now = std::time(nullptr);
  std::string trimmed = paths::TrimTrailingBlanks(target);
  // Size and times come from the target, as the source may be gone after a move. The call
  // therefore belongs after the move; before it, a target that does not exist yet would be logged
  // with size 0 and empty times.
  LoggedFileFacts facts = ReadLoggedFileFacts(trimmed);
  OnMoveLog0(source, trimmed, third, fourth, LogDate(now), LogTime(now), tries, facts.created, facts.modified,
             facts.size);
}

void LogWriters::LogEmail(const std::string& savedFile, const std::string& sender, const std::string& recipient,
                          const std::string& subject) {
  if (g_NoLogs) return;
  std::string stamp = LogStamp(std::time(nullptr));
  std::string trimmed = paths::TrimTrailingBlanks(savedFile);
  LoggedFileFacts facts = ReadLoggedFileFacts(trimmed);
  OnEmailLog0(stamp, facts.size, trimmed, facts.created, facts.modified, sender, recipient, subject);
}

void LogWriters::WriteAppLog(const std::string& text) {
  if (g_NoLogs || g_PrintWorkerMode || g_MonitorWorkerMode) return;
  std::time_t now = std::time(nullptr);
  OnAppLog0(LogDate(now), LogTime(now), text);
}

void LogWriters::WriteAppLogInAnyProcess(const std::string& text) {
  if (g_NoLogs) return;
  // Outside a worker the usual way also informs the add-on. In a worker the line goes straight to
  // AppendLine, without the add-on and its closing wait.
  if (!g_PrintWorkerMode && !g_MonitorWorkerMode) {
    WriteAppLog(text);
    return;
  }
  std::time_t now = std::time(nullptr);
  AppendLine(kAppLog, kAppFlag, FormatAppLogLine(LogDate(now), LogTime(now), text), "OnAppLog0", text);
}

bool LogWriters::CheckLog(const std::string& rawPath, int profile) {
  std::string path = SingleBackslashAfterColon(rawPath);
  // A profile that opts out gets false before any file is opened, so error.log is not consulted
  // either. Profile -1 skips this question.
  if (profile != -1 && profileChecksLog && !profileChecksLog(profile)) return false;
  // The facts are those of the file now: a file altered since it was printed differs in size or
  // modification time and counts as new while those fields are checked.
  LoggedFileFacts facts = ReadLoggedFileFacts(path);
  // The key fields exactly as the writer lays them out.
  const std::string wantPath = PrintLogPathField(path);
  const std::string wantCreated = PrintLogStampField(facts.created);
  const std::string wantModified = PrintLogStampField(facts.modified);

  const PrintLogCheckOptions all;
  const PrintLogCheckOptions& check = checkOptions ? *checkOptions : all;
  InputFile in(LogPath(kPrintLog));
  if (in) {
    std::string line;
    PrintLogEntry entry;
    while (std::getline(in, line)) {
      // A field that is not checked passes for every line. With all four off, any line that parses
      // matches, whatever the file.
      bool match = ParsePrintLogLine(line, entry) && (!check.checkFileName || entry.path == wantPath) &&
                   (!check.checkFileSize || entry.size == facts.size) &&
                   (!check.checkCreatedDate || entry.created == wantCreated) &&
                   (!check.checkModifiedDate || entry.modified == wantModified);
      if (match) return true;
      if (pump) pump();
    }
  }
  // Reached both when no line matched and when print.log could not be opened. A file that only
  // failed to print thus counts as logged too.
  return CheckErrorLog(path);
}

bool LogWriters::CheckErrorLog(const std::string& rawPath) {
  std::string path = SingleBackslashAfterColon(rawPath);
  if (!globalCheckLog) return false;
  InputFile in(LogPath(kErrorLog));
  if (!in) return false;
  // The whole file field from column 40, its closing blank included.
  const std::string want = ErrorLogFileField(path);
  std::string line;
  while (std::getline(in, line)) {
    // The length is tested first because compare throws when its start lies past the end of the
    // line.
    if (line.size() >= kErrorFileAt + want.size() && line.compare(kErrorFileAt, want.size(), want) == 0) return true;
    if (pump) pump();
  }
  return false;
}

namespace {

// The hash of the fields the options compare; unchecked fields take no part.
std::uint64_t PrintedKey(const PrintLogCheckOptions& check, std::string_view path, long long size,
                         std::string_view created, std::string_view modified) {
  // With every check off the key stays 0 for all lines, so a look-up meets each of them, as the
  // line-by-line search would.
  std::uint64_t key = 0;
  // The product wraps at 64 bits, which is harmless in a hash. Each step depends on the one
  // before, so log lines and look-ups must mix the fields in the same order. The keys hold within
  // this process only, as std::hash promises nothing beyond it.
  auto mix = [&key](std::uint64_t v) { key = (key ^ v) * 0x100000001B3ULL + (key >> 29); };
  if (check.checkFileName) mix(std::hash<std::string_view>{}(path));
  if (check.checkFileSize) mix(static_cast<std::uint64_t>(size));
  if (check.checkCreatedDate) mix(std::hash<std::string_view>{}(created));
  if (check.checkModifiedDate) mix(std::hash<std::string_view>{}(modified));
  return key;
}

}  // namespace

LoggedFiles LogWriters::ReadLoggedFiles() {
  LoggedFiles logged;
  const PrintLogCheckOptions all;
  // The options are copied into the result: the keys are built from them, and a look-up with other
  // options would search for keys that do not exist.
  logged.check_ = checkOptions ? *checkOptions : all;
  const PrintLogCheckOptions& check = logged.check_;
  // Each log in one read and its lines as views: a print.log of many
  // thousand lines is read for every monitor pass.
  std::string text;
  auto readLines = [&text](const std::string& path) {
    // If "ab\ncd" is all that arrived before a failure, the last "\n" is at offset 2 and the text
    // is cut to 3 bytes, since "cd" may be half a line.
    bool ok = ReadLogText(path, text);
    // A read that failed midway keeps its whole lines only.
    if (!ok) text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    // An empty log that was read without error counts as read; a failed read that left no whole
    // line counts as no log.
    return ok || !text.empty();
  };
  if (readLines(LogPath(kPrintLog))) {
    // Moved before any offset is taken, so the offsets refer to the string that is kept. `text` is
    // cleared and filled again for error.log.
    logged.printLog_ = std::move(text);
    const std::string& log = logged.printLog_;
    // One more than the newlines, for a last line without one; lines that do not parse make this
    // an upper bound.
    logged.printed_.reserve(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')) + 1);
    PrintLogFields f;
    ForEachLine(log, [&](std::string_view line) {
      if (!ParsePrintLogFields(line, f)) return;
      // Offsets are kept rather than views: moving a LoggedFiles can move a short string's
      // characters to another address, and a view would then dangle.
      logged.printed_.push_back({PrintedKey(check, f.path, f.size, f.created, f.modified),
                                 static_cast<std::size_t>(line.data() - log.data()), line.size()});
    });
    // equal_range in the look-up needs this order. Lines of equal key may end up in any order,
    // since one match is enough.
    std::sort(logged.printed_.begin(), logged.printed_.end());
  }
  if (!globalCheckLog) return logged;
  if (!readLines(LogPath(kErrorLog))) return logged;
  logged.errorLogRead_ = true;
  ForEachLine(text, [&](std::string_view line) {
    // A line too short to hold a whole field matches nothing.
    if (line.size() < kErrorFileAt + kErrorFile) return;
    std::string field(line.substr(kErrorFileAt, kErrorFile));
    // A last column that is not blank means the path fills the field and may run on, so the rest
    // of the line is kept for comparing it whole.
    if (line[kErrorFileAt + kErrorFile - 1] != ' ')
      logged.errorLongFields_.emplace(field, std::string(line.substr(kErrorFileAt + kErrorFile)));
    // Must follow the emplace above, which copies the field; the move leaves it empty.
    logged.errorFields_.insert(std::move(field));
  });
  return logged;
}

bool LogWriters::CheckLog(const std::string& rawPath, int profile, const LoggedFiles& logged) {
  std::string path = SingleBackslashAfterColon(rawPath);
  if (profile != -1 && profileChecksLog && !profileChecksLog(profile)) return false;
  LoggedFileFacts facts = ReadLoggedFileFacts(path);
  const PrintLogCheckOptions& check = logged.check_;
  const std::string wantPath = PrintLogPathField(path);
  const std::string wantCreated = PrintLogStampField(facts.created);
  const std::string wantModified = PrintLogStampField(facts.modified);
  // Position and length are 0 because the ordering looks at the key alone.
  const LoggedFiles::Line key{PrintedKey(check, wantPath, facts.size, wantCreated, wantModified), 0, 0};
  const auto lines = std::equal_range(logged.printed_.begin(), logged.printed_.end(), key);
  PrintLogFields f;
  for (auto it = lines.first; it != lines.second; ++it) {
    const std::string_view line = std::string_view(logged.printLog_).substr(it->at, it->length);
    // Different fields can share a hash, so each candidate is parsed and compared in full before
    // it counts.
    if (ParsePrintLogFields(line, f) && (!check.checkFileName || f.path == wantPath) &&
        (!check.checkFileSize || f.size == facts.size) && (!check.checkCreatedDate || f.created == wantCreated) &&
        (!check.checkModifiedDate || f.modified == wantModified))
      return true;
  }
  // The switch is asked again, as it may have been turned off since the snapshot was taken.
  if (!globalCheckLog || !logged.errorLogRead_) return false;
  const std::string want = ErrorLogFileField(path);
  // A path that fits the field is found by one set look-up. A longer one is looked for among the
  // long fields, where ReadLoggedFiles stored only lines whose last field column is not blank;
  // hence the detour below for a path with a blank there.
  if (want.size() == kErrorFile) return logged.errorFields_.count(want) > 0;
  // A long path with a blank in its 200th column: rare enough to read the
  // log for.
  if (want[kErrorFile - 1] == ' ') return CheckErrorLog(path);
  // The key is the first 200 columns and the tail what follows: a wanted field of 206 characters
  // leaves 6 to compare with the start of the stored rest.
  const std::string_view tail = std::string_view(want).substr(kErrorFile);
  auto [first, last] = logged.errorLongFields_.equal_range(want.substr(0, kErrorFile));
  // Several long paths can agree in their first 200 columns, so every stored rest under the key is
  // tried.
  for (auto it = first; it != last; ++it)
    if (it->second.compare(0, tail.size(), tail) == 0) return true;
  return false;
}

void LogWriters::CheckAgainstLogs(int rowCount, const std::function<std::string(int row)>& filename,
                                  const std::function<void(int row)>& unselect) {
  // One snapshot serves all rows, so lines logged during the loop are not seen. The row count is
  // fixed beforehand as well, so `unselect` must not remove or reorder rows.
  const LoggedFiles logged = ReadLoggedFiles();
  for (int row = 0; row < rowCount; ++row) {
    if (CheckLog(filename(row), -1, logged)) {
      SupportTrace("Set to not print because of CheckAgainstLogs, err: " + std::to_string(errno) + "\r\n");
      unselect(row);
    }
  }
}

void LogWriters::UpgradePrintLogFormat() {
  BusyFlag flag(kPrintFlag);
  // The flag is held from the look at the first line to the replacement; otherwise a line appended
  // by another process in between would be missing from the converted file.
  bool held = flag.Acquire(maxTries, pump);
  if (!flag.Failure().empty()) SupportTrace("UpgradePrintLogFormat: " + flag.Failure() + "\r\n");
  if (!held) {
    SupportTrace("UpgradePrintLogFormat: print.log is busy, not converted\r\n");
    return;
  }
  std::string path = LogPath(kPrintLog);
  // Only the first line decides, and print.log can be large: nothing more is
  // read unless it has the old layout.
  if (FirstLineLength(path) != 167) return;

  // A converted first line no longer has the length tested above: 167 with its "\r\n" becomes 247.
  // A later start therefore stops there and does not widen the log twice. A log that cannot be
  // opened gives -1 and stops as well.
  const std::string caption = LoadString(str::kLogConvertCaption);
  auto fail = [&](int textId, const std::string& why) {
    SupportTrace("UpgradePrintLogFormat: " + why + "\r\n");
    ui::ShowMessage(ui::MessageRequest{LoadString(textId), caption, ui::Buttons::Ok, ui::Icon::Warning});
  };
  // The backup must be complete before print.log is touched; if it fails, the conversion ends here
  // with the log unchanged. Mode 0600 keeps both files to their owner.
  if (WriteResult bak = ReplaceFileAtomic(LogPath("print.log.bak"), CopyOf(path), 0600); !bak) {
    fail(str::kCantOpenPrintLogBak, bak.error);
    return;
  }
  if (afterUpgradeBackup) afterUpgradeBackup();
  // The path field grows from 80 to 160: 80 blanks go in after column 110.
  auto widen = [](std::string_view line, std::string& out) {
    // The line may still carry its "\r"; it is cut off here so that each line ends in exactly one
    // "\r\n" again.
    line = line.substr(0, line.find_first_of("\r\n"));
    // The first 111 characters are columns 0 to 110. A line of 165 characters becomes 111 + 80 +
    // 54 = 245, plus its line end.
    out.append(line.substr(0, 111));
    out.append(80, ' ');
    // substr throws when it starts past the end, so a line shorter than 111 characters gets the
    // blanks and nothing more.
    if (line.size() > 111) out.append(line.substr(111));
    out.append("\r\n");
  };
  if (WriteResult now = ReplaceFileAtomic(path, ConvertedLinesOf(path, widen), 0600); !now) {
    fail(str::kCantOpenPrintLog, now.error);
    return;
  }
  SupportTrace("UpgradePrintLogFormat: print.log converted, old file kept as print.log.bak\r\n");
}

bool LogWriters::PrepareLogFile(const std::string& fileName, bool empty) {
  // Start-up also prepares the FTP logs, whose writers use these flags.
  const char* flagName = fileName == kPrintLog        ? kPrintFlag
                         : fileName == kErrorLog      ? kErrorFlag
                         : fileName == kMoveLog       ? kMoveFlag
                         : fileName == kEmailLog      ? kEmailFlag
                         : fileName == kAppLog        ? kAppFlag
                         : fileName == "ftp.log"      ? "Tarnwick FTP Logging"
                         : fileName == "ftp-error.log" ? "Tarnwick FTP Error Logging"
                                                      : nullptr;
  // Any other log gets a flag made from its own name, for instance "Tarnwick other.log".
  BusyFlag flag(flagName ? flagName : "Tarnwick " + fileName);
  bool held = flag.Acquire(maxTries, pump);
  // The log is emptied only with the flag held, so no other process's line is cut away midway.
  // Without the flag it is opened for appending, which leaves its content alone.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (empty && held ? O_TRUNC : O_APPEND);
  int fd = ::open(LogPath(fileName).c_str(), flags, 0600);
  if (fd < 0) return false;
  ::close(fd);
  // An open that succeeded is enough when nothing was to be emptied, even with the flag busy.
  // Asked to empty, a busy flag gives false, as the old content is still there.
  return !empty || held;
}

}  // namespace tkr
