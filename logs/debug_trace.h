#pragma once
// The debug trace: one text file per process in the settings folder, in which
// every traced step writes one line while the trace is on. Support staff read
// it after a problem.
//
//   main process      "debug.txt"         emptied at each start; the two worker
//                                         files of the folder are removed
//   print worker      "debug-thread.txt"  appended to; shared by all print workers
//   monitor worker    "debug-mon.txt"     appended to; shared by all monitor workers
//
// A process under the service is a main process or a worker like any other.
// Lines are written through SupportTrace (core/support_trace.h), which
// masks every known secret; each line is one write of its own, so the lines
// of processes sharing a file interleave whole.
#include <string>
#include <string_view>
#include <vector>

#include "logs/system_info.h"

namespace tkr {

enum class TraceProcessKind { Main, PrintWorker, MonitorWorker };

// The kind of this process, from its run-mode flags.
TraceProcessKind CurrentTraceProcessKind();
std::string_view TraceFileName(TraceProcessKind kind);

// What the start of a trace writes about the process.
struct TraceStartInfo {
  std::string version;                 // the program's version ("9.07")
  std::string commandLine;             // the whole command line as the system gives it
  std::vector<std::string> arguments;  // the argument table's tokens, in order
};

// Switches the trace on for this process's kind and writes its header: the
// version, the system-information block, the settings folder, the command
// line and every argument. A file that cannot be opened leaves the trace off,
// silently. A trace already on is closed first (the main process's file is
// then emptied again).
void StartDebugTrace(const TraceStartInfo& info, TraceProcessKind kind = CurrentTraceProcessKind());

// Closes the trace file and switches the trace off (start-up, close, the end
// of the 15-minute trace).
void StopDebugTrace();

bool DebugTraceOn();

// The path of the open trace file ("" while off).
std::string DebugTracePath();

// The system-information block: "Tarnwick Rovadididi 32bit", then one line
// "label : value" per fact, separated by CR LF, the last without one.
std::string SystemInfoBlock(const SystemInfo& info, std::string_view version);

// Refreshes the facts and builds the block; while the trace is on, also
// writes it, followed by the settings folder ("Working vPath").
std::string GetSystemInfoText(SystemInfo& info, std::string_view version);

// This process's command line as the system keeps it (/proc/self/cmdline):
// the arguments joined by blanks, one holding a blank or nothing in double
// quotes.
std::string ProcessCommandLine();

}  // namespace tkr
