#pragma once
// The print engine as the window sees it: the print runs and the pass's own
// helpers are carried out here; the operations of the engine's other parts
// (worker slots, window answering, moves, directive items ...) go to
// `others`, and the per-row steps of those parts to the steps interface.
#include <memory>

#include "printengine/pass/print_pass.h"
#include "printengine/print_engine_services.h"

namespace tkr {

class PrintEngine : public PrintEngineServices {
 public:
  PrintEngine(PassParts parts, PrintEngineServices& others);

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
  void ApplyScriptOptions(const std::string& params) override { others_.ApplyScriptOptions(params); }
  void ApplyTriggerOptions(const std::string& params) override { others_.ApplyTriggerOptions(params); }
  void CheckForFileOnMove() override { others_.CheckForFileOnMove(); }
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
  void DoSplitPDFOnColor() override { others_.DoSplitPDFOnColor(); }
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
  void MonitorProcessFile(const std::vector<std::string>& arguments, int profile) override {
    others_.MonitorProcessFile(arguments, profile);
  }

 private:
  PrintPassSteps& steps_;
  PrintPassHost& host_;
  PrintEngineServices& others_;
  PrintPass pass_;
};

}  // namespace tkr
