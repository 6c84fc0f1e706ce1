/*
 * Runs a print pass over the row list: copies on the outside, then rows, then repeats of a row.
 * The entry points settle merging and locking and reach BeginPrintRun, which chooses between one
 * process and print workers. OnButtonPrint3 then runs SetUp, RunCopy for the copies and EndPhase
 * inside a try block, and LeavePass puts the printer back whichever way that ends. The stages
 * share parts_.state, the global g_bStop and g_multiThreadingDisable, and lastEnd_, through which
 * RunRound passes out the reason for an early end.
 */
#include "printengine/pass/print_pass.h"

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/core/ascii_case.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "platform/core/folder_syncs.h"
#include "platform/core/paths.h"
#include "platform/locks/busy_flag.h"
#include "printengine/pass/run_helpers.h"
#include "printengine/pass/separator_pages.h"
#include "settings/general_setup.h"

namespace tkr {

namespace {

// Timers of the window that the pass starts.
constexpr unsigned kMonitorTick = 2;
constexpr unsigned kWindowAnswering = 4;
constexpr unsigned kWindowAnsweringFast = 34;
constexpr unsigned kHangCheck = 999;
constexpr unsigned kRateCount1 = 5951;
constexpr unsigned kRateCount2 = 5952;

// The colon belongs to the port name, as RunRound compares the whole string.
constexpr const char* kInkwardenPort = "InkwardenProPort:";

// This is wider than RunsTheWholeRun below: a monitor worker counts as a worker here, yet still
// runs a whole run. It therefore prints separator pages and writes reports, but writes no snapshot
// and starts no monitor countdown.
bool IsWorker() { return g_PrintWorkerMode != 0 || g_MonitorWorkerMode != 0; }

// A print worker's pass is its one row: the pages and reports of the run are
// the business of the process that runs the pass over the list and handed the
// row over (it prints them once, and logs them; a worker logs nothing).
bool RunsTheWholeRun() { return g_PrintWorkerMode == 0; }

// An empty folder stays empty, because a lone "/" would name the root. "out" becomes "out/", while
// a folder that already ends in either kind of slash is left as it is.
std::string WithBackslashOrSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

// The error_code form of remove reports failure without throwing, so a file that is missing or
// locked does not end the clean-up that called this.
void RemoveQuietly(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

// The checks get a function and not a pointer, since the progress object is made and destroyed
// again during a pass. Asking each time gives the present object, or null when there is none.
PrintPass::PrintPass(PassParts parts) : parts_(parts), checks_(parts, [this] { return progress_.get(); }) {}

PrintPass::~PrintPass() = default;

// ====================================================================== starting a run

void PrintPass::ManualPrint() {
  PrintRunState& st = parts_.state;
  parts_.host.SendNetworkLogLine("Manual Print");
  st.DefaultSettingsRestored = 0;
  st.LastSeparatorFolder.clear();
  parts_.steps.ClearSeparatorAfterFolder();
  parts_.steps.PreparePrintList();
  // If merging fails, both append flags are cleared, so MergeMode() is false and the pass prints
  // the rows one by one.
  if (st.printAsOne && !parts_.steps.PrintasOneFile()) {
    st.m_appendAll = 0;
    st.m_monAppendAll = 0;
    parts_.host.RefreshRowCount();
  }
  PrintCurrentList();
  parts_.host.UpdateStatusBar();
}

// Clearing m_monAppendAll keeps a merge left over from monitoring out of a run started by hand.
// m_appendAll is left alone, so a manual merge still counts.
void PrintPass::PrintCurrentList() {
  parts_.state.m_monAppendAll = 0;
  parts_.state.DefaultSettingsRestored = 0;
  parts_.steps.ApplySeparatorOptions();
  BeginPrintRun();
}

void PrintPass::OnButtonPrintFromMon(int profile) {
  PrintRunState& st = parts_.state;
  parts_.host.SendNetworkLogLine("Monitor Print");
  st.DefaultSettingsRestored = 0;
  if (st.printAsOne && st.m_monAppendAll && !parts_.steps.PrintasOneFile()) {
    st.m_appendAll = 0;
    st.m_monAppendAll = 0;
    parts_.host.RefreshRowCount();
  }
  // A monitor worker whose profile names a settings file has to take the printer's lock first.
  // Other runs go straight to BeginPrintRun.
  if (g_MonitorWorkerMode && !parts_.host.MonitorProfileValue(profile, "PRSFILENAME").empty())
    DoPrinterPRSMutex(profile);
  else
    BeginPrintRun();
}

int PrintPass::DoPrinterPRSMutex(int profile) {
  // Monitor workers whose profiles share a printer run their passes one after
  // the other; a stop request ends the waiting.
  BusyFlag flag("Tarnwick Printer " + parts_.host.MonitorProfileValue(profile, "PRINTER"));
  // The first function keeps window messages moving while this process waits for the lock, and the
  // second ends the waiting once g_bStop is set.
  bool held = flag.Acquire(0, [this] { parts_.host.PumpMessages(); }, [] { return g_bStop.load(); });
  if (!held) {
    // An empty Failure() means that the wait was simply ended, so only a real lock error is
    // traced. Both ways out return 0, so the result does not tell whether a run took place.
    if (!flag.Failure().empty()) parts_.host.Trace("Printer lock: " + flag.Failure());
    return 0;
  }
  BeginPrintRun();
  flag.Release();
  return 0;
}

void PrintPass::BeginPrintRun() {
  PrintRunState& st = parts_.state;
  GeneralSetup& g = parts_.settings;
  if (running_) {
    // Commands arrive while a pass lets window messages run; a second pass
    // over the same list would print its rows twice.
    parts_.host.Trace("A print run is already running; the new one is not started.");
    return;
  }
  // Workers of the previous run have to finish before the mode is worked out anew below, because
  // both runs share g_multiThreadingDisable and the worker queue that QueueInitThreads sets up.
  if (g_multiThreadingDisable == 0 && !g_MonitorWorkerMode) {
    st.g_multiUseThreads = g.rovadididiThreads;
    parts_.host.SetStatusText("Waiting for all previous printing threads to finish.");
    parts_.steps.WaitUntilPrintWorkersDone();
  }
  // A print worker was started for one row and prints it itself, so its own settings for threads
  // are not consulted.
  if (g_PrintWorkerMode) {
    g_multiThreadingDisable = 1;
  } else {
    if (!g_MonitorWorkerMode) st.g_multiUseThreads = g.rovadididiThreads;
    g_multiThreadingDisable = PrintsInOneProcess(g.multiThreadingDisabled, st.g_multiUseThreads);
    st.g_multiUseMonThreads = g.rovadididiThreadsMon;
  }
  parts_.steps.QueueInitThreads();
  OnButtonPrint3();
  // Rows handed to workers may still be printing when the pass returns. Waiting here keeps the run
  // open until they are done, and only then are the temporary PDF files deleted.
  if (g_multiThreadingDisable == 0) {
    parts_.host.SetStatusText("Waiting for all previous printing threads to finish.");
    parts_.steps.WaitUntilPrintWorkersDone();
    parts_.host.SetStatusText("");
  }
  DeletePdfPrinterTempFiles(parts_.host.TempFolder());
}

// ====================================================================== helpers

bool PrintPass::StopPressed() const { return progress_ && progress_->StopPressed(); }

// A press is kept in RowSkipped, so later calls in the same round still answer true after the
// press has been taken. RunRound sets it back to 0 for the next round.
bool PrintPass::IsSkipPressed() {
  if (progress_ && progress_->TakeSkip()) parts_.state.RowSkipped = 1;
  return parts_.state.RowSkipped != 0;
}

int PrintPass::CountPrintableRows() { return tkr::CountPrintableRows(parts_.list); }

int PrintPass::PrintTimeout(const std::string& path) {
  return tkr::PrintTimeout(path, parts_.settings.hangTimer, parts_.state.HangCheckFileSize);
}

void PrintPass::SaveDefaultSettingsCopy() {
  PrintRunState& st = parts_.state;
  // The folder is every process's: the process id keeps two runs started in
  // one second apart, and lets a copy left by a killed process be found.
  st.DefaultSettingsCopy = parts_.host.TempFolder() + "_default_" +
                           std::to_string(static_cast<long long>(std::time(nullptr))) + "0-" +
                           std::to_string(static_cast<long long>(::getpid())) + ".prs";
  // The path is kept in DefaultSettingsCopy, from which EndPhase loads and deletes the file;
  // LeavePass deletes it when the pass ends early. No separator is put after the temp folder, so
  // that text must already end in one.
  parts_.host.SavePrinterSettings(st.DefaultSettingsCopy);
}

std::string PrintPass::CurrentPrinter() { return parts_.host.GetPrinterName(); }

std::string PrintPass::Cell(int row, int column) const { return parts_.list.GetItemText(row, column); }

void PrintPass::SetStatus(int row, const std::string& status) {
  parts_.list.SetItemText(row, col::kStatus, status);
  parts_.host.ColorRow(row);
}

// Either flag is enough: one is for a merge started by hand, the other for a merge by the monitor.
bool PrintPass::MergeMode() const { return parts_.state.m_appendAll != 0 || parts_.state.m_monAppendAll != 0; }

// Outside merge mode this is true even for a row that is not selected. In merge mode it is true
// only for selected rows that are not yet in the merged file, which keeps ReadyPass from wiping
// "Done Append".
bool PrintPass::Ready(int row) const {
  return (IsSelectedText(Cell(row, col::kSelected)) && Cell(row, col::kStatus) != "Done Append") || !MergeMode();
}

// Unlike Ready, this asks for a selected row in both modes. A selected "Done Append" row is due
// when nothing is being merged, but not in merge mode, where its pages are already in the merged
// file.
bool PrintPass::Due(int row) const {
  return IsSelectedText(Cell(row, col::kSelected)) && (Cell(row, col::kStatus) != "Done Append" || !MergeMode());
}

bool PrintPass::DueForDownload(int row) const {
  const PrintRunState& st = parts_.state;
  return IsSelectedText(Cell(row, col::kSelected)) &&
         (Cell(row, col::kStatus) != "Done Append" || !st.m_appendAll || !st.m_monAppendAll);
}

// For a selected row exactly one of Due and Appended is true, so RunRound either prints the row or
// only logs and moves its file.
bool PrintPass::Appended(int row) const {
  return IsSelectedText(Cell(row, col::kSelected)) && Cell(row, col::kStatus) == "Done Append" && MergeMode();
}

// The temporary flag is set only when this call really changed the mode. The end of the row undoes
// the change by that flag, so a single-process mode that comes from the settings is not switched
// off by mistake.
void PrintPass::ForceSingleProcessForRow() {
  if (g_multiThreadingDisable == 0) {
    parts_.state.g_multiThreadingDisableTemporary = 1;
    g_multiThreadingDisable = 1;
  }
}

// ====================================================================== the pass

void PrintPass::OnButtonPrint3() {
  running_ = true;
  lastFailure_.clear();
  // What to put back at the end, whatever the end.
  startDefaultPrinter_ = parts_.host.GetDefaultPrinter();
  startSettingsCopy_.clear();
  // An exception from any stage becomes the kFailed end. LeavePass and the reset of running_ come
  // after the block, so they run then too; with running_ left true, BeginPrintRun would refuse the
  // next run.
  try {
    std::string folder = parts_.host.TempFolder();
    std::string path = folder + "pass_start_" + std::to_string(::getpid()) + ".prs";
    // The path is kept only when saving worked (0). Otherwise it stays empty, and LeavePass does
    // not try to load settings that were never written.
    if (parts_.host.SavePrinterSettings(path) == 0) startSettingsCopy_ = path;
    lastEnd_ = RunPass();
  } catch (const std::exception& e) {
    lastEnd_ = End::kFailed;
    lastFailure_ = std::string("The print run ended: ") + e.what();
    parts_.host.Trace(lastFailure_);
    parts_.host.SetStatusText(lastFailure_);
  }
  LeavePass();
  running_ = false;
}

// Runs after a full pass as well as after an early end or an exception. Its steps test what is
// left to do, so what RunCopy or EndPhase already closed or deleted is not done twice.
void PrintPass::LeavePass() {
  PrintPassHost& host = parts_.host;
  // kMonitorTick is missing from this list on purpose: EndPhase may just have started it for the
  // next monitor round, and stopping it here would end the monitoring.
  for (unsigned id : {kWindowAnswering, kWindowAnsweringFast, kHangCheck, kRateCount1, kRateCount2}) host.KillTimer(id);
  // No row is being printed any more: the window's checks have nothing to watch.
  parts_.state.CurrentPrintFile.clear();
  parts_.state.PrintStepDone = 1;
  // The printed files this pass moved stay moved after a power cut.
  MovedFileSyncs().Flush();
  // The window is still open when RunRound ended the pass or an exception came through, since
  // RunCopy closes it only after its loop over the rows.
  if (progress_) CloseProgress();
  if (!parts_.state.DefaultSettingsCopy.empty()) {
    RemoveQuietly(parts_.state.DefaultSettingsCopy);
    parts_.state.DefaultSettingsCopy.clear();
  }
  if (!startSettingsCopy_.empty()) {
    int rc = host.LoadPrinterSettings(startSettingsCopy_);
    if (rc != 0) host.Trace("The printer settings of the start of the run could not be put back: " + std::to_string(rc));
    RemoveQuietly(startSettingsCopy_);
    startSettingsCopy_.clear();
  }
  // The default printer is set only if it differs from the one at the start. An empty name means
  // that none was read then, so there is nothing to go back to.
  if (!startDefaultPrinter_.empty() && host.GetDefaultPrinter() != startDefaultPrinter_) {
    if (!host.SetDefaultPrinter(startDefaultPrinter_))
      host.Trace("The default printer could not be set back to " + startDefaultPrinter_);
  }
}

// An end other than kNone skips EndPhase, so such a run writes no reports and sends no finished
// mail. A stop works differently: it ends the loop over the copies, but EndPhase still runs and
// the result is kFinished.
PrintPass::End PrintPass::RunPass() {
  End end = SetUp();
  if (end != End::kNone) return end;
  GeneralSetup& g = parts_.settings;
  for (int copy = 0; copy < g.printCopies && !g_bStop; ++copy) {
    end = RunCopy(copy);
    if (end != End::kNone) return end;
  }
  EndPhase();
  return End::kFinished;
}

// Prepares the state of the run and makes the checks that can end it before a row is touched. It
// returns kNone to go on. The number of copies may change here through the prompt, so RunPass
// reads it only afterwards.
PrintPass::End PrintPass::SetUp() {
  PrintRunState& st = parts_.state;
  GeneralSetup& g = parts_.settings;
  PrintPassHost& host = parts_.host;
  PrintPassSteps& steps = parts_.steps;

  st.ShellExitCode = 0;
  st.DefaultSettingsRestored = 0;
  st.DefaultSettingsCopy.clear();
  // One row with a profile is enough to need a copy of the default settings, and one copy serves
  // the whole run, so the loop ends at the first such row.
  for (int row = 0; row < parts_.list.GetItemCount(); ++row) {
    std::string profiling = Cell(row, col::kProfiling);
    if (!profiling.empty() && profiling != "None") {
      host.SetStatusText("Creating temporary prs file");
      SaveDefaultSettingsCopy();
      break;
    }
  }
  host.SetStatusText("");
  steps.ClearControlDirectives();
  st.FirstDocumentAllowance = 1;
  steps.RoundRobinStart();
  st.CopiesChanged = 0;
  if (g.snapshotRestore && !IsWorker()) {
    host.SetStatusText("Creating snapshot restore");
    steps.WriteSnapshotList();
  }
  host.SetStatusText("Starting");
  st.RowsDone = 0;
  st.RowsDoneMark = 0;
  st.PrintStepDone = 0;
  host.SetTimer(kRateCount1, 6000);
  host.SetTimer(kRateCount2, 6000);
  if (g.decreasePrintPriority && !st.m_monitor) {
    // The priority goes down by one with each run and starts again at the top: 50 becomes 49, and
    // 1 becomes 0 and then 99. It stays within 1 to 99, the range RunRound accepts for a row.
    g.printPriority -= 1;
    if (g.printPriority < 1) g.printPriority = 99;
  }
  if (g.checkPrinterIsValid) {
    // A printer name already in the state wins; the current printer is only used when there is
    // none.
    if (st.PassPrinterName.empty()) st.PassPrinterName = CurrentPrinter();
    if (!host.PrinterExists(st.PassPrinterName)) {
      parts_.list.DeleteAllItems();
      host.RefreshRowCount();
      host.SendNetworkLogLine("*** Check Printer Is Valid 1 - Printer not available: " + st.PassPrinterName);
      host.SetStatusText("Printer not available: " + st.PassPrinterName);
      return End::kPrinterNotInstalled;
    }
  }
  host.CopyDefaultMfcPrinter2();
  if (st.m_monitor || host.SchedulerOn()) {
    if (st.PassPrinterName.empty()) st.PassPrinterName = CurrentPrinter();
    // With the check switched off, the "available" line is logged without asking for the printer.
    // With it on, the first check has already passed, so the other branch is for a printer that
    // fails this later test.
    if (!g.checkPrinterIsValid || host.PrinterExists(st.PassPrinterName)) {
      host.SendNetworkLogLine("Check Printer Is Valid OK - Printer available: " + st.PassPrinterName);
    } else {
      host.SetStatusText("Printer not available: " + st.PassPrinterName);
      // A monitor profile with its own balanced printers keeps its list and goes on, because
      // RunRound can choose another printer for a row that has a balanced list.
      bool balanced = st.m_monitor &&
                      !host.MonitorProfileValue(host.RunningMonitorProfile(), "MONBALANCEDPRINTERS").empty();
      if (!balanced) {
        parts_.list.DeleteAllItems();
        host.RefreshRowCount();
        host.SendNetworkLogLine("*** Check Printer Is Valid - Printer not available: " + st.PassPrinterName);
        return End::kPrinterNotAvailable;
      }
    }
  }
  // The add-on's run start and end belong to the run, which the process
  // that hands rows to print workers runs: a worker's pass is one row of it.
  if (RunsTheWholeRun() && steps.CustomModuleLoaded()) steps.CustomPrint();
  PassClockTime now = host.Now();
  char stamp[64];
  // The numbers are padded with zeros, so month 3 is written as 03 and the stamps sort by time
  // when compared as text.
  std::snprintf(stamp, sizeof stamp, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  st.RunStartStamp = stamp;
  if (g.copiesPrompt) {
    steps.SendNotificationMail(6, "Prints are ready to print and Tarnwick Rovadididi is waiting for your response", "");
    bool dontAskAgain = false;
    g.printCopies = steps.CopiesPrompt(g.printCopies, dontAskAgain);
    if (dontAskAgain) {
      g.copiesPrompt = 0;
      host.SaveGeneralSettings();
    }
    // An answer below 1 cancels the run. The setting goes back to 1, or the next run would start
    // with no copies to print.
    if (g.printCopies < 1) {
      g.printCopies = 1;
      return End::kCopiesCancelled;
    }
  }
  st.g_wordOpenDoc = 0;
  // A Stop left from an earlier run is cleared; a close asked for before
  // this run began is not.
  g_bStop = host.CloseRequested();
  // Counted after the prompt and before the first copy. The progress text uses this number as its
  // total, while FileCounter starts again with each copy.
  st.PrintableRowCount = CountPrintableRows();
  return End::kNone;
}

// Gives the rows a fresh status before each copy. A monitor pass leaves rows marked as not
// selected alone, and the portfolio status is kept.
void PrintPass::ReadyPass() {
  ColorListCtrl& list = parts_.list;
  // Redrawing is off during the loop, so a long list is painted once and not after each changed
  // cell.
  list.SetRedraw(false);
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (!Ready(row)) continue;
    if (parts_.state.m_monitor && Cell(row, col::kSelected) == rowtext::kNo) continue;
    std::string status = Cell(row, col::kStatus);
    if (status != rowtext::kPortfolio && status != "Ready") list.SetItemText(row, col::kStatus, "Ready");
    parts_.host.ColorRow(row);
  }
  list.SetRedraw(true);
}

void PrintPass::OpenProgress() {
  bool quiet = parts_.settings.quietMode != 0;
  if (!progress_) {
    progress_ = std::make_unique<SpoolProgress>();
    parts_.host.OpenProgressWindow(*progress_, quiet);
  }
}

// An error while closing is only traced, so the object is always released. LeavePass also calls
// this outside the try block of OnButtonPrint3, where an exception would leave running_ set. The
// host closes the window first, while the object it was given still exists.
void PrintPass::CloseProgress() {
  try {
    parts_.host.CloseProgressWindow();
  } catch (const std::exception& e) {
    parts_.host.Trace(std::string("Closing the progress window: ") + e.what());
  }
  progress_.reset();
}

PrintPass::End PrintPass::RunCopy(int copy) {
  PrintRunState& st = parts_.state;
  GeneralSetup& g = parts_.settings;
  PrintPassHost& host = parts_.host;

  st.CopyNumber = copy + 1;
  st.RowsDone = 0;
  // The monitor must not start a round of its own while rows are printing. EndPhase starts the
  // timer and the countdown again.
  host.KillTimer(kMonitorTick);
  host.StartMonitorCountdown(-1);
  if (parts_.list.GetItemCount() == 0) {
    // The message box is for a person at the window only. A quiet, command line, monitor or
    // scheduled run would otherwise stand still until somebody closed it.
    if (!g.quietMode && !host.CommandLineHadArguments() && !st.m_monitor && !host.SchedulerOn())
      host.ShowMessage("No Files to Print", "Print Error!");
    host.SetStatusText("");
    return End::kEmptyList;
  }
  st.g_multiThreadingDisableTemporary = 0;
  ReadyPass();
  st.ExpectedWindowName = "UnknownWindowName";
  OpenProgress();
  // The settings that a separator page puts back; a print worker has none.
  if (RunsTheWholeRun()) host.SavePrinterSettings(SeparatorSettingsCopy());
  st.g_wordOpenDoc = 0;
  st.FileCounter = 0;
  if (g.printCopiesRepeat < 1) g.printCopiesRepeat = 1;

  // The row count is read again each time, since a round can remove rows, or put others in the
  // place of an archive or remote item.
  for (int row = 0; row < parts_.list.GetItemCount(); ++row) {
    if (StopPressed() || g_bStop) break;
    host.MakeRowVisible(row);
    st.ShellExitCode = 0;
    // No pause before the row: the program's own jobs are told apart by the
    // ids the print server gives them, not by name and creation second.
    st.g_wordOpenDoc = 0;
    st.SpooledByProgram = 0;
    st.RowHandedToWorker = 0;
    if (st.lastSecond == -1) {
      PassClockTime t = host.Now();
      st.lastMinute = t.minute;
      st.lastSecond = t.second;
    }
    // The setting gives the usual number of repeats, and a marker in the row's name overrides it.
    // With the setting at 2 and a marker of 5 the row gets five rounds; a marker of 0 is ignored.
    st.RepeatCount = g.printCopiesRepeat;
    int markerCount = 0;
    if (parts_.steps.ParseRepeatCopiesMarker(Cell(row, col::kFilename), markerCount) == 1 && markerCount > 0)
      st.RepeatCount = markerCount;
    for (int repeat = 0; repeat < st.RepeatCount && !StopPressed() && !g_bStop; ++repeat) {
      // RunRound takes row by reference. When the row is gone it has already lowered the index, so
      // the ++row of the loop lands on the row that moved up, and the remaining repeats are
      // dropped.
      RoundEnd end = RunRound(row, copy, repeat);
      // RunRound has put the reason into lastEnd_ before this value comes back.
      if (end == RoundEnd::kEndPass) return lastEnd_;
      if (end == RoundEnd::kRowGone) break;
    }
  }

  host.SetStatusText("");
  host.KillTimer(kWindowAnswering);
  host.KillTimer(kWindowAnsweringFast);
  if (progress_) {
    // The button's state has to be saved before the window goes, because StopPressed() answers
    // false without one. RunPass and EndPhase then learn of the stop from g_bStop.
    g_bStop = progress_->StopPressed();
    CloseProgress();
  }
  return End::kNone;
}

// Holds the row back until the printer has no jobs, a stop comes or Skip is pressed. A count below
// 1 ends the waiting, so a negative result does so too.
void PrintPass::WaitForEmptyQueue() {
  PrintPassHost& host = parts_.host;
  PrintPassSteps& steps = parts_.steps;
  const std::string printer = CurrentPrinter();
  host.SendNetworkLogLine("Waiting for spooler to clear before printing, printer: " + printer);
  int n = steps.CountQueueJobs(printer);
  while (n >= 1 && !g_bStop) {
    host.PumpMessages();
    host.SetStatusText("Waiting for " + std::to_string(n) + " job(s) on printer: " + printer + " to clear");
    bool skipped = false;
    // Ten naps of 100 ms put about a second between two counts of the queue, while Stop and Skip
    // are still noticed within a tenth of a second.
    for (int i = 0; i < 10 && !g_bStop; ++i) {
      host.Sleep(100);
      host.PumpMessages();
      if (progress_ && progress_->TakeSkip()) {
        parts_.state.RowSkipped = 1;
        skipped = true;
        break;
      }
    }
    if (skipped) break;
    n = steps.CountQueueJobs(printer);
    host.PumpMessages();
  }
  host.SendNetworkLogLine("Waiting for spooler to clear before printing OK");
  if (!g_bStop) host.SetStatusText("");
}

void PrintPass::Pause(int seconds, bool before) {
  PrintPassHost& host = parts_.host;
  if (progress_) {
    progress_->action = "Pausing";
    host.RefreshProgressWindow();
  }
  host.SetStatusText("Pausing");
  if (before) host.SendNetworkLogLine("Pausing before printing " + std::to_string(seconds) + " seconds");
  // A stop (a close request too) ends the pause: the row is then not printed.
  for (int round = 0; round < seconds * 10 && !g_bStop; ++round) {
    host.Sleep(100);
    host.PumpMessages();
    host.SetStatusText("Pausing: " + std::to_string(seconds - round / 10));
  }
}

void PrintPass::WaitForInkwarden() {
  PrintPassHost& host = parts_.host;
  // At 100 ms a round, 18000 rounds limit the waiting to about 30 minutes, so a name that is never
  // cleared cannot hold the run for ever.
  for (int round = 0; round < 18000 && !g_bStop; ++round) {
    if (parts_.steps.GetInkwardenPrintFilename().empty()) break;
    // For the first 50 rounds, about 5 seconds, an empty queue proves nothing, as the job may not
    // have arrived there yet. After that an empty queue ends the waiting even if the name is still
    // set.
    if (round >= 50 && parts_.steps.CountQueueJobs(CurrentPrinter()) <= 0) break;
    host.SetStatusText("Waiting for Inkwarden Pro");
    host.PumpMessages();
    host.Sleep(100);
  }
}

// Prints one row once: convert, choose the printer, download, separator page, print, then removal
// and clean-up. kRowGone means that the row left the list and row was lowered by one; kEndPass
// means that lastEnd_ holds the reason. The fields reset at the top must not carry over, or one
// row's error or skip would be taken for the next one's.
PrintPass::RoundEnd PrintPass::RunRound(int& row, int copy, int repeat) {
  PrintRunState& st = parts_.state;
  GeneralSetup& g = parts_.settings;
  PrintPassHost& host = parts_.host;
  PrintPassSteps& steps = parts_.steps;
  ColorListCtrl& list = parts_.list;
  const bool isWorker = IsWorker();

  // The row's own state
  st.g_wordOpenDoc = 0;
  st.RowBadFile = 0;
  st.RowSkipped = 0;
  st.ConvertedToPdf = 0;
  st.formDataPdf.clear();
  g_bError = 0;
  // PrintErrorText keeps the first number it sees in here, so a value left from the row before
  // would choose the wrong text for this one.
  g_bErrorCode = 0;
  st.RowErrorText.clear();
  st.OriginalHttpItem.clear();
  st.OriginalFtpItem.clear();
  // A row with a From Directory was found in a monitored folder, where
  // others (and mail downloads) may put files: it is never run as a script.
  st.RowFromOutside = !Cell(row, col::kFromDirectory).empty();
  st.AnswerPrintDialogs = 1;
  st.OfficePasswordSeen = 0;
  st.PrintWindowClosedCode = 0;
  st.PrintsToInkwarden = 0;
  g_bStop = StopPressed();

  // The command line's queue limit
  if (int limit = host.QueueLimit(); limit > 0) steps.WaitForPrintsOnPrinter(limit);

  // The monitor profile's script before the row
  const int profile = host.RunningMonitorProfile();
  // Decided once for the script before the row and the one after it. A print worker runs neither;
  // they belong to the process that handed the row over.
  const bool itemScripts =
      st.m_monitor && !g_PrintWorkerMode && host.MonitorProfileValue(profile, "MONDOSEXE") == "1";
  if (itemScripts) {
    std::string params = host.MonitorProfileValue(profile, "DOSEXEPARAMS");
    host.SendNetworkLogLine("RunDosScriptFile: " + params);
    steps.RunItemScript(row, params, false, Cell(row, col::kFilename));
  }

  // Window answering and the hang check
  st.PrintStepDone = 0;
  host.SetTimer(kWindowAnswering, 200);
  host.SetTimer(kWindowAnsweringFast, 100);
  if (st.m_monitor) {
    host.KillTimer(kHangCheck);
    // The limit is in minutes and at least 2, so a setting of 1 gives 2 * 60000 = 120000 ms. The
    // cast makes the product 64 bits wide, so a large setting does not overflow an int.
    if (g.hangTimer < 2) g.hangTimer = 2;
    host.SetTimer(kHangCheck, static_cast<long long>(g.hangTimer) * 60000);
  }

  // Checkpoint of the run
  if (g.snapshotRestore && !isWorker) {
    host.SendNetworkLogLine("CreateNewSnapshotRestoreCheckpoint");
    steps.WriteSnapshotCheckpoint(row);
  }

  // 7, 8
  st.addonParams.clear();
  st.processingParams.clear();
  if (g.waitSpoolClearBeforePrint && !g_bStop) WaitForEmptyQueue();

  // The document, converted when it must be
  if (!(st.printAsOne && st.m_monAppendAll)) {
    st.printFilename = Cell(row, col::kFilename);
    st.RowExtension = GetFileExtension(st.printFilename);
    st.RowTypeName = AsciiUpper(st.RowExtension);
    st.ConvertedFile = steps.ConvertItemToPdf(st.printFilename, st.ConvertedToPdf, row);
    if (st.ConvertedToPdf) {
      std::string moveTo = Cell(row, col::kMoveTo);
      // The cell has to be written before printFilename changes below, because it records the
      // original name. With "/done" as target and "/in/a.doc" as file it becomes
      // "tkrdelete|/done|/in/a.doc"; an empty cell gets the plain delete word.
      list.SetItemText(row, col::kMoveTo, moveTo.empty() ? std::string(rowtext::kMoveDelete)
                                                          : "tkrdelete|" + moveTo + "|" + st.printFilename);
      st.printFilename = st.ConvertedFile;
      if (Cell(row, col::kPages) == rowtext::kUnknownPages && !g.noPdfPages)
        list.SetItemText(row, col::kPages, FormatPages(steps.GetPageCount(st.printFilename), g.pageMask != 0));
    }
  }

  // Rows that this process prints itself
  if (steps.PdfColorPrintersActive() && st.RowExtension == "pdf") ForceSingleProcessForRow();
  if (MergeMode()) {
    if (st.RowExtension == "pdf") {
      ForceSingleProcessForRow();
    } else if (IsMergedFileName(st.printFilename)) {
      // A merged file goes back to the mode of the settings, as the single-process mode may still
      // be on from a PDF row that was merged before it.
      g_multiThreadingDisable = PrintsInOneProcess(g.multiThreadingDisabled, st.g_multiUseThreads);
      st.g_multiThreadingDisableTemporary = 0;
    }
  }

  // The hang check per document
  if (st.m_monitor) {
    // The general limit set above covered the conversion. From here on the limit is worked out
    // from the document itself.
    host.KillTimer(kHangCheck);
    host.SetTimer(kHangCheck, PrintTimeout(st.printFilename));
  }

  // A PDF without pages
  if (!g.noPdfPages && g.dontPrintPdfIfZeroCount) {
    std::string lower = AsciiLower(st.printFilename);
    // The length is tested first, since size() - 4 would wrap round for a shorter name and compare
    // would throw. atoi gives 0 for text that does not begin with a number, so such a page cell
    // counts as no pages.
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".pdf") == 0 &&
        std::atoi(Cell(row, col::kPages).c_str()) == 0) {
      st.RowBadFile = 1;
      badPDFFile = 1;
    }
  }

  // Pause before
  if (g.pause1Before >= 1 && !IsDirectiveOrScriptName(st.printFilename)) Pause(g.pause1Before, true);

  // Load balancing
  bool balanceFailed = false;
  if (Due(row) && !Cell(row, col::kBalancedPrinters).empty()) {
    steps.ParseBalancedPrinters(Cell(row, col::kBalancedPrinters));
    std::string chosen = steps.LoadBalancePrinter(row);
    if (!chosen.empty()) {
      list.SetItemText(row, col::kPrinterUsed, chosen);
    } else if (row < list.GetItemCount()) {  // (no installed printer at all empties the list)
      // A printer outside the row's list is never used for it.
      balanceFailed = true;
      st.RowErrorText = "Load balancing - no printer of the row's list can take it (each is full, missing or its "
                        "queue cannot be read)";
      SetStatus(row, "Error - " + st.RowErrorText);
      host.ColorRow(row);
      host.Trace("Load balancing: " + st.RowErrorText + ": " + st.printFilename);
      steps.ReportRowFailure(row, Cell(row, col::kFilename), st.RowErrorText);
    }
  }

  // The maker's PDF printer
  host.SendNetworkLogLine("GetPrinterPort");
  // The printer is asked for only now, after load balancing, which may have chosen another one.
  if (steps.GetPrinterPort(CurrentPrinter()) == kInkwardenPort) {
    host.SendNetworkLogLine("GetPrinterPort OK");
    st.PrintsToInkwarden = 1;
    steps.SetInkwardenPrintFilename("-b" + BareFileName(st.printFilename));
  }

  // Priority and Print Direct
  st.RowPriority = std::atoi(Cell(row, col::kPriority).c_str());
  // Only 1 to 99 count as a priority from the upper side: "50" stays 50, while "100" and an empty
  // cell, which atoi reads as 0, become -1.
  if (st.RowPriority == 0 || st.RowPriority >= 100) st.RowPriority = -1;
  st.printDirect = std::atoi(Cell(row, col::kPrintDirect).c_str());

  // The document's command file
  host.SendNetworkLogLine("CheckForCommandFile: " + st.printFilename);
  steps.ApplyDocumentCommandFile(st.printFilename, row);
  host.SendNetworkLogLine("CheckForCommandFile OK");

  // The progress counter
  const bool counted = IsSelectedText(Cell(row, col::kSelected)) && !IsDirectiveOrScriptName(st.printFilename) &&
                       !IsMergedFileName(st.printFilename);
  // Directives, scripts and merged files do not move the counter. Whether the row counts is
  // settled before this point, because by the clean-up, where RowsDone goes up, the row may have
  // left the list.
  if (progress_) {
    if (counted) ++st.FileCounter;
    progress_->counter = SpoolProgress::CounterText(st.FileCounter, st.PrintableRowCount, st.CopyNumber, g.printCopies);
    host.RefreshProgressWindow();
  }

  // Remote items and archives
  bool rowFailed = balanceFailed;
  // A row that load balancing refused is not downloaded either; rowFailed takes it past the
  // separator pages and the printing to the end of the row.
  if (!rowFailed && DueForDownload(row)) {
    switch (steps.DownloadOrExtractRow(row)) {
      case PrintPassSteps::RemoteOutcome::kStopPass:
        host.SetStatusText("Stopped by user.");
        lastEnd_ = End::kStoppedDuringDownload;
        return RoundEnd::kEndPass;
      case PrintPassSteps::RemoteOutcome::kRowReplaced:
        // The item's row has been replaced, so the index steps back and the loop visits the same
        // place again, where the replacement now stands.
        --row;
        return RoundEnd::kRowGone;
      case PrintPassSteps::RemoteOutcome::kRowFailed:
        rowFailed = true;
        break;
      case PrintPassSteps::RemoteOutcome::kGoOn:
        break;
    }
  }

  // The Custom add-on; the row's parameters. A print worker is handed the
  // name the add-on already gave the row in the main program.
  if (RunsTheWholeRun() && steps.CustomModuleLoaded()) steps.CustomProc(st.printFilename);
  st.addonParams = Cell(row, col::kAddonParameters);
  if (!g.useInternalPdf) st.processingParams = Cell(row, col::kProcessingParameters);
  st.HangCheckDocument = st.printFilename;
  st.CurrentPrintFile = st.printFilename;
  if (progress_) {
    progress_->printer = CurrentPrinter();
    host.RefreshProgressWindow();
  }

  // Skip, separators, and the print itself
  enum class Next { kEndOfRow, kRemovalTest, kCleanUp } next = Next::kRemovalTest;
  // True once the row has left the list and row has been lowered. From then on row points at the
  // row before, so the steps below test this flag before they read or write cells.
  bool directiveRemoved = false;
  // When set, the page that closes a document is asked for ahead of the row, before its opening
  // page. Otherwise it is asked for after the row, near the end of this method.
  const int afterFirst = steps.SeparatorWorkingValue("ACTIONAFTERFILEACTIONFIRST");
  const int useNext = steps.SeparatorWorkingValue("USENEXTFILEPATHINFO");
  auto nextRowName = [&](int r) { return r + 1 < list.GetItemCount() ? Cell(r + 1, col::kFilename) : std::string(); };
  auto skipRow = [&] {
    SetStatus(row, "Skipped");
    st.RowSkipped = 1;
  };

  if (progress_ && progress_->TakeSkip()) {
    skipRow();
    next = Next::kCleanUp;
  } else {
    // Separator pages belong to the process that runs the list. A print worker leaves them out, or
    // they would be printed twice for a row handed over.
    if (Due(row) && !StopPressed() && !rowFailed && RunsTheWholeRun()) {
      if (afterFirst) steps.PrintSeparatorAfter(row, Cell(row, col::kFilename), nextRowName(row), useNext, 0);
      switch (steps.PrintSeparatorBefore(row)) {
        case PrintPassSteps::SeparatorOutcome::kStopPass:
          if (progress_) g_bStop = progress_->StopPressed();
          lastEnd_ = End::kSeparatorFailed;
          return RoundEnd::kEndPass;
        case PrintPassSteps::SeparatorOutcome::kSkipRow:
          next = Next::kCleanUp;
          break;
        case PrintPassSteps::SeparatorOutcome::kGoOn:
          break;
      }
    }
    if (next != Next::kCleanUp) {
      // The pages of this row are already in the merged file, so it is only logged and its file
      // moved. Printing it here would give the document twice.
      if (Appended(row) && !StopPressed()) {
        host.SendNetworkLogLine("Append to Log file");
        steps.LogPrintedFile(Cell(row, col::kFilename), std::atoi(Cell(row, col::kPages).c_str()), CurrentPrinter());
        std::string moveTo = Cell(row, col::kMoveTo);
        if (!moveTo.empty()) {
          moveTo = WithBackslashOrSlash(moveTo);
          host.SendNetworkLogLine("CheckForFileOnMove, to: " + moveTo);
          std::string file = Cell(row, col::kFilename);
          steps.CheckForFileOnMove(file, moveTo, BareFileName(file), Cell(row, col::kFromDirectory), row, copy,
                                   repeat);
        }
        next = Next::kRemovalTest;
      } else if (rowFailed) {
        // A failed row is not printed but still goes through the end of the row, which puts back
        // the list entry, the copies and the process mode.
        next = Next::kEndOfRow;
      } else if (Due(row) && !StopPressed() && !g_bStop) {
        // Skip is asked for again, because downloading and separator pages can take long enough
        // for a press to arrive since the first test.
        if (progress_ && progress_->TakeSkip()) {
          skipRow();
          next = Next::kCleanUp;
        } else {
          next = Next::kEndOfRow;
          switch (steps.ApplyDirectiveRow(row)) {
            case PrintPassSteps::DirectiveOutcome::kAppliedAndRemoved:
              // A directive takes effect and leaves the list, so the next row has moved into its
              // place.
              --row;
              directiveRemoved = true;
              break;
            case PrintPassSteps::DirectiveOutcome::kApplied:
              break;
            case PrintPassSteps::DirectiveOutcome::kSkipped:
              next = Next::kCleanUp;
              break;
            case PrintPassSteps::DirectiveOutcome::kNotDirective:
              switch (checks_.CheckBeforePrinting(row)) {
                case RowChecks::Result::kSkipRow:
                  next = Next::kCleanUp;
                  break;
                case RowChecks::Result::kEndRow:
                  break;
                case RowChecks::Result::kPrint: {
                  // The result of the preparation goes into the printing, and that result into the
                  // wait for the spooler, so the three calls have to stay in this order.
                  int printResult = steps.PreProcessDocument(row);
                  printResult = steps.PrintRowByMethod(row, printResult);
                  // The key and the count are taken before the call that may delete the row. Index
                  // numbers shift when rows go, but the key still tells whether this very row is
                  // in the list.
                  const std::uint64_t printedKey = list.RowKey(row);
                  const int rowsBefore = list.GetItemCount();
                  steps.SpoolWaitAndResult(row, printResult, copy, repeat);
                  st.PrintStepDone = 1;
                  // A merged file deleted after its last copy takes its row
                  // with it: the row that moved up is the next one to print.
                  if (list.GetItemCount() < rowsBefore && list.RowOfKey(printedKey) < 0) {
                    --row;
                    directiveRemoved = true;
                  }
                  break;
                }
              }
              break;
          }
        }
      }
    }
  }

  // The end of the row
  if (next == Next::kEndOfRow) {
    // The download put a local file name in the row. Putting the address back lets a later copy
    // fetch the item again.
    if (!st.OriginalHttpItem.empty() && !directiveRemoved) list.SetItemText(row, col::kFilename, st.OriginalHttpItem);
    if (st.CopiesChanged) {
      host.SetCopies(1);
      st.CopiesChanged = 0;
    }
    if (itemScripts && !directiveRemoved)
      steps.RunItemScript(row, host.MonitorProfileValue(profile, "DOSEXEPARAMS"), true, st.printFilename);
    // Undoes ForceSingleProcessForRow, so the rows that follow can go to workers again.
    if (st.g_multiThreadingDisableTemporary) {
      g_multiThreadingDisable = 0;
      st.g_multiThreadingDisableTemporary = 0;
    }
  }

  bool rowGone = directiveRemoved;
  if (next != Next::kCleanUp) {
    // Removal, pause after, the separator page after the row
    bool remove = !directiveRemoved && g.removeItem && Cell(row, col::kStatus) == "Done";
    if (g.pause1After >= 1 && !IsDirectiveOrScriptName(st.printFilename)) {
      // The row is already printed at this point, so an error during the pause is traced and does
      // not end the run.
      try {
        Pause(g.pause1After, false);
      } catch (const std::exception& e) {
        host.Trace(std::string("Pause after a row: ") + e.what());
      }
      if (progress_) {
        progress_->action.clear();
        host.RefreshProgressWindow();
      }
      host.SetStatusText("");
    }
    if (!afterFirst && !directiveRemoved && RunsTheWholeRun())
      steps.PrintSeparatorAfter(row, Cell(row, col::kFilename), nextRowName(row), useNext, 1);
    if (remove) {
      // The row is deleted after the separator page, since that page is given the names of this
      // row and the next one.
      list.DeleteItem(row);
      host.RefreshRowCount();
      host.PumpMessages();
      --row;
      rowGone = true;
    }
  }

  // Clean-up
  if (counted) ++st.RowsDone;
  if (g.closeAcrobatEveryFile) steps.CloseAcrobat();
  // The target name is reset below, so the PDF printer must have finished with it first.
  if (st.PrintsToInkwarden) WaitForInkwarden();
  steps.ResetInkwardenTargetName();
  host.SetStatusText("");
  return rowGone ? RoundEnd::kRowGone : RoundEnd::kNext;
}

void PrintPass::EndPhase() {
  PrintRunState& st = parts_.state;
  GeneralSetup& g = parts_.settings;
  PrintPassHost& host = parts_.host;
  PrintPassSteps& steps = parts_.steps;

  st.MonitorStoppedByStop = 0;
  // The stop is used up here, so it does not carry over into a later run. Outside service mode it
  // also ends monitoring: with m_monitor at 0 the blocks below start no new countdown.
  if (g_bStop) {
    g_bStop = false;
    if (!g_ServiceMode && st.m_monitor) {
      host.KillTimer(kMonitorTick);
      st.m_monitor = 0;
      host.SetStatusText("Monitor Stopped");
      st.MonitorStoppedByStop = 1;
    }
  }
  // The copy is loaded, deleted and its path cleared, so LeavePass finds nothing left to remove.
  if (!st.DefaultSettingsCopy.empty()) {
    host.LoadPrinterSettings(st.DefaultSettingsCopy);
    host.SetStatusText("Setting default printer: " + CurrentPrinter());
    RemoveQuietly(st.DefaultSettingsCopy);
    st.DefaultSettingsCopy.clear();
  }
  const bool removeMonitoredList = g.removeMonitoredList != 0;
  const bool reports = g.generateReports != 0 || steps.JobAttachOn();
  if (st.m_monitor) {
    // When reports are wanted, the list is emptied only after they are written further down, as
    // they would otherwise find no rows.
    if (removeMonitoredList && !reports) {
      parts_.list.DeleteAllItems();
      host.RefreshRowCount();
    }
    // A worker's process does not go on monitoring after its pass, so it gets no new countdown.
    // For the others a value of "30" gives a timer of 30000 ms and a countdown from 30.
    if (!g_ConfigOnlyMode && !IsWorker()) {
      int seconds = std::atoi(host.MonitorProfileValue(host.RunningMonitorProfile(), "MONITORSECS").c_str());
      host.SetTimer(kMonitorTick, static_cast<long long>(seconds) * 1000);
      host.StartMonitorCountdown(seconds);
    }
  }
  if (RunsTheWholeRun() && steps.CustomModuleLoaded()) steps.CustomEnd();
  if (g.closeAcrobatList) steps.CloseAcrobat();
  if (st.WqxJobLoaded && st.m_monitor) {
    // A job file that is deleted here must not be moved as well. Clearing the target makes the
    // next test false.
    if (st.WqxJobMoveTo == rowtext::kMoveJobDelete || st.WqxJobMoveTo == rowtext::kMoveDeleteAndJob) {
      RemoveQuietly(st.WqxJobPath);
      st.WqxJobMoveTo.clear();
    }
    if (!st.WqxJobMoveTo.empty())
      steps.CheckForFileOnMove(st.WqxJobPath, WithBackslashOrSlash(st.WqxJobMoveTo), BareFileName(st.WqxJobPath),
                               st.WqxJobFromDirectory, -1, g.printCopies, -1);
    // The job's details are cleared once it is dealt with, so the next monitor round does not
    // delete or move the same file again.
    st.WqxJobLoaded = 0;
    st.WqxJobPath.clear();
    st.WqxJobMoveTo.clear();
    st.WqxJobFromDirectory.clear();
  }
  PassClockTime now = host.Now();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  st.RunEndStamp = stamp;
  if (g.generateAndPrintList && !st.m_monitor && RunsTheWholeRun()) {
    // The report comes when the printing has finished: after the rows that
    // print workers still send, not queued ahead of them.
    if (!IsWorker()) steps.WaitUntilPrintWorkersDone();
    steps.PrintRunReport();
  }
  std::string attachment;
  if (reports && RunsTheWholeRun()) {
    std::string folder = SettingsFile("Reports");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    char name[64];
    // The same moment as RunEndStamp, but without colons in the time, as Windows does not allow
    // them in file names: 07:08:09 becomes 070809.
    std::snprintf(name, sizeof name, "%.4d-%.2d-%.2d %.2d%.2d%.2d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    std::string base = folder + "/Print Job " + name;
    steps.WriteRunReport(base + ".txt");
    steps.WriteRunReport(base + ".csv");
    // Both forms are written in any case; the setting only chooses which one goes with the mail.
    attachment = steps.JobAttachTypeOn() ? base + ".txt" : base + ".csv";
    if (st.m_monitor && removeMonitoredList) {
      parts_.list.DeleteAllItems();
      host.RefreshRowCount();
    }
  }
  // A worker reports through its exit code only: the run's end is told once.
  if (!host.SchedulerOn() && RunsTheWholeRun()) {
    char text[160];
    std::snprintf(text, sizeof text, "Date/Time: %.2d/%.2d/%.2d %.2d:%.2d:%.2d\r\nStatus: Print(s) Finished\r\n",
                  now.month, now.day, now.year % 100, now.hour, now.minute, now.second);
    host.SetStatusText("Sending email.");
    steps.SendNotificationMail(4, text, attachment);
  }
  host.SetStatusText("");
  host.KillTimer(kRateCount1);
  host.KillTimer(kRateCount2);
  // Written after the status text was cleared, so this message is the one that stays visible.
  if (st.MonitorStoppedByStop) host.SetStatusText("Printing stopped && Monitor stopped");
  // Only a pass that reaches this point removes the snapshot. One that ended early does not get
  // here, so its checkpoint is not deleted by this step.
  if (g.snapshotRestore && !IsWorker()) steps.RemoveSnapshotRestoreFiles();
}

}  // namespace tkr
