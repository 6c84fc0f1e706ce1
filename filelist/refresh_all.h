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

}  // namespace tkr
