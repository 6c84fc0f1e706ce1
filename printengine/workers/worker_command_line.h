#pragma once
// The command line that hands one list row to a print worker.
//
// The text is split into an argument vector the way the program splits its
// own command lines (quotes stay in their token, a blank outside quotes ends
// one); its first token is the worker's mode switch. Every value stands in
// double quotes, so blanks, "$", a leading "-" or any length reach the worker
// whole; double quotes inside the processing parameters travel as single
// quotes and the worker turns them back.
#include <string>

namespace tkr {

class ColorListCtrl;

// The per-row values a worker needs, taken from the row's columns.
struct WorkerRowValues {
  std::string printerUsed;           // column 11
  std::string moveTo;                // column 4
  std::string addonKind;             // "tiff", "img" or "" (add-on rows only)
  std::string addonParameters;       // column 7
  std::string processingParameters;  // column 10
  std::string balancedPrinters;      // column 12
  int priority = 0;                  // column 13, read as a number
  int printDirect = 0;               // column 14, read as a number
  std::string moveToOnError;         // column 15
  std::string extraOptions;          // column 17
  std::string profiling;             // column 18
  std::string zipOptions;            // column 19
  std::string colorOptions;          // column 20
  std::string file;                  // the file the worker prints
};

// What the starting process passes on about itself.
struct WorkerProcessValues {
  bool serviceMode = false;  // the worker runs as a service worker too ("-THREADS")
  bool debugTrace = false;   // the worker writes the debug trace ("-D")
  int profile = -1;          // this process's own "-u" value; -1 when it got none
};

enum class WorkerCommandKind {
  AddonRow,     // a row printed by the TIFF or image add-on
  DirectPrint,  // a raw (Print Direct) row: an empty add-on value is sent as "none"
  ShellPrint,   // a row printed through its shell print verb
};

// The row's columns; the add-on kind and the file are the caller's.
WorkerRowValues WorkerRowFromList(ColorListCtrl& list, int row);

std::string BuildWorkerCommandLine(WorkerCommandKind kind, const WorkerProcessValues& process,
                                   const WorkerRowValues& row);

std::string DoubleToSingleQuotes(std::string text);
std::string SingleToDoubleQuotes(std::string text);

}  // namespace tkr
