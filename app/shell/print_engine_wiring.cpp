/*
 * Joins the print engine to the main window. A print pass asks its host for window, clock, log and
 * printer services and carries out a row through its steps. The host, the steps and a third set of
 * direct operations forward to the dialog, the engine parts, the separator pages or free
 * functions. They share the window's own run state, so what the pass writes there is at once
 * visible to the window. The engine's constructor fills in the forwarding pointers, which must be
 * set before a step is called. Every print command is then wrapped so that the window's switches
 * go into the run state before it and come back after it.
 */
#include "app/shell/print_engine_wiring.h"

#include "filelist/file_list_service.h"

#include "app/shell/filelist_wiring.h"
#include "app/shell/load_balancing_wiring.h"
#include "settings/inkwarden_settings.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "app/shell/main_dialog.h"
#include "core/argument_table.h"
#include "app/shell/conversion_to_pdf.h"
#include "app/shell/directive_wiring.h"
#include "app/shell/pre_processing.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/missing_part.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_as_one_wiring.h"
#include "app/shell/work_folder_tidy.h"
#include "app/shell/profile_commands.h"
#include "app/shell/remote_items_wiring.h"
#include "app/shell/separator_wiring.h"
#include "app/shell/separator_commands.h"
#include "app/shell/services.h"
#include "settings/dialogs/small_prompts.h"
#include "app/shell/spool_animation.h"
#include "printengine/pass/print_error_texts.h"
#include "core/support_trace.h"
#include "core/addon_entries.h"
#include "core/mode_flags.h"
#include "filelist/file_rows.h"
#include "filelist/row_colors.h"
#include "platform/core/paths.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_pump.h"
#include "core/message_box.h"
#include "printengine/moves/file_mover.h"
#include "printengine/pass/print_engine.h"
#include "printengine/workers/monitor_workers.h"
#include "printengine/workers/print_workers.h"
#include "monitor/remote/email_options.h"
#include "monitor/scripts/monitor_scripts.h"
#include "printers/form_data.h"

namespace tkr {

namespace {

// The check comes first so that the line with its ending is not built while the trace is off.
void TraceLine(const std::string& line) {
  if (SupportTraceOn()) SupportTrace(line + "\r\n");
}

// What the pass needs of the main window.
class WindowPassHost final : public PrintPassHost {
 public:
  WindowPassHost(MainDialog& d, PrintRunState& state) : d_(d), state_(state) {}

  // The window keeps its own copy of this flag, which is refreshed here and so is as recent as the
  // last status text. It is copied before the text is set, so whatever the window does on the new
  // text already sees the current value.
  void SetStatusText(const std::string& text) override {
    d_.g_multiThreadingDisableTemporary = state_.g_multiThreadingDisableTemporary;
    d_.SetStatusText(text);
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    ui::ShowMessage(ui::MessageRequest{text, caption, ui::Buttons::Ok, ui::Icon::Error});
  }
  // Closes an earlier progress window first, as the dialog has room for one pointer. The window is
  // made even when it stays hidden, in a worker process for example, so refreshing and closing
  // work the same way in both cases. Pumping messages at the end lets it appear before the pass
  // starts work that blocks.
  void OpenProgressWindow(SpoolProgress& progress, bool hidden) override {
    CloseProgressWindow();
    auto* window = new SpoolAnimation(progress, &d_);
    d_.m_pSpoolAnimation = window;
    if (!hidden && !g_PrintWorkerMode && !g_MonitorWorkerMode) window->show();
    ui::PumpMessages();
  }
  void RefreshProgressWindow() override {
    if (d_.m_pSpoolAnimation) d_.m_pSpoolAnimation->Refresh();
  }
  void CloseProgressWindow() override {
    if (!d_.m_pSpoolAnimation) return;
    // The dialog's pointer is emptied before the window is hidden and deleted. Code that runs
    // meanwhile and asks for a refresh or another close then finds null and does nothing, instead
    // of reaching a window that is going away.
    SpoolAnimation* window = d_.m_pSpoolAnimation;
    d_.m_pSpoolAnimation = nullptr;
    window->hide();
    delete window;
  }
  void RefreshRowCount() override {
    d_.m_nTotalItems = d_.m_pFileList->GetItemCount();
    d_.RefreshControls();
  }
  void ColorRow(int row) override { ColorWindowRow(d_, row); }
  void UpdateStatusBar() override { d_.UpdateStatusBar(); }
  void MakeRowVisible(int row) override {
    // A row without an item in its first column, or a row number outside the list, gives null and
    // is not scrolled to.
    if (auto* item = d_.m_pFileList->item(row, 0)) d_.m_pFileList->scrollToItem(item);
  }

  void PumpMessages() override { ui::PumpMessages(); }
  // Blocks the calling thread, and window messages are not handled during the wait. A longer wait
  // that must keep the window alive has to be cut into short sleeps with PumpMessages between
  // them.
  void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  PassClockTime Now() override {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Local time. The C library counts years from 1900 and months from 0, so tm_year 124 with
    // tm_mon 0 is returned as year 2024, month 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  void SetTimer(unsigned id, long long ms) override { d_.SetTimer(id, ms); }
  void KillTimer(unsigned id) override { d_.KillTimer(id); }
  void StartMonitorCountdown(int seconds) override { d_.StartMonitorCountdown(seconds); }

  void Trace(const std::string& line) override { TraceLine(line); }
  void SendNetworkLogLine(const std::string& line) override { d_.LoopHost().SendNetworkLogLine(line); }
  void LogPrintError(const std::string& file, int error, const std::string& printer) override {
    // The pass gives a system error number here and the log takes text, so the number is turned
    // into its message first. The overload with a reason below already has its text.
    d_.m_LogWriters.LogPrintError(file, "", SystemMessageText(error), printer);
  }
  void LogPrintErrorText(const std::string& file, const std::string& reason, const std::string& printer) override {
    d_.m_LogWriters.LogPrintError(file, "", reason, printer);
  }

  // The printer chosen in the window, not the system's default, which GetDefaultPrinter asks the
  // spooler for. Without printer services the answer is the "not set" marker rather than an empty
  // name, so callers must compare with that marker.
  std::string GetPrinterName() override {
    return d_.m_pPrinterServices ? d_.m_pPrinterServices->GetPrinterName() : std::string(PrinterSettings::kNotSet);
  }
  bool PrinterExists(const std::string& printer) override { return spooler::SystemSpooler().PrinterExists(printer); }
  void CopyDefaultMfcPrinter2() override {
    if (d_.m_pPrinterServices) d_.m_pPrinterServices->CopyDefaultMfcPrinter2();
  }
  int SavePrinterSettings(const std::string& path) override {
    // Without printer services the result is -1, as it is for loading the settings and for setting
    // the copies.
    return d_.m_pPrinterServices ? d_.m_pPrinterServices->SavePrinterSettings(path) : -1;
  }
  int LoadPrinterSettings(const std::string& path) override {
    return d_.m_pPrinterServices ? d_.m_pPrinterServices->LoadPrinterSettings(path) : -1;
  }
  int SetCopies(int copies) override { return d_.m_pPrinterServices ? d_.m_pPrinterServices->SetCopies(copies) : -1; }
  std::string GetDefaultPrinter() override { return spooler::SystemSpooler().GetDefaultDestination(); }
  bool SetDefaultPrinter(const std::string& printer) override {
    return spooler::SystemSpooler().SetDefaultDestination(printer);
  }

  bool CommandLineHadArguments() override { return g_ArgCount > 0; }
  bool CloseRequested() override { return d_.CloseDeferred(); }
  // Gives 0 while the limit is switched off, whatever number is still stored: a stored 5 with the
  // switch off is reported as 0.
  int QueueLimit() override { return d_.m_bQueueLimit ? d_.m_nQueueLimit : 0; }
  bool SchedulerOn() override { return d_.m_bSchedulerActive != 0; }
  // Looks a key up in order. The interval comes from the window's own setup, so it is the same for
  // every profile. The balanced printers come from the main loop's host, and other keys go to its
  // hook. With no hook set, such a key gives an empty text.
  std::string MonitorProfileValue(int profile, const std::string& key) override {
    if (key == "MONITORSECS") return std::to_string(d_.m_MonitorSetup.monitorSecs);
    if (key == "MONBALANCEDPRINTERS") return d_.LoopHost().MonitorProfileBalancedPrinters(profile);
    if (d_.LoopHost().hooks.monitorProfileValue) return d_.LoopHost().hooks.monitorProfileValue(profile, key);
    return {};
  }
  int RunningMonitorProfile() override { return d_.m_nCurrentMonitorProfile; }
  void SaveGeneralSettings() override { d_.m_GeneralSetup.SaveGeneralSetup(); }
  std::string TempFolder() override { return paths::PrivateWorkFolder(); }

 private:
  MainDialog& d_;
  PrintRunState& state_;
};

// The steps of a row, each carried out by the part of the window that owns it.
class WindowPassSteps final : public PrintPassSteps {
 public:
  explicit WindowPassSteps(MainDialog& d) : d_(d) {}

  // The print methods, the spool wait, the window answering and the moves.
  PrintEngineParts* parts = nullptr;

  static void Missing(const char* what) { ReportMissingPart("Print run", what); }

  // Print workers.
  void QueueInitThreads() override { parts->QueueInitThreads(); }
  void WaitUntilPrintWorkersDone() override { parts->WaitUntilPrintWorkersDone(); }
  // Print as one.
  bool PrintasOneFile() override {
    // Print as one converts its items through the same method as single rows, by way of this
    // callback. The callback holds this object's pointer, so it must not be kept longer than the
    // steps exist.
    return RunPrintAsOne(d_, d_.m_PrintRun, *parts, [this](const std::string& file, unsigned char& converted, int row) {
      return ConvertItemToPdf(file, converted, row);
    }) != 0;
  }
  // The namespace has to be written out here and in the similar forwarders below. Inside the class
  // the bare name finds the member itself and hides the free function of the same name.
  void PreparePrintList() override { tkr::PreparePrintList(d_); }
  // Separators.
  WindowSeparatorPages* separators = nullptr;
  void ApplySeparatorOptions() override { tkr::ApplySeparatorOptions(d_, ""); }
  // The pointer is null until the engine's constructor has made the separator pages, so no
  // separator step may be called before that.
  int SeparatorWorkingValue(const std::string& key) override { return separators->WorkingValue(key); }
  void ClearSeparatorAfterFolder() override { separators->ClearAfterFolder(); }
  SeparatorOutcome PrintSeparatorBefore(int row) override { return separators->PrintSeparatorBefore(row); }
  void PrintSeparatorAfter(int row, const std::string& file, const std::string& nextFile, int useNext,
                           int afterRow) override {
    separators->PrintSeparatorAfter(row, file, nextFile, useNext, afterRow);
  }
  // Snapshots.
  void WriteSnapshotList() override {
    if (FileListService* list = ListService()) list->WriteSnapshotList();
  }
  void WriteSnapshotCheckpoint(int row) override {
    if (FileListService* list = ListService()) list->WriteSnapshotCheckpoint(row);
  }
  void RemoveSnapshotRestoreFiles() override {
    if (FileListService* list = ListService()) list->RemoveSnapshotRestoreFiles();
  }
  // The window holds its list services through a general interface, while the snapshot calls need
  // the concrete class. The result is null when there is no service or it is of another class, and
  // the snapshot steps then do nothing.
  FileListService* ListService() { return dynamic_cast<FileListService*>(d_.m_pFileListServices.get()); }
  // Monitor scripts.
  void RunItemScript(int row, const std::string& params, bool after, const std::string& file) override {
    monitor::MonitorScripts* scripts = WindowMonitorScripts(d_);
    if (!scripts) {
      Missing("the monitored folders' scripts");
      return;
    }
    monitor::ScriptOutcome outcome = scripts->RunItemScript(row, params, after, file);
    // A script's error goes to the support trace and is not returned, so the pass goes on with the
    // row.
    if (!outcome.error.empty()) TraceLine("RunItemScript: " + outcome.error);
  }
  // Spooler queries and window answering.
  void WaitForPrintsOnPrinter(int limit) override { tkr::WaitForPrintsOnPrinter(d_, limit); }
  int CountQueueJobs(const std::string& printer) override { return parts->CountQueueJobs(printer); }
  int ListJobsForPrinter(const std::string& printer, const std::string& path) override {
    return parts->ListJobsForPrinter(printer, path);
  }
  int GetPrintWindows(int callerId) override { return parts->GetPrintWindows(callerId); }
  bool DontCheckSpoolerForPrintCheck() override { return parts->DontCheckSpoolerForPrintCheck(); }
  int GetExtraTimeAllowance(const std::string& file) override { return tkr::GetExtraTimeAllowance(file); }
  // The document.
  std::string ConvertItemToPdf(const std::string& file, unsigned char& converted, int row) override {
    return ConvertRowToPdf(d_, file, converted, row);
  }
  int GetPageCount(const std::string& file) override {
    // Without list services the count is 0, so a caller can't tell that case from a document
    // reported with no pages.
    return d_.m_pFileListServices ? d_.m_pFileListServices->GetPageCount(file) : 0;
  }
  int ParseRepeatCopiesMarker(const std::string& file, int& count) override {
    return tkr::ParseRepeatCopiesMarker(d_, file, count);
  }
  int ApplyDocumentCommandFile(const std::string& file, int row) override {
    return tkr::ApplyDocumentCommandFile(d_, file, row);
  }
  std::string FindPdfOfFdf(const std::string& formDataFile) override {
    return printers::FindPdfOfFdf(formDataFile, TraceLine);
  }
  bool DoProfileSetup(const std::string& title, const std::string& file, const std::string& printer,
                      int row) override {
    // The profile's processing parameters are written straight into the shared run state, where
    // the later steps of the row can read them. They are not part of the returned result.
    return ApplyRowProfile(d_, title, file, printer, row, &d_.m_PrintRun.profileProcessingParams);
  }
  // Load balancing.
  void ParseBalancedPrinters(const std::string& text) override { tkr::ParseBalancedPrinters(d_, text); }
  std::string LoadBalancePrinter(int) override { return tkr::LoadBalancePrinter(d_); }
  void ReportRowFailure(int, const std::string& file, const std::string& text) override {
    ReportWindowRowFailure(d_, *this, file, text);
  }
  // The maker's PDF printer.
  std::string GetPrinterPort(const std::string& printer) override { return spooler::SystemSpooler().PortOf(printer); }
  void SetInkwardenPrintFilename(const std::string& target) override {
    // Set before the write and whatever its outcome, so a failed write is still followed by an
    // attempt to empty the name. ResetInkwardenTargetName clears the flag before its own write, so
    // a second reset without a new target does nothing.
    inkwardenTargetSet_ = true;
    if (!tkr::SetInkwardenPrintFilename(target))
      TraceLine("SetInkwardenPrintFilename: the registry key could not be written");
  }
  std::string GetInkwardenPrintFilename() override { return tkr::GetInkwardenPrintFilename(); }
  // The row's target name is emptied, so that the next print to the maker's
  // PDF printer (ours or another program's) does not write over that file.
  // Only a row that set one has one to empty.
  void ResetInkwardenTargetName() override {
    if (!inkwardenTargetSet_) return;
    inkwardenTargetSet_ = false;
    if (!tkr::SetInkwardenPrintFilename(""))
      TraceLine("ResetInkwardenTargetName: the registry key could not be written");
  }
  // Remote items.
  RemoteOutcome DownloadOrExtractRow(int row) override { return DownloadOrExtractWindowRow(d_, *this, row); }
  // The Custom add-on entries.
  bool CustomModuleLoaded() override { return d_.m_AddonCustom.Loaded(); }
  void CustomPrint() override { CallCustom("CustomPrint"); }
  void CustomProc(std::string& file) override {
    // A module without this entry leaves the file name as it was. The entry works on the buffer's
    // bytes, not on the string itself.
    if (auto* entry = d_.m_AddonCustom.EntryAs<TkrAddonCustomProc>("CustomProc")) {
      AddonTextBuffer name(file);
      entry(name.bytes);
    }
  }
  void CustomEnd() override { CallCustom("CustomEnd"); }
  void CallCustom(const char* name) {
    // An entry the module does not have is passed over, so a module need not offer both the start
    // and the end call.
    if (auto* entry = d_.m_AddonCustom.EntryAs<TkrAddonCustomNotify>(name)) entry();
  }
  // Directive items.
  DirectiveOutcome ApplyDirectiveRow(int row) override {
    // Translates the directive code's outcomes into the pass's own. "Not a directive" leaves the
    // switch and reaches the return below it, which also serves any value not listed.
    switch (ApplyWindowDirectiveRow(d_, d_.m_PrintRun, *parts, row)) {
      case DirectiveItems::Outcome::kApplied: return DirectiveOutcome::kApplied;
      case DirectiveItems::Outcome::kRemoved: return DirectiveOutcome::kAppliedAndRemoved;
      case DirectiveItems::Outcome::kSkipped: return DirectiveOutcome::kSkipped;
      case DirectiveItems::Outcome::kNotDirective: break;
    }
    return DirectiveOutcome::kNotDirective;
  }
  void ClearControlDirectives() override { d_.m_bStopOnError = 0; }
  void RoundRobinStart() override { tkr::RoundRobinStart(d_); }
  // Printing the row: pre-processing, the print method, the spool wait.
  int PreProcessDocument(int row) override { return tkr::PreProcessDocument(d_, d_.m_PrintRun, row); }
  int PrintRowByMethod(int row, int) override { return parts->PrintRow(row); }
  void SpoolWaitAndResult(int row, int printResult, int copy, int repeat) override {
    parts->SpoolWaitAndResult(row, printResult, copy, repeat);
  }
  void CheckForFileOnMove(const std::string& file, const std::string& moveTo, const std::string& name,
                          const std::string& fromDirectory, int row, int copy, int repeat) override {
    parts->CheckForFileOnMove(file, moveTo, name, fromDirectory, row, copy, repeat);
  }
  void LogPrintedFile(const std::string& file, int pages, const std::string& printer) override {
    d_.m_LogWriters.LogPrintedFile(file, pages, printer);
  }
  void CloseAcrobat() override { parts->CloseAcrobat(); }
  bool PdfColorPrintersActive() override { return d_.m_PdfColorPrinterSetup2.activate != 0; }
  // Read afresh: the e-mail options dialog may have changed them since the
  // window started.
  bool JobAttachOn() override { return EmailOptions().jobAttach != 0; }
  bool JobAttachTypeOn() override { return EmailOptions().jobAttachType != 0; }
  // The start and the end of a run.
  int CopiesPrompt(int copies, bool& dontAskAgain) override {
    // Given a value before the early return, so a silent run never reports that the question
    // should be dropped. After the prompt a result of 0 also keeps it false, even if the box was
    // ticked: only an accepted answer can turn the question off.
    dontAskAgain = false;
    // Unattended runs have no one to answer: the copies set stand.
    if (ui::IsSilent()) return copies;
    auto prompt = std::make_unique<tkr::CopiesPrompt>(&d_);
    prompt->m_nCopies = copies;
    int result = prompt->DoModal();
    dontAskAgain = result != 0 && prompt->m_bDontDisplayAgain != 0;
    return result;
  }
  void SendNotificationMail(int event, const std::string& text, const std::string& attachment) override {
    parts->SendNotificationMail(event, text, attachment);
  }
  void PrintRunReport() override {
    if (d_.m_pLogServices) d_.m_pLogServices->PrintRunReport();
    else Missing("the run report");
  }
  void WriteRunReport(const std::string& path) override {
    if (d_.m_pLogServices) d_.m_pLogServices->WriteRunReport(path);
    else Missing("the run report");
  }

 private:
  // Reads the options from the ini file on each call. Nothing is kept between calls, so two
  // questions within one row may see different settings if the file was changed in between.
  static EmailSetup EmailOptions() {
    EmailSetup setup;
    monitor::LoadEmailSetupIni(setup);
    return setup;
  }

  MainDialog& d_;
  bool inkwardenTargetSet_ = false;  // a row set the maker's PDF printer's target name
};

// The operations of the engine's other parts that the window calls directly.
class WindowEngineOthers final : public PrintEngineOthers {
 public:
  // The window answering and the moves.
  PrintEngineParts* parts = nullptr;
  // A pointer and not a reference, because this object is made without arguments as a member of
  // WindowPassParts. The engine's base class is handed this object while both pointers are still
  // null, so nothing may be called on it until the engine's constructor has finished.
  MainDialog* d_ = nullptr;

  void DPSetDefaultPrinter(const std::string& printer) override { parts->DPSetDefaultPrinter(printer); }
  void ApplyDirectiveItem(const std::string& name) override {
    ApplyWindowDirectiveItem(*d_, d_->m_PrintRun, *parts, name);
  }
  // There is no list row behind this call, so -1 stands in the row's place; the pass's own step
  // hands over its real row.
  void ApplyDocumentCommandFile(const std::string& file) override { tkr::ApplyDocumentCommandFile(*d_, file, -1); }
  std::string CollapseDoubleBackslashes(const std::string& path, int start) override {
    return FileMover::CollapseDoubleBackslashes(path, start);
  }
  std::string ExpandMoveToPlaceholders(const std::string& path, const std::string& moveTo) override {
    // The two arguments change places: the window's call names the path first, the file mover
    // takes the move target first. Both are strings, so the compiler would not notice a mix-up.
    return FileMover::ExpandMoveToPlaceholders(moveTo, path);
  }
  int ListJobsForPrinter(int, const std::string& printer, const std::string& path, int) override {
    return parts->ListJobsForPrinter(printer, path);
  }
  int DoCheckForWindow44(int callerId) override { return parts->Windows().DoCheckForWindow44(callerId); }
  void AnswerKnownDialogs() override { parts->Windows().AnswerKnownDialogs(); }
  void AnswerFontSubstitutionDialog() override { parts->Windows().AnswerFontSubstitutionDialog(); }
  void AnswerConfirmSaveAs() override { parts->Windows().AnswerConfirmSaveAs(); }
  void CloseOfficePasswordPrompt() override { parts->Windows().CloseOfficePasswordPrompt(); }
  void SetBalancedPrintersAllRows(const std::string& text) override { tkr::SetBalancedPrintersAllRows(*d_, text); }
  void MonitorQueueInitThreads() override { parts->MonitorWorkerSlots().MonitorQueueInitThreads(); }
  void RefreshPrintWorkers() override { parts->Workers().RefreshPrintWorkers(); }
  void RefreshMonitorWorkers() override { parts->MonitorWorkerSlots().RefreshMonitorWorkers(); }
  int WaitForAllThreadsToFinish() override { return parts->Workers().WaitForAllThreadsToFinish(); }
  int MonitorWaitForAllThreadsToFinish() override {
    return parts->MonitorWorkerSlots().MonitorWaitForAllThreadsToFinish();
  }
  void WaitUntilMonitorWorkersDone() override { parts->MonitorWorkerSlots().WaitUntilMonitorWorkersDone(); }
  void StopPrintWorkers() override { parts->Workers().StopPrintWorkers(); }
  void StopMonitorWorkers() override { parts->MonitorWorkerSlots().StopMonitorWorkers(); }
  int MonitorIsThreadAvailable2(int profile, int lastProfile) override {
    return parts->MonitorWorkerSlots().MonitorIsThreadAvailable2(profile, lastProfile);
  }
  bool MonitorItemMayStart(int profile) override { return parts->MonitorWorkerSlots().MonitorItemMayStart(profile); }
};

// The parts the engine works on, made before the engine itself.
struct WindowPassParts {
  // Members are made in the order of their declaration, not in the order written here. The state
  // must stay declared before the host, which is built from it.
  explicit WindowPassParts(MainDialog& d) : state(d.m_PrintRun), host(d, state), steps(d) {}
  // The window's own: its main loop reads the run as the engine writes it.
  PrintRunState& state;
  WindowPassHost host;
  WindowPassSteps steps;
  WindowEngineOthers others;
};

// The order of the base classes matters. WindowPassParts comes first, so the state, host and steps
// exist when PrintEngine receives references to them, and they are destroyed after it.
class WindowPrintEngine final : private WindowPassParts, public PrintEngine {
 public:
  explicit WindowPrintEngine(MainDialog& d)
      : WindowPassParts(d),
        PrintEngine(PassParts{*d.m_pFileList, d.m_GeneralSetup, state, host, steps}, others),
        d_(d) {
    ProgressButtons buttons;
    // The progress object is asked for anew at each call instead of being captured, as it is null
    // when there is no progress to report on. Both questions then answer "not pressed", and the
    // two actions below do nothing.
    buttons.stopPressed = [this] { return Pass().Progress() && Pass().Progress()->StopPressed(); };
    buttons.skipPressed = [this] { return Pass().Progress() && Pass().Progress()->SkipPressed(); };
    buttons.clearSkip = [this] {
      if (Pass().Progress()) Pass().Progress()->TakeSkip();
    };
    buttons.setAction = [this](const std::string& text) {
      if (!Pass().Progress()) return;
      Pass().Progress()->action = text;
      // The text is stored first and the window refreshed after it, so the new action shows at
      // once and not at the next regular refresh.
      host.RefreshProgressWindow();
    };
    parts_ = std::make_unique<PrintEngineParts>(d, state, std::move(buttons));
    RemoveLeftoverMergedFiles();
    // The pointers can be set only now, since the parts did not exist when the steps and the
    // others were made. This comes before the separator pages are built, because they receive both
    // the parts and the steps.
    steps.parts = parts_.get();
    others.parts = parts_.get();
    separators_ = std::make_unique<WindowSeparatorPages>(d, state, *parts_, steps,
                                                         [this] { return Pass().Progress(); });
    steps.separators = separators_.get();
    others.d_ = &d;
  }

  // The pass works on its own copy of the window's switches for the run.
  void ManualPrint() override { Around([this] { PrintEngine::ManualPrint(); }); }
  // Naming the base class calls its version directly. A plain call would go to this override again
  // and never end.
  void PrintCurrentList() override { Around([this] { PrintEngine::PrintCurrentList(); }); }
  void OnButtonPrint() override { Around([this] { PrintEngine::OnButtonPrint(); }); }
  void OnButtonPrint3() override { Around([this] { PrintEngine::OnButtonPrint3(); }); }
  void OnButtonPrintFromMon(int profile) override {
    Around([this, profile] { PrintEngine::OnButtonPrintFromMon(profile); });
  }

 private:
  // Frames a run. The window's values are updated first, because the switches are copied from them
  // into the state right after. For a monitor worker the thread count is held between 1 and
  // kWorkerSlots; a count of 0 leaves the state's setting alone. After the run both switches are
  // copied back, so a change the run made to them reaches the window.
  template <class F>
  void Around(F run) {
    d_.UpdateData(true);
    state.m_monitor = d_.m_MonitorSetup.monitor;
    state.m_appendAll = d_.m_nPrintAsOne;
    // A monitor worker prints through as many print workers as its "-T" says.
    if (g_MonitorWorkerMode && d_.m_nWorkerThreads > 0)
      state.g_multiUseThreads = std::clamp(d_.m_nWorkerThreads, 1, kWorkerSlots);
    // "nologs.control" holds for the run that met it.
    const unsigned char noLogs = g_NoLogs, noConfigs = g_NoConfigs;
    // Counts nested runs. An outer run makes it 1 and one started inside it makes it 2. When the
    // inner one ends it falls to 1 and nothing is tidied; when the outer one ends it reaches 0.
    // The workers are waited for only then, and the tidying is told whether that wait returned 0.
    ++depth_;
    run();
    // A run started while another lets window messages run ends before it:
    // only the outer one's end leaves nothing to print.
    if (--depth_ == 0) TidyAfterPrintRun(d_, WaitForAllThreadsToFinish() == 0);
    // Restored after the tidying, which therefore still runs under the run's own values. A nested
    // run puts back what it found at its start, so a directive met earlier by the outer run stays
    // in force.
    g_NoLogs = noLogs;
    g_NoConfigs = noConfigs;
    d_.m_MonitorSetup.monitor = state.m_monitor;
    d_.m_nPrintAsOne = state.m_appendAll;
    // The run may have changed the number of rows, so they are counted again before the controls
    // are refreshed from the total.
    d_.m_nTotalItems = d_.m_pFileList->GetItemCount();
    d_.RefreshControls();
  }

  MainDialog& d_;
  std::unique_ptr<PrintEngineParts> parts_;
  // Declared after the parts it was given a reference to, so it is destroyed before them. Swapping
  // the two members would reverse that.
  std::unique_ptr<WindowSeparatorPages> separators_;
  int depth_ = 0;  // runs under way (one inside another while messages run)

 public:
  PrintEngineParts* Parts() { return parts_.get(); }
  WindowSeparatorPages* Separators() { return separators_.get(); }
  PrintRunState* RunState() { return &state; }
};

}  // namespace

// Null when the window has no engine or one of another class, so callers must check. While the
// engine is still being built it can't be found this way either, because the factory hands it over
// only after its constructor has returned. The object stays owned by the engine and must not be
// deleted or kept beyond it.
PrintEngineParts* WindowEngineParts(MainDialog& window) {
  auto* engine = dynamic_cast<WindowPrintEngine*>(window.m_pPrintEngineServices.get());
  return engine ? engine->Parts() : nullptr;
}

WindowSeparatorPages* WindowSeparators(MainDialog& window) {
  auto* engine = dynamic_cast<WindowPrintEngine*>(window.m_pPrintEngineServices.get());
  return engine ? engine->Separators() : nullptr;
}

PrintRunState* WindowPrintRunState(MainDialog& window) {
  auto* engine = dynamic_cast<WindowPrintEngine*>(window.m_pPrintEngineServices.get());
  // This is the address of the window's own run state, yet the answer is still null without an
  // engine.
  return engine ? engine->RunState() : nullptr;
}

void InstallPrintEngineServices() {
  ShellServices& s = Services();
  // Fills the slot only if it is empty, so a factory set earlier stays in force and a second call
  // changes nothing. No engine is made here; each call of the factory makes one for the window it
  // is given.
  if (!s.printEngine)
    s.printEngine = [](MainDialog& d) -> std::unique_ptr<PrintEngineServices> {
      return std::make_unique<WindowPrintEngine>(d);
    };
}

}  // namespace tkr
