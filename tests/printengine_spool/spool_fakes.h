/*
 * Stands in for the three interfaces a SpoolWait talks to, so a test can run one row without a
 * window, a print server or the other engine steps. A test sets the plain fields first, hands the
 * objects to the wait, and afterwards reads what the calls left behind. The host and the steps
 * append to vectors in call order and otherwise give fixed or preset answers, while the job source
 * plays back a list of states for each printer. Counters and lists are not reset, so a row under
 * test needs fresh objects.
 */
#pragma once
// Recording stand-ins for what the spool wait and the spooler queries call in
// the main window and in the other steps of the engine.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "printengine/spool/spool_host.h"
#include "printengine/spool/spool_job_state.h"
#include "printengine/spool/spool_wait_steps.h"

namespace tkr::test {

struct RecordingSpoolHost final : SpoolHost {
  std::vector<std::string> statusLines, actions, trace, netLog, printLog, errorLog, mails;
  int stopAfterChecks = -1;  // Stop reads as pressed from that many checks on; -1 never
  int skipAfterChecks = -1;
  int stopChecks = 0, skipChecks = 0;
  bool skipCleared = false;
  int colored = 0, stopOnError = 0;

  void SetStatusLine(const std::string& text) override { statusLines.push_back(text); }
  void SetActionText(const std::string& text) override { actions.push_back(text); }
  // The counter moves only when a limit is set, and past the limit the button stays pressed: with
  // 5 the first five checks answer false, the sixth and later ones true.
  bool StopPressed() override { return stopAfterChecks >= 0 && stopChecks++ >= stopAfterChecks; }
  // Counts as StopPressed does, but once ClearSkip ran it stays false for this object, since
  // nothing here sets skipCleared back.
  bool SkipPressed() override { return skipAfterChecks >= 0 && !skipCleared && skipChecks++ >= skipAfterChecks; }
  void ClearSkip() override { skipCleared = true; }
  bool TakeWindowWatcherDone() override { return false; }
  void Trace(const std::string& line) override { trace.push_back(line); }
  bool TraceOn() override { return false; }
  void SendNetworkLogLine(const std::string& text) override { netLog.push_back(text); }
  void LogPrintedFile(const std::string& file, int pages, const std::string& printer) override {
    // Fields are joined with bars so that a test can compare one string, such as
    // /in/a.doc|3|printq.
    printLog.push_back(file + "|" + std::to_string(pages) + "|" + printer);
  }
  void LogPrintError(const std::string& file, const std::string& second, const std::string& text,
                     const std::string& printer) override {
    errorLog.push_back(file + "|" + second + "|" + text + "|" + printer);
  }
  void SendNotificationMail(int event, const std::string& text, const std::string& attachment) override {
    mails.push_back(std::to_string(event) + "|" + text + "|" + attachment);
  }
  std::string PrintErrorText(int code) override { return "system error " + std::to_string(code); }
  std::string GetErrorMessageText() override { return "\r\n\r\nplease check"; }
  void ColorRowByState(int) override { ++colored; }
  void StopOnErrorCheck(int, int, bool, bool) override { ++stopOnError; }
};

struct RecordingSpoolSteps final : SpoolWaitSteps {
  std::vector<std::string> moves;  // "file -> folder"
  std::vector<int> windowSweeps;
  bool exempt = false, workerType = false, pdfInForce = false, colorSplit = false;
  std::string pdfTitle;
  std::function<void()> onWordSweep;

  int GetPrintWindows(int id) override {
    // The id is recorded before the callback runs; a sweep with 9999 lets a test change the scene
    // in the middle of a wait.
    windowSweeps.push_back(id);
    if (id == 9999 && onWordSweep) onWordSweep();
    return 0;
  }
  void CheckForFileOnMove(const std::string& source, const std::string& moveTo, const std::string&,
                          const std::string&, int, int, int) override {
    moves.push_back(source + " -> " + moveTo);
  }
  bool DontCheckSpoolerForPrintCheck() override { return exempt; }
  bool IsWorkerHandledType(const std::string&) override { return workerType; }
  bool pdfPrintSettingsInForce() override { return pdfInForce; }
  bool PdfColorSplitActive() override { return colorSplit; }
  bool FindFileInAcrobatWindows(const std::string&) override { return false; }
  std::string GetPdfDocumentTitle(const std::string&) override { return pdfTitle; }
  void CustomSpoolStatus(int, const std::string&, int, int, int) override {}
  bool HtmlAddonLoaded() override { return false; }
  bool XmlAddonLoaded() override { return false; }
  int GetLanguageToPrint() override { return -1; }
  // The processing add-ons: what they claim and answer, and what they were asked.
  bool processingPdf = false, formsClaim = false;
  std::string pdfOriginal, formsOriginal;
  std::vector<std::string> origAsked;
  bool ProcessingPdfLoaded() override { return processingPdf; }
  bool IsFormsProcessingFile(const std::string&) override { return formsClaim; }
  std::string GetOrigFilename(bool forms) override {
    // The question is recorded even when the preset answer is empty, so a test can tell "not
    // asked" from "asked without result".
    origAsked.push_back(forms ? "forms" : "pdf");
    return forms ? formsOriginal : pdfOriginal;
  }
};

// Job states by printer: each query takes the next state of that printer's
// script, the last one repeating.
struct ScriptedJobs final : SpoolJobSource {
  std::map<std::string, std::vector<int>> script;
  std::map<std::string, int> calls;
  std::string error;  // reported for every query that gives -1

  // Each printer has its own position: a script of 1, 2 answers 1, 2, 2, 2 and so on. A printer
  // without a script gets an empty one here and answers -1; that case is tested first because
  // size() - 1 would wrap on an empty list.
  int ListJobsForPrinter(const std::string& printer, const std::string&) override {
    const std::vector<int>& states = script[printer];
    int at = calls[printer]++;
    last_ = states.empty() ? -1 : states[std::min<std::size_t>(at, states.size() - 1)];
    return last_;
  }
  std::string LastQueryError() const override { return last_ == -1 ? error : std::string(); }

 private:
  // Starts at -1, so LastQueryError gives the error text even before the first query.
  int last_ = -1;
};

}  // namespace tkr::test
