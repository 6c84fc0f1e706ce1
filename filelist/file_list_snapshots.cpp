// Snapshots of a print pass in the settings folder, and resuming a pass that
// did not end: the rows not yet printed come back, after a row that selects
// the printer the pass used.
#include <unistd.h>

#include <algorithm>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_icons.h"
#include "filelist/file_list_service.h"
#include "filelist/row_colors.h"
#include "filelist/snapshot.h"
#include "platform/core/atomic_file.h"
#include "platform/locks/busy_flag.h"

namespace tkr {

// An absent hook or an empty folder leaves the bare name, so the path is then relative to the
// working directory.
std::string FileListService::SnapshotPath(const char* name) const {
  std::string folder = env_.snapshots.folder ? env_.snapshots.folder() : std::string();
  if (!folder.empty() && !folder.ends_with('/')) folder += '/';
  return folder + name;
}

// A row's position in this file is the number that checkpoints refer to later, so rows are written
// in list order without skipping any, and with the full set of columns.
void FileListService::WriteSnapshotList() {
  const ColorListCtrl& list = *env_.list;
  std::vector<SnapshotRow> rows;
  for (int r = 0; r < list.rowCount(); ++r) {
    SnapshotRow row;
    for (int c = 0; c < col::kColumnCount; ++c) row.push_back(list.GetItemText(r, c));
    rows.push_back(std::move(row));
  }
  JobSeparatorValues separators{};
  if (env_.jobs.separators) separators = env_.jobs.separators();
  WriteResult written = WriteFileAtomic(SnapshotPath(kSnapshotList), FormatSnapshotList(separators, rows));
  if (!written && env_.snapshots.message)
    env_.snapshots.message(std::string(kSnapshotList) + "\n\n" + written.error, "Can't write to SnapshotRestore.List file.");
}

// With a single process the row number alone tells where to resume. Otherwise rows can finish out
// of order, so the checkpoint also lists each row still open.
void FileListService::WriteSnapshotCheckpoint(int row) {
  const SnapshotHooks& h = env_.snapshots;
  const bool single = h.singleProcess && h.singleProcess();
  SnapshotCheckpoint c;
  c.row = row;
  if (h.printerName) c.printer = h.printerName();
  // Captures c by reference and formats only when called, so the open rows gathered below still
  // reach the file.
  auto write = [&] {
    const std::string bytes = FormatSnapshotCheckpoint(c, !single);
    // A checkpoint that cannot be written leaves the pass going; the .bak
    // still holds the one before.
    if (WriteFileAtomic(SnapshotPath(kSnapshotCheckpoint), bytes))
      WriteFileAtomic(SnapshotPath(kSnapshotCheckpointBak), bytes);
  };
  if (single) return write();
  const ColorListCtrl& list = *env_.list;
  // Only the prefix "Done" closes a row: statuses "Done", "Error" and "Ready." give open rows 1
  // and 2, so a failed row comes back on resume.
  for (int r = 0; r < list.rowCount(); ++r)
    if (!list.GetItemText(r, col::kStatus).starts_with("Done")) c.openRows.push_back(r);
  BusyFlag flag("Tarnwick SnapshotRestore");
  // Without the flag nothing is written, and the previous checkpoint stays in place.
  if (!flag.Acquire(0, h.pumpMessages, h.stopRequested)) return;
  BusyFlagGuard hold(flag);
  write();
}

// Results of unlink are ignored, so files that were never written do no harm. With both
// checkpoints gone, the next start resumes nothing.
void FileListService::RemoveSnapshotRestoreFiles() {
  for (const char* name : {kSnapshotList, kSnapshotCheckpoint, kSnapshotCheckpointBak})
    ::unlink(SnapshotPath(name).c_str());
}

int FileListService::CheckSnapshotAtStart() {
  std::string bytes;
  const bool haveMain = ReadWholeFile(SnapshotPath(kSnapshotCheckpoint), bytes);
  std::optional<SnapshotCheckpoint> main = haveMain ? ParseSnapshotCheckpoint(bytes) : std::nullopt;
  bytes.clear();
  const bool haveBak = ReadWholeFile(SnapshotPath(kSnapshotCheckpointBak), bytes);
  std::optional<SnapshotCheckpoint> bak = haveBak ? ParseSnapshotCheckpoint(bytes) : std::nullopt;
  // Tests whether the files could be read, not whether they parsed: a damaged checkpoint still
  // means that a pass was under way.
  if (!haveMain && !haveBak) return 1;
  // A checkpoint cut short gives way to its copy; with neither readable the
  // whole list comes back.
  std::optional<SnapshotCheckpoint> use = main ? main : bak;
  if (use) ResumeSnapshot(use->row, use->printer, &use->openRows);
  else ResumeSnapshot(0, "", nullptr);
  return 1;
}

// A null openRows means that only the row number decides what returns.
void FileListService::ResumeSnapshot(int row, const std::string& printer, const std::vector<int>* openRows) {
  const SnapshotHooks& h = env_.snapshots;
  std::string bytes;
  // Leaves before redraw is switched off, so a missing list file changes nothing on screen.
  if (!ReadWholeFile(SnapshotPath(kSnapshotList), bytes)) return;
  const bool single = h.singleProcess && h.singleProcess();
  ColorListCtrl& list = *env_.list;
  list.SetRedraw(false);
  if (!printer.empty()) InsertItemsIntoList(printer + ".printer", 1, {});
  ParsedSnapshotList parsed = ParseSnapshotList(bytes);
  // Starts from the current values and replaces only those the file holds.
  if (env_.jobs.separators && env_.jobs.setSeparators) {
    JobSeparatorValues values = env_.jobs.separators();
    for (size_t i = 0; i < values.size(); ++i)
      if (parsed.separators[i]) values[i] = *parsed.separators[i];
    env_.jobs.setSeparators(values);
  }
  if (list.columnCount() < col::kColumnCount) list.setColumnCount(col::kColumnCount);
  for (size_t r = 0; r < parsed.rows.size(); ++r) {
    const int number = static_cast<int>(r);
    // With row 2 of five saved rows, rows 2, 3 and 4 return; with open rows 1 and 4, just those
    // two do.
    const bool wanted = single || !openRows
                            ? number >= row
                            : std::find(openRows->begin(), openRows->end(), number) != openRows->end();
    const SnapshotRow& cells = parsed.rows[r];
    // The empty test protects cells[0] below. Skipped rows still count in the numbering, which
    // comes from r.
    if (!wanted || cells.empty()) continue;
    // Later calls must use the returned index, because the printer row and skipped rows shift
    // positions away from r.
    const int at = list.InsertItem(list.rowCount(), cells[0]);
    // A short saved row leaves its remaining columns unset, and cells beyond the last known column
    // are dropped.
    for (size_t c = 1; c < cells.size() && c < static_cast<size_t>(col::kColumnCount); ++c)
      list.SetItemText(at, static_cast<int>(c), cells[c]);
    const std::string name = list.GetItemText(at, col::kFilename);
    if (env_.icons)
      if (QTableWidgetItem* first = list.item(at, col::kSelected)) first->setIcon(env_.icons->IconFor(name));
    ColorRowByState(list, at, name, list.GetItemText(at, col::kStatus), env_.hooks.colors);
  }
  list.SetRedraw(true);
  if (env_.setItemCount) env_.setItemCount(list.rowCount());
  UpdatePrintAsOne();
  if (list.rowCount() == 0) return;
  // Printing starts unasked unless both hooks exist and asking is switched on. A refusal deletes
  // the files but keeps the restored rows in the list.
  if (h.askBeforeResuming && h.askBeforeResuming() && h.continuePrinting && !h.continuePrinting()) {
    RemoveSnapshotRestoreFiles();
    return;
  }
  if (h.startPrinting) h.startPrinting();
}

}  // namespace tkr
