/*
 * Runs the bulk load command as a fixed order of steps over hooks that the window supplies.
 * Whatever monitor or scheduler is running is stopped first, then the file type and the folder are
 * asked for, and a cancelled answer ends the command with the list untouched. Nearly every hook is
 * tested before its call, so an empty one skips its step or ends the command with a message;
 * `scan` alone is called untested.
 */
#include "filelist/bulk_load.h"

#include <dirent.h>

#include "platform/core/ascii_case.h"

namespace tkr {

std::string BulkLoadTypeText(const std::string& chosenType) {
  // Lower-casing comes first so that "ALL" and "All" both match the test below: "PDF" gives
  // ".pdf", "ALL" gives ".".
  std::string type = AsciiLower(chosenType);
  if (type == "all") type.clear();
  return "." + type;
}

namespace {

// Opening the directory is the test itself, so a missing folder, a plain file and a folder without
// read permission all fail alike.
bool FolderReadable(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  ::closedir(dir);
  return true;
}

// The size test keeps a root folder whole: "/data/in//" becomes "/data/in", while "/" stays "/".
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

}  // namespace

void RunBulkLoad(const BulkLoadHooks& hooks, const ScanWindowHooks& window,
                 const std::function<void(const std::string&, const std::string&, bool)>& scan) {
  auto tell = [&](const std::string& text) {
    if (hooks.message) hooks.message(text);
  };
  if (hooks.monitorOrSchedulerRunning && hooks.monitorOrSchedulerRunning() && hooks.stopMonitorAndScheduler)
    hooks.stopMonitorAndScheduler();
  if (!hooks.askFileType) return tell("The File Type dialog is not available in this version.");
  std::optional<FileTypeChoice> choice = hooks.askFileType();
  if (!choice) return;
  if (!hooks.chooseFolder) return tell("The folder chooser is not available in this version.");
  std::optional<std::string> chosen = hooks.chooseFolder(hooks.lastFolder ? hooks.lastFolder() : std::string());
  if (!chosen || chosen->empty()) return;
  const std::string folder = WithoutTrailingSlash(*chosen);
  // The old list stays until there is something to put in its place.
  if (!FolderReadable(folder)) return tell("The folder cannot be read, the list is unchanged:\n" + folder);
  if (choice->clearList && hooks.deleteAllRows) hooks.deleteAllRows();

  const bool hideWindow = hooks.noPdfPages && hooks.noPdfPages();
  if (!hideWindow && window.open) window.open(folder, false);
  if (hooks.setScanning) hooks.setScanning(true);
  scan(folder, BulkLoadTypeText(choice->type), choice->subFolders);
  // Cleared only after `scan` returns, so the flag covers the whole walk.
  if (hooks.setScanning) hooks.setScanning(false);
  if (window.close) window.close();
  if (hooks.status) hooks.status("");
  tell("Bulk Files Loaded");
  // A failed save is reported after the load, whose rows stay in the list.
  if (hooks.keepFolder && !hooks.keepFolder(folder))
    tell("The last bulk load folder could not be saved in misc.ini.");
}

}  // namespace tkr
