#pragma once
// The command line that hands one list row to a print worker.
//
// It is built as the argument vector the worker is started with, token by
// token as Windows would split the command line: token 0 is the worker's mode
// switch, and every value is one token of its own whatever bytes it holds
// (quotes, blanks, line ends, any length). It is never joined and split
// again; the joined text only serves the traces. The worker reads its
// arguments as given, as every start of the program does: an option's value
// follows its letter with nothing around it, and the file is an argument of
// its own (a relative name that begins with "-" goes as "./" and the name,
// so that it never reads as an option). The add-on and processing values
// keep their quoted forms, which the worker reads with their kind words;
// double quotes inside the processing parameters travel as single quotes and
// the worker turns them back.
#include <optional>
#include <string>
#include <vector>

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
  std::string pdfPrintOptions;       // column 22: the ".pfs" file in force for the row
  std::string file;                  // the file the worker prints
};

// What the starting process passes on about itself.
struct WorkerProcessValues {
  bool serviceMode = false;  // the worker runs as a service worker too ("-THREADS")
  bool debugTrace = false;   // the worker writes the debug trace ("-D")
  int profile = -1;          // this process's own "-u" value; -1 when it got none
  // The settings folder this process reads ("-V"; "" is the working folder),
  // so that the worker reads the same settings and logs; none: the worker
  // chooses its own.
  std::optional<std::string> settingsFolder;
};

enum class WorkerCommandKind {
  AddonRow,     // a row printed by the TIFF or image add-on
  DirectPrint,  // a raw (Print Direct) row: an empty add-on value is sent as "none"
  ShellPrint,   // a row printed through its shell print verb
};

// The row's columns; the add-on kind and the file are the caller's.
WorkerRowValues WorkerRowFromList(ColorListCtrl& list, int row);

// A worker's argument vector, and its text for the traces.
struct WorkerCommand {
  std::vector<std::string> arguments;
  // "NAME=value" entries the worker gets in its environment besides this
  // process's (the identity of the file a scan found: kScannedFileVariable).
  std::vector<std::string> environment{};
  std::string Text() const {
    std::string text;
    for (const std::string& a : arguments) {
      if (!text.empty()) text += ' ';
      text += a;
    }
    return text;
  }
};

// The environment variable that hands a worker the file a folder scan of its
// parent found, as "<device>:<inode>:<path>": the worker prints and moves
// only that very file.
inline constexpr const char* kScannedFileVariable = "TKR_SCANNED_FILE";
// The entry for `path` when a scan of this process recorded it; empty else.
std::string ScannedFileEntry(const std::string& path);
// Takes the entry from the environment (and out of it, so that what the
// worker starts does not see it) into the worker's scanned files.
void AdoptScannedFileEntry();

WorkerCommand BuildWorkerCommand(WorkerCommandKind kind, const WorkerProcessValues& process,
                                 const WorkerRowValues& row);

std::string DoubleToSingleQuotes(std::string text);
std::string SingleToDoubleQuotes(std::string text);

}  // namespace tkr
