/*
 * Lets add-on modules work on a row's document before it prints and carries their output back into
 * the run state. PreProcessDocument offers the document to the WQX module first; if that does not
 * take it, a row with processing parameters goes to the PDF module or else to the forms module.
 * These two hand their output back through the list row, which TakeDocumentFromRow reads
 * afterwards.
 */
#include "app/shell/pre_processing.h"

#include "printengine/methods/addon_module.h"
#include "app/shell/main_dialog.h"
#include "core/support_trace.h"
#include "core/addon_entries.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/filelist_services.h"
#include "filelist/file_rows.h"
#include "platform/ui/message_pump.h"
#include "printengine/pass/run_helpers.h"
#include "printengine/run_state.h"
#include "printers/main_printer_services.h"

namespace tkr {

namespace {

void Trace(const std::string& line) {
  if (SupportTraceOn()) SupportTrace(line + "\r\n");
}

// The module may have put its output in the row's Filename: the row prints
// that, except the merged file of "print as one", which stays what prints
// (its row is deleted with it afterwards). The pages are counted again when
// they were not known.
void TakeDocumentFromRow(MainDialog& d, PrintRunState& st, int row) {
  ColorListCtrl& list = *d.m_pFileList;
  // A converted row prints its converted file; the Filename cell counts only for rows that were
  // not converted.
  if (!IsMergedFileName(st.printFilename))
    st.printFilename = st.ConvertedToPdf ? st.ConvertedFile : list.GetItemText(row, col::kFilename);
  // Must follow the assignment above, since the pages counted are those of the file that will
  // print. With noPdfPages set, the unknown mark stays in the cell.
  if (list.GetItemText(row, col::kPages) == rowtext::kUnknownPages && !d.m_GeneralSetup.noPdfPages &&
      d.m_pFileListServices)
    list.SetItemText(row, col::kPages, FormatPages(d.m_pFileListServices->GetPageCount(st.printFilename),
                                                   d.m_GeneralSetup.pageMask != 0));
}

// A module without an IsFileType entry takes no file.
bool ModuleTakesFile(AddonModule& module, const std::string& file) {
  auto* isFileType = module.EntryAs<TkrAddonIsFileType>("IsFileType");
  if (!isFileType) return false;
  AddonTextBuffer name(file);
  return isFileType(name.bytes) != 0;
}

}  // namespace

int PreProcessDocument(MainDialog& d, PrintRunState& st, int row) {
  ColorListCtrl& list = *d.m_pFileList;
  int printResult = 0;
  Trace("Checking for pre-processing: " + st.printFilename + ", processing params: '" + st.processingParams + "'");
  if (!st.processingParams.empty()) {
    list.SetItemText(row, col::kStatus, "Processing");
    ui::PumpMessages();
  }
  // In the main process of a multi-process pass the worker that gets the row
  // runs the modules.
  if (!g_PrintWorkerMode && !g_multiThreadingDisable) return printResult;

  auto* language = d.m_AddonWQX.EntryAs<TkrAddonGetLanguageToPrint>("GetLanguageToPrint");
  // The WQX module takes the document only when it reports a language of 1 or more and no error is
  // pending. It then ends the step, so the PDF and forms modules never see the row.
  if (!g_bError && d.m_AddonWQX.Loaded() && language && language() >= 1) {
    list.SetItemText(row, col::kStatus, "Processing PDF");
    ui::PumpMessages();
    Trace("PJL, PDF - Pre processing file: " + st.printFilename);
    // The entry's result is not kept: the row's result stays 0 on this path.
    if (auto* print = d.m_AddonWQX.EntryAs<TkrAddonPrintFile>("PrintFile")) {
      AddonTextBuffer name(st.printFilename);
      print(name.bytes);
    }
    return printResult;
  }
  if (st.processingParams.empty()) return printResult;

  AddonTextBuffer folder(SettingsFile(""));
  // The order matters for a file both modules accept: it goes to the PDF module, and the forms
  // module is asked only when that one is not loaded or declines.
  if (d.m_AddonProcessingPDF.Loaded() && ModuleTakesFile(d.m_AddonProcessingPDF, st.printFilename)) {
    if (auto* setParams = d.m_AddonProcessingPDF.EntryAs<TkrAddonSetParams>("SetParams"))
      setParams(st.processingParams.c_str());
    // Stays empty when the window's printer services are not a MainPrinterServices; the module
    // then gets an empty tray name.
    std::string tray;
    if (auto* printers = dynamic_cast<printers::MainPrinterServices*>(d.m_pPrinterServices.get()))
      tray = printers->Object().GetTrayName(printers->Object().GetPrinterName());
    d.SetStatusText("Pre processing file: " + st.printFilename);
    Trace("PDF - Pre processing file: " + st.printFilename);
    if (auto* printItem = d.m_AddonProcessingPDF.EntryAs<TkrAddonPrintFileItemPdf>("PrintFileItem")) {
      AddonTextBuffer name(st.printFilename), trayName(tray);
      // An exception leaves printResult at 0, so the steps below run as they do after a result of
      // 0.
      try {
        printResult = printItem(name.bytes, row, trayName.bytes, folder.bytes);
      } catch (...) {
        Trace("PDF - Pre processing file: " + st.printFilename + " failed!!, result: " + std::to_string(printResult));
      }
    }
    // The module's -2 becomes a row error: the global error flags and the row's text are set, and
    // the caller sees 2.
    if (printResult == -2) {
      Trace("Problem with processing parameters, command not found, params: " + st.processingParams);
      g_bError = 1;
      g_bErrorCode = 2;
      st.RowErrorText = "Problem with processing parameters, command not found.";
      printResult = 2;
    }
    // Only -1 leaves the document as it was. A -2 has become 2 by now, so the row is read back in
    // that case too.
    if (printResult != -1) TakeDocumentFromRow(d, st, row);
    Trace("PDF - Pre processing file: " + st.printFilename + " done!, result: " + std::to_string(printResult));
  } else if (d.m_AddonProcessingForms.Loaded() && ModuleTakesFile(d.m_AddonProcessingForms, st.printFilename)) {
    if (auto* setParams = d.m_AddonProcessingForms.EntryAs<TkrAddonSetParams>("SetParams"))
      setParams(st.processingParams.c_str());
    d.SetStatusText("Pre processing file: " + st.printFilename);
    Trace("Forms - Pre processing file: " + st.printFilename);
    if (auto* printItem = d.m_AddonProcessingForms.EntryAs<TkrAddonPrintFileItemForms>("PrintFileItem")) {
      AddonTextBuffer name(st.printFilename);
      printResult = printItem(name.bytes, row, folder.bytes);
    }
    // Unlike the PDF branch, this reads the row back whatever the module returned.
    TakeDocumentFromRow(d, st, row);
    Trace("Forms - Pre processing file: " + st.printFilename + " done!");
  }
  return printResult;
}

}  // namespace tkr
