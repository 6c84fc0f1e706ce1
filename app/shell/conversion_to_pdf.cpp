/*
 * Turns documents and separator pages into PDFs for the main window. Each conversion builds a host
 * over the window and a pass for that one call, runs it on the window's conversion options, and
 * turns the result into a file name, a flag or an error text. The host carries the pass's requests
 * for cells, status text, tracing and module calls back to the window. Conversion and clean-up use
 * the same private work folder, and an empty folder name means that it could not be had.
 */
#include "app/shell/conversion_to_pdf.h"

#include "printengine/methods/addon_module.h"
#include "app/shell/main_dialog.h"
#include "core/support_trace.h"
#include "core/addon_entries.h"
#include "documents/conversion/pdf_conversion.h"
#include "filelist/file_rows.h"
#include "app/shell/filelist_wiring.h"
#include "platform/core/paths.h"
#include "platform/ui/message_pump.h"
#include "printengine/run_state.h"

namespace tkr {

namespace {

class WindowConversionHost final : public conversion::ConversionHost {
 public:
  explicit WindowConversionHost(MainDialog& d) : d_(d) {}
  std::string Cell(int row, int column) override { return d_.m_pFileList->GetItemText(row, column); }
  void SetCell(int row, int column, const std::string& text) override {
    d_.m_pFileList->SetItemText(row, column, text);
  }
  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  bool TraceOn() override { return SupportTraceOn(); }
  void Trace(const std::string& line) override { SupportTrace(line); }
  void StopOnErrorCheck(int row) override { ColorWindowRow(d_, row); }
  bool WqxLoaded() override { return d_.m_AddonWQX.Loaded(); }
  // A module without this entry is passed over silently; the text buffer lasts only until the
  // entry returns.
  void SetLastTypeConverted(const std::string& extension) override {
    if (auto* entry = d_.m_AddonWQX.EntryAs<TkrAddonSetLastTypeConverted>("SetLastTypeConverted")) {
      AddonTextBuffer text(extension);
      entry(text.bytes);
    }
  }
  void SetLastExcelExitCode(int code) override {
    if (auto* entry = d_.m_AddonWQX.EntryAs<TkrAddonSetLastExcelExitCode>("SetLastExcelExitCode")) entry(code);
  }
  void PumpMessages() override { ui::PumpMessages(); }
  void LogProblem(const std::string& text) override {
    d_.m_LogWriters.WriteAppLog(text);
    if (SupportTraceOn()) SupportTrace(text + "\r\n");
  }

 private:
  MainDialog& d_;
};

// Turns the exception of an unavailable work folder into "", which callers test for or pass on in
// the setup.
std::string WorkFolderOrEmpty() {
  try {
    return paths::PrivateWorkFolder();
  } catch (std::exception&) {
    return {};
  }
}

}  // namespace

std::string ConvertRowToPdf(MainDialog& window, const std::string& document, unsigned char& converted, int row) {
  converted = 0;
  WindowConversionHost host(window);
  conversion::ConversionSetup setup;
  setup.installFolder = paths::InstallFolder();
  setup.workFolder = WorkFolderOrEmpty();
  conversion::PdfConversion pass(host, setup);
  conversion::ConversionResult result = pass.ConvertItemToPdf(document, row, window.m_ConversionOptions);
  converted = result.converted ? 1 : 0;
  // A failure is reported apart from "not converted": a document that no conversion takes leaves
  // the error flags alone. The flags are only set here, so an earlier row's error is not cleared
  // by a later success.
  if (result.failed) {
    window.m_PrintRun.RowErrorText = result.errorText;
    badPDFFile = 1;
    g_bError = 1;
  }
  return result.file;
}

std::string ConvertPageToPdf(MainDialog& window, const std::string& page, conversion::Conversion kind,
                             std::string& why) {
  WindowConversionHost host(window);
  conversion::ConversionSetup setup;
  setup.installFolder = paths::InstallFolder();
  setup.workFolder = WorkFolderOrEmpty();
  conversion::PdfConversion pass(host, setup);
  conversion::ConversionResult result = pass.ConvertPage(kind, page, window.m_ConversionOptions);
  // Unlike a row, a page leaves the run's error flags alone and reports only through `why`, which
  // keeps its old text on success. A result without its own text gets the general one for this
  // kind.
  if (!result.converted) {
    why = result.errorText.empty() ? conversion::FailureText(kind) : result.errorText;
    return {};
  }
  return result.file;
}

void RemoveConvertedRowPdf(const std::string& pdf) {
  std::string folder = WorkFolderOrEmpty();
  // The folder is handed over with the name, so without a work folder nothing is removed.
  if (!folder.empty()) conversion::RemoveConvertedPdf(pdf, folder);
}

void RemoveStaleConversions() {
  std::string folder = WorkFolderOrEmpty();
  if (!folder.empty()) conversion::RemoveStaleConversionFolders(folder);
}

}  // namespace tkr
