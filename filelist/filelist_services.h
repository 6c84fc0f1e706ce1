#pragma once
// What the application shell and the settings dialogs use of the file list
// and job files. The list subsystem implements FileListServices and installs
// it (see app/shell/services.h); until then the shell holds none and every
// caller checks. The list control itself is filelist/color_list_ctrl.h.
#include <string>

namespace tkr {

// The columns of a list row.
namespace col {
enum : int {
  kSelected = 0,      // "Yes" or "No"
  kFilename = 1,      // the row's full path
  kPages = 2,
  kStatus = 3,        // "Ready", "Portfolio", ...
  kMoveTo = 4,        // Move To Directory After Printed
  kCreatedDate = 5,
  kModifiedDate = 6,
  kAddonParameters = 7,
  kFromDirectory = 8,
  kSizeKB = 9,
  kProcessingParameters = 10,
  kPrinterUsed = 11,
  kBalancedPrinters = 12,
  kPriority = 13,
  kPrintDirect = 14,
  kMoveToOnError = 15,
  kFileTitle = 16,
  kExtraOptions = 17,
  kProfiling = 18,
  kZipOptions = 19,
  kColorOptions = 20,
  kSeparatorOptions = 21,
  kPdfPrintOptions = 22,
};
inline constexpr int kColumnCount = 23;
}  // namespace col

// The fifteen column texts that InsertItemsIntoList takes after the selected
// flag, in its argument order. An empty text leaves the column's default.
struct InsertColumns {
  std::string moveTo, fromDirectory, addonParameters, processingParameters, balancedPrinters,
      priority, printDirect, moveToOnError, extraOptions, profiling, zipOptions, colorOptions,
      printerUsed, separatorOptions, pdfPrintOptions;
  // The file was named by someone (the command line, a job file, a
  // hand-over): when it cannot be read its row still shows "No File." but
  // stays selected, so that the print run reports it as failed instead of
  // passing over it.
  bool namedFile = false;
};

class FileListServices {
 public:
  virtual ~FileListServices() = default;

  // Adds the path as rows at g_atEnd (folders, archives, job files and
  // shortcuts expand into several); selected 1 "Yes", 0 "No", 9999 replaces
  // the Filename cell of m_nReplaceRow. Returns 1.
  virtual int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) = 0;
  virtual void LoadJobFile(const std::string& jobFile, const std::string& baseFolder) = 0;
  // Loads a job file or an item; returns what the loader returns.
  virtual int LoadJobFileOther(const std::string& path, const std::string& moveTo,
                               const std::string& sourceFolder) = 0;
  virtual void LoadJobxFile(const std::string& path) = 0;
  // Adds the files of a folder as rows (the numbers: sub-folders too, the
  // caller's selected flag, the move-to code; see FileListService).
  virtual void DoScanDir(const std::string& folder, const std::string& fileType, int subFolders, int selected,
                         int moveToCode) = 0;
  virtual int GetPageCount(const std::string& path) = 0;
  virtual int CheckSnapshotAtStart() = 0;
  virtual void UpdatePrintAsOneOption(int rowCount, int a, int b) = 0;
  virtual void ParseDashNOption() = 0;
  // Sort commands (direction m_bSortDescending).
  virtual void OnSortFileTitle() = 0;
  virtual void OnSortFileTitleNumerical() = 0;
  virtual void OnSortOnFilename() = 0;
  virtual void OnSortOnSelected() = 0;
  virtual void OnSortOnPages() = 0;
  virtual void OnSortOnStatus() = 0;
  virtual void OnSortOnCreatedTime() = 0;
  virtual void OnSortOnModifiedTime() = 0;
  // The Sort menu's commands: a sort code in a fixed direction; the next
  // toggle sorts ascending again.
  virtual void SortAscending(int code) = 0;
  virtual void SortDescending(int code) = 0;
  // Commands of the list subsystem.
  virtual void OnBulkLoadFiles() = 0;
  virtual void OnClearAll() = 0;
  // "Refresh ALL": pages, status and colour of every row again.
  virtual void OnRefreshAll() = 0;
  // "Refresh Page Counts": pages, status and colour of every row again.
  virtual void OnRefreshPageCounts() = 0;
  virtual void OnLoadJobFile() = 0;
};

}  // namespace tkr
