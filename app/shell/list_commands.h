#pragma once
// The list's commands of the main window (File > Bulk Load Files..., the
// batch file commands) and the parts of other areas the list asks for
// through hooks: the File Type dialog, the Scanning window, the file-name
// pattern test and the remembered bulk-load folder.
#include <functional>
#include <optional>
#include <string>

#include "filelist/bulk_load.h"

namespace tkr {

class MainDialog;

struct ListDialogHooks {
  // Dialog 156 "File Type"; nullopt when cancelled.
  std::function<std::optional<FileTypeChoice>(MainDialog&)> askFileType;
  // The modeless Scanning window (dialog 159).
  ScanWindowHooks scanWindow;
  // The file-name pattern test of folder scans; empty: the type test alone.
  std::function<bool(const std::string& pattern, const std::string& lowerPath)> matchFileNamePattern;
  // misc.ini's "BULKLOADDIR": read, and stored and saved (false when not saved).
  std::function<std::string(MainDialog&)> bulkLoadFolder;
  std::function<bool(MainDialog&, const std::string&)> keepBulkLoadFolder;
  // A web address downloaded into the Temp folder: the local file, "" when it
  // could not be had.
  std::function<std::string(MainDialog&, const std::string& address)> downloadJobFile;
};

// What the batch-file commands of the window reach.
struct JobListHooks;
JobListHooks WindowJobListHooks(MainDialog& window);
struct SnapshotHooks;
SnapshotHooks WindowSnapshotHooks(MainDialog& window);

// Filled by the areas that build those parts, before the window is made.
ListDialogHooks& ListDialogs();

// What a bulk load of the window reaches.
BulkLoadHooks WindowBulkLoadHooks(MainDialog& window);

// Registers the list's command handlers with the window.
void InstallListCommands(MainDialog& window);

}  // namespace tkr
