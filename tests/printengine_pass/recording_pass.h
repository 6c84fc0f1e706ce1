/*
 * Stands in for both sides a print pass talks to, so that the pass can run with no window and
 * without really waiting. Printer questions go from the host to the settings object or straight to
 * the spooler, while most other host calls are recorded, answered from a public field or ignored.
 * Steps with something to observe run through Call, which notes the name and then runs the
 * caller's action. Host and steps do not know each other: only the optional clock function, set by
 * the caller, lets the steps read the host's time. The public fields are set before or during a
 * run and read after it.
 */
#pragma once
// A host that records what the window would show and keeps a clock of its
// own (it moves only when the pass sleeps), with the window's printer
// settings as the real printer settings object over a spooler held in
// memory; and steps that record each call and let a caller act inside any of
// them. Used by the pass's tests and its benchmark.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "printengine/pass/print_pass.h"
#include "printers/printer_settings_object.h"
#include "tests/printers/fake_spooler.h"

namespace tkr::test {

// Keeps a reference to the spooler, which must outlive the host. The settings object and the
// direct spooler queries work on that same spooler, so a printer added to it is seen by both.
class RecordingHost final : public PrintPassHost {
 public:
  // Both hooks do nothing, so a pause the settings object makes through them takes no time and
  // moves neither clockMs nor sleptMs.
  explicit RecordingHost(FakeSpooler& spooler) : spooler_(spooler), app_(spooler), printer_(app_) {
    printer_.pause = [](std::chrono::milliseconds) {};
    printer_.pumpOne = [] {};
  }

  printers::PrinterSettingsObject& Printer() { return printer_; }

  std::vector<std::string> statusLines;
  std::vector<std::string> messages;
  std::vector<std::string> errorLines;  // file|error|printer of each error.log line
  // The ids set and not yet killed; setting an id twice keeps one entry, and the interval is
  // dropped, so no timer ever fires from here.
  std::set<unsigned> timers;
  // Each path is noted before the load is tried, so a load that fails is listed too.
  std::vector<std::string> loadedSettings;
  bool progressOpen = false;
  int progressOpenings = 0;
  bool hadArguments = false;
  bool closeRequested = false;
  bool scheduler = false;
  int queueLimit = 0;
  std::map<std::string, std::string> profileValues;
  long long clockMs = 0;  // the fake clock: moves only when the pass sleeps
  long long sleptMs = 0;
  bool frozenClock = false;  // a clock that never moves

  void SetStatusText(const std::string& text) override { statusLines.push_back(text); }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.push_back(caption + "|" + text);
  }
  void OpenProgressWindow(SpoolProgress&, bool) override {
    progressOpen = true;
    ++progressOpenings;
  }
  void RefreshProgressWindow() override {}
  void CloseProgressWindow() override { progressOpen = false; }
  void RefreshRowCount() override {}
  void ColorRow(int) override {}
  void UpdateStatusBar() override {}
  void MakeRowVisible(int) override {}
  void PumpMessages() override {}
  // The total grows even with frozenClock, so a caller can still see how long the pass asked to
  // wait while Now stands still.
  void Sleep(int ms) override {
    if (!frozenClock) clockMs += ms;
    sleptMs += ms;
  }
  // Derives the time of day from clockMs, dropping part seconds: 3725999 ms gives 3725 s, which is
  // 01:02:05. After 24 hours the hour wraps to 0 and the date fields stay as they were, so a wait
  // across midnight looks like time going backwards.
  PassClockTime Now() override {
    long long s = clockMs / 1000;
    PassClockTime t;
    t.year = 2026;
    t.hour = static_cast<int>(s / 3600 % 24);
    t.minute = static_cast<int>(s / 60 % 60);
    t.second = static_cast<int>(s % 60);
    return t;
  }
  void SetTimer(unsigned id, long long) override { timers.insert(id); }
  void KillTimer(unsigned id) override { timers.erase(id); }
  void StartMonitorCountdown(int) override {}
  void Trace(const std::string&) override {}
  void SendNetworkLogLine(const std::string&) override {}
  void LogPrintError(const std::string& file, int error, const std::string& printer) override {
    errorLines.push_back(file + "|" + std::to_string(error) + "|" + printer);
  }
  void LogPrintErrorText(const std::string& file, const std::string& reason, const std::string& printer) override {
    errorLines.push_back(file + "|" + reason + "|" + printer);
  }
  std::string GetPrinterName() override { return printer_.GetPrinterName(); }
  bool PrinterExists(const std::string& name) override { return spooler_.PrinterExists(name); }
  void CopyDefaultMfcPrinter2() override { printer_.CopyDefaultMfcPrinter2(); }
  int SavePrinterSettings(const std::string& path) override { return printer_.SavePrinterSettings(path); }
  int LoadPrinterSettings(const std::string& path) override {
    loadedSettings.push_back(path);
    return printer_.LoadPrinterSettings(path);
  }
  int SetCopies(int copies) override { return printer_.SetCopies(copies); }
  std::string GetDefaultPrinter() override { return spooler_.GetDefaultDestination(); }
  bool SetDefaultPrinter(const std::string& name) override { return spooler_.SetDefaultDestination(name); }
  bool CommandLineHadArguments() override { return hadArguments; }
  bool CloseRequested() override { return closeRequested; }
  int QueueLimit() override { return queueLimit; }
  bool SchedulerOn() override { return scheduler; }
  // The profile number is ignored, so all profiles share one set of values. A key that was not set
  // gives an empty string, and looking it up with find keeps it from being added to the map.
  std::string MonitorProfileValue(int, const std::string& key) override {
    auto it = profileValues.find(key);
    return it == profileValues.end() ? std::string() : it->second;
  }
  int RunningMonitorProfile() override { return 0; }
  void SaveGeneralSettings() override {}
  std::string TempFolder() override { return SettingsFile(""); }

 private:
  FakeSpooler& spooler_;
  // Must stay declared after spooler_ and before printer_: members are built in the order of
  // declaration, and each of these is constructed from the one before it.
  printers::ApplicationPrinter app_;
  printers::PrinterSettingsObject printer_;
};

// Shares the run state and the list with the pass by reference, so the steps see the file name the
// pass has just set and the pass sees the status they write. Both must outlive this object.
class RecordingSteps final : public PrintPassSteps {
 public:
  explicit RecordingSteps(PrintRunState& state, ColorListCtrl& list) : state_(state), list_(list) {}

  std::vector<std::string> calls;    // every call, by name
  std::vector<std::string> printed;  // printFilename at each print
  // Minutes and seconds only, so 01:02:05 is stored as 125 and the value starts again at 0 each
  // hour. It stays empty when clock is not set; otherwise its entries match those of printed by
  // index.
  std::vector<int> printSeconds;     // the fake clock's second at each print
  std::vector<std::string> separatorsAfter;
  std::vector<std::string> logged;
  std::vector<std::string> mails;
  std::vector<std::string> failures;  // rows reported failed before printing: "file | text"
  std::string balancedPrinter = "balanced";  // the printer load balancing chooses ("" none)
  std::string statusAfterPrint = "Done";
  // Runs inside the named step with the row (-1 where a step has no row).
  std::map<std::string, std::function<void(int row)>> inside;
  std::function<PassClockTime()> clock;
  std::map<std::string, int> repeatMarkers;
  SeparatorOutcome separatorBefore = SeparatorOutcome::kGoOn;
  RemoteOutcome remote = RemoteOutcome::kGoOn;
  bool profileApplies = false;
  bool mergeOk = true;
  std::vector<int> jobStates;  // what ListJobsForPrinter answers, in turn; then -1
  int jobQueries = 0;

  // The name is recorded before the action runs, so the action already finds its own call in
  // calls. Steps that just return a fixed answer do not come through here: Count gives 0 for them
  // and an action under their name is not run. An action may add entries to inside, as map
  // insertion keeps iterators valid, but must not replace or erase its own while running.
  void Call(const std::string& name, int row = -1) {
    calls.push_back(name);
    auto it = inside.find(name);
    if (it != inside.end() && it->second) it->second(row);
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls) n += c == name;
    return n;
  }

  void QueueInitThreads() override { Call("QueueInitThreads"); }
  void WaitUntilPrintWorkersDone() override { Call("WaitUntilPrintWorkersDone"); }
  bool PrintasOneFile() override {
    Call("PrintasOneFile");
    return mergeOk;
  }
  void PreparePrintList() override { Call("PreparePrintList"); }
  void ApplySeparatorOptions() override { Call("ApplySeparatorOptions"); }
  int SeparatorWorkingValue(const std::string&) override { return 0; }
  void ClearSeparatorAfterFolder() override {}
  void WriteSnapshotList() override { Call("WriteSnapshotList"); }
  void WriteSnapshotCheckpoint(int row) override { Call("WriteSnapshotCheckpoint", row); }
  void RemoveSnapshotRestoreFiles() override { Call("RemoveSnapshotRestoreFiles"); }
  void RunItemScript(int row, const std::string&, bool, const std::string&) override { Call("RunItemScript", row); }
  void WaitForPrintsOnPrinter(int) override { Call("WaitForPrintsOnPrinter"); }
  int CountQueueJobs(const std::string&) override { return 0; }
  // With jobStates {2, 1} the answers are 2, 1, -1, -1 and jobQueries ends at 4: the counter goes
  // on past the end, so it gives the number of queries and not just of answers used.
  int ListJobsForPrinter(const std::string&, const std::string&) override {
    if (jobQueries >= static_cast<int>(jobStates.size())) return ++jobQueries, -1;
    return jobStates[jobQueries++];
  }
  int GetPrintWindows(int) override { return 0; }
  bool DontCheckSpoolerForPrintCheck() override { return false; }
  int GetExtraTimeAllowance(const std::string&) override { return 0; }
  std::string ConvertItemToPdf(const std::string&, unsigned char& converted, int) override {
    converted = 0;
    return {};
  }
  int GetPageCount(const std::string&) override { return 3; }
  // Looks the file up by the exact string passed in; count is left untouched when there is no
  // marker.
  int ParseRepeatCopiesMarker(const std::string& file, int& count) override {
    auto it = repeatMarkers.find(file);
    if (it == repeatMarkers.end()) return 0;
    count = it->second;
    return 1;
  }
  int ApplyDocumentCommandFile(const std::string&, int row) override {
    Call("ApplyDocumentCommandFile", row);
    return 0;
  }
  std::string FindPdfOfFdf(const std::string&) override { return {}; }
  bool DoProfileSetup(const std::string&, const std::string&, const std::string&, int row) override {
    Call("DoProfileSetup", row);
    return profileApplies;
  }
  void ParseBalancedPrinters(const std::string&) override {}
  std::string LoadBalancePrinter(int row) override {
    Call("LoadBalancePrinter", row);
    return balancedPrinter;
  }
  void ReportRowFailure(int, const std::string& file, const std::string& text) override {
    failures.push_back(file + " | " + text);
  }
  std::string GetPrinterPort(const std::string&) override { return {}; }
  void SetInkwardenPrintFilename(const std::string&) override {}
  std::string GetInkwardenPrintFilename() override { return {}; }
  void ResetInkwardenTargetName() override {}
  // The outcome is read after Call, so an action inside the step can still choose it for this very
  // row. The other steps that return a field after Call work the same way.
  RemoteOutcome DownloadOrExtractRow(int row) override {
    Call("DownloadOrExtractRow", row);
    return remote;
  }
  bool CustomModuleLoaded() override { return false; }
  void CustomPrint() override {}
  void CustomProc(std::string&) override {}
  void CustomEnd() override {}
  SeparatorOutcome PrintSeparatorBefore(int row) override {
    Call("PrintSeparatorBefore", row);
    return separatorBefore;
  }
  void PrintSeparatorAfter(int row, const std::string& file, const std::string& nextFile, int, int) override {
    separatorsAfter.push_back(BareFileName(file) + ">" + BareFileName(nextFile));
    Call("PrintSeparatorAfter", row);
  }
  // The directive items of a test; none by default.
  std::function<DirectiveOutcome(int)> directive;
  // Not recorded in calls; a directive function that needs a trace must keep its own.
  DirectiveOutcome ApplyDirectiveRow(int row) override {
    return directive ? directive(row) : DirectiveOutcome::kNotDirective;
  }
  void ClearControlDirectives() override { Call("ClearControlDirectives"); }
  void RoundRobinStart() override {}
  int PreProcessDocument(int row) override {
    Call("PreProcessDocument", row);
    return 0;
  }
  // The file name and time are stored before the action runs, so an action that moves the clock or
  // changes printFilename affects only later entries.
  int PrintRowByMethod(int row, int) override {
    printed.push_back(state_.printFilename);
    if (clock) printSeconds.push_back(clock().minute * 60 + clock().second);
    Call("PrintRowByMethod", row);
    return 33;
  }
  // The status is written after the action, so it replaces any text the action put on this row; an
  // action picks the result by setting statusAfterPrint. The range is checked after the action as
  // well, which covers a row of -1 or a list the action has shortened.
  void SpoolWaitAndResult(int row, int, int, int) override {
    Call("SpoolWaitAndResult", row);
    if (row >= 0 && row < list_.GetItemCount()) list_.SetItemText(row, col::kStatus, statusAfterPrint);
  }
  // The file's bare name is part of the recorded name, so Count and inside need the whole of it,
  // such as "CheckForFileOnMove:a.pdf"; the step's name alone matches nothing.
  void CheckForFileOnMove(const std::string& file, const std::string&, const std::string&, const std::string&, int,
                          int, int) override {
    Call("CheckForFileOnMove:" + BareFileName(file));
  }
  void LogPrintedFile(const std::string& file, int, const std::string&) override { logged.push_back(BareFileName(file)); }
  void CloseAcrobat() override {}
  bool PdfColorPrintersActive() override { return false; }
  bool JobAttachOn() override { return false; }
  bool JobAttachTypeOn() override { return false; }
  int CopiesPrompt(int copies, bool&) override { return copies; }
  void SendNotificationMail(int event, const std::string&, const std::string&) override {
    mails.push_back(std::to_string(event));
  }
  void PrintRunReport() override { Call("PrintRunReport"); }
  void WriteRunReport(const std::string&) override { Call("WriteRunReport"); }

 private:
  PrintRunState& state_;
  ColorListCtrl& list_;
};

}  // namespace tkr::test
