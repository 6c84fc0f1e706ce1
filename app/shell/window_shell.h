#pragma once
// The rules of the main window's status line and status bar, and of files
// dropped onto it, apart from the widgets (app/shell/window_shell.cpp applies
// them to the window).
#include <string>
#include <string_view>

namespace tkr {

// The text the status line shows for `text`: with "MT: " in front while
// several processes print, except for an empty text and a text holding
// "selected.".
std::string StatusLineText(std::string_view text, bool multiProcess);

// The status bar field: "Monitor: Active (%d) : %d" (enabled profiles,
// seconds to the next monitor tick, never below 0) and "Scheduler: Active
// (%d)" (schedule entries), the scheduler's text replacing the monitor's.
std::string StatusBarText(bool monitoring, int enabledProfiles, int monitorSecs, int secondsCounted,
                          bool schedulerActive, int scheduleEntries);

// What a dropped path is, after a shortcut (a ".lnk" or ".desktop" file, or
// a symbolic link) was replaced by its target.
enum class DropKind {
  File,
  Folder,
  Missing,  // no such path, or a shortcut whose target is gone
  TooLong,  // longer than the system takes: never cut, since a cut path could name another file
};
struct DroppedPath {
  DropKind kind = DropKind::Missing;
  std::string path;  // the file or folder to add
};
DroppedPath ClassifyDroppedPath(const std::string& dropped);

}  // namespace tkr
