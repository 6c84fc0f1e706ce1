#pragma once
// What a log viewer shows and does, without widgets: the rows of a log (one
// per line, read from the file when shown), sorting, removing rows, saving,
// emptying the log, searching, reprint entries. The viewer dialogs and their
// table model sit on top of it.
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "logs/log_layout.h"
#include "logs/log_lines.h"
#include "platform/core/atomic_file.h"

namespace tkr {

class LogViewerDocument {
 public:
  explicit LogViewerDocument(LogKind kind) : kind_(kind) {}

  LogKind Kind() const { return kind_; }
  int ColumnCount() const { return static_cast<int>(LogColumns(kind_).size()); }
  // The column that names a row's file ("Filename", "From Filename", ...).
  static constexpr int kFileColumn = 2;
  int PrinterColumn() const { return kind_ == LogKind::Error ? 5 : 6; }

  // Reads where each line lies; false when the file cannot be opened, and
  // the rows shown before stay as they were.
  bool Load(const std::string& path);
  const std::string& Path() const { return path_; }
  int RowCount() const { return static_cast<int>(index_.Count()); }

  const std::vector<std::string>& Cells(int row) const;
  std::string Cell(int row, int column) const;

  // Ascending by the column's text in the locale's order (case counting),
  // rows of equal text in their order; false when there was nothing to sort
  // (or more than 4 GiB of column text, when the order stays as it was).
  bool SortRowsByColumn(int column);

  // Row states: selection as the viewer keeps it. Every command reads and
  // sets it in time linear in the rows.
  bool Selected(int row) const;
  void SetSelected(int row, bool on);
  // Rows first..last (inclusive), clamped to the list.
  void SetSelectedRange(int first, int last, bool on);
  void ClearSelection();
  std::vector<int> SelectedRows() const;
  // Each run of consecutive selected rows, top to bottom.
  void ForEachSelectedRun(const std::function<void(int first, int last)>& run) const;
  void SelectAll();

  // Removing rows changes only the list; `changed` says a save may be due.
  void RemoveRows(std::vector<int> rows);
  // Rows whose file cannot be opened for reading; their count.
  int RemoveMissingRows(const std::function<void()>& pump = {});
  bool Changed() const { return changed_; }

  bool archive = false;  // an archived print log is shown: no edits

  // Writes the kept rows' own bytes, then the lines other processes appended
  // since loading; refuses a log that was replaced since it was loaded.
  WriteResult Save(const std::function<void()>& pump = {});
  // Empties the log file, then the list; on failure the list stays.
  WriteResult ClearLog();

  // Rows whose file cell holds the text (case counting; "" matches all).
  bool RowMatches(int row, const std::string& text) const;
  // Every such row, top to bottom, in one read of the log.
  std::vector<int> MatchingRows(const std::string& text) const;

  // Reprint entries ("path;printer" or "path;printer not set...").
  std::list<std::string> reprintEntries;
  // Adds an entry for each selected row; `locate` finds a moved file
  // ("" when gone); `missing` is told of each file that is not found.
  void Reprint(bool loggedPrinter, const std::function<std::string(const std::string&)>& locate,
               const std::function<void(const std::string&)>& missing);

 private:
  LogKind kind_;
  std::string path_;
  LogLineIndex index_;
  bool changed_ = false;
  // The cells of the rows read lately, by line offset.
  mutable std::unordered_map<std::uint64_t, std::vector<std::string>> cache_;
};

static constexpr std::uint32_t kRowSelected = 1;

}  // namespace tkr

namespace tkr {

// The options of the "Found" box, kept per search dialog.
struct SearchFoundOptions {
  bool doNotShowAgain = false;
  bool keepAllHighlighted = false;
};

// One search: walks the rows from the top; each row whose file cell holds
// the text is selected and shown (`show`), then `found` asks whether to go on
// (unless told not to ask again); without "keep all highlighted" the row is
// unselected again. Returns the row it stopped at, or -1 after the last.
int RunLogSearch(LogViewerDocument& doc, const std::string& text, SearchFoundOptions& options,
                 const std::function<void(int row)>& show, const std::function<bool(int row)>& found);

}  // namespace tkr
