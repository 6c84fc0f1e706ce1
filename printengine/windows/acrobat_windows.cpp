/*
 * Judges from window titles alone whether Acrobat or Reader still shows a document. The caller's
 * lister is asked afresh at each look, so nothing is remembered between calls. The busy test takes
 * the windows in the lister's order and stops at the first whose title holds the file text or
 * passes the document title test.
 */
#include "printengine/windows/acrobat_windows.h"

#include <array>

#include "core/support_trace.h"

namespace tkr {

namespace {

// substr stops at the end of a shorter text, which then simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

constexpr std::array<std::string_view, 3> kTitleStarts = {"Acrobat", "Adobe Acrobat", "Adobe Reader"};
constexpr std::array<std::string_view, 3> kHelperPrograms = {"Acrobat Distiller", "Adobe Acrobat Updater",
                                                             "Adobe Reader Updater"};
constexpr std::array<std::string_view, 12> kBareTitles = {
    "Acrobat Reader",      "Adobe Reader",      "Adobe Acrobat",          "Adobe Acrobat Reader DC",
    "Acrobat Instance Window", "Adobe Acrobat Pro Extended", "Adobe Acrobat Pro", "Adobe Acrobat Standard",
    "Acrobat IEHelper",    "Acrobat",           "AcrobatTrayIcon",        "Acrobat Broker Msg Handling Window"};

}  // namespace

bool IsAcrobatDocumentTitle(std::string_view title) {
  bool acrobat = false;
  for (auto start : kTitleStarts) acrobat = acrobat || StartsWith(title, start);
  if (!acrobat) return false;
  for (auto helper : kHelperPrograms)
    if (Contains(title, helper)) return false;
  // Whole titles are compared here: "Adobe Reader" is refused, "Adobe Reader - [a.pdf]" passes.
  for (auto bare : kBareTitles)
    if (title == bare) return false;
  return true;
}

void ListAcrobatWindows(const WindowTitleLister& titles) {
  if (!SupportTraceOn() || !titles) return;
  for (const auto& title : titles())
    if (Contains(title, "Acrobat")) SupportTrace("Listing Acrobat windows: " + title + "\r\n");
}

bool FindFileInAcrobatWindows(const std::string& file, bool pdfThroughReader, const WindowTitleLister& titles) {
  SupportTrace("looking for file in Acrobat window: " + file + "\r\n");
  if (!pdfThroughReader || !titles) return false;
  for (const auto& title : titles()) {
    // An empty file text would be found in every title, so it must not reach the search.
    if (!file.empty() && Contains(title, file)) {
      SupportTrace("Matched file in Acrobat window: " + title + "\r\n");
      return true;
    }
    if (IsAcrobatDocumentTitle(title)) {
      SupportTrace("Matched Acrobat window busy: " + title + "\r\n");
      return true;
    }
  }
  return false;
}

}  // namespace tkr
