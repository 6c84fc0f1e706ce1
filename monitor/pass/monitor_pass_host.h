#pragma once
// What one monitor pass needs of the program around it: the window's timers,
// status line and list, the trace and the network log, and the steps that
// other parts of folder monitoring, the print engine and the printers carry
// out (time windows, folder triggers, scripts, path expansion, the folder
// scan, the default printer, the separator and the print run). The program
// implements it; tests give their own.
#include <string>

namespace tkr::monitor {

// One call of the folder scan.
struct MonitorScanRequest {
  int profile = 0;
  bool firstFile = true;     // a printer-settings directive row may go before the first file
  long long fileLimit = 0;   // stop after this many accepted files (9999999: no limit)
  std::string folder;        // without a trailing separator, references expanded
  int count = 0;             // files accepted so far in this pass
  bool addRows = true;       // false: the files are only counted
  bool runSources = true;    // the profile's mail and transfer sources download first
};

class MonitorPassHost {
 public:
  virtual ~MonitorPassHost() = default;

  // ----- the window and its loop
  // The main window is closing.
  virtual bool Closing() = 0;
  virtual void PumpMessages() = 0;
  virtual void Sleep(int milliseconds) = 0;
  // The current local time as "yyyy-mm-dd hh.mm.ss".
  virtual std::string FormatFileTimeStamp() = 0;
  // The monitor tick and the seconds countdown of the status bar.
  virtual void KillMonitorTimer() = 0;
  virtual void StartMonitorTimer(int monitorSecs) = 0;
  // -1 stops the countdown; any other value restarts it.
  virtual void StartMonitorCountdown(int seconds) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void UpdateStatusBar() = 0;

  // ----- diagnostics
  // One line of the debug trace (written only while the trace is on).
  virtual void Trace(const std::string& line) = 0;
  virtual void SendNetworkLogLine(const std::string& line) = 0;

  // ----- the main list
  virtual int RowCount() = 0;
  virtual std::string GetItemText(int row, int column) = 0;
  virtual void SetItemText(int row, int column, const std::string& text) = 0;
  virtual void DeleteRow(int row) = 0;
  virtual void DeleteAllRows() = 0;
  // Sorts rows first..last (-1: the last row) by a sort code of the list.
  virtual void SortList(int code, int first, int last) = 0;

  // ----- time windows, triggers, scripts and paths of the profile
  // True when the time of day lies outside the window "from".."to".
  virtual bool IsOutsideDisableWindow(const std::string& from, const std::string& to) = 0;
  // True when the pass may go on (the folder's trigger was found).
  virtual bool CheckFolderTrigger(const std::string& folder, int profile) = 0;
  virtual bool CreateFolderTrigger(const std::string& folder, int profile) = 0;
  // The scan script (after false) or the script after the print run (after true).
  virtual void RunMonitorScript(int profile, const std::string& params, bool after) = 0;
  virtual std::string ExpandEnvironmentVariables(const std::string& text) = 0;
  // The profile prints its PDF files as one.
  virtual bool IsMonitorEntryFlagSet(int profile) = 0;

  // ----- the folder scan: the count after the scan
  virtual int DoScanMonitorDirectory(const MonitorScanRequest& request) = 0;

  // ----- printers
  // Jobs in the printer's queue; negative when the queue cannot be read.
  virtual int GetBalancedQueueCount(const std::string& printer) = 0;
  // The system default printer; empty when there is none.
  virtual std::string GetDefaultPrinterFromDialog() = 0;
  virtual void DPSetDefaultPrinter(const std::string& printer) = 0;
  virtual bool PrinterExists(const std::string& printer) = 0;

  // ----- the print run
  virtual void PrintMonitorSeparator(int profile, const std::string& params) = 0;
  virtual void OnButtonPrintFromMon(int profile) = 0;
};

}  // namespace tkr::monitor
