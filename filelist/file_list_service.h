#pragma once
// The list subsystem's side of FileListServices: row insertion, page counts,
// the "Print pdf's as one file" offer and the sort commands over the main
// list. The window hands in what these need when it builds the object.
#include <QCheckBox>
#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filelist/bulk_load.h"
#include "filelist/file_inserter.h"
#include "filelist/filelist_services.h"
#include "filelist/job_loader.h"
#include "filelist/list_nesting.h"
#include "filelist/list_sort.h"

namespace tkr {

class ColorListCtrl;
class FileIconList;

// True when two selected rows (Selected not beginning "N") could be printed as
// one PDF: each is a local PDF or a file converted to PDF.
bool PrintAsOneQualifies(const ColorListCtrl& list,
                         const std::function<bool(const std::string& ext, const std::string& name)>& convertsToPdf);

enum class JobFileDialog { kLoad, kAppend, kSaveAs, kAobLoad, kAobAppend, kAobSaveAs };

// What the batch-file commands reach of the window.
struct JobListHooks {
  std::function<JobSeparatorValues()> separators;
  std::function<void(const JobSeparatorValues&)> setSeparators;
  std::function<void(const std::string& text, const std::string& caption)> message;
  std::function<void(const std::string& title)> setWindowTitle;
  std::function<bool()> jobRelative;      // "-j"
  std::function<bool()> deleteAfterLoad;  // "-M tkrdelete" / "tkrjobdelete"
  std::function<std::string()> profileText;
  // The open or save dialog of a batch file; "" when cancelled.
  std::function<std::string(JobFileDialog)> chooseFile;
  std::function<void(const std::string& path)> addRecentFile;
  std::function<std::string(const std::string& address)> download;
  std::function<std::vector<std::string>(const std::string& pattern)> filesMatching;
  std::function<void()> controlsToMembers;  // before a load or save reads the window
  // Clear ALL's question about the separator page before documents.
  std::function<void()> clearSeparators;
  // A ".jobx" file read and its mail and FTP sources run once: the folder
  // they downloaded into ("" when neither is set), nullopt when the file
  // could not be read.
  std::function<std::optional<std::string>(const std::string& path)> runJobxSources;
};

// What snapshots and resuming a run reach of the window.
struct SnapshotHooks {
  std::function<std::string()> folder;  // the settings folder, ending "/"
  std::function<bool()> singleProcess;  // rows print in this process, no print workers
  std::function<std::string()> printerName;
  std::function<void()> pumpMessages;
  std::function<bool()> stopRequested;
  // A message box, unless no one is there to see it.
  std::function<void(const std::string& text, const std::string& caption)> message;
  // True when "Continue printing where you left off?" is to be asked:
  // SNAPSHOTPROMPTUSER on, no service, no monitor, no scheduler.
  std::function<bool()> askBeforeResuming;
  std::function<bool()> continuePrinting;  // the question; true for Yes
  std::function<void()> startPrinting;     // a click of the Print button, once start-up is over
};

struct FileListEnvironment {
  ColorListCtrl* list = nullptr;
  FileIconList* icons = nullptr;
  QCheckBox* printAsOne = nullptr;  // 1205
  std::function<InsertSettings()> settings;     // read anew for each insertion
  std::function<int&()> nextInsertPosition;     // the window's one-shot position
  std::function<int()> replaceRow;
  std::function<bool()> monitorAppendAll;       // the monitor's own "print as one"
  std::function<void(bool)> setPrintAsOne;      // printAsOne of the pass
  std::function<void(int)> setItemCount;        // m_items and the total shown
  InsertHooks hooks;
  SortHooks sort;
  // The file-name pattern test a folder scan applies after the type test.
  // Empty: the type test alone decides which files are taken.
  std::function<bool(const std::string& pattern, const std::string& lowerPath)> matchFileNamePattern;
  ScanWindowHooks scanWindow;
  BulkLoadHooks bulkLoad;
  JobListHooks jobs;
  SnapshotHooks snapshots;
  bool* sortDescending = nullptr;  // the window's sort direction flag
  // "-N" on the command line: the arguments after the program's name, and
  // what keeps the printer settings off the system's default printer.
  struct {
    std::function<std::vector<std::string>()> arguments;
    std::function<void()> noDefaultPrinter;
  } dashN;
};

// True for a name ending ".aob" (any case): an add-on job parameter file.
bool IsAobName(const std::string& path);

class FileListService : public FileListServices {
 public:
  explicit FileListService(FileListEnvironment env);

  int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) override;
  int GetPageCount(const std::string& path) override;
  void UpdatePrintAsOneOption(int rowCount, int a, int b) override;
  bool UpdatePrintAsOne();
  // While held, insertions leave the print-as-one choice and the shown row
  // count to the release, which makes them once: a monitor scan adding many
  // files would otherwise look at the whole list after each one.
  void HoldPrintAsOneUpdates(bool hold);
  // The double click on a row: "Yes"/"Ready." <-> "No"/"" of the first selected row.
  void OnListDblClk();
  // "Refresh ALL" of the Window menu: pages, status and colour of every row again.
  void OnRefreshAll() override;
  void OnRefreshPageCounts() override;
  // Adds the files of a folder as selected rows. The numbers after the type
  // text: sub-folders, the caller's selected flag (rows are always selected)
  // and the move-to code (999: temporary copies).
  void DoScanDir(const std::string& folder, const std::string& fileType, int subFolders, int selected,
                 int moveToCode) override;

  void OnSortFileTitle() override { sorter_.SortToggle(sortcode::kTitle); }
  void OnSortFileTitleNumerical() override { sorter_.SortToggle(sortcode::kTitleNumbers); }
  void OnSortOnFilename() override { sorter_.SortToggle(col::kFilename); }
  void OnSortOnSelected() override { sorter_.SortToggle(col::kSelected); }
  void OnSortOnPages() override { sorter_.SortToggle(sortcode::kPages); }
  void OnSortOnStatus() override { sorter_.SortToggle(col::kStatus); }
  void OnSortOnCreatedTime() override { sorter_.SortToggle(col::kCreatedDate); }
  void OnSortOnModifiedTime() override { sorter_.SortToggle(col::kModifiedDate); }
  void SortAscending(int code) override { sorter_.SortAscending(code); }
  void SortDescending(int code) override { sorter_.SortDescending(code); }
  ListSorter& Sorter() { return sorter_; }
  InsertState& State() { return state_; }

  // Batch files.
  void LoadJobFile(const std::string& jobFile, const std::string& baseFolder) override;
  // A list an e-mail add-on wrote: its rows go in from `position` on, one
  // below the other, and may name only files inside `confinedTo`.
  void LoadMailList(const std::string& list, int position, bool mailbox, const std::string& confinedTo);
  int LoadJobFileOther(const std::string& path, const std::string& moveTo, const std::string& sourceFolder) override;
  void OnLoadJobFile() override;
  void AppendJobFile();
  void SaveJobFile();
  void SaveJobFileAs();
  const std::string& CurrentJobPath() const { return jobPath_; }
  void SetJobWindowTitle();
  // Add-on job parameter files (".aob"; ".repl" replication files are read
  // the same way). `confinedTo`: a file that arrived unattended may name
  // only files inside that folder.
  void LoadAobFile(const std::string& path, const std::string& confinedTo = {});
  void OnLoadAob();
  void OnAppendAob();
  void OnSaveAob();
  void OnSaveAobAs();

  // Snapshots of a print pass, and resuming one that did not end.
  void WriteSnapshotList();
  void WriteSnapshotCheckpoint(int row);
  void RemoveSnapshotRestoreFiles();
  int CheckSnapshotAtStart() override;

  // A ".jobx" file: its sources run once and what they downloaded becomes rows.
  void LoadJobxFile(const std::string& path) override;

  void ParseDashNOption() override;
  void OnBulkLoadFiles() override;
  void OnClearAll() override;

 private:
  // A hook the window gives every list is missing: said on standard error
  // and in the trace, and a debug build stops there.
  void MissingHook(const std::string& what);

  FileListEnvironment env_;
  // The ".job", ".aob" and ".repl" files being read, one inside the other.
  ListNesting nesting_;
  InsertState state_;
  int scanDepth_ = 0;
  int LoadJob(JobLoadRequest request);
  void WriteJobFile();
  void WriteAobFile();
  // Reads an add-on job file; "" with `error` set when it cannot be read.
  std::optional<std::string> ReadAobBytes(const std::string& path, std::string& error);
  void ApplyAobSeparators(const std::array<std::optional<std::string>, 4>& values);
  void EndAobLoad();
  void InstallJobLoader();
  void ResumeSnapshot(int row, const std::string& printer, const std::vector<int>* openRows);
  std::string SnapshotPath(const char* name) const;
  std::unique_ptr<JobFileLoader> jobLoader_;
  std::string jobPath_;
  int loadedRowCount_ = 0;
  bool printAsOneHeld_ = false;
  bool printAsOneDue_ = false;
  bool itemCountDue_ = false;
  ListSorter sorter_;
};

}  // namespace tkr
