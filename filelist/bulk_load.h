#pragma once
// "Bulk Load Files...": the choices it asks for and the folder scan it runs.
// The dialogs themselves belong to the window; this holds the order of the
// steps and what each answer does.
#include <functional>
#include <optional>
#include <string>

namespace tkr {

// The modeless "Scanning" window of a folder scan, when the window has one.
struct ScanWindowHooks {
  std::function<void(const std::string& folder, bool hideHint)> open;
  std::function<void()> close;
  std::function<bool()> isOpen;
  std::function<bool()> stopPressed;
  std::function<void(const std::string& folder)> showFolder;
};

// The answer of the "File Type" dialog.
struct FileTypeChoice {
  std::string type;  // as shown or typed: "ALL", "PDF", "docx" ...
  bool subFolders = true;
  bool clearList = true;
};

struct BulkLoadHooks {
  std::function<bool()> monitorOrSchedulerRunning;
  // Switches the monitor and the scheduler off and tells the user so.
  std::function<void()> stopMonitorAndScheduler;
  std::function<std::optional<FileTypeChoice>()> askFileType;
  // The folder chooser, starting in `start`; nullopt on Cancel.
  std::function<std::optional<std::string>(const std::string& start)> chooseFolder;
  std::function<std::string()> lastFolder;                   // BULKLOADDIR
  std::function<bool(const std::string& folder)> keepFolder;  // stores and saves it; false when not saved
  std::function<bool()> noPdfPages;
  std::function<void(const std::string& text)> message;
  std::function<void(const std::string& text)> status;
  std::function<void()> deleteAllRows;
  std::function<void(bool)> setScanning;  // the scanning-in-progress flag
};

// The type text a bulk load scans for: "." and the lower-case type, "." for "ALL".
std::string BulkLoadTypeText(const std::string& chosenType);

// Runs the command; `scan` walks the folder (folder, type text, sub-folders).
// The list is emptied only once a folder was chosen and can be read.
void RunBulkLoad(const BulkLoadHooks& hooks, const ScanWindowHooks& window,
                 const std::function<void(const std::string&, const std::string&, bool)>& scan);

}  // namespace tkr
