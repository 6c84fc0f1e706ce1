#pragma once
// InsertItemsIntoList: the one operation that puts rows on the main file list.
// It decides from the name what the source is, hands containers to their
// loaders, and turns a document into one row whose 23 cells it fills.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "filelist/directive_names.h"
#include "filelist/filelist_services.h"
#include "filelist/list_nesting.h"
#include "filelist/page_count.h"
#include "filelist/row_colors.h"

namespace tkr {

class ColorListCtrl;
class FileIconList;

// The general settings insertion reads.
struct InsertSettings {
  bool noPdfPages = false;    // NOPDFPAGES
  bool pageMask = false;      // PAGEMASK
  bool alwaysMoveTo = false;  // ALWAYSMOVETO
  std::string moveToDlg;      // MOVETODLG
  int printPriority = 0;      // PRINTPRIORITY
  bool alwaysAppend = false;  // ALWAYSAPPEND
  ZipOptions zip;             // EXTRACTZIP, DELETEZIPFILES, UNZIPFOLDER, ... (the reset values)
  std::string pdfOpenPassword;
  bool quietMode = false;     // QUIETMODE: no "Processing..." window while counting
  std::string commandLineAddonParameters;       // "-A"
  std::string commandLineProcessingParameters;  // "-R"
};

// A plug-in that claims a file: its default parameters, and its page counter
// when it counts pages.
struct AddonClaim {
  std::string defaultParameters;
  std::function<int()> countPages;
  bool showCalculating = false;
  // The count opens the document in an Office program, which may stop at a
  // password prompt: the count runs while the password watcher answers it.
  bool watchOfficePasswords = false;
};

enum class ArchiveKind { kZip, kSevenZip, kRar };

// The other parts insertion reaches. Each may be absent: a source that is not
// there is told to the user through `report` and adds nothing.
// The WQX print-management module's job and user files; unset when the
// module is not loaded.
struct WqxJobHooks {
  std::function<int(const std::string& path)> isJob;  // 1 job file, 2 user file
  std::function<int(const std::string& path)> load;   // documents the job names
  std::function<std::string()> printer, monitorFolder, userId;
  std::function<bool()> traceOn;
};

struct InsertHooks {
  std::function<bool()> monitorRunning;
  std::function<bool()> schedulerRunning;
  std::function<std::string()> scheduleMoveFolder;  // the running schedule entry's move folder
  std::function<bool()> isWorker;
  std::function<void()> pumpMessages;
  std::function<void(const std::string&)> trace;
  std::function<void(const std::string&)> report;  // a clear text for the user (status line)
  std::function<void(const std::string&)> networkLog;
  // One error.log line for a source that fails before it is a row (a list
  // file refused): the file, the list that named it, the reason.
  std::function<void(const std::string& file, const std::string& namedIn, const std::string& errorText)> logError;

  // Containers: each returns what its loader returns.
  std::function<int(ArchiveKind, const std::string& path, int selected, const InsertColumns&)> extractArchive;
  std::function<int(const std::string& path, const std::string& moveTo, const std::string& from)> loadJobFile;
  // An add-on job or replication file; `fromDirectory` is the folder of an
  // unattended source (empty otherwise), whose files alone it may name.
  std::function<int(const std::string& path, const std::string& fromDirectory)> loadAobFile;
  std::function<void()> runReplication;
  std::function<std::optional<std::string>(const std::string& link)> resolveShortcut;
  std::function<void(const std::string& folder)> scanFolder;
  std::function<int(const std::string& pdf, int row, const InsertColumns&)> insertPortfolioFolder;
  std::function<int(const std::string& pdf, int row, const InsertColumns&)> extractPdfAttachments;
  std::function<void(const std::string& path)> logPrintedFile;  // 0 pages, as handled
  // Moves a list file that a monitor pass read, as a printed file is moved
  // (`moveTo` as in column 4: a folder, "copy:" and a folder, "tkrdelete").
  std::function<void(const std::string& path, const std::string& moveTo, const std::string& fromDirectory)>
      moveListFile;

  // Option columns 20 to 22 applied to the working copies.
  std::function<void(const std::string& color, const std::string& separator, const std::string& pdfPrint)>
      applyRowOptions;
  // The plug-ins that claim the file, in their fixed order.
  std::function<std::vector<AddonClaim>(const std::string& path)> addonClaims;
  // The thread that answers Office password prompts while a plug-in counts.
  std::function<void()> startOfficePasswordWatcher;
  std::function<void()> stopOfficePasswordWatcher;
  // True when the file is converted to PDF before printing.
  std::function<bool(const std::string& ext4, const std::string& path)> convertsToPdf;
  std::function<std::string(const std::string& path)> processingDefaults;  // forms / PDF processing add-ons
  std::function<void(const std::string& proFile)> rebuildProcessingParams;  // ".pro" rows
  RowColorHooks colors;
  ProcessingWindowHooks processingWindow;
  WqxJobHooks wqx;
};

// The main window's state that insertion reads and writes.
struct InsertState {
  int nextInsertPosition = -1;  // one shot
  int replaceRowIndex = 0;
  bool emlListMode = false;
  int emlListPosition = -1;
  bool pstListMode = false;
  int pstListPosition = -1;
  std::string lastReplacedFileName;
  std::string monitorReplicationFile;
  bool replicationInProgress = false;
  bool wqxJobLoaded = false;
  struct {
    std::string path, fromDirectory, moveTo, moveToOnError, printerUsed, addonParameters, processingParameters;
  } loadedJobFile;
};

// "PAGERANGE2-5" (or "pagerange") in a name: the first and last page.
bool ParsePageRange(const std::string& text, int& first, int& last);

class FileInserter {
 public:
  // `nesting`: the list files being read (the list service's), which a
  // WQX job's folder joins, so that a folder holding its own job is not read
  // again without end.
  FileInserter(ColorListCtrl& list, FileIconList* icons, const InsertSettings& settings, InsertHooks hooks,
               InsertState& state, ListNesting* nesting = nullptr)
      : list_(list), icons_(icons), settings_(settings), hooks_(std::move(hooks)), state_(state), nesting_(nesting) {}

  // Always 1: nothing is reported to the caller.
  int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns);

 private:
  int InsertDocument(const std::string& name, int selected, const InsertColumns& c);
  bool ExpandContainer(const std::string& name, int selected, const InsertColumns& c);
  // A WQX job file: its folder's documents become rows; false when the file
  // is not one and is read as a job file.
  bool LoadWqxJob(const std::string& name, int selected, const InsertColumns& c);
  void Trace(const std::string& line) const {
    if (hooks_.trace) hooks_.trace(line);
  }
  void Report(const std::string& text) const {
    if (hooks_.report) hooks_.report(text);
  }
  void Pump() const {
    if (hooks_.pumpMessages) hooks_.pumpMessages();
  }
  bool MonitorRuns() const { return hooks_.monitorRunning && hooks_.monitorRunning(); }
  // A list file or archive that a monitor pass found is taken once: moved
  // like a printed file (to the Move To folder, or to the Move To on Error
  // folder after `failure`), and when it still stands where it was, set aside
  // so that no later pass reads it again, with an error.log line.
  void TakeOnce(const std::string& path, const InsertColumns& c, const std::string& failure);

  ColorListCtrl& list_;
  FileIconList* icons_;
  const InsertSettings& settings_;
  InsertHooks hooks_;
  InsertState& state_;
  ListNesting* nesting_;
};

}  // namespace tkr
