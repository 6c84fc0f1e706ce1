/*
 * Joins the directive items, the default printer switch and the document markers to the main
 * window. Small adapters forward each request to the window's printer services, list and dialogs
 * or to the print engine's parts, and supply a fallback where a service may be absent. The free
 * functions at the end build these adapters for a single call, so what lasts between rows lives in
 * the window, the run state and the engine parts, not here.
 */
#include "app/shell/directive_wiring.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "app/shell/main_dialog.h"
#include "app/shell/missing_part.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/pdf_print_settings_commands.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/services.h"
#include "settings/dialogs/small_prompts.h"
#include "settings/inkwarden_settings.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "documents/pdf/pdf_print_settings.h"
#include "platform/ui/message_pump.h"
#include "printengine/pass/document_markers.h"
#include "printengine/run_state.h"
#include "settings/default_setups.h"
#include "printers/main_printer_services.h"

namespace tkr {

namespace {

// Adds the line end itself, so callers pass bare lines.
void TraceLine(const std::string& line) {
  if (SupportTraceOn()) SupportTrace(line + "\r\n");
}

// The window's printer settings; without them nothing can be set.
class WindowDirectivePrinter final : public DirectivePrinter {
 public:
  explicit WindowDirectivePrinter(MainDialog& d) : d_(d) {}

  // Success is read from the printer status after the call: -1 means the switch failed and gives
  // 1. The status is copied to the window in both cases, so the two stay equal.
  int SetDefaultPrinter(const std::string& name) override {
    if (!p()) return 1;
    p()->SetDefaultPrinter(name);
    d_.m_nPrinterStatus = d_.m_PrinterSettings.printerStatus;
    return d_.m_PrinterSettings.printerStatus == -1 ? 1 : 0;
  }
  // Without printer services the result is an errno value, the kind of number PrintErrorText can
  // put into words.
  int LoadPrinterSettings(const std::string& path) override { return p() ? p()->LoadPrinterSettings(path) : ENODEV; }
  int SavePrinterSettings(const std::string& path) override { return p() ? p()->SavePrinterSettings(path) : 1; }
  // Here 1 means loaded, the reverse of the setters around it, where 1 is the failure; a missing
  // service therefore gives 0.
  int LoadTrayFile(const std::string& path) override { return p() && p()->LoadTrayFile(path) == 1 ? 1 : 0; }
  int SetPaperOrientation(int v) override { return p() ? p()->SetPaperOrientation(v) : 1; }
  int SetPaperColor(int v) override { return p() ? p()->SetPaperColor(v) : 1; }
  int SetPaperScale(int v) override { return p() ? p()->SetPaperScale(v) : 1; }
  int SetPaperSize(int v) override { return p() ? p()->SetPaperSize(v) : 1; }
  int SetCopies(int v) override { return p() ? p()->SetCopies(v) : 1; }
  int SetDuplex(int v) override { return p() ? p()->SetDuplex(v) : 1; }
  std::string GetPrinterName() override { return p() ? p()->GetPrinterName() : std::string(PrinterSettings::kNotSet); }
  // Only the main printer services know this name; with another kind of service, or none, the cast
  // gives null and the answer is "".
  std::string RequestedPrinterName() override {
    auto* main = dynamic_cast<printers::MainPrinterServices*>(p());
    return main ? main->Object().DefaultPrinterName() : std::string();
  }

 private:
  // Fetched anew at each use and possibly null, so every caller tests it first.
  PrinterServices* p() { return d_.m_pPrinterServices.get(); }
  MainDialog& d_;
};

class WindowDirectiveHost final : public DirectiveHost {
 public:
  WindowDirectiveHost(MainDialog& d, PrintEngineParts& parts) : d_(d), parts_(parts) {}

  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  void SendNetworkLogLine(const std::string& line) override { d_.LoopHost().SendNetworkLogLine(line); }
  void Trace(const std::string& line) override { TraceLine(line); }
  void PumpMessages() override { ui::PumpMessages(); }
  void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void CloseAcrobat() override { parts_.CloseAcrobat(); }
  int CountQueueJobs(const std::string& printer) override { return parts_.CountQueueJobs(printer); }
  bool WaitUntilPrintWorkersDone() override { return parts_.WaitUntilPrintWorkersDoneOrStop(); }
  void SetProgressText(const std::string& text) override { parts_.SetActionText(text); }
  // Uses up the press: after one true answer the next call gives false until Skip is pressed
  // again.
  bool TakeSkip() override {
    if (!parts_.SkipPressed()) return false;
    parts_.ClearSkip();
    return true;
  }
  bool StopRequested() override { return parts_.StopPressed(); }
  std::string LoadPdfPrintSettingsFile(const std::string& path) override {
    return tkr::LoadDirectivePdfPrintSettings(d_, path);
  }
  // An empty answer means success, so a failed load without a reason must still get a text of its
  // own.
  std::string LoadInkwardenSettings(const std::string& path) override {
    std::string why;
    if (InkwardenProLoadSettings(path, &why)) return {};
    return why.empty() ? "cannot read the PDF printer settings file " + path : why;
  }
  int AskCopies() override {
    // No one to answer: the copies stay as they are.
    if (ui::IsSilent() || g_PrintWorkerMode || g_MonitorWorkerMode || g_ServiceMode) {
      TraceLine("n.papercopies: the number of copies was not asked for (no one to answer)");
      return 0;
    }
    CopiesDialog dialog(&d_);
    // A cancelled dialog gives 0, the same answer as when no one was asked.
    return dialog.DoModal() != 0 ? dialog.m_nCopies : 0;
  }
  std::string PrintErrorText(int error) override {
    // This code is the settings object's own and not an errno value, so it is caught before
    // strerror would give it an unrelated text.
    if (error == printers::PrinterSettingsObject::kDamagedFile) return "Error - the printer settings file is damaged";
    return "Error - cannot load the printer settings file: " + std::string(std::strerror(error));
  }
  // The qualifier is needed: a plain SettingsFile would find this member first and call itself
  // without end.
  std::string SettingsFile(const std::string& name) override { return tkr::SettingsFile(name); }
  void SetStopOnError(bool on) override { d_.m_bStopOnError = on ? 1 : 0; }
  // The window's total is taken from the list before the controls are refreshed, so that they do
  // not work from the old count.
  void RowRemoved() override {
    d_.m_nTotalItems = d_.m_pFileList->GetItemCount();
    d_.RefreshControls();
  }
  int WorkerThreadsSetting() override { return d_.m_GeneralSetup.rovadididiThreads; }
  void SetWindowResult(int result) override { d_.m_nExitResult = result; }

 private:
  MainDialog& d_;
  PrintEngineParts& parts_;
};

// Ties the three parts together for one call. Members are built in the order they are declared,
// and `items` is given `printer` and `host`, so it must stay last.
struct WindowDirectives {
  WindowDirectives(MainDialog& d, PrintRunState& run, PrintEngineParts& parts)
      : printer(d), host(d, parts), items(*d.m_pFileList, d.m_GeneralSetup, run, printer, host) {}
  WindowDirectivePrinter printer;
  WindowDirectiveHost host;
  DirectiveItems items;
};

class WindowMarkerHost final : public DocumentMarkerHost {
 public:
  explicit WindowMarkerHost(MainDialog& d) : d_(d) {}
  int SetCopies(int copies) override { return d_.m_pPrinterServices ? d_.m_pPrinterServices->SetCopies(copies) : 1; }
  void Trace(const std::string& line) override { TraceLine(line); }
  // Notes which options the file gave before the interpreter gets them. The test is on the prefix
  // and is case-sensitive: tokens "-C2" and "-Rx" leave addon_ false and set processing_. The
  // notes only ever switch on, for as long as this host lives.
  void RunDocumentOptions(const std::vector<std::string>& tokens) override {
    for (const std::string& t : tokens) {
      addon_ = addon_ || t.rfind("-A", 0) == 0;
      processing_ = processing_ || t.rfind("-R", 0) == 0;
    }
    if (tokens.empty()) return;
    if (Services().runDocumentCommandLine) Services().runDocumentCommandLine(d_, tokens);
    else ReportMissingPart("ApplyDocumentCommandFile", "the command-line interpreter");
  }
  // The values count only where the file gave them: the program's own "-A"
  // and "-R" are not the document's.
  std::string CommandLineAddonParams() override {
    // The text comes from the window's setup at the time of asking, not from the tokens, so it
    // shows what the interpreter stored there.
    return addon_ && d_.m_pDefaultAddonSetup ? d_.m_pDefaultAddonSetup->commandLineParameters : std::string();
  }
  std::string CommandLineProcessingParams() override {
    return processing_ && d_.m_pDefaultProcessingSetup ? d_.m_pDefaultProcessingSetup->commandLineParameters
                                                       : std::string();
  }

 private:
  MainDialog& d_;
  bool addon_ = false;
  bool processing_ = false;
};

}  // namespace

int ParseRepeatCopiesMarker(MainDialog& d, const std::string& name, int& count) {
  WindowMarkerHost host(d);
  return DocumentMarkers(*d.m_pFileList, host).ParseRepeatCopiesMarker(name, count);
}

int ApplyDocumentCommandFile(MainDialog& d, const std::string& name, int row) {
  // A new host for each document starts with both option notes off, so one file's "-A" or "-R"
  // does not count for the next.
  WindowMarkerHost host(d);
  return DocumentMarkers(*d.m_pFileList, host).ApplyDocumentCommandFile(name, row);
}

DirectiveItems::Outcome ApplyWindowDirectiveRow(MainDialog& d, PrintRunState& run, PrintEngineParts& parts, int row) {
  WindowDirectives w(d, run, parts);
  return w.items.ApplyRow(row);
}

void ApplyWindowDirectiveItem(MainDialog& d, PrintRunState& run, PrintEngineParts& parts, const std::string& name) {
  WindowDirectives w(d, run, parts);
  w.items.ApplyItem(name);
}

int DPSetDefaultPrinter(MainDialog& d, PrintRunState& run, PrintEngineParts& parts, const std::string& printer) {
  WindowDirectives w(d, run, parts);
  // The switch also receives the directive items, because the text may name an item instead of a
  // printer.
  return DefaultPrinterSwitch(run, w.printer, w.host, w.items).Switch(printer);
}

std::string LoadDirectivePdfPrintSettings(MainDialog& d, const std::string& path) {
  // Hands the path to the window's PDF settings loader and passes its answer on unchanged.
  return tkr::LoadPdfPrintSettingsFile(d, path);
}

}  // namespace tkr
