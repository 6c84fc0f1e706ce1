#pragma once
// Two diagnostics around Acrobat and Reader windows: a trace listing of them
// before a file is moved, and the test whether one of them still shows a
// printed file (or any document) before the spooler check counts a print as
// done.
//
// The titles of the desktop's top-level windows, first to last in stacking
// order, come from the caller: the desktop layer lists them when there is a
// display, and with none there are no windows.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tkr {

using WindowTitleLister = std::function<std::vector<std::string>()>;

// True when the title is that of an Acrobat or Reader document window: it
// begins "Acrobat", "Adobe Acrobat" or "Adobe Reader", names none of their
// helper programs, and is not the bare title of an application or helper
// window.
bool IsAcrobatDocumentTitle(std::string_view title);

// Traces "Listing Acrobat windows: <title>" for every window whose title
// contains "Acrobat" (only while the trace is on).
void ListAcrobatWindows(const WindowTitleLister& titles);

// True when a window's title contains the (non-empty) file text, or is an Acrobat or
// Reader document window. Only looked at while PDF files are printed through
// Adobe Reader (`pdfThroughReader`); false at once otherwise.
bool FindFileInAcrobatWindows(const std::string& file, bool pdfThroughReader, const WindowTitleLister& titles);

}  // namespace tkr
