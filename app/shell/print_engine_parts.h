#pragma once
// The steps of a row after the pass has chosen it: the print method, the
// spool wait with its spooler queries, the answering of other programs'
// windows and the move after printing. Each part is its own library with its
// own host and step interfaces; this class joins them to one another and to
// the main window, so the pass reaches them through one object.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app/shell/office_password_thread.h"
#include "logs/log_writers.h"
#include "printengine/methods/method_host.h"
#include "printengine/methods/method_steps.h"
#include "printengine/moves/file_mover_host.h"
#include "printengine/run_state.h"
#include "printengine/spool/spool_host.h"
#include "printengine/spool/spool_wait_steps.h"
#include "printengine/windows/window_answerer.h"
#include "monitor/remote/source_host.h"

namespace tkr {

class MainDialog;
class RawPrinter;
class ShellAssociations;
class ShellLauncher;
class PrintMethodChooser;
class ShellPrinter;
class SpoolerQueries;
class SpoolWait;
class FileMover;
class PrintWorkers;
class PrintWorkersHost;
class MonitorWorkers;
class MonitorWorkersHost;
struct WorkerLaunch;
namespace registry {
class RegistryStore;
}

// How the program starts a copy of itself (at `executable`) as a worker.
WorkerLaunch ProgramWorkerLaunch(const std::string& executable);

class AddonModule;
// The window's module of an add-on type.
AddonModule& WindowAddonModule(MainDialog& d, AddonType type);

// The progress window's buttons, as the pass sees them.
struct ProgressButtons {
  std::function<bool()> stopPressed;
  std::function<bool()> skipPressed;
  std::function<void()> clearSkip;
  std::function<void(const std::string&)> setAction;
};

class PrintEngineParts final : public PrintMethodHost,
                               public PrintMethodSteps,
                               public SpoolHost,
                               public SpoolWaitSteps,
                               public FileMoverHost,
                               public FileMoverSteps,
                               public WindowAnswererHost,
                               public WindowAnswererSteps,
                               public monitor::SourceHost {
 public:
  PrintEngineParts(MainDialog& dialog, PrintRunState& run, ProgressButtons buttons);
  ~PrintEngineParts() override;

  // The print method of a row, through the shell stage when the choice goes
  // there. The result is the row's printResult.
  int PrintRow(int row);
  // The spool wait and the row's result; a row the wait sends back for a
  // second try through the PDF reader prints once more.
  void SpoolWaitAndResult(int row, int printResult, int copy, int repeat);
  int CountQueueJobs(const std::string& printer);
  int ListJobsForPrinter(const std::string& printer, const std::string& path);
  FileMover& Mover() { return *mover_; }
  PrintWorkers& Workers() { return *workers_; }
  MonitorWorkers& MonitorWorkerSlots() { return *monitorWorkers_; }
  // Frees the worker slots whose workers have ended, for a new pass.
  void QueueInitThreads();
  WindowAnswerer& Windows() { return *windows_; }
  // The shell verbs through the association table (separator pages use them).
  ShellLauncher& Launcher() { return *launcher_; }

  // --- PrintMethodHost
  void SetStatusText(const std::string& text) override;
  void Trace(const std::string& line) override;
  void SetTimer(unsigned id, long long periodMs) override;
  void KillTimer(unsigned id) override;
  std::string CurrentPrinterName() override;
  DevModeChoice CurrentDevMode() override;
  std::string CommandLinePrinter() override;
  std::string LoadedJobFilePrinter() override;
  bool IsWqxAddonLoaded() override;
  std::string MonitorCommandLine(int row) override;
  bool SchedulerActive() override;
  bool PdfColorSplitActive() override;
  bool InternalPdfPrintingInForce() override;
  bool ForceAdobePrintPdf() override;
  std::string AcrobatPath() override;
  bool SpoolStopPressed() override;

  // --- PrintMethodSteps
  bool IsAddon(AddonType type, const std::string& file) override;
  void SetRovadididi(AddonType type, int value) override;
  void SetParams(AddonType type, const std::string& params) override;
  int PrintFile(AddonType type, const std::string& file) override;
  int PrintFileToPrinter(AddonType type, const std::string& file, const std::string& printer) override;
  void PrintEmailAddon(AddonType type, int row) override;
  void StartOfficePasswordWatcher() override;
  void StopOfficePasswordWatcher() override;
  void SetVisViewPrinter(const std::string& printer) override;
  int DoDirectPrint(int row, const std::string& file) override;
  WorkerCommand ProcessFileCreateParams(int row, const std::string& file) override;
  WorkerCommand DirectPrintCommandLine(int row, const std::string& file) override;
  int ProcessFile(const WorkerCommand& command, int row) override;
  void WaitUntilPrintWorkersDone() override;
  // The same wait, ended early by Stop (false then).
  bool WaitUntilPrintWorkersDoneOrStop();
  void PrintPdfHere(const std::string& file);
  int DoShellExecutePDF(const std::string& verb, const std::string& file, const std::vector<std::string>& parameters,
                        int row) override;
  int DoSplitPDFOnColor(const std::string& verb, const std::string& file, const std::vector<std::string>& parameters,
                        bool internal, int row) override;
  bool IsWorkerHandledType(const std::string& file, const std::string& processingParams) override;
  std::string GetPdfDocumentTitle(const std::string& file) override;
  std::string FindAcrobatReaderCommand() override;
  void CloseAcrobat() override;
  void ApplyDocumentCommandFile(const std::string& file, int row) override;
  void StoreJobsForPrinter(const std::string& printer) override;
  void GetPrintWindows(const std::string& windowName) override;
  int GetExtraTimeAllowance(const std::string& file) override;
  bool DontCheckSpoolerForPrintCheck() override;
  std::string GetHtmlPrintCommand() override;
  std::string GetDefaultPrinterName() override;
  void DPSetDefaultPrinter(const std::string& printer) override;

  // --- SpoolHost
  void SetStatusLine(const std::string& text) override;
  void SetActionText(const std::string& text) override;
  bool StopPressed() override;
  bool SkipPressed() override;
  void ClearSkip() override;
  bool TakeWindowWatcherDone() override;
  bool TraceOn() override;
  void SendNetworkLogLine(const std::string& text) override;
  void LogPrintedFile(const std::string& file, int pages, const std::string& printer) override;
  void LogPrintError(const std::string& file, const std::string& secondFile, const std::string& errorText,
                     const std::string& printer) override;
  void SendNotificationMail(int event, const std::string& text, const std::string& attachment) override;
  std::string PrintErrorText(int printResult) override;
  std::string GetErrorMessageText() override;
  void ColorRowByState(int row) override;
  void StopOnErrorCheck(int row, int column, bool failed, bool redraw) override;

  // --- SpoolWaitSteps
  int GetPrintWindows(int timerId) override;
  void CheckForFileOnMove(const std::string& source, const std::string& moveTo, const std::string& title,
                          const std::string& fromDirectory, int row, int batchCopy, int rowCopy) override;
  bool IsWorkerHandledType(const std::string& file) override;
  bool pdfPrintSettingsInForce() override;
  bool FindFileInAcrobatWindows(const std::string& title) override;
  void CustomSpoolStatus(int jobId, const std::string& documentName, int totalPages, int pagesPrinted,
                         int status) override;
  bool HtmlAddonLoaded() override;
  bool XmlAddonLoaded() override;
  int GetLanguageToPrint() override;
  bool ProcessingPdfLoaded() override;
  bool IsFormsProcessingFile(const std::string& path) override;
  std::string GetOrigFilename(bool forms) override;

  // --- FileMoverHost
  void LogMovedFile(const std::string& source, const std::string& target, const std::string& third,
                    const std::string& fourth, int tries) override;
  bool PdfAddonLoaded() override;
  bool MoveFolderFromCommandLine() override;
  std::string SchedulerScanDir() override;
  bool SchedulerRenameOld() override;
  bool MonitorRenameOld() override;
  void RemoveListRow(int row) override;
  int MonitorTransferDelay(int profile) override;

  // --- FileMoverSteps
  std::string ExpandEnvironmentVariables(const std::string& path) override;
  bool IsSkipPressed() override;
  int FindLocalizedPrintWindow() override;
  std::optional<int> EndWordProcessor() override;

  // --- SourceHost (the notification mails)
  void PumpMessages() override;
  bool StopRequested() override;
  bool MonitoringOn() override;
  bool MonitorDialogOpen() override;
  void LogEmail(const std::string& savedFile, const std::string& sender, const std::string& recipient,
                const std::string& subject) override;
  void WriteAppLog(const std::string& text) override;

  // --- WindowAnswererSteps
  PrintToSetup FileOutputSetup() override;
  PrintToSetup PdfOutputSetup() override;
  PrintToSetup XpsOutputSetup() override;

 private:
  class PdfPathHost;

  MainDialog& d_;
  PrintRunState& run_;
  ProgressButtons buttons_;
  std::unique_ptr<registry::RegistryStore> registry_;
  std::unique_ptr<RawPrinter> raw_;
  std::unique_ptr<ShellAssociations> associations_;
  std::unique_ptr<ShellLauncher> launcher_;
  std::unique_ptr<PrintMethodChooser> chooser_;
  std::unique_ptr<ShellPrinter> shell_;
  std::unique_ptr<SpoolerQueries> queries_;
  std::unique_ptr<SpoolWait> spoolWait_;
  std::unique_ptr<FileMover> mover_;
  std::unique_ptr<WindowAnswerer> windows_;
  std::unique_ptr<PrintWorkersHost> workerHost_;
  std::unique_ptr<PrintWorkers> workers_;
  std::unique_ptr<MonitorWorkersHost> monitorWorkerHost_;
  std::unique_ptr<MonitorWorkers> monitorWorkers_;
  // Files of this pass's rows that a print worker took: that worker moves them.
  std::set<std::string> handedToWorkers_;
  // What a worker's row logs once its result is known, by worker slot.
  struct HandedRow {
    std::string file;
    int pages = 0;
    std::string printer;
    LoggedFileFacts facts;
    bool logErrors = false;  // error.log is written for this row
    std::string convertedPdf;  // the row's converted PDF, removed when the worker is done
  };
  std::map<int, HandedRow> handedRows_;
  void LogWorkerRow(int slot, bool printed, const std::string& errorText);
  // The worker command line of a row of the kind given.
  WorkerCommand WorkerCommandFor(int kind, int row, const std::string& file, const std::string& addonKind);
  // The queue a row prints on: its own printer, else the run's current one.
  std::string RowPrinter(int row);
  int HandToWorker(const WorkerCommand& command, int row, const std::string& file);
  std::string printerAtStart_;
  // Set while the colour split prints one of its parts: that part is not
  // split again, not handed to a worker, and prints on `splitPrinter_`.
  bool splitting_ = false;
  std::string splitPrinter_;
  OfficePasswordWatcher officeWatcher_{d_};  // answers Office password prompts while an add-on prints
};

}  // namespace tkr
