#pragma once
// The command-line interpreter: carries out the options and file tokens of
// the argument table on the main window, in the order in which they stand
// (add files, set the per-file values of the rows added afterwards, choose
// the printer, print, wait, move a file, close).
//
// It runs on the user-interface thread and lets window messages run during
// its waits, so the main loop's timers go on meanwhile. What belongs to a
// subsystem goes through that subsystem's interface on the window; a window
// built without it is reported as a missing part (app/shell/missing_part.h).
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tkr {

class MainDialog;
class FileListServices;

// Walks the argument table from its second token on. Reads the table at
// every step, so tokens appended before the call are seen.
void RunCommandLine(MainDialog& d);

// Runs the options of one document's command file (the caller has left out
// every option that does not concern the document); the program's own
// command line and its per-run values stay as they were.
void RunDocumentCommandLine(MainDialog& d, const std::vector<std::string>& tokens);

// Adds every file the wildcard pattern names, as rows that take only the
// move-to folder, the balanced printers and the file-name profile of the
// command line.
void AddFilesByPattern(MainDialog& d, const std::string& pattern, bool notSelected);

// Runs the list's sort command numbered 1 to 8 ("Sort on FileTitle" ...
// "Sort on Modified Time"); any other number sorts nothing.
void RunSortCommand(FileListServices& list, int number);

// Creates the folders of a file path (not the file's own name); folders that
// exist are left alone, failures are ignored.
void CreateFoldersOfPath(const std::string& path);

// How the interpreter waits; tests shorten it.
struct CommandLineClock {
  std::function<void(std::chrono::milliseconds)> sleep;
};
CommandLineClock& TheCommandLineClock();

}  // namespace tkr
