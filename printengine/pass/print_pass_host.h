#pragma once
// What the print pass needs of the main window and the process around it: the
// status line, the progress window, the window's timers, the window's printer
// settings and the user's default printer, the trace and network log, the
// clock, and the state of the monitor and the scheduler. The application
// implements it; tests give their own.
#include <string>

namespace tkr {

class SpoolProgress;

// A local time as the pass reads it (minute and second of the row starts, the
// report stamp, the mail's date).
struct PassClockTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class PrintPassHost {
 public:
  virtual ~PrintPassHost() = default;

  // ----- what the user sees
  virtual void SetStatusText(const std::string& text) = 0;
  // A message box of the pass (OK button).
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // Shows a window for the progress record (hidden when asked); its Stop and
  // Skip buttons set the record's flags. Called once per copy.
  virtual void OpenProgressWindow(SpoolProgress& progress, bool hidden) = 0;
  // The record's texts changed.
  virtual void RefreshProgressWindow() = 0;
  virtual void CloseProgressWindow() = 0;
  // The shown row count and the controls after rows were removed.
  virtual void RefreshRowCount() = 0;
  virtual void ColorRow(int row) = 0;
  virtual void UpdateStatusBar() = 0;
  virtual void MakeRowVisible(int row) = 0;

  // ----- the loop of the window
  virtual void PumpMessages() = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual PassClockTime Now() = 0;
  virtual void SetTimer(unsigned id, long long periodMs) = 0;
  virtual void KillTimer(unsigned id) = 0;
  virtual void StartMonitorCountdown(int seconds) = 0;

  // ----- diagnostics
  virtual void Trace(const std::string& line) = 0;
  virtual void SendNetworkLogLine(const std::string& line) = 0;
  // The error.log line of a row that failed before it was printed: the file,
  // the system's text of the error number, and the printer.
  virtual void LogPrintError(const std::string& file, int error, const std::string& printer) = 0;
  // The same with the reason in the program's own words.
  virtual void LogPrintErrorText(const std::string& file, const std::string& reason, const std::string& printer) = 0;

  // ----- the window's printer settings and the user's default printer
  virtual std::string GetPrinterName() = 0;
  virtual bool PrinterExists(const std::string& printer) = 0;
  virtual void CopyDefaultMfcPrinter2() = 0;
  // 0 when written.
  virtual int SavePrinterSettings(const std::string& prsPath) = 0;
  // 0 when loaded (the printer's defaults written and that printer made the
  // default), else an error number.
  virtual int LoadPrinterSettings(const std::string& prsPath) = 0;
  virtual int SetCopies(int copies) = 0;
  virtual std::string GetDefaultPrinter() = 0;
  virtual bool SetDefaultPrinter(const std::string& printer) = 0;

  // ----- the process
  virtual bool CommandLineHadArguments() = 0;
  // A close was asked for while the window was still starting (a worker told
  // to end before its run began): the run keeps the stop instead of clearing
  // it, so it prints nothing.
  virtual bool CloseRequested() = 0;
  // The "-1" queue limit of the command line; 0 when none.
  virtual int QueueLimit() = 0;
  virtual bool SchedulerOn() = 0;
  // A value of the running monitor profile ("MONDOSEXE", "DOSEXEPARAMS",
  // "MONBALANCEDPRINTERS", "MONITORSECS", "PRSFILENAME", "PRINTER").
  virtual std::string MonitorProfileValue(int profile, const std::string& key) = 0;
  virtual int RunningMonitorProfile() = 0;
  // Saves the general settings after the pass changed a kept choice.
  virtual void SaveGeneralSettings() = 0;
  // The user's folder for temporary files, ending in "/".
  virtual std::string TempFolder() = 0;
};

}  // namespace tkr
