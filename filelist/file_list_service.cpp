/*
 * Runs the list's own operations on behalf of the window: inserting rows, scanning folders,
 * sorting, refreshing, counting pages and deciding whether the chosen rows may be printed as one
 * PDF. Whatever it needs from the window arrives as hooks in env_, many of which may be empty and
 * are tested before use. Files from a folder scan pass through InsertItemsIntoList one at a time,
 * which hands each to a fresh FileInserter and then updates the row count and the print-as-one
 * offer. During a bulk operation those two updates are only marked as due, and
 * HoldPrintAsOneUpdates makes them once on release. scanDepth_ and the held flag are shared with
 * LoadJob, so nested loads and scans leave the final update to the outermost one.
 */
#include "filelist/file_list_service.h"

#include <cassert>
#include <cstdio>

#include <QHeaderView>
#include <cctype>

#include "platform/core/ascii_case.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/folder_scan.h"
#include "filelist/page_count.h"
#include "filelist/refresh_all.h"
#include "filelist/row_colors.h"

namespace tkr {

namespace {

std::string LowerExtension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : AsciiLower(name.substr(dot));
}

}  // namespace

// Tests each chosen row only against the next chosen one, skipping unchosen rows between them.
// Rows a.pdf (Yes), b.txt (No), c.pdf (Yes) give the pair 0 and 2 and qualify; if b.txt were
// chosen too and not convertible, both pairs would fail.
bool PrintAsOneQualifies(const ColorListCtrl& list,
                         const std::function<bool(const std::string&, const std::string&)>& convertsToPdf) {
  const int rows = list.rowCount();
  auto chosen = [&](int from) {
    for (int r = from; r < rows; ++r)
      if (!list.GetItemText(r, col::kSelected).starts_with("N")) return r;
    return -1;
  };
  auto fits = [&](int r) {
    std::string name = list.GetItemText(r, col::kFilename);
    std::string ext = LowerExtension(name);
    // A PDF named by a web address does not count as a local file, so it cannot take part.
    if (ext == ".pdf") return !(name.starts_with("http:") || name.starts_with("https:"));
    // The conversion decision compares the name's last four characters.
    const std::string ext4 = AsciiLower(name.size() > 4 ? name.substr(name.size() - 4) : name);
    return convertsToPdf && convertsToPdf(ext4, name);
  };
  for (int start = 0; start < rows - 1; ++start) {
    int a = chosen(start);
    if (a < 0) return false;
    int b = chosen(a + 1);
    if (b < 0) return false;
    if (fits(a) && fits(b)) return true;
  }
  return false;
}

namespace {

// A callback the window already supplied is kept; `after` only fills an empty one.
SortHooks WithAfterSort(SortHooks hooks, std::function<void()> after) {
  if (!hooks.afterSort) hooks.afterSort = std::move(after);
  return hooks;
}

}  // namespace

// sorter_ and nesting_ are built from env_, which is declared before them and so is ready by then.
// env_.list is dereferenced here and must not be null.
FileListService::FileListService(FileListEnvironment env)
    : env_(std::move(env)),
      nesting_(ListNestingHooks{env_.hooks.report, env_.hooks.trace, env_.hooks.logError}),
      sorter_(*env_.list, WithAfterSort(env_.sort, [this] { UpdatePrintAsOne(); }), env_.sortDescending) {
  ColorListCtrl* list = env_.list;
  // A header click sorts on that column, in the direction the last sort left.
  QObject::connect(list->horizontalHeader(), &QHeaderView::sectionClicked, list,
                   [this](int column) { sorter_.SortToggle(column); });
  QObject::connect(list, &QTableWidget::cellDoubleClicked, list, [this](int, int) { OnListDblClk(); });
  InstallJobLoader();
}

void FileListService::OnListDblClk() {
  ColorListCtrl& list = *env_.list;
  // With no row toggled there is nothing to recolour. Otherwise the colour is set after the
  // toggle, so that it follows the new state.
  if (!ToggleSelectedRow(list)) return;
  int row = list.FirstSelectedRow();
  ColorRowByState(list, row, list.GetItemText(row, col::kFilename), "", env_.hooks.colors);
  UpdatePrintAsOne();
}

void FileListService::OnRefreshAll() {
  InsertSettings settings = env_.settings ? env_.settings() : InsertSettings{};
  RefreshAll(*env_.list, settings, env_.hooks);
}

void FileListService::OnRefreshPageCounts() {
  InsertSettings settings = env_.settings ? env_.settings() : InsertSettings{};
  RefreshPageCounts(*env_.list, settings, env_.hooks);
}

int FileListService::InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) {
  InsertSettings settings = env_.settings ? env_.settings() : InsertSettings{};
  if (env_.nextInsertPosition) state_.nextInsertPosition = env_.nextInsertPosition();
  if (env_.replaceRow) state_.replaceRowIndex = env_.replaceRow();
  FileInserter inserter(*env_.list, env_.icons, settings, env_.hooks, state_, &nesting_);
  inserter.InsertItemsIntoList(path, selected, columns);
  // The position serves one insertion only; left in place, it would also steer the next one.
  if (env_.nextInsertPosition) env_.nextInsertPosition() = -1;
  if (printAsOneHeld_) {
    itemCountDue_ = true;
  } else if (env_.setItemCount) {
    env_.setItemCount(env_.list->rowCount());
  }
  if (env_.list->rowCount() > 0) {
    if (printAsOneHeld_) printAsOneDue_ = true;
    else UpdatePrintAsOne();
  }
  return 1;
}

// Passing true again, as a nested load or scan does when it restores an outer hold, returns early
// and keeps the due marks for the outer release.
void FileListService::HoldPrintAsOneUpdates(bool hold) {
  printAsOneHeld_ = hold;
  if (hold) return;
  if (itemCountDue_ && env_.setItemCount) env_.setItemCount(env_.list->rowCount());
  itemCountDue_ = false;
  if (!printAsOneDue_) return;
  printAsOneDue_ = false;
  if (env_.list->rowCount() > 0) UpdatePrintAsOne();
}

int FileListService::GetPageCount(const std::string& path) {
  InsertSettings settings = env_.settings ? env_.settings() : InsertSettings{};
  return CountPdfPagesShown(path, settings.pdfOpenPassword, settings.quietMode, env_.hooks.processingWindow);
}

void FileListService::UpdatePrintAsOneOption(int, int, int) { UpdatePrintAsOne(); }

bool FileListService::UpdatePrintAsOne() {
  QCheckBox* box = env_.printAsOne;
  // The tick is read before the box is cleared, so that a user's choice survives the recheck.
  // Clearing first means a list that no longer qualifies leaves the offer hidden and off.
  bool wasTicked = box && box->isChecked();
  if (box) {
    box->setVisible(false);
    box->setChecked(false);
  }
  if (env_.setPrintAsOne) env_.setPrintAsOne(false);
  if (!PrintAsOneQualifies(*env_.list, env_.hooks.convertsToPdf)) return false;
  if (env_.setPrintAsOne) env_.setPrintAsOne(true);
  if (box) box->setVisible(true);
  // When the monitor decides about appending itself, the box is shown but stays unticked.
  if (env_.monitorAppendAll && env_.monitorAppendAll()) return true;
  InsertSettings settings = env_.settings ? env_.settings() : InsertSettings{};
  if (box) box->setChecked(wasTicked || settings.alwaysAppend);
  return true;
}

void FileListService::ParseDashNOption() {
  if (!env_.dashN.arguments || !env_.dashN.noDefaultPrinter) return;
  for (const std::string& argument : env_.dashN.arguments()) {
    // Matches by prefix and case, so "-Nabc" counts and "-n" does not; the first match ends the
    // search.
    if (argument.starts_with("-N")) {
      env_.dashN.noDefaultPrinter();
      return;
    }
  }
}

void FileListService::DoScanDir(const std::string& folder, const std::string& fileType, int subFolders,
                                int /*selected*/, int moveToCode) {
  ColorListCtrl& list = *env_.list;
  // Redraw and the print-as-one offer wait for the end of the outermost scan;
  // window messages run on a clock instead of after every row.
  const bool outermost = scanDepth_++ == 0;
  const bool wasHeld = printAsOneHeld_;
  // Kept so that the window's own pump can be put back after the outermost scan. An inner scan
  // leaves the current pump alone.
  auto realPump = env_.hooks.pumpMessages;
  auto clocked = std::make_shared<ClockedPump>(realPump);
  if (outermost) {
    list.SetRedraw(false);
    printAsOneHeld_ = true;
    env_.hooks.pumpMessages = [clocked] { (*clocked)(); };
    env_.hooks.processingWindow.pumpMessages = env_.hooks.pumpMessages;
  }

  FolderScanArguments args;
  args.folder = folder;
  args.typeText = fileType;
  args.subFolders = subFolders != 0;
  args.moveToCode = moveToCode;
  FolderScanHooks hooks;
  const ScanWindowHooks& window = env_.scanWindow;
  // A stop counts only while the scan window is open.
  hooks.stopRequested = [&window] { return window.isOpen && window.isOpen() && window.stopPressed && window.stopPressed(); };
  hooks.showFolder = [&window](const std::string& f) {
    if (window.isOpen && window.isOpen() && window.showFolder) window.showFolder(f);
  };
  hooks.status = env_.hooks.report;
  // Taken after the swap above, so the outermost scan pumps by the clock.
  hooks.pumpMessages = env_.hooks.pumpMessages;
  hooks.trace = env_.hooks.trace;
  hooks.matchFileNamePattern = env_.matchFileNamePattern;
  hooks.addRow = [this](const std::string& path, const std::string& moveTo) {
    InsertColumns c;
    c.moveTo = moveTo;
    InsertItemsIntoList(path, 1, c);
  };
  ScanFolder(args, hooks);

  if (outermost) {
    env_.hooks.pumpMessages = realPump;
    env_.hooks.processingWindow.pumpMessages = realPump;
    list.SetRedraw(true);
    // Restores the earlier hold state rather than simply releasing, since a caller may have been
    // holding updates before the scan began.
    HoldPrintAsOneUpdates(wasHeld);
  }
  --scanDepth_;
}

void FileListService::OnBulkLoadFiles() {
  RunBulkLoad(env_.bulkLoad, env_.scanWindow, [this](const std::string& folder, const std::string& type, bool subs) {
    DoScanDir(folder, type, subs ? 1 : 0, 1, 0);
  });
}

void FileListService::MissingHook(const std::string& what) {
  const std::string line = "File list: " + what + " was not given to the list; the step was not done";
  std::fprintf(stderr, "%s\n", line.c_str());
  if (env_.hooks.trace) env_.hooks.trace(line + "\r\n");
  // The negated string literal is false, so this stops whenever asserts are on. With NDEBUG it
  // vanishes, and the caller returns with its step not done.
  assert(!"a hook the window gives every list is missing");
}

}  // namespace tkr
