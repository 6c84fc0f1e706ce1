#pragma once
// "Refresh ALL": counts the pages of every row again and resets each row's
// status and colour from what is on disk now.
#include <string>

#include "filelist/file_inserter.h"

namespace tkr {

class ColorListCtrl;

// Opens `path` for reading and closes it again: 0 when it opened. Otherwise
// the row's Selected cell becomes "No", the system's error code goes to the
// trace, and -1 is returned. A name that is not a regular file counts as one
// that cannot be opened.
int CheckForFile(ColorListCtrl& list, const std::string& path, int row, const InsertHooks& hooks);

// Every row, first to last, with the list's redraw held until the end. Uses
// the page-count settings of `settings` and, of `hooks`, monitorRunning (rows
// the monitor set to "No" keep their status), trace and the colour hooks.
void RefreshAll(ColorListCtrl& list, const InsertSettings& settings, const InsertHooks& hooks);

// "Refresh Page Counts": every row, first to last. A row whose name ends in
// ".pdf", ".PDF" or ".Pdf" gets its page count (unless NOPDFPAGES), any other
// row only the test that its file opens (a file that does not sets the row's
// Selected cell to "No"). The status becomes "Ready" (rows the running
// monitor set to "No" keep theirs), or "No File." for a file that is missing
// or empty; then the row is coloured again. The list is redrawn at the end.
void RefreshPageCounts(ColorListCtrl& list, const InsertSettings& settings, const InsertHooks& hooks);

}  // namespace tkr
