/*
 * Lets a test run the main loop's ticks without real subsystems: FakeWindow supplies the state
 * that View() hands over, and FakeSubsystems answers the calls made through MainLoopHost. A test
 * sets the answer fields first, runs a tick, then looks at calls, so the wording and order of the
 * lines matter to whatever compares them. The two types share no state, so a test that needs them
 * to agree must set both. Nothing here empties calls, so lines from several ticks pile up until
 * the test clears it.
 */
#pragma once
// A main loop driven with fake subsystems: the window's members live in a
// plain struct, and every operation the ticks call is written down, in
// order, as one line of text.
#include <optional>
#include <string>
#include <vector>

#include "app/shell/main_loop_host.h"
#include "app/shell/timer_dispatch.h"
#include "logs/debug_trace.h"

namespace tkr::test {

struct FakeWindow {
  int rowsToPrint = 0;
  int rowsDone = 0;
  int rowsDoneMark = 0;
  int copyNumber = 1;
  std::string currentFile;
  std::string currentExt;
  std::string lastMoveTarget;
  unsigned char spoolConfirmed = 0;
  unsigned char printStepDone = 0;
  int windowCheckResult = -1;
  int monitorSeconds = 0;
  int currentMonitorProfile = 0;
  std::string monitorBalancedPrinters;
  int schedulerActive = 0;
  GeneralSetup general;
  MonitorSetup monitor;

  // The values are matched by position, and many neighbours are ints, so two swapped names would
  // still compile. Keep this order in step with MainLoopView.
  MainLoopView View() {
    return MainLoopView{rowsToPrint,    rowsDone,        rowsDoneMark,   copyNumber,
                        currentFile,    currentExt,      lastMoveTarget, spoolConfirmed,
                        printStepDone,  windowCheckResult, monitorSeconds, currentMonitorProfile,
                        monitorBalancedPrinters, schedulerActive, general, monitor};
  }
};

class FakeSubsystems : public MainLoopHost {
 public:
  std::vector<std::string> calls;

  // What the fakes answer.
  bool migrate = false;
  // Empty by default, which is a different answer from page 0.
  std::optional<int> colorSplitPage;
  std::optional<int> closeApp;  // none: the CloseApp add-on is not loaded
  // Returned as it stands, whatever job, printer, path or mode is asked about.
  int jobsFound = -1;
  int printWindows = 0;
  int saveDialog = 0;
  int registryFiles = 0;
  std::string printer = "rawq";
  bool realTrace = false;  // StartDebugTrace starts the real trace

  // The fakes call this before they return their answer, so the line is there whatever the answer
  // is.
  void Note(std::string line) { calls.push_back(std::move(line)); }

  void SetStatusText(const std::string& t) override { Note("status " + t); }
  void SetStatusBarText(const std::string& t) override { Note("statusbar " + t); }
  void UpdateStatusBar() override { Note("UpdateStatusBar"); }
  bool AskFirstTimeMigration() override {
    Note("AskFirstTimeMigration");
    return migrate;
  }
  void OnMigrateOptions() override { Note("OnMigrateOptions"); }
  void Init2() override { Note("Init2"); }
  void SplashScreen() override { Note("SplashScreen"); }
  void MonitorTick() override { Note("MonitorTick"); }
  void OnReportTimer() override { Note("OnReportTimer"); }
  void SchedulerTick() override { Note("SchedulerTick"); }
  int ReadRegistryFiles() override {
    Note("ReadRegistryFiles");
    return registryFiles;
  }
  std::optional<int> ColorSplitProcessingStatus() override {
    Note("ColorSplitProcessingStatus");
    return colorSplitPage;
  }
  void WebLogHeartBeat() override { Note("WebLogHeartBeat"); }
  std::optional<int> CloseHungWordProcessor() override {
    Note("CloseHungWordProcessor");
    return closeApp;
  }
  // Leaves no line in calls, unlike most of the fakes, so a test can't see from the record that
  // the name was read.
  std::string CurrentPrinterName() override { return printer; }
  // Job 7 on rawq with path /a.ps and mode 1 is noted as "ListJobsForPrinter 7 rawq /a.ps 1". An
  // empty path leaves two spaces in a row.
  int ListJobsForPrinter(int jobId, const std::string& p, const std::string& path, int mode) override {
    Note("ListJobsForPrinter " + std::to_string(jobId) + " " + p + " " + path + " " + std::to_string(mode));
    return jobsFound;
  }
  int GetPrintWindows(int id) override {
    Note("GetPrintWindows " + std::to_string(id));
    return printWindows;
  }
  void CheckForIEError(const std::string& path) override { Note("CheckForIEError " + path); }
  int DoCheckForWindow44(int id) override {
    Note("DoCheckForWindow44 " + std::to_string(id));
    return saveDialog;
  }
  void AnswerConfirmSaveAs() override { Note("AnswerConfirmSaveAs"); }
  void CloseOfficePasswordPrompt() override { Note("CloseOfficePasswordPrompt"); }
  void AnswerKnownDialogs() override { Note("AnswerKnownDialogs"); }
  void AnswerFontSubstitutionDialog() override { Note("AnswerFontSubstitutionDialog"); }
  void OnButtonPrintFromMon(int profile) override { Note("OnButtonPrintFromMon " + std::to_string(profile)); }
  void ForgetCurrentRowFile() override { Note("ForgetCurrentRowFile"); }
  // Of the columns, only moveTo and fromDirectory are noted; a change in another one doesn't show
  // in calls. The result is 1 for every path, duplicates included.
  int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& c) override {
    Note("InsertItemsIntoList " + path + " " + std::to_string(selected) + " moveTo=" + c.moveTo +
         " from=" + c.fromDirectory);
    return 1;
  }
  // The profile number is built into both folders, so a mixed-up profile shows later: profile 2
  // gives /done2 and /watch2, which InsertItemsIntoList notes as "moveTo=/done2 from=/watch2".
  // This call itself isn't noted.
  InsertColumns MonitorProfileColumns(int profile) override {
    InsertColumns c;
    c.moveTo = "/done" + std::to_string(profile);
    c.fromDirectory = "/watch" + std::to_string(profile);
    return c;
  }
  std::string MonitorProfileBalancedPrinters(int profile) override { return "balanced" + std::to_string(profile); }
  void SendNetworkLogLine(const std::string& t) override { Note("network " + t); }
  void WriteAppLog(const std::string& t) override { Note("applog " + t); }
  void StartDebugTrace() override {
    Note("StartDebugTrace");
    // The tkr:: prefix is needed: without it the name would find this member function and not the
    // free one.
    if (realTrace) tkr::StartDebugTrace(TraceStartInfo{"9.07", "TarnwickRovadididi", {}});
  }
};

}  // namespace tkr::test
