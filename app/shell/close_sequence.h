#pragma once
// The end of the main window. Every orderly close goes through one path: the
// Close button, the Exit command, the close box, the service runner's stop
// (SIGTERM), the command line's close-when-done and a monitor worker at the
// end of its pass. It stops the timers, saves what must survive, writes the
// application log's closing line, gives the system default printer back,
// lets the add-ons end, deals with worker processes that still run, and ends
// the window with its exit result.
//
// A settings record is saved only when it was read: never after a start that
// ended early, so stored settings are never replaced by defaults.
#include <string>

namespace tkr {

class MainDialog;

// The application log's closing line.
std::string CloseLineText();

class CloseSequence {
 public:
  explicit CloseSequence(MainDialog& dlg) : d_(dlg) {}

  void Run();

 private:
  void StopTimers();
  void SaveRecords();
  void RestoreDefaultPrinter();
  void HandleRunningWorkers();
  void HandleMonitorWorkers();
  void HandlePrintWorkers();

  MainDialog& d_;
};

}  // namespace tkr
