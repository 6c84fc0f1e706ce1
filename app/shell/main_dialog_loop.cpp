/*
 * Turns the main loop's calls into work on the window and on whatever has been attached to it. A
 * call goes one of four ways: straight to a window member, through a hook, through a service slot,
 * or into an entry of a loaded library. Hooks and service slots are tested on every call, so one
 * filled later takes effect at the next call; an empty one is reported and the method falls back
 * to a plain result such as 0, false or empty text. Libraries that are not loaded are treated as a
 * normal state and are not reported. View supplies the shared run state, so the ticks and the
 * print engine work on the same data.
 */
#include "app/shell/main_dialog_loop.h"

#include "documents/archive/helper_bridges.h"

#include "app/shell/debug_start.h"
#include "app/shell/main_dialog.h"
#include "app/shell/missing_part.h"
#include "app/shell/services.h"
#include "app/shell/settings_set_window.h"
#include "core/support_trace.h"

namespace tkr {

namespace {

// The entries of the add-ons that the ticks call (C calling convention).
using GetParamsEntry = void(char* params);
using HeartBeatEntry = void();
using PrintFileEntry = int(char* program, char* title);

}  // namespace

MainDialogLoopHost::MainDialogLoopHost(MainDialog& window) : window_(window) {}

// The values are matched to the view by position alone. Neighbours of the same type, such as the
// monitor seconds and the current monitor profile (both int), could be swapped without a compile
// error, so keep this order in step with MainLoopView.
MainLoopView MainDialogLoopHost::View() {
  MainDialog& w = window_;
  PrintRunState& run = w.m_PrintRun;
  return MainLoopView{run.PrintableRowCount,  run.RowsDone,       run.RowsDoneMark,
                      run.CopyNumber,         run.CurrentPrintFile, run.RowExtension,
                      run.MovedToPath,        run.g_didspool,     run.PrintStepDone,
                      run.PrintWindowClosedCode, w.m_nMonitorSeconds, w.m_nCurrentMonitorProfile,
                      w.m_strMonitorBalancedPrinters, w.m_bSchedulerActive, w.m_GeneralSetup,
                      w.m_MonitorSetup};
}

void MainDialogLoopHost::Missing(const char* what) { ReportMissingPart("Main loop", what); }

void MainDialogLoopHost::SetStatusText(const std::string& text) { window_.SetStatusText(text); }

void MainDialogLoopHost::SetStatusBarText(const std::string& text) { window_.SetStatusBarText(text); }

void MainDialogLoopHost::UpdateStatusBar() { window_.UpdateStatusBar(); }

bool MainDialogLoopHost::AskFirstTimeMigration() {
  if (hooks.askFirstTimeMigration) return hooks.askFirstTimeMigration();
  Missing("AskFirstTimeMigration");
  return false;
}

// Runs the handler registered under the command's id, so the loop and the menu share one
// implementation. A false result from Run is reported as a missing part.
void MainDialogLoopHost::OnMigrateOptions() {
  if (!window_.m_Commands.Run(kMigrateOptionsCommand)) Missing("the Migrate Options command");
}

void MainDialogLoopHost::Init2() {
  if (hooks.init2) hooks.init2();
  else Missing("Init2");
}

void MainDialogLoopHost::SplashScreen() {
  if (hooks.splashScreen) hooks.splashScreen();
  else Missing("SplashScreen");
}

void MainDialogLoopHost::MonitorTick() {
  if (hooks.monitorTick) hooks.monitorTick();
  else Missing("MonitorTick");
}

void MainDialogLoopHost::OnReportTimer() {
  if (hooks.reportTimer) hooks.reportTimer();
  else Missing("OnReportTimer");
}

void MainDialogLoopHost::SchedulerTick() {
  if (hooks.schedulerTick) hooks.schedulerTick();
  else Missing("SchedulerTick");
}

// The reader comes from the process-wide Services() table, not from a slot of the window, which is
// why the window is handed over as an argument. Without a reader the result is 0.
int MainDialogLoopHost::ReadRegistryFiles() {
  if (Services().readRegistryFiles) return Services().readRegistryFiles(window_);
  Missing("ReadRegistryFiles");
  return 0;
}

std::optional<int> MainDialogLoopHost::ColorSplitProcessingStatus() {
  // The local copy shares ownership, so the library object outlives the call below even if the
  // window's slot is reset meanwhile.
  const std::shared_ptr<OchrevaneModule> module = window_.ColorSplitModule;
  if (!module || !module->Loaded() || !module->GetProcessingStatus) return std::nullopt;  // nothing to show
  return module->GetProcessingStatus();
}

void MainDialogLoopHost::WebLogHeartBeat() {
  AddonModule& weblog = window_.m_AddonWebLog;
  if (!weblog.Loaded()) return;
  // The add-on wants its parameters asked around the beat; the text is not used.
  char params[256] = {};
  // Each entry is looked up and tested separately, so an add-on that lacks one of them still gets
  // the other call. The second GetParams call receives the buffer as the first one left it.
  auto getParams = weblog.EntryAs<GetParamsEntry>("GetParams");
  auto heartBeat = weblog.EntryAs<HeartBeatEntry>("HeartBeat");
  if (getParams) getParams(params);
  if (heartBeat) heartBeat();
  if (getParams) getParams(params);
}

// Two failures are kept apart: no value means the add-on is not loaded, while 0 means it is loaded
// but has no PrintFile entry. Otherwise the entry's own result is passed on.
std::optional<int> MainDialogLoopHost::CloseHungWordProcessor() {
  AddonModule& closeApp = window_.m_AddonCloseApp;
  if (!closeApp.Loaded()) return std::nullopt;
  auto printFile = closeApp.EntryAs<PrintFileEntry>("PrintFile");
  if (!printFile) return 0;
  // Add-on entries take writable buffers of 255 characters.
  char program[256] = "WINWORD.EXE";
  char title[256] = "Microsoft Word";
  return printFile(program, title);
}

std::string MainDialogLoopHost::CurrentPrinterName() {
  if (window_.m_pPrinterServices) return window_.m_pPrinterServices->GetPrinterName();
  Missing("CurrentPrinterName");
  return {};
}

// The fallback is -1 here, unlike the 0 of the other numeric calls, so a missing print engine can
// be told from a result of 0.
int MainDialogLoopHost::ListJobsForPrinter(int jobId, const std::string& printer, const std::string& path, int mode) {
  if (window_.m_pPrintEngineServices)
    return window_.m_pPrintEngineServices->ListJobsForPrinter(jobId, printer, path, mode);
  Missing("ListJobsForPrinter");
  return -1;
}

int MainDialogLoopHost::GetPrintWindows(int timerId) {
  if (window_.m_pPrintEngineServices) return window_.m_pPrintEngineServices->GetPrintWindows(timerId);
  Missing("GetPrintWindows");
  return 0;
}

void MainDialogLoopHost::CheckForIEError(const std::string& path) {
  if (window_.m_pPrinterServices) window_.m_pPrinterServices->CheckForIEError(path);
  else Missing("CheckForIEError");
}

int MainDialogLoopHost::DoCheckForWindow44(int timerId) {
  if (window_.m_pPrintEngineServices) return window_.m_pPrintEngineServices->DoCheckForWindow44(timerId);
  Missing("DoCheckForWindow44");
  return 0;
}

void MainDialogLoopHost::AnswerConfirmSaveAs() {
  if (window_.m_pPrintEngineServices) window_.m_pPrintEngineServices->AnswerConfirmSaveAs();
  else Missing("AnswerConfirmSaveAs");
}

void MainDialogLoopHost::CloseOfficePasswordPrompt() {
  if (window_.m_pPrintEngineServices) window_.m_pPrintEngineServices->CloseOfficePasswordPrompt();
  else Missing("CloseOfficePasswordPrompt");
}

void MainDialogLoopHost::AnswerKnownDialogs() {
  if (window_.m_pPrintEngineServices) window_.m_pPrintEngineServices->AnswerKnownDialogs();
  else Missing("AnswerKnownDialogs");
}

void MainDialogLoopHost::AnswerFontSubstitutionDialog() {
  if (window_.m_pPrintEngineServices) window_.m_pPrintEngineServices->AnswerFontSubstitutionDialog();
  else Missing("AnswerFontSubstitutionDialog");
}

void MainDialogLoopHost::OnButtonPrintFromMon(int profile) {
  if (window_.m_pPrintEngineServices) window_.m_pPrintEngineServices->OnButtonPrintFromMon(profile);
  else Missing("OnButtonPrintFromMon");
}

// Clears the two names that View does not hand out, which is why the loop needs a call for it.
// CurrentPrintFile stays as it is.
void MainDialogLoopHost::ForgetCurrentRowFile() {
  window_.m_PrintRun.printFilename.clear();
  window_.m_PrintRun.HangCheckDocument.clear();
}

int MainDialogLoopHost::InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) {
  if (window_.m_pFileListServices) return window_.m_pFileListServices->InsertItemsIntoList(path, selected, columns);
  Missing("InsertItemsIntoList");
  return 0;
}

InsertColumns MainDialogLoopHost::MonitorProfileColumns(int profile) {
  if (hooks.monitorProfileColumns) return hooks.monitorProfileColumns(profile);
  Missing("MonitorProfileColumns");
  return {};
}

std::string MainDialogLoopHost::MonitorProfileBalancedPrinters(int profile) {
  if (hooks.monitorProfileBalancedPrinters) return hooks.monitorProfileBalancedPrinters(profile);
  Missing("MonitorProfileBalancedPrinters");
  return {};
}

void MainDialogLoopHost::SendNetworkLogLine(const std::string& text) {
  if (window_.m_pLogServices) window_.m_pLogServices->SendNetworkLogLine(text);
  else Missing("SendNetworkLogLine");
}

// Needs no missing-part branch, since the log writers are held by value in the window and not in a
// slot that may be empty.
void MainDialogLoopHost::WriteAppLog(const std::string& text) { window_.m_LogWriters.WriteAppLog(text); }

// The tkr:: qualifier is required: the bare name would find this method first and call itself
// without end.
void MainDialogLoopHost::StartDebugTrace() { tkr::StartDebugTrace(); }

}  // namespace tkr
