/*
 * Connects the merge behind "print as one" to the main window. RunPrintAsOne finds the private
 * work folder, builds a host over the window and runs a PrintAsOne, which calls back through that
 * host for conversion, downloads, page counts and the merged file's row. RemoveLeftoverMergedFiles
 * clears the same folder of merged files that ended processes left behind.
 */
#include "app/shell/print_as_one_wiring.h"

#include "app/shell/conversion_wiring.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_parts.h"
#include "core/support_trace.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "monitor/remote/http_item.h"
#include "platform/core/helper_module.h"
#include "platform/core/paths.h"
#include "printengine/merge/print_as_one.h"

namespace tkr {

namespace {

void TraceLine(const std::string& line) {
  if (SupportTraceOn()) SupportTrace(line + "\r\n");
}

class WindowPrintAsOneHost final : public PrintAsOneHost {
 public:
  WindowPrintAsOneHost(MainDialog& d, PrintEngineParts& parts, const ConvertToPdf& convert)
      : d_(d), parts_(parts), convert_(convert) {}

  void Trace(const std::string& line) override { TraceLine(line); }
  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  void SendNetworkLogLine(const std::string& line) override {
    if (d_.m_pLogServices) d_.m_pLogServices->SendNetworkLogLine(line);
  }
  // The progress window opens with the pass, after the merge: there is
  // nothing to show it in yet.
  void SetProgressAction(const std::string&) override {}
  bool WantsConversion(int, const std::string& file) override {
    return CheckToConvert(d_, ConversionFileType(file), file, kConvertAny);
  }
  std::string ConvertItemToPdf(const std::string& file, unsigned char& converted, int row) override {
    // Cleared first, so that without a conversion function the caller gets 0 and an empty path,
    // not a stale flag.
    converted = 0;
    return convert_ ? convert_(file, converted, row) : std::string();
  }
  Download DownloadHttpFile(const std::string& address) override {
    monitor::HttpListItem web;
    Download got;
    got.path = web.DownloadHttpFile(address, parts_);
    // An empty path is the only sign of failure. `stopped` then tells a requested stop from a real
    // error, and the text falls back to the code: with no lastError and code 404 it reads "Unable
    // to download web file. code: 404".
    if (got.path.empty()) {
      got.stopped = g_bStop.load() || parts_.StopRequested();
      got.error = web.lastError.empty() ? "Unable to download web file. code: " + std::to_string(web.lastDownloadCode)
                                        : web.lastError;
    }
    return got;
  }
  std::string DownloadedPath(const std::string& address) override {
    return SettingsFile("Temp") + "/" + monitor::HttpListItem{}.LocalName(address);
  }
  int GetPageCount(const std::string& file) override {
    return d_.m_pFileListServices ? d_.m_pFileListServices->GetPageCount(file) : 0;
  }
  bool InsertMergedRow(const std::string& file, int position, int likeRow) override {
    if (!d_.m_pFileListServices) return false;
    ColorListCtrl& list = *d_.m_pFileList;
    // The insertion reports nothing back here, so the count before it is kept to judge success at
    // the end.
    const int before = list.GetItemCount();
    // Both name the place for the new row. g_atEnd goes back to -1 after the insertion, so that
    // later insertions do not land at this position.
    g_atEnd = position;
    d_.m_nReplaceRow = position;
    InsertColumns columns;
    columns.moveTo = std::string(rowtext::kMoveDelete);
    // Without these a monitored folder's merged row went to whatever printer
    // the process had, not the profile's. Page ranges, moves and archive
    // options were used up by the group's rows and stay behind.
    if (likeRow >= 0 && likeRow < before) {
      // Read before the insertion, which moves the rows below it: with `position` 2 and `likeRow`
      // 4, the model row would be row 5 afterwards.
      columns.processingParameters = list.GetItemText(likeRow, col::kProcessingParameters);
      columns.printerUsed = list.GetItemText(likeRow, col::kPrinterUsed);
      columns.balancedPrinters = list.GetItemText(likeRow, col::kBalancedPrinters);
      columns.priority = list.GetItemText(likeRow, col::kPriority);
      columns.printDirect = list.GetItemText(likeRow, col::kPrintDirect);
      columns.extraOptions = list.GetItemText(likeRow, col::kExtraOptions);
      columns.colorOptions = list.GetItemText(likeRow, col::kColorOptions);
      columns.pdfPrintOptions = list.GetItemText(likeRow, col::kPdfPrintOptions);
    }
    d_.m_pFileListServices->InsertItemsIntoList(file, 1, columns);
    g_atEnd = -1;
    // Success means exactly one new row, with this file at `position`: from 7 rows the list must
    // have grown to 8. A file that was refused, or that landed elsewhere, gives false.
    return list.GetItemCount() == before + 1 && list.GetItemText(position, col::kFilename) == file;
  }
  void StopOnErrorCheck(int row) override { parts_.StopOnErrorCheck(row, 0, true, true); }
  void ColorRow(int row) override { ColorWindowRow(d_, row); }

 private:
  MainDialog& d_;
  PrintEngineParts& parts_;
  // A reference, not a copy: the function passed in must outlive the host. RunPrintAsOne's own
  // argument does, as the host is a local there.
  const ConvertToPdf& convert_;
};

// Turns the exception into a trace line and an empty string, so callers test for empty instead of
// catching.
std::string WorkFolder() {
  try {
    return paths::PrivateWorkFolder();
  } catch (const std::exception& e) {
    TraceLine(std::string("PrintasOneFile: no private work folder: ") + e.what());
    return {};
  }
}

}  // namespace

int RunPrintAsOne(MainDialog& d, PrintRunState& state, PrintEngineParts& parts, const ConvertToPdf& convert) {
  WindowPrintAsOneHost host(d, parts, convert);
  const std::string folder = WorkFolder();
  // Without the folder there is nowhere to write the merged file, so the merge is not started.
  if (folder.empty()) {
    d.SetStatusText("Print pdf's as one file: no private work folder for the merged file.");
    return 0;
  }
  // The open password comes from the settings in force, so a monitored folder's own ".pfs" file
  // counts here, not just the saved settings.
  PrintAsOne merge({*d.m_pFileList, d.m_GeneralSetup, state, host, folder, HelperModule::InstallPath("vellumcore.so"),
                    d.m_PdfPrintSettingsInForce.Current().openPassword});
  // The list is drawn again once the merge is done: drawing its rows after
  // each appended file cost more than the appending. The status line still
  // names each file as it joins.
  struct HeldRedraw {
    ColorListCtrl& list;
    // Remembers whether drawing was on: if a caller already holds it off, neither the constructor
    // nor the destructor touches it, and the caller's hold lasts. Declared after `list`, because
    // its initializer reads it.
    const bool drawing = list.updatesEnabled();
    explicit HeldRedraw(ColorListCtrl& l) : list(l) {
      if (drawing) list.SetRedraw(false);
    }
    // Runs after the return value is computed, and also when the merge throws, so the list cannot
    // stay frozen.
    ~HeldRedraw() {
      if (drawing) list.SetRedraw(true);
    }
  } held(*d.m_pFileList);
  return merge.PrintasOneFile();
}

void RemoveLeftoverMergedFiles() {
  const std::string folder = WorkFolder();
  if (folder.empty()) return;
  if (int removed = RemoveStaleMergedFiles(folder); removed > 0)
    TraceLine("Removed " + std::to_string(removed) + " merged file(s) left by an ended process");
}

}  // namespace tkr
