#pragma once
// Editing the main list as a whole: moving, dragging, deleting, re-pathing and
// giving priorities to rows. Every operation moves whole rows (all column
// texts, the row's identity key and its place in the selection) and works on
// the selection as ranges, so ten thousand rows take no longer than a few.
// Colours are made again afterwards by the caller's recolour hook, from the
// rows' new texts.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tkr {

class ColorListCtrl;

struct RowRange {
  int first = 0, last = 0;  // both included
};

// The selected rows as ascending, non-overlapping ranges.
std::vector<RowRange> SelectedRanges(const ColorListCtrl& list);
std::vector<int> SelectedRows(const ColorListCtrl& list);
int SelectedCount(const ColorListCtrl& list);
// Replaces the selection by `rows` (any order) in one step.
void SelectOnly(ColorListCtrl& list, const std::vector<int>& rows);

// Rewrites rows [from, from + order.size()) so that the row at from + i holds
// what row order[i] held (order holds each row of the range once).
void ApplyRowOrder(ColorListCtrl& list, int from, const std::vector<int>& order);

// Removes the selected rows, last range first; returns how many went.
int DeleteSelectedRows(ColorListCtrl& list);
// Removes every row the test picks, in ranges from the bottom; returns how many went.
int DeleteRowsWhere(ColorListCtrl& list, const std::function<bool(int row)>& pick);

// The rows a reordering touched, for recolouring (empty when none).
struct TouchedRows {
  int first = -1, last = -1;
  bool Empty() const { return first < 0; }
};

// One place up or down for the first selected row; the selection is cleared
// and, when the row moved, set on its new place.
TouchedRows MoveFirstSelectedUp(ColorListCtrl& list);
TouchedRows MoveFirstSelectedDown(ColorListCtrl& list);
// The whole selection to the top or bottom, in its order, still selected.
TouchedRows MoveSelectionToTop(ColorListCtrl& list);
TouchedRows MoveSelectionToBottom(ColorListCtrl& list);

// Drops the selected rows onto row `target`: each selected row, in list
// order and followed wherever earlier moves put it, goes to target + k when
// it lies below the target and to the target when above it (rows dragged
// down end just above the rows that were below the target). The dropped rows
// end selected.
TouchedRows DropSelectedRows(ColorListCtrl& list, int target);

// "3 / 10 files selected.", or empty with no row selected.
std::string SelectionStatusText(const ColorListCtrl& list);

// Re-path: rows that name files get `folder` as their folder. Separator,
// directive, processing, web and download rows keep their names.
struct RepathResult {
  int changed = 0;
  std::vector<int> tooLong;  // rows kept because the folder is longer than the name
};
RepathResult RepathRows(ColorListCtrl& list, const std::vector<int>& rows, const std::string& folder,
                        bool replaceFirstCharacters);
// Whether re-path leaves the name alone.
bool KeepsPathOnRepath(const std::string& fileName);

// A priority as typed: a whole number, clamped to 1..99; nullopt for text
// that is no number.
std::optional<int> ParsePriority(const std::string& typed);
// Writes the priority into column 13 of each row.
void SetRowsPriority(ColorListCtrl& list, const std::vector<int>& rows, int priority);
// Writes `text` into column `column` of each row.
void SetRowsText(ColorListCtrl& list, const std::vector<int>& rows, int column, const std::string& text);

// Internal PDF printing page ranges: "INT;" or "INT:" then start, "-", end
// (99999 when no end is given); nullopt for another cell.
struct PageRange {
  int start = 0, end = 99999;
};
std::optional<PageRange> ReadPageRange(const std::string& addonParameters);
// Writes "INT;start-end" into the Addon Parameters of each row whose name,
// compared in lower case, ends ".pdf" or is a kind converted to PDF; the
// Filename itself keeps its case. Returns how many rows took it.
int SetPageRange(ColorListCtrl& list, const std::vector<int>& rows, PageRange range,
                 const std::function<bool(const std::string& lowerName)>& convertedToPdf);

}  // namespace tkr
