#pragma once
// The scripts or programs a monitored folder runs around its scan and around
// each printed file (its MONDOSEXE switch and DOSEXEPARAMS text). A script is
// started from an argument vector, never through a shell: a folder or file
// name reaches it as one argument whatever characters it holds. Only a
// regular file with its execute bit set is run. A script the pass waits for
// is ended at the time limit; one it does not wait for is ended at the limit
// when the runner next looks (Reap).
#include <chrono>
#include <list>
#include <string>
#include <string_view>

#include "platform/process/process.h"

namespace tkr::monitor {

class MonitorProfiles;
class SourceHost;

// One of the four scripts: the file to run, whether to wait for it, its
// parameters (a command-line text) and whether the scanned folder (scan
// scripts) or the file name (per-file scripts) goes first.
struct ScriptStep {
  std::string file;
  int wait = 0;
  std::string params;
  int passArgument = 0;
};

struct RunScriptOptions {
  ScriptStep scanBefore, scanAfter, itemBefore, itemAfter;
};

// The current local time as "yyyy-mm-dd hh.mm.ss", as the monitor trace shows it.
std::string FileTimeStamp();

// The sixteen fields of a DOSEXEPARAMS text; missing ones stay empty or 0.
RunScriptOptions ParseScriptOptions(std::string_view text);

struct ScriptOutcome {
  bool started = false;
  bool waited = false;    // ran to its end (or to the limit) while the caller waited
  bool timedOut = false;  // ended at the time limit
  int exitCode = 0;       // of a script waited for to its end
  std::string error;      // why it did not start, ended abnormally or was ended
};

class MonitorScripts {
 public:
  MonitorScripts(const MonitorProfiles& profiles, SourceHost& host,
                 std::chrono::milliseconds timeLimit = std::chrono::minutes(10));
  MonitorScripts(const MonitorScripts&) = delete;
  MonitorScripts& operator=(const MonitorScripts&) = delete;

  // The scan script before the scan (after false) or after the print run
  // (after true). The profile's monitored folder is passed first when asked.
  ScriptOutcome RunMonitorScript(int profile, const std::string& params, bool after);
  // The per-file script before (after false) or after (after true) one file
  // is printed; `fileName` is passed first when asked.
  ScriptOutcome RunItemScript(int row, const std::string& params, bool after, const std::string& fileName);

  // Forgets the scripts started without waiting that have ended and ends
  // those past the time limit. Returns how many still run.
  size_t Reap();

 private:
  ScriptOutcome Run(const ScriptStep& step, const std::string& firstArgument, bool passFirst,
                    bool workInScriptFolder);
  ScriptOutcome Wait(process::Child& child, const std::string& file);

  struct Started {
    process::Child child;
    std::string file;
    std::chrono::steady_clock::time_point since;
  };
  const MonitorProfiles& profiles_;
  SourceHost& host_;
  std::chrono::milliseconds timeLimit_;
  std::list<Started> running_;
};

}  // namespace tkr::monitor
