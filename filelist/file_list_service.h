#pragma once
// The list subsystem's side of FileListServices: row insertion, page counts,
// the "Print pdf's as one file" offer and the sort commands over the main
// list. The window hands in what these need when it builds the object.
#include <QCheckBox>
#include <functional>
#include <memory>
#include <string>

#include "filelist/file_inserter.h"
#include "filelist/filelist_services.h"
#include "filelist/list_sort.h"

namespace tkr {

class ColorListCtrl;
class FileIconList;

// True when two selected rows (Selected not beginning "N") could be printed as
// one PDF: each is a local PDF or a file converted to PDF.
bool PrintAsOneQualifies(const ColorListCtrl& list,
                         const std::function<bool(const std::string& ext, const std::string& name)>& convertsToPdf);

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
  std::function<void(const std::string&)> unavailable;  // a command of a part not built here
  InsertHooks hooks;
  SortHooks sort;
  bool* sortDescending = nullptr;  // the window's sort direction flag
};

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

  void OnSortFileTitle() override { sorter_.SortToggle(sortcode::kTitleLetters); }
  void OnSortFileTitleNumerical() override { sorter_.SortToggle(sortcode::kTitleLettersThenNumbers); }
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

  // Parts of the list subsystem that are not built yet: each tells the user so.
  void LoadJobFile(const std::string&, const std::string&) override { Unavailable("Loading job files"); }
  int LoadJobFileOther(const std::string&, const std::string&, const std::string&) override {
    Unavailable("Loading job files");
    return 0;
  }
  void LoadJobxFile(const std::string&) override { Unavailable("Loading job files"); }
  void DoScanDir(const std::string&, const std::string&, int, int, int, int, int, int) override {
    Unavailable("Adding folders");
  }
  int CheckSnapshotAtStart() override { return 0; }  // no snapshot files are written yet
  void RebuildQuickJobsMenu() override {}
  void RebuildProfilesMenu() override {}
  void RunQuickJob(int) override { Unavailable("Quick jobs"); }
  void UseProfile(int) override { Unavailable("File-name profiles"); }
  void OnProfileNone() override { Unavailable("File-name profiles"); }
  int DoProfileSetup(const std::string&, const std::string&, const std::string&, int) override {
    Unavailable("File-name profiles");
    return 0;
  }
  void ParseDashNOption() override {}
  void OnGeneralSetupOptions() override { Unavailable("General setup"); }
  void OnDirectoryMonitorSetup() override { Unavailable("Directory monitor setup"); }
  void OnBulkLoadFiles() override { Unavailable("Bulk load"); }
  void OnClearAll() override { Unavailable("Clear ALL"); }
  void OnListRClick() override {}
  void OnLoadJobFile() override { Unavailable("Loading job files"); }
  void OnMigrateOptions() override { Unavailable("Migrating settings"); }
  void OnProfileSetup() override { Unavailable("File-name profiles"); }
  void OnQuickJobsSetup() override { Unavailable("Quick jobs"); }
  void OnSchedulerSetup() override { Unavailable("Scheduler setup"); }
  void OnRepathFiles() override { Unavailable("Re-path files"); }
  void RunReplication() override { Unavailable("Replication"); }
  void OnSetInternalPdfOptions() override { Unavailable("Internal PDF options"); }
  void OnSetMoveToDirectory() override { Unavailable("Move To folder"); }
  void OnSetPrintPriority() override { Unavailable("Print priority"); }
  void OnZipFilesOptions() override { Unavailable("Archive options"); }

 private:
  void Unavailable(const std::string& what) {
    if (env_.unavailable) env_.unavailable(what + " is not available in this version.");
  }

  FileListEnvironment env_;
  InsertState state_;
  bool printAsOneHeld_ = false;
  bool printAsOneDue_ = false;
  bool itemCountDue_ = false;
  ListSorter sorter_;
};

}  // namespace tkr
