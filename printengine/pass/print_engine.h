#pragma once
// The print engine as the window sees it: the print runs and the pass's own
// helpers are carried out here; the operations of the engine's other parts
// (worker slots, window answering, moves, directive items ...) go to
// `others`, and the per-row steps of those parts to the steps interface.
#include <memory>

#include "printengine/pass/print_pass.h"
#include "printengine/print_engine_services.h"

namespace tkr {

// The operations of the window's print engine that its other parts carry out.
class PrintEngineOthers {
 public:
  virtual ~PrintEngineOthers() = default;
  virtual void DPSetDefaultPrinter(const std::string& printer) = 0;
  virtual void ApplyDirectiveItem(const std::string& name) = 0;
  virtual void ApplyDocumentCommandFile(const std::string& path) = 0;
  virtual std::string CollapseDoubleBackslashes(const std::string& path, int start) = 0;
  virtual std::string ExpandMoveToPlaceholders(const std::string& path, const std::string& moveTo) = 0;
  virtual int ListJobsForPrinter(int jobId, const std::string& printer, const std::string& path, int mode) = 0;
  virtual int DoCheckForWindow44(int timerId) = 0;
  virtual void AnswerKnownDialogs() = 0;
  virtual void AnswerFontSubstitutionDialog() = 0;
  virtual void AnswerConfirmSaveAs() = 0;
  virtual void CloseOfficePasswordPrompt() = 0;
  virtual void SetBalancedPrintersAllRows(const std::string& balancedPrinters) = 0;
  virtual void MonitorQueueInitThreads() = 0;
  virtual void RefreshPrintWorkers() = 0;
  virtual void RefreshMonitorWorkers() = 0;
  virtual int WaitForAllThreadsToFinish() = 0;
  virtual int MonitorWaitForAllThreadsToFinish() = 0;
  virtual void WaitUntilMonitorWorkersDone() = 0;
  virtual void StopPrintWorkers() = 0;
  virtual void StopMonitorWorkers() = 0;
  virtual int MonitorIsThreadAvailable2(int profile, int lastProfile) = 0;
  virtual bool MonitorItemMayStart(int profile) = 0;
};

class PrintEngine : public PrintEngineServices {
 public:
  PrintEngine(PassParts parts, PrintEngineOthers& others);

  PrintPass& Pass() { return pass_; }

  void ManualPrint() override { pass_.ManualPrint(); }
  void PrintCurrentList() override { pass_.PrintCurrentList(); }
  void OnButtonPrint3() override { pass_.OnButtonPrint3(); }
  void OnButtonPrint() override;
  void OnButtonPrintFromMon(int profile) override { pass_.OnButtonPrintFromMon(profile); }
  int CountPrintableRows() override { return pass_.CountPrintableRows(); }
  bool IsSkipPressed() override { return pass_.IsSkipPressed(); }
  bool DontCheckSpoolerForPrintCheck() override { return steps_.DontCheckSpoolerForPrintCheck(); }
  int GetPrintWindows(int timerId) override { return steps_.GetPrintWindows(timerId); }
  void QueueInitThreads() override { steps_.QueueInitThreads(); }
  void WaitUntilPrintWorkersDone() override { steps_.WaitUntilPrintWorkersDone(); }

  // Carried out by the engine's other parts.
  void DPSetDefaultPrinter(const std::string& printer) override { others_.DPSetDefaultPrinter(printer); }
  void ApplyDirectiveItem(const std::string& name) override { others_.ApplyDirectiveItem(name); }
  void ApplyDocumentCommandFile(const std::string& path) override { others_.ApplyDocumentCommandFile(path); }
  std::string CollapseDoubleBackslashes(const std::string& path, int start) override {
    return others_.CollapseDoubleBackslashes(path, start);
  }
  std::string ExpandMoveToPlaceholders(const std::string& path, const std::string& moveTo) override {
    return others_.ExpandMoveToPlaceholders(path, moveTo);
  }
  int ListJobsForPrinter(int jobId, const std::string& printer, const std::string& path, int mode) override {
    return others_.ListJobsForPrinter(jobId, printer, path, mode);
  }
  int DoCheckForWindow44(int timerId) override { return others_.DoCheckForWindow44(timerId); }
  void AnswerKnownDialogs() override { others_.AnswerKnownDialogs(); }
  void AnswerFontSubstitutionDialog() override { others_.AnswerFontSubstitutionDialog(); }
  void AnswerConfirmSaveAs() override { others_.AnswerConfirmSaveAs(); }
  void CloseOfficePasswordPrompt() override { others_.CloseOfficePasswordPrompt(); }
  void SetBalancedPrintersAllRows(const std::string& text) override { others_.SetBalancedPrintersAllRows(text); }
  void MonitorQueueInitThreads() override { others_.MonitorQueueInitThreads(); }
  void RefreshPrintWorkers() override { others_.RefreshPrintWorkers(); }
  void RefreshMonitorWorkers() override { others_.RefreshMonitorWorkers(); }
  int WaitForAllThreadsToFinish() override { return others_.WaitForAllThreadsToFinish(); }
  int MonitorWaitForAllThreadsToFinish() override { return others_.MonitorWaitForAllThreadsToFinish(); }
  void WaitUntilMonitorWorkersDone() override { others_.WaitUntilMonitorWorkersDone(); }
  void StopPrintWorkers() override { others_.StopPrintWorkers(); }
  void StopMonitorWorkers() override { others_.StopMonitorWorkers(); }
  int MonitorIsThreadAvailable2(int profile, int lastProfile) override {
    return others_.MonitorIsThreadAvailable2(profile, lastProfile);
  }
  bool MonitorItemMayStart(int profile) override { return others_.MonitorItemMayStart(profile); }

 private:
  PrintPassSteps& steps_;
  PrintPassHost& host_;
  PrintEngineOthers& others_;
  PrintPass pass_;
};

}  // namespace tkr
