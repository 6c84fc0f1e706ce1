/*
 * Lets the separator page logic print through the window, the print engine's parts and the steps
 * of the current pass. The outer class picks the settings for pages before and after a file and
 * translates outcomes; the nested host carries out the single actions. Pages go to the shell
 * launcher directly, or by way of a temporary PDF for kinds that need conversion. The last launch
 * error is kept so that the page logic can ask for its text afterwards. A monitor page runs
 * outside a print pass and therefore brings its own progress state and window.
 */
#include "app/shell/separator_wiring.h"

#include <chrono>
#include <optional>
#include <thread>

#include "app/shell/conversion_to_pdf.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/spool_animation.h"
#include "printengine/pass/print_error_texts.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "documents/conversion/pdf_conversion.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_pump.h"
#include "printengine/methods/shell_launcher.h"
#include "printengine/pass/spool_progress.h"
#include "printers/separator_template.h"

namespace tkr {

namespace {

constexpr unsigned kRateCount1 = 5951;
constexpr unsigned kRateCount2 = 5952;

// Adds the line end only when it is missing, so texts from either kind of caller give one line
// each.
void TraceLine(const std::string& line) {
  if (!SupportTraceOn()) return;
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) SupportTrace(line);
  else SupportTrace(line + "\r\n");
}

}  // namespace

// What the page steps need of the window, the engine's parts and the pass's steps.
class WindowSeparatorPages::Host final : public SeparatorPageHost {
 public:
  Host(MainDialog& d, PrintEngineParts& parts, PrintPassSteps& steps, std::function<SpoolProgress*()> passProgress)
      : d_(d), parts_(parts), steps_(steps), passProgress_(std::move(passProgress)) {}

  // The monitor's page has a progress window of its own.
  SpoolProgress* ownProgress = nullptr;

  // The monitor page's own progress wins over the pass's. The result can be null, so each user
  // tests it first.
  SpoolProgress* Progress() { return ownProgress ? ownProgress : passProgress_ ? passProgress_() : nullptr; }

  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  void SetAction(const std::string& text) override {
    if (SpoolProgress* progress = Progress()) {
      progress->action = text;
      if (d_.m_pSpoolAnimation) d_.m_pSpoolAnimation->Refresh();
    }
  }
  // Without a progress object nothing can have been pressed, and the answer is false.
  bool StopPressed() override { return Progress() && Progress()->StopPressed(); }
  bool SkipPressed() override { return Progress() && Progress()->SkipPressed(); }
  void ClearSkip() override {
    // Taking the skip is what clears it; the returned value is not needed.
    if (SpoolProgress* progress = Progress()) progress->TakeSkip();
  }
  void ShowError(const std::string& text) override {
    // Services and workers have no one to answer a box.
    if (g_ServiceMode || g_PrintWorkerMode || g_MonitorWorkerMode) return;
    ui::ShowMessage(ui::MessageRequest{text, "Print Error!", ui::Buttons::Ok, ui::Icon::Error});
  }
  void ColorRow(int row) override { ColorWindowRow(d_, row); }
  void PumpMessages() override { ui::PumpMessages(); }
  void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void Trace(const std::string& line) override { TraceLine(line); }
  void SendNetworkLogLine(const std::string& line) override { d_.LoopHost().SendNetworkLogLine(line); }

  std::string PrinterName() override {
    // Before a monitored batch the window's printer may not be set yet; the
    // page prints on the default printer the profile has just made.
    std::string name = parts_.CurrentPrinterName();
    // An empty name and the "not set" marker are treated alike.
    if (name.empty() || name == PrinterSettings::kNotSet) name = spooler::SystemSpooler().GetDefaultDestination();
    return name;
  }
  int LoadPrinterSettings(const std::string& prs) override {
    // -1 stands for a missing printer service.
    return d_.m_pPrinterServices ? d_.m_pPrinterServices->LoadPrinterSettings(prs) : -1;
  }
  int SavePrinterSettings(const std::string& prs) override {
    return d_.m_pPrinterServices ? d_.m_pPrinterServices->SavePrinterSettings(prs) : -1;
  }
  bool SetDefaultPrinter(const std::string& printer) override {
    spooler::Spooler& spooler = spooler::SystemSpooler();
    // The name is tested first, so an unknown printer leaves the default unchanged and only a
    // trace line is written.
    if (!spooler.PrinterExists(printer)) {
      TraceLine("Separator: no printer \"" + printer + "\" to make the default");
      return false;
    }
    return spooler.SetDefaultDestination(printer);
  }
  void WaitForPrintWorkers() override {
    // A print worker does not wait here, since it would be waiting for workers while being one
    // itself.
    if (!g_PrintWorkerMode) parts_.WaitUntilPrintWorkersDone();
  }

  int CountQueueJobs(const std::string& printer) override { return steps_.CountQueueJobs(printer); }
  void StoreJobsForPrinter(const std::string& printer) override { parts_.StoreJobsForPrinter(printer); }
  int ListJobsForPrinter(const std::string& printer, const std::string& document) override {
    return steps_.ListJobsForPrinter(printer, document);
  }
  void GetPrintWindows() override { steps_.GetPrintWindows(0); }
  bool DontCheckSpoolerForPrintCheck() override { return steps_.DontCheckSpoolerForPrintCheck(); }

  void CloseAcrobat() override { steps_.CloseAcrobat(); }
  std::string ConvertItemToPdf(const std::string& file, unsigned char& converted, int row) override {
    return steps_.ConvertItemToPdf(file, converted, row);
  }
  int GetPageCount(const std::string& file) override { return steps_.GetPageCount(file); }
  void MakeSeparatorFromTemplate(const SeparatorPageSettings& s, bool, const std::string& document,
                                 const std::string& pages) override {
    // The qualifier is needed: without it the name would find this member instead of the free
    // function. The unnamed flag is not used.
    tkr::MakeSeparatorFromTemplate(SeparatorFiles{s.templateFile, s.page}, document, pages);
  }
  // The -1 says that the commands belong to no row.
  void ApplyDocumentCommandFile(const std::string& file) override { steps_.ApplyDocumentCommandFile(file, -1); }

  int DoShellExecute(const std::string& verb, const std::string& file,
                     const std::vector<std::string>& arguments) override {
    // Waits for the launched program, while ShellExecute below makes the same call without
    // waiting.
    return Execute(verb, file, arguments, true);
  }
  int DoShellExecutePDF(const std::string& verb, const std::string& file,
                        const std::vector<std::string>& arguments) override {
    // The page prints here, never in a print worker, and is no row's.
    const int single = g_multiThreadingDisable;
    g_multiThreadingDisable = 1;
    int result = parts_.DoShellExecutePDF(verb, file, arguments, -1);
    g_multiThreadingDisable = single;
    // Results above 32 mean success, as with the Windows call of that name; for others the run's
    // row error text is kept.
    lastError_ = result > 32 ? std::string() : d_.m_PrintRun.RowErrorText;
    return result;
  }
  int ShellExecute(const std::string& verb, const std::string& file,
                   const std::vector<std::string>& arguments) override {
    return Execute(verb, file, arguments, false);
  }
  // The stored option is a negative, hence the comparison with 0.
  bool InternalPdfPrinting() override { return d_.m_PdfPrintSettingsInForce.Current().dontUseInternalPrinting == 0; }
  std::string PrintErrorText(int result) override {
    // The text of the last launch is preferred, as it is more exact than one looked up by number.
    return lastError_.empty() ? tkr::PrintErrorText(result) : lastError_;
  }
  void LogPrintedFile(const std::string& file, int pages, const std::string& printer) override {
    d_.m_LogWriters.LogPrintedFile(file, pages, printer);
  }

 private:
  int Execute(const std::string& verb, const std::string& file, const std::vector<std::string>& arguments,
              bool wait) {
    // Only the print verbs are diverted; opening a page with another verb uses the file as it is.
    if (verb == "print" || verb == "printto")
      if (std::optional<conversion::Conversion> kind = conversion::SeparatorPageConversion(file))
        return PrintAsPdf(verb, file, *kind, arguments);
    ShellRequest request;
    request.verb = verb;
    request.file = file;
    request.arguments = arguments;
    request.wait = wait;
    // The callback lets window messages through while the launcher is busy.
    ShellOutcome outcome = parts_.Launcher().Execute(request, [] { ui::PumpMessages(); });
    // Written on each launch, also with an empty text, so an old error is not shown for a later
    // page.
    lastError_ = outcome.result > 32 ? std::string() : outcome.error;
    if (!outcome.error.empty()) TraceLine("Separator page: " + outcome.error);
    return outcome.result;
  }

  // A web page or word-processor page is made into a PDF first, and the job
  // of that PDF stands for the page when the queue is looked at.
  int PrintAsPdf(const std::string& verb, const std::string& page, conversion::Conversion kind,
                 const std::vector<std::string>& arguments) {
    std::string why;
    const std::string pdf = ConvertPageToPdf(d_, page, kind, why);
    // An empty name means that the conversion failed; nothing is launched, and the reason is kept
    // for PrintErrorText.
    if (pdf.empty()) {
      lastError_ = why;
      TraceLine("Separator page: " + page + ": " + why);
      return kShellFailed;
    }
    // Taken before the launch, so that the search afterwards starts at this sequence number and
    // passes over earlier jobs for a PDF of the same name.
    const long from = spooler::NextOwnJobSequence();
    ShellRequest request;
    request.verb = verb;
    request.file = pdf;
    request.arguments = arguments;
    ShellOutcome outcome = parts_.Launcher().Execute(request, [] { ui::PumpMessages(); });
    lastError_ = outcome.result > 32 ? std::string() : outcome.error;
    if (!outcome.error.empty()) TraceLine("Separator page: " + outcome.error);
    // The job was sent under the PDF's name. Noting it under the page's name as well lets a queue
    // check for the page find it.
    if (outcome.result > 32)
      if (std::optional<spooler::OwnJob> own = spooler::FindOwnJob(pdf, from))
        spooler::NoteOwnJob(own->destination, page, own->id);
    // The print server has the PDF's bytes once the job was taken.
    RemoveConvertedRowPdf(pdf);
    return outcome.result;
  }

  MainDialog& d_;
  PrintEngineParts& parts_;
  PrintPassSteps& steps_;
  std::function<SpoolProgress*()> passProgress_;
  std::string lastError_;
};

WindowSeparatorPages::WindowSeparatorPages(MainDialog& window, PrintRunState& run, PrintEngineParts& parts,
                                           PrintPassSteps& steps, std::function<SpoolProgress*()> passProgress)
    : d_(window), host_(std::make_unique<Host>(window, parts, steps, std::move(passProgress))) {
  // Built in the body because it needs the finished host. The window's file list must already
  // exist, as it is dereferenced here.
  pages_ = std::make_unique<SeparatorPages>(run, window.m_GeneralSetup, *window.m_pFileList, *host_);
}

// Defined here, where Host is a complete type, because destroying a unique_ptr to it requires
// that.
WindowSeparatorPages::~WindowSeparatorPages() = default;

// Values are listed in the order of the struct's fields. The folder-change switch comes from the
// loaded setup, the others from the working copy that a row's text can override.
SeparatorPageSettings WindowSeparatorPages::BeforeSettings() const {
  const SeparatorSetup& work = d_.m_SeparatorSetupWork;
  return {work.separatorBefore, work.separatorBeforeSettings, work.templateBefore, work.generateBefore,
          d_.m_SeparatorSetup.printOnDirChangeOnly, work.separatorRequestedOnly};
}

// Same sources as BeforeSettings, with the fields for the page after a file; the requested-only
// switch is shared by both.
SeparatorPageSettings WindowSeparatorPages::AfterSettings() const {
  const SeparatorSetup& work = d_.m_SeparatorSetupWork;
  return {work.separatorAfter, work.separatorAfterSettings, work.templateAfter, work.generateAfter,
          d_.m_SeparatorSetup.printOnDirChangeOnlyAfter, work.separatorRequestedOnly};
}

// Translates between two separate enums, so the page logic need not know the pass's types. The
// go-on case leaves the switch and returns below.
PrintPassSteps::SeparatorOutcome WindowSeparatorPages::PrintSeparatorBefore(int row) {
  switch (pages_->PrintSeparatorBefore(row, BeforeSettings())) {
    case SeparatorPages::Outcome::kStopPass: return PrintPassSteps::SeparatorOutcome::kStopPass;
    case SeparatorPages::Outcome::kSkipRow: return PrintPassSteps::SeparatorOutcome::kSkipRow;
    case SeparatorPages::Outcome::kGoOn: break;
  }
  return PrintPassSteps::SeparatorOutcome::kGoOn;
}

void WindowSeparatorPages::PrintSeparatorAfter(int row, const std::string& file, const std::string& nextFile,
                                               int useNextFilePathInfo, int afterRow) {
  pages_->PrintSeparatorAfter(row, file, nextFile, useNextFilePathInfo, afterRow != 0, AfterSettings());
}

// Knows two keys and answers 1 or 0; any other key gives 0, the same as a switch that is off.
int WindowSeparatorPages::WorkingValue(const std::string& key) {
  const SeparatorSetup& work = d_.m_SeparatorSetupWork;
  if (key == "ACTIONAFTERFILEACTIONFIRST") return work.actionAfterFileActionFirst ? 1 : 0;
  if (key == "USENEXTFILEPATHINFO") return work.useNextFilePathInfo ? 1 : 0;
  return 0;
}

void WindowSeparatorPages::ClearAfterFolder() { pages_->ClearAfterFolder(); }

void WindowSeparatorPages::PrintMonitorSeparator(int profile, const std::string& params) {
  // A monitor worker prints the page once for consecutive calls with the same profile. The profile
  // is remembered before printing, so a failed page is not tried again by the next such call.
  if (g_MonitorWorkerMode && LastMonitorSeparatorProfile() == profile) return;
  RememberMonitorSeparatorProfile(profile);
  // Quiet mode is switched on for workers and not reset here.
  if (g_PrintWorkerMode || g_MonitorWorkerMode) d_.m_GeneralSetup.quietMode = 1;
  MonitorSeparator& working = d_.m_MonitorSeparator;
  // Starts from the working values, lets the parameters change them and stores the result back, so
  // a value the parameters leave alone carries over to the next call.
  MonitorSeparatorPage page{working.GenerateOnTheFly, working.SeparatorFile, working.SeparatorPrsFile,
                            working.TemplateFile};
  ApplyMonitorSeparatorOptions(params, page);
  working.GenerateOnTheFly = page.generate;
  working.SeparatorFile = page.page;
  working.SeparatorPrsFile = page.prs;
  working.TemplateFile = page.templateFile;

  // Must outlive the window made on the next line, which refers to it; the window is deleted below
  // before this goes out of scope.
  SpoolProgress progress;
  auto* window = new SpoolAnimation(progress, &d_);
  SpoolAnimation* previous = d_.m_pSpoolAnimation;
  // Created even when it is not shown, so that SetAction has a window to refresh. The previous one
  // is put back afterwards.
  d_.m_pSpoolAnimation = window;
  if (!d_.m_GeneralSetup.quietMode && !g_PrintWorkerMode && !g_MonitorWorkerMode) window->show();
  ui::PumpMessages();
  // Set only around the print call: it points to a local object and would dangle if left in the
  // host.
  host_->ownProgress = &progress;
  const bool sent = pages_->PrintMonitorSeparator(page);
  host_->ownProgress = nullptr;
  // Passes a stop pressed in this window on to the global flag, and clears the flag when it was
  // not pressed.
  g_bStop = progress.StopPressed();
  d_.m_pSpoolAnimation = previous;
  window->hide();
  delete window;
  // When no page was sent, both rate timers are stopped; after a sent page they are left alone.
  if (!sent) {
    d_.KillTimer(kRateCount1);
    d_.KillTimer(kRateCount2);
  }
}

}  // namespace tkr
