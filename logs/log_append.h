#pragma once
// Appending one finished line to a log: the one way every log of the program
// is written (print.log, error.log, move.log, email.log, tkv.log, ftp.log,
// ftp-error.log, processhangs.log), and the account of the lines that could
// not be written.
//
// A writer takes the log's busy flag (a cross-process try-lock), appends the
// whole line, and lets the flag go; only a flag another process holds is
// waited for (5 ms apart, a bounded number of tries). A log that cannot be
// opened or written (a full or read-only folder, a log that is no file)
// fails at once, and never keeps half a line.
//
// A line that is not written is lost: the first loss is said once, in the
// tkv.log beside the lost log while that can still be written, else on
// standard error, and the run's exit code says so (LostLogLines). A worker
// process says nothing itself: its losses travel to the process that started
// it with its exit code (WorkerReportWithLostLines), which counts them as
// its own (TakeLostLinesFromWorkerReport), so that a run with workers says it
// once too.
#include <functional>
#include <string>

namespace tkr {

struct LogAppend {
  std::string path;                 // the log file
  const char* flagName = nullptr;   // its busy flag; none: written without one
  std::function<void()> pump;       // lets window messages run between tries
  std::function<bool()> stop;       // a stop request ends the waiting
  int maxTries = 2000;              // 5 ms apart: about 10 s before a line is dropped
  int mode = 0600;                  // of a log made by this line
  bool noFollow = false;            // a link in the log's place is refused
  // Told why a try failed (a flag that cannot be used, the log's error),
  // and after every try its result (0 written, -1 not).
  std::function<void(const std::string& why)> failureTrace;
  std::function<void(int result)> tryTrace;
};

// Appends `line`: 0 written, -1 lost (counted and said as above).
int AppendLogLine(const LogAppend& log, const std::string& line);

// The lines this process could not write, with those its workers reported,
// and the first one's log and reason.
struct LostLines {
  int count = 0;
  std::string path;
  std::string why;
};
int LostLogLines();
LostLines LostLogLinesSoFar();
// Tests start afresh.
void ForgetLostLogLines();
// Counts a line lost elsewhere in this process (a writer of its own).
void CountLostLogLine(const std::string& path, const std::string& why);

// Worker side: the report text sent with the exit code, holding the lost
// lines (none: the text as it is) ahead of the worker's own words.
std::string WorkerReportWithLostLines(const LostLines& lost, const std::string& words);
// The same said on standard error, for a worker that has no parent to tell.
void SayLostLinesOnStandardError(const LostLines& lost);
// Parent side: takes the lost lines out of a worker's report text, leaving
// its own words, and counts them as this process's (said once, as above).
void TakeLostLinesFromWorkerReport(std::string& text);

}  // namespace tkr
