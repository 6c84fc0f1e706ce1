#pragma once
// The five logs every process of the program writes in the settings folder,
// in their fixed-width layouts (a file format, exact to the character):
//   print.log  one line per printed file         busy flag "Tarnwick Logging"
//   error.log  one line per failed print/move    busy flag "Tarnwick Error Logging"
//   move.log   one line per file moved/copied    busy flag "Tarnwick Move Logging"
//   email.log  one line per saved mail part      busy flag "Tarnwick Email Logging"
//   tkv.log    the application log               busy flag "Tarnwick TKR Logging"
// A writer takes the log's busy flag (a cross-process try-lock), appends its
// whole line, and lets the flag go; a busy log is retried every 5 ms while
// the window keeps running, a bounded number of times, after which the line
// is dropped and the trace says so. Lines of different processes therefore
// never interleave.
//
// Also here: the look-ups that tell whether a file was printed before
// (CheckLog, CheckErrorLog, CheckAgainstLogs) and the one-time upgrade of a
// print.log of the older layout.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "logs/log_append.h"    // the one line writer, the lost-line account
#include "logs/log_layout.h"    // the layouts of the lines
#include "logs/log_services.h"  // PrintLogCheckOptions, the printlogcheck.ini record

namespace tkr {

// print.log and error.log as read once, for a monitor pass or a whole list
// to be checked against without reading the logs again for every file. The
// look-ups give the same answers as reading the files would at that moment.
class LoggedFiles {
 private:
  friend class LogWriters;
  PrintLogCheckOptions check_;
  // print.log as read, and for each of its lines a hash of the fields the
  // check options compare with where the line starts, in hash order: a
  // look-up parses only the lines whose hash it meets.
  struct Line {
    std::uint64_t key;
    std::size_t at, length;
    bool operator<(const Line& o) const { return key < o.key; }
  };
  std::string printLog_;
  std::vector<Line> printed_;
  bool errorLogRead_ = false;
  std::unordered_set<std::string> errorFields_;  // the first 200 columns of each file field
  // Fields filled to their 200th column (a path of 200 characters or more):
  // the line after those columns, to compare a long path whole.
  std::unordered_multimap<std::string, std::string> errorLongFields_;
};

// Time texts of the logs.
std::string LogStamp(std::time_t t);  // "2026-12-16 07:05:09" (19 characters)
std::string LogDate(std::time_t t);   // "12/16/26"
std::string LogTime(std::time_t t);   // "07:05:09"

// Size and times of a logged file; size 0 and empty times when it cannot be
// opened for reading. The created time is the birth time where the file
// system keeps one, else the modification time.
struct LoggedFileFacts {
  long long size = 0;
  std::string created;
  std::string modified;
};
LoggedFileFacts ReadLoggedFileFacts(const std::string& path);

// The line layouts (FormatPrintLogLine ...), PrintLogEntry and
// ParsePrintLogLine: logs/log_layout.h, shared with every reader.

// The Web Log add-on's entries; unset while the add-on is not loaded.
struct WebLogHooks {
  std::function<void(const std::string& printTime, long size, const std::string& path, const std::string& created,
                     const std::string& modified, int pages, const std::string& printer)>
      logFile;
  std::function<void(const std::string& date, const std::string& time, const std::string& file,
                     const std::string& secondFile, const std::string& errorText)>
      logErrorFile;
  std::function<void(const std::string& date, const std::string& time, const std::string& text)> logApp;
};

// Log lines this process could not write (a full or read-only settings
// folder, a log that is no file) are counted and said once by the one line
// writer of logs/log_append.h (LostLogLines, ForgetLostLogLines).

class LogWriters {
 public:
  // The logs of the process's settings folder (g_SettingsPath), read at
  // every write since a reload may change it.
  LogWriters();
  // The logs of another folder (kept as a copy).
  explicit LogWriters(std::string settingsFolder);

  // --- what the owner provides ---
  std::function<void()> pump;  // lets window messages run between tries
  WebLogHooks webLog;
  int maxTries = 2000;         // 5 ms apart: about 10 s before a line is dropped
  // The owner's print-log check options (printlogcheck.ini); null: all on.
  const PrintLogCheckOptions* checkOptions = nullptr;
  bool globalCheckLog = true;  // off when setup.ini holds DONT_CHECK_LOG
  // MONCHECK_LOG of a monitor profile is "1"; unset: every profile checks.
  std::function<bool(int profile)> profileChecksLog;

  // --- composers: gather the values of a line, honour the log switches ---
  void LogPrintedFile(const std::string& path, int pages, const std::string& printer);
  // With the file's facts read earlier: a file that has since been moved.
  void LogPrintedFile(const std::string& path, int pages, const std::string& printer, const LoggedFileFacts& facts);
  // Rows reported printed so far, whether or not logs are written (a print
  // worker writes none, and reports success only for a row counted here).
  int RowsPrinted() const { return rowsPrinted_; }
  void LogPrintError(const std::string& file, const std::string& secondFile, const std::string& errorText,
                     const std::string& printer);
  // The third and fourth texts are accepted and not written.
  void LogMovedFile(const std::string& source, const std::string& target, const std::string& third,
                    const std::string& fourth, int tries);
  void LogEmail(const std::string& savedFile, const std::string& sender, const std::string& recipient,
                const std::string& subject);
  void WriteAppLog(const std::string& text);
  // An application log line that a worker writes too: what a remote source
  // or a notification mail failed at would otherwise be lost in a worker.
  void WriteAppLogInAnyProcess(const std::string& text);

  // --- writers: one finished line each; 0 written, -1 dropped ---
  int DoLog0(const std::string& printTime, long long size, const std::string& path, const std::string& created,
             const std::string& modified, int pages, const std::string& printer);
  int OnErrorLog0(const std::string& file, const std::string& secondFile, const std::string& errorText,
                  const std::string& printer, const std::string& date, const std::string& time);
  int OnMoveLog0(const std::string& source, const std::string& target, const std::string& third,
                 const std::string& fourth, const std::string& date, const std::string& time, int tries,
                 const std::string& created, const std::string& modified, long long size);
  int OnEmailLog0(const std::string& stamp, long long size, const std::string& savedFile,
                  const std::string& created, const std::string& modified, const std::string& sender,
                  const std::string& recipient, const std::string& subject);
  int OnAppLog0(const std::string& date, const std::string& time, const std::string& text);

  // --- look-ups ---
  // True when print.log holds the file (compared by the fields the check
  // options select) or error.log does. profile: a monitor profile, or -1.
  bool CheckLog(const std::string& path, int profile);
  bool CheckErrorLog(const std::string& path);
  // The same against logs read once by ReadLoggedFiles.
  LoggedFiles ReadLoggedFiles();
  bool CheckLog(const std::string& path, int profile, const LoggedFiles& logged);
  // "-L": unselects every row whose file the logs already hold.
  void CheckAgainstLogs(int rowCount, const std::function<std::string(int row)>& filename,
                        const std::function<void(int row)>& unselect);

  // Converts a print.log of the older layout (80-character path field) once,
  // under the log's busy flag, keeping the old file as "print.log.bak".
  // print.log is replaced atomically: a failure leaves it as it was.
  void UpgradePrintLogFormat();
  // Runs between the backup and the replacement (tests use it).
  std::function<void()> afterUpgradeBackup;

  // Start-up: makes sure a log can be opened for appending ("a+b"), or
  // empties it ("wb") under its busy flag. False when it cannot be opened.
  bool PrepareLogFile(const std::string& fileName, bool empty);

  std::string LogPath(std::string_view fileName) const;

 private:
  int AppendLine(const char* fileName, const char* flagName, const std::string& line, const char* writerName,
                 const std::string& traceValue);

  // Unset: the process's settings folder of the moment.
  std::optional<std::string> ownFolder_;
  int rowsPrinted_ = 0;
};

}  // namespace tkr
