#pragma once
// Page counts of the documents on the list, by their type. A PDF count is 0
// when no reader can count it (encrypted, damaged); PostScript and PCL give
// -1 when the file cannot be opened.
#include <functional>
#include <string>

namespace tkr {

// PDF: the PDF reader first, the program's own reader when it finds no page.
int CountPdfPages(const std::string& path, const std::string& openPassword);
// The "Processing..." window that names the PDF being counted belongs to the
// settings dialogs; counting only opens and closes it. Absent parts are skipped.
struct ProcessingWindowHooks {
  std::function<void(const std::string& path)> open;
  std::function<void()> close;
  // A folder scan is showing its own status window, which stands in for it.
  std::function<bool()> folderScanShowing;
  std::function<void()> pumpMessages;
};
// CountPdfPages with the window shown while it runs, unless `quietMode`
// (QUIETMODE) is on or a folder scan shows its own window.
int CountPdfPagesShown(const std::string& path, const std::string& openPassword, bool quietMode,
                       const ProcessingWindowHooks& window);
// PostScript: the "%%Pages:" comment in the first 4 KB, or in the last 59
// bytes after "%%Pages: (atend)"; 0 when the file does not begin "%!PS".
int CountPostScriptPages(const std::string& path);
// PCL: "PAGE n of m" in the last 30 bytes gives m.
int CountPclPages(const std::string& path);
// The status line while the title scan runs.
inline constexpr const char* kTitleScanStatus = "Scanning PDF for Document Title";
// The /Title of a PDF, empty when none. `stopRequested` ends the scan early;
// `pump` runs between steps; `status` shows kTitleScanStatus at the start and
// again at each "/" so the line survives other messages during a long scan.
std::string ReadPdfDocumentTitle(const std::string& path, const std::function<bool()>& stopRequested = {},
                                 const std::function<void()>& pump = {},
                                 const std::function<void(const std::string&)>& status = {});

}  // namespace tkr
