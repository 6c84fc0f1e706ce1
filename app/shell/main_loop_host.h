#pragma once
// What the main loop's ticks (app/shell/timer_dispatch.h) and the timer
// helpers (app/shell/timer_helpers.h) need of the window that runs them and
// of the other subsystems: an interface, so that the dispatch can be driven
// with fake subsystems, and a view of the window's members that the ticks
// read and write in place.
#include <optional>
#include <string>

#include "filelist/filelist_services.h"
#include "monitor/monitor_services.h"
#include "settings/general_setup.h"

namespace tkr {

// The members of the main window that the ticks read and write.
struct MainLoopView {
  // Written by the print pass (the window's print run state).
  int& rowsToPrint;               // rows of one copy of the list that the pass prints
  int& rowsDone;                  // documents finished in the current copy (each repeat counts)
  int& rowsDoneMark;              // rowsDone as the previous rate sample saw it
  int& copyNumber;                // the copy of the list being printed, from 1
  std::string& currentFile;       // full path of the row being printed
  std::string& currentExt;        // its extension, lower case
  std::string& lastMoveTarget;    // where the last printed file was moved or copied
  unsigned char& spoolConfirmed;  // the row's job was seen in the printer queue
  unsigned char& printStepDone;   // the row's print step has ended
  int& windowCheckResult;         // 0 while timer 4 runs, 5 once a window was answered
  // Monitor and scheduler.
  int& monitorSeconds;            // seconds since the monitor countdown was restarted
  int& currentMonitorProfile;     // the profile whose pass runs
  std::string& monitorBalancedPrinters;
  int& schedulerActive;
  // Settings read in place.
  GeneralSetup& general;
  MonitorSetup& monitor;
};

class MainLoopHost {
 public:
  virtual ~MainLoopHost() = default;

  // --- status line and status bar field of the window ---
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetStatusBarText(const std::string& text) = 0;
  virtual void UpdateStatusBar() = 0;

  // --- work of the ticks that other parts of the shell carry out ---
  virtual bool AskFirstTimeMigration() = 0;
  virtual void OnMigrateOptions() = 0;
  virtual void Init2() = 0;          // reloads every setting and restarts the timers
  virtual void SplashScreen() = 0;
  virtual void MonitorTick() = 0;
  virtual void OnReportTimer() = 0;
  virtual void SchedulerTick() = 0;
  // Files handed over by other starts: how many this poll took (0: none,
  // 99999: a sender is writing).
  virtual int ReadRegistryFiles() = 0;

  // --- add-ons and helper libraries ---
  // The colour split's page in progress; none when its library is absent or
  // not loaded.
  virtual std::optional<int> ColorSplitProcessingStatus() = 0;
  virtual void WebLogHeartBeat() = 0;
  // Asks the CloseApp add-on to end a hung word processor: 999 when it found
  // one hung and ended it. None when the add-on is not loaded.
  virtual std::optional<int> CloseHungWordProcessor() = 0;

  // --- print engine and printer settings ---
  virtual std::string CurrentPrinterName() = 0;
  virtual int ListJobsForPrinter(int jobId, const std::string& printer, const std::string& path, int mode) = 0;
  virtual int GetPrintWindows(int timerId) = 0;
  virtual void CheckForIEError(const std::string& path) = 0;
  virtual int DoCheckForWindow44(int timerId) = 0;
  virtual void AnswerConfirmSaveAs() = 0;
  virtual void CloseOfficePasswordPrompt() = 0;
  virtual void AnswerKnownDialogs() = 0;
  virtual void AnswerFontSubstitutionDialog() = 0;
  virtual void OnButtonPrintFromMon(int profile) = 0;
  // Empties the print pass's own copy of the current row's file name.
  virtual void ForgetCurrentRowFile() = 0;

  // --- list and monitored folders ---
  virtual int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) = 0;
  // The column texts a monitor pass gives a file it found for the profile.
  virtual InsertColumns MonitorProfileColumns(int profile) = 0;
  virtual std::string MonitorProfileBalancedPrinters(int profile) = 0;

  // --- logs and trace ---
  virtual void SendNetworkLogLine(const std::string& text) = 0;
  virtual void WriteAppLog(const std::string& text) = 0;
  virtual void StartDebugTrace() = 0;
};

}  // namespace tkr
