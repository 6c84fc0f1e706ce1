/*
 * Joins the print engine's parts to the main window. One object builds the method chooser, shell
 * printer, spool wait, file mover, window answerer and worker slots, and serves most of them as
 * the host they call back. A row enters through PrintRow; SpoolWaitAndResult then follows its job
 * and may print it once more through the shell. PDF rows branch in DoShellExecutePDF to a worker,
 * to printing in this process or to a split by colour. Results travel in the shared run state and
 * in globals such as g_bError as well as in return values, so the order of calls matters. A row
 * given to a worker is logged when its slot reports.
 */
#include "app/shell/print_engine_parts.h"

#include "printengine/methods/acrobat_path.h"
#include "app/shell/conversion_to_pdf.h"
#include "app/shell/directive_wiring.h"
#include "app/shell/email_addon_wiring.h"
#include "app/shell/load_balancing_wiring.h"
#include "printengine/pass/print_time_helpers.h"
#include "settings/general_setup_rules.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <cstdlib>
#include <cstring>
#include <set>
#include <unistd.h>
#include <vector>

#include "printengine/methods/addon_module.h"
#include "printers/dialogs/print_to_dialogs.h"
#include "core/addon_entries.h"
#include "printers/form_data.h"
#include "printers/main_printer_services.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/office_password_thread.h"
#include "printengine/windows/acrobat_windows.h"
#include "printengine/pass/print_error_texts.h"
#include "core/support_trace.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/page_count.h"
#include "filelist/row_colors.h"
#include "logs/log_services.h"
#include "monitor/remote/email_options.h"
#include "platform/desktop/desktop.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_pump.h"
#include "printengine/methods/colour_split.h"
#include "printengine/merge/pdf_merge.h"
#include "platform/core/helper_module.h"
#include "printengine/methods/internal_pdf_path.h"
#include "app/shell/timer_dispatch.h"
#include <atomic>
#include <ctime>
#include <functional>
#include <system_error>
#include "printengine/methods/print_method_chooser.h"
#include "documents/archive/helper_bridges.h"
#include "printengine/methods/raw_print.h"
#include "printengine/methods/shell_launcher.h"
#include "printengine/methods/shell_printer.h"
#include "printengine/methods/worker_handled_type.h"
#include "printengine/moves/file_mover.h"
#include "printengine/spool/spool_wait.h"
#include "printengine/spool/spooler_queries.h"
#include "monitor/profiles/monitor_profiles.h"
#include "printengine/workers/monitor_workers.h"
#include "printengine/workers/print_workers.h"
#include "printengine/workers/worker_command_line.h"
#include "core/argument_table.h"
#include "printengine/pass/run_helpers.h"
#include "printengine/pass/separator_pages.h"
#include "core/mode_flags.h"
#include "platform/core/paths.h"
#include <chrono>
#include <thread>
#include "printers/printer_services.h"

namespace tkr {
namespace {

using NameBuffer = AddonTextBuffer;

// A line of the debug trace; the engine's parts hand lines with or without
// their line end.
void TraceLine(const std::string& line) {
  // With "done" the trace gets "done\r\n", while "done\r\n" passes unchanged. A line ending in a
  // bare "\n" does not count as ended and gets "\r\n" as well.
  if (!SupportTraceOn()) return;
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) SupportTrace(line);
  else SupportTrace(line + "\r\n");
}

// What the print worker slots need of the window.
class WorkerHost final : public PrintWorkersHost {
 public:
  using RowEnded = std::function<void(int slot, bool printed, const std::string& errorText)>;
  // The window is held by reference and must outlive this host. The callback leads back to the
  // engine, which keeps what has to be logged about a handed-over row.
  WorkerHost(MainDialog& d, RowEnded rowEnded) : d_(d), rowEnded_(std::move(rowEnded)) {}
  void Trace(const std::string& line) override { TraceLine(line); }
  std::string RowText(int row, int column) override {
    // A worker can outlast its row, since RemoveListRow may delete rows meanwhile, so the index is
    // checked against the present list. A row that is gone reads as empty text.
    ColorListCtrl& list = *d_.m_pFileList;
    return row >= 0 && row < list.GetItemCount() ? list.GetItemText(row, column) : std::string();
  }
  // Deleting a row shifts the indexes after it. The key pair lets the slots ask for a row's
  // present index instead of trusting the one they started with.
  std::uint64_t RowKey(int row) override { return d_.m_pFileList->RowKey(row); }
  int RowOfKey(std::uint64_t key) override { return d_.m_pFileList->RowOfKey(key); }
  void SetRowStatus(int row, const std::string& status) override {
    ColorListCtrl& list = *d_.m_pFileList;
    if (row >= 0 && row < list.GetItemCount()) list.SetItemText(row, col::kStatus, status);
  }
  void StopOnErrorCheck(int row) override { ColorWindowRow(d_, row); }
  std::string PrintErrorText(int error) override { return tkr::PrintErrorText(error); }
  // The row index is left unnamed on purpose: the facts to log are stored by slot, and the index
  // may have changed since the hand-over.
  void WorkerRowEnded(int slot, int, bool printed, const std::string& errorText) override {
    rowEnded_(slot, printed, errorText);
  }
  void PumpMessages() override { ui::PumpMessages(); }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::optional<bool> PrintWorkerProcessFound() override {
    return CloseAppProgramRuns(d_.m_AddonCloseApp, kPrintWorkerProgram, kPrintWorkerTitle);
  }

 private:
  MainDialog& d_;
  RowEnded rowEnded_;
};

// What the monitor worker slots need of the window.
class MonitorWorkerHost final : public MonitorWorkersHost {
 public:
  explicit MonitorWorkerHost(MainDialog& d) : d_(d) {}
  void Trace(const std::string& line) override { TraceLine(line); }
  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  // Closing follows the window's own flag and StopRequested the global stop flag, so the slots can
  // tell a window that is shutting down from a stopped pass.
  bool Closing() override { return d_.g_closing != 0; }
  bool StopRequested() override { return g_bStop; }
  void PumpMessages() override { ui::PumpMessages(); }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  MainDialog& d_;
};

}  // namespace

// A worker is a copy of this program, started with the argument vector its
// command was built as.
WorkerLaunch ProgramWorkerLaunch(const std::string& executable) {
  // Just the program is set here; the other launch fields keep their defaults. Both the print and
  // the monitor workers are started from this same description.
  WorkerLaunch launch;
  launch.executable = executable;
  return launch;
}

// The order of construction matters. The raw printer, the associations and the launcher come first
// because the chooser and the shell printer take references to them, and the queries come before
// the spool wait for the same reason. Where *this is passed twice, the one object fills two roles,
// the host and the steps. The parts receive it while it is still being built.
PrintEngineParts::PrintEngineParts(MainDialog& dialog, PrintRunState& run, ProgressButtons buttons)
    : d_(dialog), run_(run), buttons_(std::move(buttons)) {
  try {
    registry_ = std::make_unique<registry::RegistryStore>();
  } catch (const std::exception& e) {
    // Without the store the associations are the built-in ones.
    Trace(std::string("Registry store not available: ") + e.what());
  }
  spooler::Spooler& spooler = spooler::SystemSpooler();
  raw_ = std::make_unique<RawPrinter>(spooler, [this](const std::string& line) { Trace(line); });
  // The registry pointer is null here when the store could not be opened. The shell printer below
  // receives the same pointer.
  associations_ = std::make_unique<ShellAssociations>(registry_.get());
  launcher_ = std::make_unique<ShellLauncher>(*associations_, spooler);
  const GeneralSetup& setup = d_.m_GeneralSetup;
  chooser_ = std::make_unique<PrintMethodChooser>(run_, setup, *d_.m_pFileList, *this, *this, *raw_, *launcher_);
  shell_ = std::make_unique<ShellPrinter>(run_, setup, *d_.m_pFileList, *this, *this, *launcher_, registry_.get());
  queries_ = std::make_unique<SpoolerQueries>(run_, setup, *this, *this);
  spoolWait_ = std::make_unique<SpoolWait>(run_, setup, *d_.m_pFileList, *queries_, *this, *this);
  mover_ = std::make_unique<FileMover>(run_, setup, *this, *this);
  windows_ = std::make_unique<WindowAnswerer>(desktop::SystemDesktop(), run_, setup, d_.m_PdfPrintSettingsInForce,
                                              *this, *this);
  // The slot number is the link between a worker's end and the row it printed: LogWorkerRow looks
  // up by it what HandToWorker stored.
  workerHost_ = std::make_unique<WorkerHost>(
      d_, [this](int slot, bool printed, const std::string& errorText) { LogWorkerRow(slot, printed, errorText); });
  const std::string program = paths::InstallFolder() + "TarnwickRovadididi";
  workers_ = std::make_unique<PrintWorkers>(run_, *workerHost_, ProgramWorkerLaunch(program));
  monitorWorkerHost_ = std::make_unique<MonitorWorkerHost>(d_);
  monitorWorkers_ = std::make_unique<MonitorWorkers>(*monitorWorkerHost_, ProgramWorkerLaunch(program));
}

// Stopping the watcher in the body puts it before the destruction of the members, so it does not
// run on while the engine is being taken apart.
PrintEngineParts::~PrintEngineParts() { StopOfficePasswordWatcher(); }

// Prints one row and gives its result code. The printer is noted before a method can switch it,
// because SpoolWaitAndResult needs the name from the start of the row. The result is zeroed so
// that a method that sets none does not return the code of the row before. The shell stage runs
// only when the chooser leaves the row to it.
int PrintEngineParts::PrintRow(int row) {
  printerAtStart_ = CurrentPrinterName();
  run_.printResult = 0;
  if (chooser_->ChoosePrintMethod(row) == MethodOutcome::ShellStage) shell_->RunShellStage(row);
  return run_.printResult;
}

// Follows the printed row in the spooler, with at most two rounds. If round 0 ends in Retry, the
// row is printed again by the shell and round 1 waits with the new result; a Retry from round 1 is
// dropped, so a row cannot loop. The values are gathered afresh in each round, since the second
// print may have changed the run state.
void PrintEngineParts::SpoolWaitAndResult(int row, int printResult, int copy, int repeat) {
  // A row sent back for a second try through the PDF reader gets one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SpoolWaitRow tail;
    tail.row = row;
    tail.printResult = printResult;
    // With no printer noted by PrintRow, the current one stands in. The printer field on the next
    // line is the one in force now, so the wait can see both when a method has switched printers.
    tail.printerAtStart = printerAtStart_.empty() ? CurrentPrinterName() : printerAtStart_;
    tail.printer = CurrentPrinterName();
    tail.acrobatFound = AcrobatReaderInUse().found;
    // A form-data row prints its PDF: the queue shows that document's job.
    if (!run_.formDataPdf.empty()) tail.formPdfFile = printers::FormPdfBeside(run_.printFilename, run_.formDataPdf);
    tail.spoolAllowance = GetExtraTimeAllowance(run_.printFilename);
    tail.batchCopy = copy;
    tail.rowCopy = repeat;
    // A repeat count of 0 or less means a single copy: 0 gives 1, 3 stays 3.
    tail.rowCopies = run_.RepeatCount > 0 ? run_.RepeatCount : 1;
    tail.monitorThreads = d_.m_MonitorSetup.monitorThreads;  // MONITORTHREADS, a monitor setting
    SpoolWaitResult result = spoolWait_->Run(tail);
    if (result.outcome != SpoolWaitResult::Retry || attempt == 1) return;
    // Set before the print, so code that reads the run state during the second try can tell it
    // from the first.
    run_.retry = 1;
    shell_->PrintRowByShell(row);
    printResult = run_.printResult;
  }
}

int PrintEngineParts::CountQueueJobs(const std::string& printer) { return queries_->CountQueueJobs(printer); }

int PrintEngineParts::ListJobsForPrinter(const std::string& printer, const std::string& path) {
  return queries_->ListJobsForPrinter(printer, path);
}


// --- PrintMethodHost

void PrintEngineParts::SetStatusText(const std::string& text) { d_.SetStatusText(text); }

void PrintEngineParts::Trace(const std::string& line) { TraceLine(line); }

void PrintEngineParts::SetTimer(unsigned id, long long periodMs) { d_.SetTimer(id, periodMs); }
void PrintEngineParts::KillTimer(unsigned id) { d_.KillTimer(id); }

// A name starting with "MT:" is not used as a queue: rfind with position 0 is a test for that
// prefix. Such a worker, like the main process, asks the window's printer services, and gets an
// empty name when there are none.
std::string PrintEngineParts::CurrentPrinterName() {
  // A worker prints its row on the queue it was given, which need not be the
  // user's default printer.
  if (g_PrintWorkerMode && !d_.m_strWorkerPrinter.empty() && d_.m_strWorkerPrinter.rfind("MT:", 0) != 0)
    return d_.m_strWorkerPrinter;
  return d_.m_pPrinterServices ? d_.m_pPrinterServices->GetPrinterName() : std::string();
}

DevModeChoice PrintEngineParts::CurrentDevMode() {
  // The current printer's own values; -1 each when there is no printer.
  DevModeChoice choice{-1, -1, -1};
  // The cast gives null both for a missing service object and for one of another class, so a
  // single test covers both and the -1 values stand.
  auto* services = dynamic_cast<printers::MainPrinterServices*>(d_.m_pPrinterServices.get());
  if (!services) return choice;
  printers::PrinterSettingsObject& printer = services->Object();
  choice.paperSize = printer.GetPaperSize();
  choice.paperSource = printer.GetPaperSource();
  choice.orientation = printer.GetOrientation();
  return choice;
}

std::string PrintEngineParts::CommandLinePrinter() { return d_.m_strCommandLinePrinter; }
std::string PrintEngineParts::LoadedJobFilePrinter() { return std::string(); }
bool PrintEngineParts::IsWqxAddonLoaded() { return d_.m_AddonWQX.Loaded(); }
// The profile number is ignored; the window holds one command for whichever profile is asked
// about.
std::string PrintEngineParts::MonitorCommandLine(int) { return d_.m_strMonitorCommand; }
bool PrintEngineParts::SchedulerActive() { return d_.m_bSchedulerActive != 0; }
bool PrintEngineParts::PdfColorSplitActive() { return d_.m_PdfColorPrinterSetup2.activate != 0; }
// PDF rows print internally unless the PDF print settings say otherwise.
bool PrintEngineParts::InternalPdfPrintingInForce() {
  // The setting is worded as a negative, so 0 means that internal printing is on.
  // pdfPrintSettingsInForce further down gives the opposite answer from the same field.
  return d_.m_PdfPrintSettingsInForce.Current().dontUseInternalPrinting == 0;
}
bool PrintEngineParts::ForceAdobePrintPdf() { return d_.m_PdfPrintSettingsInForce.Current().forceAdobe != 0; }
std::string PrintEngineParts::AcrobatPath() { return AcrobatReaderInUse().path; }
bool PrintEngineParts::SpoolStopPressed() { return StopPressed(); }

// --- PrintMethodSteps: the add-on plug-in modules

bool PrintEngineParts::IsAddon(AddonType type, const std::string& file) {
  // Asks the module itself whether it takes the file. A module that is not loaded, or that lacks
  // the entry, counts as a no. The entry wants a writable char*, so it gets a buffer made from the
  // name and not the string's own text.
  AddonModule& module = WindowAddonModule(d_, type);
  if (!module.Loaded()) return false;
  auto* isFileType = module.EntryAs<int(char*)>("IsFileType");
  if (!isFileType) return false;
  NameBuffer name(file);
  return isFileType(name.bytes) != 0;
}

void PrintEngineParts::SetRovadididi(AddonType type, int value) {
  // A module without this entry is passed over silently; the caller gets no sign of it. SetParams
  // below works the same way.
  if (auto* entry = WindowAddonModule(d_, type).EntryAs<void(int)>("SetRovadididi")) entry(value);
}

void PrintEngineParts::SetParams(AddonType type, const std::string& params) {
  if (auto* entry = WindowAddonModule(d_, type).EntryAs<void(const char*)>("SetParams")) entry(params.c_str());
}

// The return value is the module's own. 0 also stands for a missing entry, so a 0 does not tell
// whether the module ran.
int PrintEngineParts::PrintFile(AddonType type, const std::string& file) {
  auto* entry = WindowAddonModule(d_, type).EntryAs<int(char*)>("PrintFile");
  if (!entry) return 0;
  NameBuffer name(file);
  return entry(name.bytes);
}

int PrintEngineParts::PrintFileToPrinter(AddonType type, const std::string& file, const std::string& printer) {
  auto* entry = WindowAddonModule(d_, type).EntryAs<int(char*, char*)>("PrintFileToPrinter");
  if (!entry) return 0;
  // Both entry parameters are writable pointers, so the file and the printer each get a buffer of
  // their own that lives until the call returns.
  NameBuffer name(file), device(printer);
  return entry(name.bytes, device.bytes);
}

void PrintEngineParts::PrintEmailAddon(AddonType type, int row) { RunEmailAddonStep(d_, *this, run_, type, row); }

void PrintEngineParts::StartOfficePasswordWatcher() { officeWatcher_.Start(); }

void PrintEngineParts::StopOfficePasswordWatcher() { officeWatcher_.Stop(); }

void PrintEngineParts::SetVisViewPrinter(const std::string& printer) {
  // Without the registry store there is nowhere to write the printer, and the step does nothing.
  if (registry_) tkr::SetVisViewPrinter(*registry_, printer);
}

// --- PrintMethodSteps: print workers

std::string PrintEngineParts::RowPrinter(int row) {
  // The queue recorded in the list wins over the current printer. The worker command, the log
  // facts and the direct spool all take the name from here, so they agree on where the row goes.
  std::string printer = d_.m_pFileList->GetItemText(row, col::kPrinterUsed);
  return printer.empty() ? CurrentPrinterName() : printer;
}

// Builds the command line for a worker without starting it. The kind arrives as an int and is cast
// back to WorkerCommandKind at the end, so callers must pass one of its values.
WorkerCommand PrintEngineParts::WorkerCommandFor(int kind, int row, const std::string& file,
                                                 const std::string& addonKind) {
  WorkerProcessValues process;
  process.serviceMode = g_ServiceMode != 0;
  process.debugTrace = SupportTraceOn();
  // A profile is passed on only when this process is itself a monitor worker; otherwise -1 says
  // there is none.
  process.profile = g_MonitorWorkerMode ? d_.m_nMonitorWorkerProfile : -1;
  process.settingsFolder = g_SettingsPath;
  // The list row fills the values first and the lines below override some of them, so this call
  // must stay ahead of them. For the PDF options, a filled column counts while monitoring is on.
  // An empty column, or monitoring switched off, leads to the settings file that the window last
  // loaded from.
  WorkerRowValues values = WorkerRowFromList(*d_.m_pFileList, row);
  // The row's own PDF print settings, when this process would print it with
  // them (they are in force only while monitoring is on).
  if (d_.m_MonitorSetup.monitor != 0)
    values.pdfPrintOptions = d_.m_pFileList->GetItemText(row, col::kPdfPrintOptions);
  // The worker prints on the queue this process would have printed the row
  // on; the user's default printer may be another by the time it starts.
  values.printerUsed = RowPrinter(row);
  // The worker prints with what this process would: a monitored folder's
  // own file while the monitor runs, else the ".pfs" a directive row put in
  // force here (the worker cannot know it otherwise), else the saved file.
  if (values.pdfPrintOptions.empty() || d_.m_MonitorSetup.monitor == 0)
    values.pdfPrintOptions = d_.m_PdfPrintSettingsInForce.SavedSettingsLoadedFrom();
  values.addonKind = addonKind;
  // The file to print need not be the one in the row: after a conversion it is the PDF made from
  // it.
  values.file = file;
  return BuildWorkerCommand(static_cast<WorkerCommandKind>(kind), process, values);
}

// Starts a worker for the row and keeps what is needed to log it later. A result of 0 or more is
// the slot that took the row; with a negative one nothing is recorded, so the caller can still
// print the row itself.
int PrintEngineParts::HandToWorker(const WorkerCommand& command, int row, const std::string& file) {
  // The row's log facts as they are now: by the time the worker reports, it
  // has moved the file.
  HandedRow handed;
  // This is the document named in the list, which the log should show, while the file parameter is
  // what actually gets printed.
  handed.file = d_.m_pFileList->GetItemText(row, col::kFilename);
  handed.pages = std::atoi(d_.m_pFileList->GetItemText(row, col::kPages).c_str());
  handed.printer = RowPrinter(row);
  handed.facts = ReadLoggedFileFacts(handed.file);
  // Decided now and kept with the row, so a setting changed while the worker prints does not alter
  // how this row is logged.
  handed.logErrors = d_.m_GeneralSetup.errorLog || run_.m_monitor;
  // Both conditions guard the user's document. LogWorkerRow deletes convertedPdf, so it is filled
  // only when a conversion took place and the printed path differs from the listed one. For
  // "a.doc" printed as "a.pdf" it holds "a.pdf"; for a PDF printed as it is, it stays empty.
  if (run_.ConvertedToPdf && file != handed.file) handed.convertedPdf = file;
  // The worker gets as long as the hang check gives a row of its size.
  int hangTimer = d_.m_GeneralSetup.hangTimer;
  // The timeout call takes the timer and the size as variables. Neither is read again here; what
  // counts is the returned number of milliseconds.
  long long size = 0;
  const auto limit = std::chrono::milliseconds(PrintTimeout(file, hangTimer, size));
  // The worker prints and moves only the file the scan found, not another
  // put at its path since.
  WorkerCommand sent = command;
  // The command is const, so the entry goes onto a copy. It travels in the environment and not
  // among the arguments, because ProcessFile finds the file by its place counted from the end of
  // the arguments. An empty entry adds nothing.
  if (std::string entry = ScannedFileEntry(file); !entry.empty()) sent.environment.push_back(std::move(entry));
  int result = workers_->ProcessFile(sent, row, limit);
  if (result >= 0) {
    // The printed path and the listed path are both recorded, because IsWorkerHandledType may be
    // asked about either of them after a conversion.
    handedToWorkers_.insert(file);
    handedToWorkers_.insert(handed.file);
    // Stored under the slot number once the worker has started. From here the entry belongs to
    // that slot until LogWorkerRow takes it out.
    handedRows_[result] = std::move(handed);
    run_.RowHandedToWorker = 1;
  }
  return result;
}

// Writes the log lines of a row whose worker has ended. A slot with no stored row is ignored. The
// entry is moved out and erased before logging, so the slot can take another row and a second
// report for it logs nothing.
void PrintEngineParts::LogWorkerRow(int slot, bool printed, const std::string& errorText) {
  auto it = handedRows_.find(slot);
  if (it == handedRows_.end()) return;
  const HandedRow handed = std::move(it->second);
  handedRows_.erase(it);
  // A printed row is handed to the log whatever logErrors says; the flag holds back error lines
  // only. The converted PDF below is removed after success and failure alike.
  if (printed) d_.m_LogWriters.LogPrintedFile(handed.file, handed.pages, handed.printer, handed.facts);
  else if (handed.logErrors) d_.m_LogWriters.LogPrintError(handed.file, "", errorText, handed.printer);
  if (!handed.convertedPdf.empty()) RemoveConvertedRowPdf(handed.convertedPdf);
}

// The 33 follows the ShellExecute custom that values above 32 mean success. Here it says that a
// worker took the row, not that it has printed: the outcome comes later through LogWorkerRow.
int PrintEngineParts::DoDirectPrint(int row, const std::string& file) {
  WorkerCommand command = WorkerCommandFor(static_cast<int>(WorkerCommandKind::DirectPrint), row, file, "");
  Trace("DoDirectPrint ProcessFile: " + command.Text());
  return HandToWorker(command, row, file) == kNoWorkerStarted ? kNoWorkerStarted : 33;
}

// TIFF is asked first, so a file that both add-ons accept goes out as "tiff". If neither accepts
// it the kind is empty and the command is still built.
WorkerCommand PrintEngineParts::ProcessFileCreateParams(int row, const std::string& file) {
  std::string kind = IsAddon(AddonType::TIFF, file) ? "tiff" : IsAddon(AddonType::IMG, file) ? "img" : "";
  WorkerCommand command = WorkerCommandFor(static_cast<int>(WorkerCommandKind::AddonRow), row, file, kind);
  Trace("ProcessFileCreateParams: " + command.Text());
  return command;
}

WorkerCommand PrintEngineParts::DirectPrintCommandLine(int row, const std::string& file) {
  // Builds the command and starts nothing, unlike DoDirectPrint, which builds and hands over in
  // one step.
  return WorkerCommandFor(static_cast<int>(WorkerCommandKind::ShellPrint), row, file, "");
}

// Recovers the file name from a finished command. With the arguments ..., "a.pdf", "-p", "-q" the
// name is the third from the end. Fewer than three arguments give an empty name. Whoever changes
// how the command is laid out must keep these last three in place.
int PrintEngineParts::ProcessFile(const WorkerCommand& command, int row) {
  // The file is the token before the closing "-p -q".
  const std::vector<std::string>& a = command.arguments;
  std::string file = a.size() >= 3 ? a[a.size() - 3] : std::string();
  // Takes off one pair of enclosing quotes: a quoted "a b.pdf" is 9 characters long, and 7 are
  // kept from position 1. The size test keeps a lone quote from serving as both the opening and
  // the closing one.
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
  return HandToWorker(command, row, file);
}

// Begins with no file counted as handed over. A name left from an earlier pass would make
// IsWorkerHandledType say yes for a file that this process now prints itself.
void PrintEngineParts::QueueInitThreads() {
  handedToWorkers_.clear();
  workers_->QueueInitThreads();
}

void PrintEngineParts::WaitUntilPrintWorkersDone() { workers_->WaitUntilPrintWorkersDone(); }
bool PrintEngineParts::WaitUntilPrintWorkersDoneOrStop() {
  // The wait can end early on either the global stop flag or the stop button, which are separate
  // sources.
  return workers_->WaitUntilPrintWorkersDone([this] { return g_bStop || StopPressed(); });
}
// Whether a PDF goes through the shell is the window's PDF print setting, the
// same one the print windows are answered by.
bool PrintEngineParts::IsWorkerHandledType(const std::string& file, const std::string& processingParams) {
  // This form judges by the file's type and parameters whether a worker could print it. The form
  // below, with the file alone, looks up whether a worker did take it.
  return tkr::IsWorkerHandledType(file, processingParams,
                                  d_.m_PdfPrintSettingsInForce.Current().dontUseInternalPrinting != 0);
}
// A row a worker took is moved by that worker, never by this process too.
bool PrintEngineParts::IsWorkerHandledType(const std::string& file) { return handedToWorkers_.count(file) > 0; }

// --- PrintMethodSteps: PDF printing

namespace {

// Turns the saved settings and the row's run state into one print request. Without a page range
// both page numbers are 0, whatever intPageFirst and intPageLast still hold. With a range of 2 to
// 5 they are 2 and 5. An empty printer is passed on as it is.
PdfPrintRequest PdfRequestFrom(const PdfPrintSettings& s, const std::string& file, const PrintRunState& run) {
  PdfPrintRequest r;
  r.file = file;
  r.dontAutoRotate = s.dontAutoRotate != 0;
  r.fitToPaper = s.fitToPaper != 0;
  r.dontShrinkLarge = s.dontShrinkLarge != 0;
  r.openPassword = s.openPassword;
  r.printer = run.printerToUse;
  r.firstPage = run.intPageRange ? run.intPageFirst : 0;
  r.lastPage = run.intPageRange ? run.intPageLast : 0;
  r.rotateAnticlockwise = s.rotateAnticlockwise != 0;
  r.alternateRenderer = s.alternateRenderer != 0;
  r.enableRotation = s.enableRotation != 0;
  r.rotateOddPages = s.rotateOddPages != 0;
  r.oddPagesAngle = s.oddPagesAngle;
  r.rotateEvenPages = s.rotateEvenPages != 0;
  r.evenPagesAngle = s.evenPagesAngle;
  r.rotateAllPages = s.rotateAllPages != 0;
  r.allPagesAngle = s.allPagesAngle;
  r.cleanFirst = s.cleanFirst != 0;
  r.forceAdobe = s.forceAdobe != 0;
  return r;
}

}  // namespace

// Prints the row's PDF through the internal PDF printing and turns its outcome
// into the row's flags: a print that did not run is never taken for success.
void PrintEngineParts::PrintPdfHere(const std::string& file) {
  // The outcome is left in g_bError, g_bErrorCode and badPDFFile, which PdfRowFailed and
  // DoShellExecutePDF read afterwards. Success resets all three, so the failure of an earlier row
  // does not stick to this one.
  CPrintPDFThreaded& printer = d_.m_PrintPDFThreaded;
  PdfPrintWait wait;
  // The print is waited for on this thread, so messages are pumped meanwhile to keep the window
  // responding.
  wait.pump = [] { ui::PumpMessages(); };
  printer.SetWait(std::move(wait));
  printer.SetTrace([this](const std::string& line) { Trace(line); });
  PdfPrintOutcome outcome = printer.PrintFile(PdfRequestFrom(d_.m_PdfPrintSettingsInForce.Current(), file, run_));
  if (outcome.ok()) {
    g_bError = 0;
    g_bErrorCode = 0;
    badPDFFile = 0;
    return;
  }
  g_bError = 1;
  badPDFFile = 1;
  g_bErrorCode = outcome.code;
  // A kind other than Failed brings its own text. Failed brings a code: -3 has a fixed message,
  // and for the rest the general error text is tried before a message with the number. Code -7
  // with no general text gives "PDF - The document could not be printed (-7)".
  if (outcome.kind != PdfPrintOutcome::Failed) {
    run_.RowErrorText = outcome.text;
  } else if (outcome.code == -3) {
    run_.RowErrorText = "PDF - The spooler did not accept the document";
  } else {
    std::string text = PrintErrorText(0);
    run_.RowErrorText = text.empty() ? "PDF - The document could not be printed (" + std::to_string(outcome.code) + ")"
                                     : text;
  }
}

// The internal PDF path's steps on this window: the worker hand-off, the
// print here, the row's status and the pumped pause before a retry.
class PrintEngineParts::PdfPathHost final : public InternalPdfPathHost {
 public:
  // Whether the row exists is settled once by the caller. A file printed without a list row then
  // goes the same way, with the list updates left out.
  PdfPathHost(PrintEngineParts& parts, ColorListCtrl& list, bool rowExists)
      : parts_(parts), list_(list), rowExists_(rowExists) {}
  bool HandPdfToWorker(int row, const std::string& file) override {
    PrintRunState& run = parts_.run_;
    WorkerCommand command = parts_.WorkerCommandFor(static_cast<int>(WorkerCommandKind::DirectPrint), row, file, "");
    // The command above was built from the list row before this column is cleared, so clearing it
    // does not change what the worker was told. It applies to a converted row printed without a
    // page range.
    if (!run.intPageRange && run.ConvertedToPdf && rowExists_) list_.SetItemText(row, col::kMoveTo, "");
    parts_.Trace(std::string(run.intPageRange ? "ProcessFile. " : "ProcessFile ") +
                 "g_threadFileRunParams: " + command.Text() + ", nItem: " + std::to_string(row) + "\r\n");
    // Anything but kNoWorkerStarted counts as taken, and true keeps the caller from printing the
    // row a second time here.
    if (parts_.HandToWorker(command, row, file) != kNoWorkerStarted) return true;
    // No worker could be started: this process prints, for the rest of the pass too.
    g_multiThreadingDisable = 1;
    return false;
  }
  void PrintPdfHere(int, const std::string& file, bool retry) override {
    // A successful print leaves RowErrorText untouched, so the message of the first try has to go
    // before the second one starts.
    if (retry) parts_.run_.RowErrorText.clear();
    parts_.PrintPdfHere(file);
  }
  // Either flag is enough to call the row failed. Both are set by PrintPdfHere.
  bool PdfRowFailed() override { return g_bError || badPDFFile; }
  void SetRowStatus(int row, const std::string& text) override {
    if (rowExists_) list_.SetItemText(row, col::kStatus, text);
  }
  void PauseBeforeRetry() override {
    // 100 steps of 100 ms make a pause of about 10 seconds. It is cut into steps so that the
    // window handles its messages in between.
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ui::PumpMessages();
    }
  }
  void Trace(const std::string& line) override { parts_.Trace(line); }

 private:
  PrintEngineParts& parts_;
  ColorListCtrl& list_;
  bool rowExists_;
};

// Prints a PDF through the internal path and returns 33 for printed or handed over and 13 for
// failed. The verb and the parameters matter only if the file goes to the colour split, which
// carries them along.
int PrintEngineParts::DoShellExecutePDF(const std::string& verb, const std::string& file,
                                        const std::vector<std::string>& parameters, int row) {
  // The splitting_ flag ends the recursion: DoSplitPDFOnColor calls this method again for each
  // part, and without the test a part would be split again and again.
  if (!splitting_ && !SchedulerActive() && PdfColorSplitActive())
    return DoSplitPDFOnColor(verb, file, parameters, true, row);
  ColorListCtrl& list = *d_.m_pFileList;
  const bool rowExists = row >= 0 && row < list.GetItemCount();
  run_.SpooledByProgram = 1;
  // Cleared so that the printer of the row before is not used again. The sources below are then
  // tried by rank: a part of a split uses its own printer, and otherwise the current printer is
  // named if the setup asks for it. In a print worker the printer listed for the row replaces
  // either choice, except for a split part. Left empty, the request names no printer.
  run_.printerToUse.clear();
  if (splitting_) {
    run_.printerToUse = splitPrinter_;
  } else if (d_.m_GeneralSetup.dontPrintToDefaultPdf) {
    run_.printerToUse = CurrentPrinterName();
    Trace("m_dontPrintToDefaultPDF: " + run_.printerToUse + "\r\n");
  }
  d_.m_PrintPDFThreaded.RefuseNewPrints = false;

  // In a print worker the row prints here, on the printer the main process
  // chose for it.
  if (g_PrintWorkerMode && !splitting_ && rowExists && !list.GetItemText(row, col::kPrinterUsed).empty())
    run_.printerToUse = list.GetItemText(row, col::kPrinterUsed);
  PdfPathHost host(*this, list, rowExists);
  InternalPdfPathRun path;
  // A part of a colour split is removed when the split ends: it prints here.
  path.singleProcess = g_multiThreadingDisable != 0 || splitting_;
  path.inPrintWorker = g_PrintWorkerMode != 0;
  path.monitoring = run_.m_monitor != 0;
  path.dontRetry = d_.m_GeneralSetup.dontRetryPdf != 0;
  const PdfPrintSettings& settings = d_.m_PdfPrintSettingsInForce.Current();
  // Cleaning the file first or using the other renderer rules out sending it straight to the
  // queue. These tests come first, so DirectSpoolPrintsHere is not asked when the settings have
  // already decided.
  path.directSpool = !settings.cleanFirst && !settings.alternateRenderer && DirectSpoolPrintsHere(file);
  // Printed here while workers print other rows: on the queue a worker would
  // have used, whatever default printer another process set meanwhile.
  if (path.directSpool && !path.singleProcess && !path.inPrintWorker && rowExists && run_.printerToUse.empty())
    run_.printerToUse = RowPrinter(row);
  // The path gives no result back. What happened is read from g_bError and badPDFFile just after
  // it, so nothing that changes them may come in between.
  RunInternalPdfPath(host, path, row, file);

  if (g_bError || badPDFFile) {
    Trace("Done DoShellExecutePDF file: " + file + ", g_bError: " + std::to_string(g_bError) +
          ", badPDFFile: " + std::to_string(badPDFFile) + ", g_bErrorCode: " + std::to_string(g_bErrorCode) +
          "\r\n");
    return 13;
  }
  Trace("Done DoShellExecutePDF file: " + file + " OK\r\n");
  Trace("Return print ok\r\n");
  // The worker removes the converted copy after a good print. A failed print has already returned
  // above and leaves it, and the main process removes converted copies too once the slot reports.
  if (g_PrintWorkerMode && run_.ConvertedToPdf) {
    Trace("thread removing file: \r\n");
    ::unlink(file.c_str());
  }
  return 33;
}

namespace {

// The colour split's reach into the window: its printer settings, the split
// library with its progress on the status line, and the two ways a part prints.
class WindowColourSplitHost final : public ColourSplitHost {
 public:
  using PrintFn = std::function<bool(const std::string& file, const std::string& printer, std::string& error)>;
  // The print function decides how a part goes out, internally or by the shell, so this class need
  // not know which. The window and the engine are held by reference for the length of one split.
  WindowColourSplitHost(MainDialog& d, PrintEngineParts& parts, PrintFn print)
      : d_(d), parts_(parts), print_(std::move(print)) {}

  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  void Trace(const std::string& line) override { parts_.Trace(line); }
  // Runs the split library on its own thread and reports its result with the page counts of both
  // parts. The timer started here and the module kept in the window are released by EndSplit,
  // which therefore has to follow even when the library did not load.
  ColourSplitCounts Split(const std::string& source, const std::string& bwPath,
                          const std::string& colorPath) override {
    ColourSplitCounts counts;
    parts_.SetTimer(timer_id::kColorSplit, 1000);
    auto module = std::make_shared<OchrevaneModule>();
    // The window shares ownership of the module, so code run from the message pump can reach the
    // library while the split is under way.
    d_.ColorSplitModule = module;
    // A library that loads but lacks one of the three entries counts as not loaded, and the
    // problem text then names its path instead of the load error.
    counts.libraryLoaded = module->Loaded() && module->SplitOnColor && module->GetBWCount && module->GetColorCount;
    if (!counts.libraryLoaded) {
      counts.libraryProblem = module->Loaded() ? module->Path() + " lacks the split entries" : module->LoadError();
      return counts;
    }
    // The buffers are made outside the thread and stay alive until it has been joined, since the
    // library works on their bytes.
    HelperPathBuffer bw(bwPath), colour(colorPath);
    // The split renders every page: the window stays alive meanwhile.
    std::atomic<bool> done{false};
    // -5 stays as the result when no thread can be started, and being negative it keeps the counts
    // from being read. The variable needs no lock: the thread writes it before setting done, and
    // it is read here after the join.
    int result = -5;
    try {
      std::thread worker([&] {
        result = module->SplitOnColor(source.c_str(), bw.bytes, colour.bytes);
        done = true;
      });
      // Checks about every 20 ms whether the split has ended, pumping messages each time. The join
      // after the loop then returns almost at once.
      while (!done) {
        ui::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      worker.join();
    } catch (const std::system_error&) {
      parts_.Trace("colour split: no thread could be started\r\n");
    }
    counts.result = result;
    // The library is asked for its page counts only after a split that did not fail; otherwise the
    // counts keep their initial values.
    if (result >= 0) {
      counts.bw = module->GetBWCount();
      counts.color = module->GetColorCount();
    }
    parts_.Trace("colour split of " + source + ": " + std::to_string(result) + ", bw " + std::to_string(counts.bw) +
                 ", colour " + std::to_string(counts.color) + "\r\n");
    return counts;
  }
  // Undoes what Split set up. The timer goes first, so it is no longer running when the window
  // lets go of the module.
  void EndSplit() override {
    parts_.KillTimer(timer_id::kColorSplit);
    d_.ColorSplitModule.reset();
  }
  std::string PrinterName() override { return d_.m_pPrinterServices ? d_.m_pPrinterServices->GetPrinterName() : ""; }
  void SavePrinterSettings(const std::string& prs) override {
    if (d_.m_pPrinterServices) d_.m_pPrinterServices->SavePrinterSettings(prs);
  }
  int LoadPrinterSettings(const std::string& prs) override {
    return d_.m_pPrinterServices ? d_.m_pPrinterServices->LoadPrinterSettings(prs) : 1;
  }
  void SetDefaultPrinter(const std::string& printer) override { parts_.DPSetDefaultPrinter(printer); }
  bool PrintPart(const std::string& file, const std::string& printer, std::string& error) override {
    return print_(file, printer, error);
  }
  // Looks at the button as well as the global flag, so a press during the split is noticed even if
  // the flag is not set yet.
  bool StopRequested() override { return g_bStop || parts_.StopPressed(); }

 private:
  MainDialog& d_;
  PrintEngineParts& parts_;
  PrintFn print_;
};

}  // namespace

// A row's PDF in two parts, by colour. The row counts as printed only when
// every part that has a printer printed.
int PrintEngineParts::DoSplitPDFOnColor(const std::string& verb, const std::string& file,
                                        const std::vector<std::string>& parameters, bool internal, int row) {
  // The steps are: get a work folder, cut out the page range if there is one, let ColourSplit make
  // and print the parts, then restore the range and clear up. A failure sets RowErrorText and
  // g_bError and returns 13; success returns 33.
  const PdfColorPrinterSetup& setup = d_.m_PdfColorPrinterSetup2;
  // Prints one part. splitting_ and splitPrinter_ are set around the call alone, because
  // DoShellExecutePDF reads them to choose the printer and to stay in this process. The error text
  // is cleared first, so a message found afterwards belongs to this part.
  auto print = [&](const std::string& part, const std::string& printer, std::string& error) {
    run_.RowErrorText.clear();
    int result;
    splitting_ = true;
    splitPrinter_ = printer;
    if (internal) {
      result = DoShellExecutePDF(verb, part, parameters, row);
    } else {
      std::string shellVerb = verb;
      // Both parts start from fresh copies of the verb and the parameters, so nothing changed
      // while printing one part reaches the other.
      std::vector<std::string> shellParameters = parameters;
      result = shell_->DoShellExecutePrint(shellVerb, part, shellParameters, true, true, row);
    }
    splitting_ = false;
    splitPrinter_.clear();
    // Values above 32 mean printed, so 33 passes and 13 does not. The reason is then taken from
    // the row's text, next from the text for the code, and last from a fixed sentence with the
    // number, so a failed part has some message.
    if (result > 32) return true;
    error = !run_.RowErrorText.empty() ? run_.RowErrorText : PrintErrorText(result);
    if (error.empty()) error = "PDF colour split - a part did not print (" + std::to_string(result) + ")";
    return false;
  };
  WindowColourSplitHost host(d_, *this, print);
  ColourSplitPrinters printers{setup.printerBw, setup.printerColor, setup.prsBw, setup.prsColor,
                               setup.colorPrintAll != 0};
  std::string folder;
  try {
    // Asking for the folder can throw. That is turned into an ordinary failed row here, so one row
    // does not end the whole pass.
    folder = paths::PrivateWorkFolder();
  } catch (const std::exception& e) {
    run_.RowErrorText = std::string("PDF colour split - ") + e.what();
    g_bError = 1;
    return 13;
  }
  // A page range picks pages of the document: the halves are made of those
  // pages alone and each prints whole, or the range would pick pages of each
  // half instead.
  std::string source = file;
  std::string rangeFolder;
  // Kept so that the range can be switched back on after the split with exactly the value it had.
  const unsigned char hadRange = run_.intPageRange;
  if (hadRange) {
    // mkdtemp replaces the six X characters in place and creates the folder, so it needs a
    // writable string, and made then holds the real name.
    std::string made = folder + "pages-XXXXXX";
    if (!::mkdtemp(made.data())) {
      run_.RowErrorText = "PDF colour split - no folder for the pages of the range: " + std::string(std::strerror(errno));
      g_bError = 1;
      return 13;
    }
    rangeFolder = made;
    const std::size_t cut = file.find_last_of("/\\");
    // The cut-out gets a folder of its own and keeps the document's name: "/in/a.pdf" becomes
    // "a.pdf" inside it. A path without a separator is used whole.
    source = rangeFolder + "/" + (cut == std::string::npos ? file : file.substr(cut + 1));
    PdfMerge pages(HelperModule::InstallPath("vellumcore.so"));
    // An empty text means success, so Save is reached only after Add has worked. A first page
    // below 1 is raised to 1: a range of 0 to 3 takes the pages 1 to 3.
    std::string why = pages.Add(file, d_.m_PdfPrintSettingsInForce.Current().openPassword,
                                std::max(1, run_.intPageFirst), run_.intPageLast);
    if (why.empty()) why = pages.Save(source);
    if (!why.empty()) {
      // The form with an error code does not throw, so trouble while clearing up does not hide the
      // real reason reported below.
      std::error_code ec;
      std::filesystem::remove_all(rangeFolder, ec);
      run_.RowErrorText = "PDF colour split - the pages " + std::to_string(std::max(1, run_.intPageFirst)) + "-" +
                          std::to_string(run_.intPageLast) + " could not be taken from the document: " + why;
      g_bError = 1;
      return 13;
    }
    // The range must be off while the parts print. Pages 4 to 6 of the document are pages 1 to 3
    // of the cut-out, and asking for 4 to 6 again would miss them.
    run_.intPageRange = 0;
  }
  ColourSplitOutcome outcome =
      ColourSplit(host, printers).Run(source, folder, static_cast<long long>(std::time(nullptr)));
  // Run has returned, and the parts printed in this process, so the cut-out can go. The range is
  // put back for whatever reads the run state of this row next.
  if (hadRange) {
    run_.intPageRange = hadRange;
    std::error_code ec;
    std::filesystem::remove_all(rangeFolder, ec);
  }
  if (outcome.printed) {
    run_.RowErrorText.clear();
    return 33;
  }
  Trace("colour split failed: " + outcome.error + "\r\n");
  run_.RowErrorText = outcome.error;
  g_bError = 1;
  return 13;
}

std::string PrintEngineParts::GetPdfDocumentTitle(const std::string& file) {
  // The title reader gets three callbacks, to notice a stop, to keep the window alive and to show
  // its progress, so it needs to know nothing of the window.
  return ReadPdfDocumentTitle(file, [] { return g_bStop.load(); }, [] { ui::PumpMessages(); },
                              [this](const std::string& text) { d_.SetStatusText(text); });
}

// The program the PDF print association names ("" when PDFs go to the
// print server itself): what "Force Adobe" prints with.
std::string PrintEngineParts::FindAcrobatReaderCommand() {
  return ShellLauncher::AssociatedProgram(*associations_, ".pdf", "print");
}

// Ends the PDF programs this process started to print and that still run.
void PrintEngineParts::CloseAcrobat() {
  // With internal printing on, PDFs go out without an outside program, so there is nothing to
  // close.
  if (d_.m_PdfPrintSettingsInForce.Current().dontUseInternalPrinting == 0) return;
  const std::string program = FindAcrobatReaderCommand();
  if (program.empty()) return;
  Trace("CloseAcrobat()\r\n");
  const std::size_t ended = launcher_->EndStarted(program);
  if (ended > 0) Trace("CloseAcrobat: ended " + std::to_string(ended) + " of " + program + "\r\n");
}

// --- PrintMethodSteps: before and while printing

void PrintEngineParts::ApplyDocumentCommandFile(const std::string& file, int row) {
  tkr::ApplyDocumentCommandFile(d_, file, row);
}

void PrintEngineParts::StoreJobsForPrinter(const std::string& printer) { queries_->StoreJobsForPrinter(printer); }

void PrintEngineParts::GetPrintWindows(const std::string& windowName) {
  // An empty name keeps the window name set earlier instead of wiping it. The 0 below is passed
  // where the other overload takes a timer's id.
  if (!windowName.empty()) run_.ExpectedWindowName = windowName;
  windows_->GetPrintWindows(0);
}

int PrintEngineParts::GetExtraTimeAllowance(const std::string& file) { return tkr::GetExtraTimeAllowance(file); }

bool PrintEngineParts::DontCheckSpoolerForPrintCheck() {
  return DontCheckSpoolerFor(d_.m_GeneralSetup, run_.RowTypeName);
}
std::string PrintEngineParts::GetHtmlPrintCommand() { return std::string(); }

// This is the system's default queue, which can differ from CurrentPrinterName, the queue the
// window or a worker is using.
std::string PrintEngineParts::GetDefaultPrinterName() { return spooler::SystemSpooler().GetDefaultDestination(); }

void PrintEngineParts::DPSetDefaultPrinter(const std::string& printer) {
  tkr::DPSetDefaultPrinter(d_, run_, *this, printer);
}

// --- SpoolHost

void PrintEngineParts::SetStatusLine(const std::string& text) { d_.SetStatusText(text); }
void PrintEngineParts::SetActionText(const std::string& text) {
  if (buttons_.setAction) buttons_.setAction(text);
}
// The button callbacks are optional. Without one, a button counts as not pressed and setting or
// clearing does nothing, so the engine also runs where no progress window exists.
bool PrintEngineParts::StopPressed() { return buttons_.stopPressed && buttons_.stopPressed(); }
bool PrintEngineParts::SkipPressed() { return buttons_.skipPressed && buttons_.skipPressed(); }
void PrintEngineParts::ClearSkip() {
  if (buttons_.clearSkip) buttons_.clearSkip();
}
// The main loop's print-window check leaves its code 5 in the run state.
bool PrintEngineParts::TakeWindowWatcherDone() {
  // Reading the code also uses it up: after one true the next call gives false until 5 is set
  // again. Other codes are left in place.
  if (run_.PrintWindowClosedCode != 5) return false;
  run_.PrintWindowClosedCode = 0;
  return true;
}
bool PrintEngineParts::TraceOn() { return SupportTraceOn(); }

void PrintEngineParts::SendNetworkLogLine(const std::string& text) {
  if (d_.m_pLogServices) d_.m_pLogServices->SendNetworkLogLine(text);
}

void PrintEngineParts::LogPrintedFile(const std::string& file, int pages, const std::string& printer) {
  d_.m_LogWriters.LogPrintedFile(file, pages, printer);
}

void PrintEngineParts::LogPrintError(const std::string& file, const std::string& secondFile,
                                     const std::string& errorText, const std::string& printer) {
  // A print worker writes no logs: its print result travels in its exit
  // code. A failed move of the file it printed travels nowhere, so the worker
  // writes that line itself, as it writes its move.log lines (the "nologs"
  // switch file still silences both).
  const bool moveFailure = errorText.starts_with("Move Error") || errorText.starts_with("Delete Error") ||
                           errorText.starts_with("Rename Error");
  // The kind of failure is told by how the text begins, so code that words a move error must keep
  // these openings. Logging is switched on for this one line and off again right after. If
  // g_NoMoveLog is set, the line takes the ordinary way below.
  if (g_PrintWorkerMode && g_NoLogs && !g_NoMoveLog && moveFailure) {
    g_NoLogs = 0;
    d_.m_LogWriters.LogPrintError(file, secondFile, errorText, printer);
    g_NoLogs = 1;
    return;
  }
  d_.m_LogWriters.LogPrintError(file, secondFile, errorText, printer);
}

void PrintEngineParts::SendNotificationMail(int event, const std::string& text, const std::string& attachment) {
  // The e-mail options are read afresh: the options dialog may have changed
  // them since the window started. No recipients: nothing is sent.
  EmailSetup setup;
  monitor::LoadEmailSetupIni(setup);
  // The mailer lives for this one call and gets this object as its host.
  monitor::NotificationMailer(setup, *this).SendNotificationMail(event, text, attachment);
}

std::string PrintEngineParts::PrintErrorText(int printResult) { return tkr::PrintErrorText(printResult); }
std::string PrintEngineParts::GetErrorMessageText() { return ErrorMessageText(g_SettingsPath); }

void PrintEngineParts::ColorRowByState(int row) { ColorWindowRow(d_, row); }

// The row's new colour is the whole effect here; the other arguments are not used.
void PrintEngineParts::StopOnErrorCheck(int row, int, bool, bool) { ColorRowByState(row); }

// --- SpoolWaitSteps

int PrintEngineParts::GetPrintWindows(int timerId) { return windows_->GetPrintWindows(timerId); }

void PrintEngineParts::CheckForFileOnMove(const std::string& source, const std::string& moveTo,
                                          const std::string& title, const std::string& fromDirectory, int row,
                                          int batchCopy, int rowCopy) {
  mover_->CheckForFileOnMove(source, moveTo, title, fromDirectory, row, batchCopy, rowCopy);
}

// The PDF print setting DONTUSEINTPRINTINGPDF of the settings in force.
bool PrintEngineParts::pdfPrintSettingsInForce() {
  // The name suggests more than it gives: true means that internal PDF printing is switched off,
  // the reverse of InternalPdfPrintingInForce.
  return d_.m_PdfPrintSettingsInForce.Current().dontUseInternalPrinting != 0;
}

bool PrintEngineParts::FindFileInAcrobatWindows(const std::string& title) {
  // The window titles are gathered inside the callback, so they are as fresh as the moment the
  // search asks for them and not a list taken beforehand.
  return tkr::FindFileInAcrobatWindows(title, false, [] {
    desktop::Desktop& desktop = desktop::SystemDesktop();
    std::vector<std::string> titles;
    for (desktop::WindowId window : desktop.TopLevelWindows()) titles.push_back(desktop.Title(window));
    return titles;
  });
}

void PrintEngineParts::CustomSpoolStatus(int jobId, const std::string& documentName, int totalPages,
                                         int pagesPrinted, int status) {
  // The add-on takes unsigned numbers, hence the casts. A negative value wraps: with 32 bits, -1
  // arrives as 4294967295. Without the entry the report is dropped.
  auto* entry = d_.m_AddonCustom.EntryAs<TkrAddonCustomSpoolStatus>("CustomSpoolStatus");
  if (!entry) return;
  AddonTextBuffer name(documentName);
  entry(static_cast<unsigned>(jobId), name.bytes, static_cast<unsigned>(totalPages),
        static_cast<unsigned>(pagesPrinted), static_cast<unsigned>(status));
}

bool PrintEngineParts::HtmlAddonLoaded() { return d_.m_AddonHTML.Loaded(); }
bool PrintEngineParts::XmlAddonLoaded() { return d_.m_AddonXML.Loaded(); }

int PrintEngineParts::GetLanguageToPrint() {
  auto* entry = d_.m_AddonWQX.EntryAs<int()>("GetLanguageToPrint");
  // -1 says that the add-on offers no such entry; otherwise the number is the module's own.
  return entry ? entry() : -1;
}

bool PrintEngineParts::ProcessingPdfLoaded() { return d_.m_AddonProcessingPDF.Loaded(); }

bool PrintEngineParts::IsFormsProcessingFile(const std::string& path) {
  auto* entry = d_.m_AddonProcessingForms.EntryAs<TkrAddonIsFileType>("IsFileType");
  if (!entry) return false;
  NameBuffer name(path);
  return entry(name.bytes) != 0;
}

std::string PrintEngineParts::GetOrigFilename(bool forms) {
  AddonModule& module = forms ? d_.m_AddonProcessingForms : d_.m_AddonProcessingPDF;
  auto* entry = module.EntryAs<TkrAddonGetOrigFilename>("GetOrigFilename");
  if (!entry) return std::string();
  // Filled with zeros first, so a module that writes nothing gives an empty name and a shorter
  // text is ended properly.
  char buffer[TKR_ADDON_ORIG_NAME_SIZE] = {};
  entry(buffer);
  // A module that fills the buffer to the last byte still gives a bounded text.
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// --- FileMoverHost

void PrintEngineParts::LogMovedFile(const std::string& source, const std::string& target, const std::string& third,
                                    const std::string& fourth, int tries) {
  d_.m_LogWriters.LogMovedFile(source, target, third, fourth, tries);
}

bool PrintEngineParts::PdfAddonLoaded() { return d_.m_AddonPDF.Loaded(); }
bool PrintEngineParts::MoveFolderFromCommandLine() { return g_PrintWorkerMode != 0; }
std::string PrintEngineParts::SchedulerScanDir() { return std::string(); }
bool PrintEngineParts::SchedulerRenameOld() { return false; }
bool PrintEngineParts::MonitorRenameOld() { return d_.m_MonitorSetup.renameOld; }

void PrintEngineParts::RemoveListRow(int row) {
  ColorListCtrl& list = *d_.m_pFileList;
  // The index may be out of date by the time the mover asks, so a row that no longer exists is
  // passed over. The total is updated before the controls are refreshed, so they do not work from
  // the old count.
  if (row < 0 || row >= list.GetItemCount()) return;
  list.DeleteItem(row);
  d_.m_nTotalItems = list.GetItemCount();
  d_.RefreshControls();
}

int PrintEngineParts::MonitorTransferDelay(int profile) {
  const auto& value = d_.LoopHost().hooks.monitorProfileValue;
  if (!value) return 0;
  // Keeps the profile's value between 0 and 86400: -5 becomes 0 and 90000 becomes 86400. Without
  // the hook the delay is 0.
  return static_cast<int>(std::clamp<long long>(monitor::ProfileNumber(value(profile, "MONTRANSFERDELAY")), 0, 86400));
}

// --- FileMoverSteps

std::optional<int> PrintEngineParts::EndWordProcessor() {
  return CloseAppEndProgram(d_.m_AddonCloseApp, "WINWORD.EXE", "Microsoft Word");
}

std::string PrintEngineParts::ExpandEnvironmentVariables(const std::string& path) {
  std::string out;
  // Goes through the path once. With HOME set to "/home/u", "%HOME%/out" has its second % at 5, so
  // the value is added and reading goes on at 6, giving "/home/u/out". An unknown name or an empty
  // pair "%%" stays as written. Only the one % is copied then, so in "100% of %X%" the later %X%
  // is still found. An inserted value is not expanded again.
  for (size_t i = 0; i < path.size();) {
    size_t end = path[i] == '%' ? path.find('%', i + 1) : std::string::npos;
    if (end != std::string::npos && end > i + 1) {
      std::string name = path.substr(i + 1, end - i - 1);
      if (const char* value = std::getenv(name.c_str())) {
        out += value;
        i = end + 1;
        continue;
      }
    }
    out += path[i++];
  }
  return out;
}

bool PrintEngineParts::IsSkipPressed() {
  if (!SkipPressed()) return false;
  // The press is used up here, so it skips this row and not the next one as well. RowSkipped keeps
  // the fact for the rest of the row's handling.
  ClearSkip();
  run_.RowSkipped = 1;
  return true;
}

int PrintEngineParts::FindLocalizedPrintWindow() { return windows_->FindLocalizedPrintWindow(); }

// --- SourceHost

void PrintEngineParts::PumpMessages() { ui::PumpMessages(); }
// Reports the global flag alone; the stop button has its own question, SpoolStopPressed.
bool PrintEngineParts::StopRequested() { return g_bStop.load(); }
bool PrintEngineParts::MonitoringOn() { return run_.m_monitor != 0; }
bool PrintEngineParts::MonitorDialogOpen() { return false; }

void PrintEngineParts::LogEmail(const std::string& savedFile, const std::string& sender,
                                const std::string& recipient, const std::string& subject) {
  d_.m_LogWriters.LogEmail(savedFile, sender, recipient, subject);
}

void PrintEngineParts::WriteAppLog(const std::string& text) { d_.m_LogWriters.WriteAppLog(text); }

// --- WindowAnswererSteps: the window's print-to records.

PrintToSetup PrintEngineParts::FileOutputSetup() { return AnswerSetupOf(d_.m_PrintToFileSetup); }
PrintToSetup PrintEngineParts::PdfOutputSetup() { return AnswerSetupOf(d_.m_PrintToPdfSetup); }
PrintToSetup PrintEngineParts::XpsOutputSetup() { return AnswerSetupOf(d_.m_PrintToXpsSetup); }

// Gives the window's own module by reference, so loading or calling it acts on the one the window
// holds. The switch has no default, which lets a compiler warn when a new type is added without a
// case.
AddonModule& WindowAddonModule(MainDialog& d, AddonType type) {
  switch (type) {
    case AddonType::HTML: return d.m_AddonHTML;
    case AddonType::XML: return d.m_AddonXML;
    case AddonType::DWF: return d.m_AddonDWF;
    case AddonType::eDrawings: return d.m_AddoneDrawings;
    case AddonType::DWGTrueView: return d.m_AddonDWGTrueView;
    case AddonType::INDD: return d.m_AddonINDD;
    case AddonType::SolidEdge: return d.m_AddonSolidEdge;
    case AddonType::EML: return d.m_AddonEML;
    case AddonType::MSG: return d.m_AddonMSG;
    case AddonType::PST: return d.m_AddonPST;
    case AddonType::DOC: return d.m_AddonDOC;
    case AddonType::PUB: return d.m_AddonPUB;
    case AddonType::PPT: return d.m_AddonPPT;
    case AddonType::EXCEL: return d.m_AddonEXCEL;
    case AddonType::TIFF: return d.m_AddonTIFF;
    case AddonType::IMG: return d.m_AddonIMG;
    case AddonType::FAX: return d.m_AddonFAX;
    case AddonType::PDF: return d.m_AddonPDF;
  }
  // Reached only by a value outside the listed types, since the function has to return some
  // module.
  return d.m_AddonPDF;
}

}  // namespace tkr
