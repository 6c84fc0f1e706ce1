#pragma once
// What the application shell and the settings dialogs use of the print
// engine: the print runs, the worker slots, the window-answering passes. The
// print engine implements PrintEngineServices and installs it (see
// app/shell/services.h).
#include <array>
#include <string>
#include <vector>

namespace tkr {

// One entry of the balanced printer table the main window keeps for the print
// pass.
struct BalancedPrinterEntry {
  std::string printer;
  std::string settingsFile;
  int queueLimit = 0;
};

// The 11 balanced-printer entries of the main window.
struct BalancedPrinterTable {
  std::array<BalancedPrinterEntry, 11> entries;
};

class PrintEngineServices {
 public:
  virtual ~PrintEngineServices() = default;

  virtual void ManualPrint() = 0;
  virtual void PrintCurrentList() = 0;
  virtual void OnButtonPrint3() = 0;
  // A print run of the current list, asked for by a plug-in.
  virtual void OnButtonPrint() = 0;
  virtual void OnButtonPrintFromMon(int profile) = 0;
  // Sets the exit result to -1 when the default printer cannot be switched.
  virtual void DPSetDefaultPrinter(const std::string& printer) = 0;
  virtual void ApplyDirectiveItem(const std::string& name) = 0;
  virtual void ApplyDocumentCommandFile(const std::string& path) = 0;
  virtual std::string CollapseDoubleBackslashes(const std::string& path, int start) = 0;
  virtual std::string ExpandMoveToPlaceholders(const std::string& path, const std::string& moveTo) = 0;
  virtual int CountPrintableRows() = 0;
  virtual bool IsSkipPressed() = 0;
  virtual bool DontCheckSpoolerForPrintCheck() = 0;
  virtual int ListJobsForPrinter(int jobId, const std::string& printer, const std::string& path, int mode) = 0;
  virtual int GetPrintWindows(int timerId) = 0;
  virtual int DoCheckForWindow44(int timerId) = 0;
  virtual void AnswerKnownDialogs() = 0;
  virtual void AnswerFontSubstitutionDialog() = 0;
  virtual void AnswerConfirmSaveAs() = 0;
  virtual void CloseOfficePasswordPrompt() = 0;
  virtual void SetBalancedPrintersAllRows(const std::string& balancedPrinters) = 0;
  // Worker slots.
  virtual void QueueInitThreads() = 0;
  virtual void MonitorQueueInitThreads() = 0;
  virtual void RefreshPrintWorkers() = 0;
  virtual void RefreshMonitorWorkers() = 0;
  virtual int WaitForAllThreadsToFinish() = 0;
  virtual int MonitorWaitForAllThreadsToFinish() = 0;
  virtual void WaitUntilPrintWorkersDone() = 0;
  virtual void WaitUntilMonitorWorkersDone() = 0;
  virtual void StopPrintWorkers() = 0;
  virtual void StopMonitorWorkers() = 0;
  virtual int MonitorIsThreadAvailable2(int profile, int lastProfile) = 0;
  virtual bool MonitorItemMayStart(int profile) = 0;
};

}  // namespace tkr
