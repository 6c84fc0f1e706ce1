/*
 * Edits a file list: which rows are selected, where they stand and what their cells say.
 * SelectedRanges brings Qt's selection into ascending form without overlaps, and the other
 * functions build on that order. A move is first worked out as a list of old row numbers;
 * ApplyRowOrder then shifts cells and formats together, and the selection is set anew because it
 * goes by position. Row numbers taken before a move or a delete no longer fit afterwards.
 */
#include "filelist/list_edit.h"

#include <unistd.h>

#include <QItemSelection>
#include <QSignalBlocker>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "filelist/color_list_ctrl.h"
#include "filelist/directive_names.h"
#include "filelist/file_rows.h"

namespace tkr {

// Qt's selection ranges may come in any order and overlap, so each row is flagged first and the
// flags are read from the top. Ranges covering rows 4, 2-3 and 7 come out as {2,4} and {7,7}, each
// row counted once.
std::vector<RowRange> SelectedRanges(const ColorListCtrl& list) {
  const int n = list.rowCount();
  std::vector<char> marked(static_cast<std::size_t>(n), 0);
  for (const QItemSelectionRange& r : list.selectionModel()->selection())
    for (int row = std::max(0, r.top()); row <= std::min(n - 1, r.bottom()); ++row) marked[row] = 1;
  std::vector<RowRange> ranges;
  for (int row = 0; row < n; ++row) {
    if (!marked[row]) continue;
    if (!ranges.empty() && ranges.back().last == row - 1) ranges.back().last = row;
    else ranges.push_back({row, row});
  }
  return ranges;
}

std::vector<int> SelectedRows(const ColorListCtrl& list) {
  std::vector<int> rows;
  for (const RowRange& r : SelectedRanges(list))
    for (int row = r.first; row <= r.last; ++row) rows.push_back(row);
  return rows;
}

int SelectedCount(const ColorListCtrl& list) {
  int count = 0;
  for (const RowRange& r : SelectedRanges(list)) count += r.last - r.first + 1;
  return count;
}

// Takes rows in any order, repeats included: {5,3,4,9} is selected as 3-5 and 9. A run that
// reaches outside the list is left out as a whole. No rows at all clears the selection.
void SelectOnly(ColorListCtrl& list, const std::vector<int>& rows) {
  std::vector<int> sorted(rows);
  std::sort(sorted.begin(), sorted.end());
  QItemSelection selection;
  QAbstractItemModel* m = list.model();
  const int lastColumn = std::max(0, list.columnCount() - 1);
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] <= sorted[j] + 1) ++j;
    if (sorted[i] >= 0 && sorted[j] < list.rowCount())
      selection.append(QItemSelectionRange(m->index(sorted[i], 0), m->index(sorted[j], lastColumn)));
    i = j + 1;
  }
  list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// order[i] is the present number of the row that shall stand at from + i, so from 2 with {3,2}
// swaps rows 2 and 3. `order` must hold each row of the block exactly once; this is not checked,
// and a row left out would lose its cells, which are taken from the table first. A block that does
// not fit the list changes nothing.
void ApplyRowOrder(ColorListCtrl& list, int from, const std::vector<int>& order) {
  const int columns = list.columnCount();
  const int count = static_cast<int>(order.size());
  if (count == 0 || from < 0 || from + count > list.rowCount()) return;
  std::vector<QTableWidgetItem*> taken(static_cast<std::size_t>(count) * columns, nullptr);
  {
    // The cells change places in bulk; the view hears of it once at the end.
    const QSignalBlocker quiet(list.model());
    // Every cell is taken out before one is put back, because setItem deletes an item it finds in
    // the cell.
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < columns; ++c) taken[static_cast<std::size_t>(i) * columns + c] = list.takeItem(from + i, c);
    for (int i = 0; i < count; ++i) {
      const int source = order[i] - from;
      for (int c = 0; c < columns; ++c)
        if (QTableWidgetItem* it = taken[static_cast<std::size_t>(source) * columns + c]) list.setItem(from + i, c, it);
    }
  }
  // The formats must get the same order as the cells, or they would end up on other rows.
  list.Formats().ReorderRows(from, order);
  QAbstractItemModel* m = list.model();
  Q_EMIT m->dataChanged(m->index(from, 0), m->index(from + count - 1, std::max(0, columns - 1)));
}

namespace {

// Removes [first, first + count) in one model call.
void RemoveRows(ColorListCtrl& list, int first, int count) { list.model()->removeRows(first, count); }

// NoUpdate moves the current row and leaves the selection just set by SelectOnly alone.
void FocusRow(ColorListCtrl& list, int row) {
  list.selectionModel()->setCurrentIndex(list.model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

// The row is read before the selection is cleared, and the clearing happens even when there is no
// room to move. Both directions are one swap of neighbours: row 3 with step -1 gives lo = 2 and
// order {3,2}.
TouchedRows MoveFirstSelectedBy(ColorListCtrl& list, int step) {
  const int r = list.FirstSelectedRow();
  list.clearSelection();
  const int other = r + step;
  if (r < 0 || list.rowCount() < 2 || other < 0 || other >= list.rowCount()) return {};
  const int lo = std::min(r, other);
  ApplyRowOrder(list, lo, {lo + 1, lo});
  SelectOnly(list, {other});
  FocusRow(list, other);
  return {lo, lo + 1};
}

}  // namespace

namespace {

// Removes the marked rows. A few ranges go one model call each, from the
// bottom; many scattered rows are first gathered behind the kept ones, so
// the list is rewritten once instead of once per range.
int RemoveMarked(ColorListCtrl& list, const std::vector<char>& marked) {
  const int n = list.rowCount();
  std::vector<RowRange> ranges;
  for (int row = 0; row < n; ++row) {
    if (!marked[row]) continue;
    if (!ranges.empty() && ranges.back().last == row - 1) ranges.back().last = row;
    else ranges.push_back({row, row});
  }
  int removed = 0;
  for (const RowRange& r : ranges) removed += r.last - r.first + 1;
  if (ranges.size() <= 16) {
    // From the bottom up, so that the ranges still to be removed keep their row numbers.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) RemoveRows(list, it->first, it->last - it->first + 1);
    return removed;
  }
  // Rows above the first marked one stay put. In small numbers: of 6 rows with 1, 3 and 5 marked,
  // the order from row 1 is {2,4,1,3,5}, and the last three rows go in one call.
  const int from = ranges.front().first;
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(n - from));
  for (int row = from; row < n; ++row)
    if (!marked[row]) order.push_back(row);
  for (int row = from; row < n; ++row)
    if (marked[row]) order.push_back(row);
  // The selection goes by position and would cover different rows after the reordering.
  list.clearSelection();
  ApplyRowOrder(list, from, order);
  RemoveRows(list, n - removed, removed);
  return removed;
}

}  // namespace

int DeleteSelectedRows(ColorListCtrl& list) {
  std::vector<char> marked(static_cast<std::size_t>(list.rowCount()), 0);
  for (const RowRange& r : SelectedRanges(list))
    for (int row = r.first; row <= r.last; ++row) marked[row] = 1;
  return RemoveMarked(list, marked);
}

int DeleteRowsWhere(ColorListCtrl& list, const std::function<bool(int row)>& pick) {
  std::vector<char> marked(static_cast<std::size_t>(list.rowCount()), 0);
  // `pick` is asked about all rows before one is removed, so the numbers it gets are those of the
  // unchanged list.
  for (int row = 0; row < list.rowCount(); ++row) marked[row] = pick(row) ? 1 : 0;
  return RemoveMarked(list, marked);
}

TouchedRows MoveFirstSelectedUp(ColorListCtrl& list) { return MoveFirstSelectedBy(list, -1); }
TouchedRows MoveFirstSelectedDown(ColorListCtrl& list) { return MoveFirstSelectedBy(list, 1); }

// Rows below the last selected one do not move, so the order covers only 0 to last. With 2 and 4
// selected it is {2,4,0,1,3}; the selected rows keep their sequence and end up as 0 and 1.
TouchedRows MoveSelectionToTop(ColorListCtrl& list) {
  const std::vector<int> selected = SelectedRows(list);
  if (selected.empty()) return {};
  const int last = selected.back();
  std::vector<int> order(selected);
  std::vector<char> isSelected(static_cast<std::size_t>(last) + 1, 0);
  for (int row : selected) isSelected[row] = 1;
  for (int row = 0; row <= last; ++row)
    if (!isSelected[row]) order.push_back(row);
  ApplyRowOrder(list, 0, order);
  std::vector<int> placed(selected.size());
  for (std::size_t i = 0; i < placed.size(); ++i) placed[i] = static_cast<int>(i);
  SelectOnly(list, placed);
  FocusRow(list, 0);
  return {0, last};
}

// The mirror of MoveSelectionToTop, starting at the first selected row: of 5 rows with 1 and 3
// selected, the order from row 1 is {2,4,1,3}, and the selection ends up on 3 and 4.
TouchedRows MoveSelectionToBottom(ColorListCtrl& list) {
  const std::vector<int> selected = SelectedRows(list);
  if (selected.empty()) return {};
  const int first = selected.front();
  const int n = list.rowCount();
  std::vector<char> isSelected(static_cast<std::size_t>(n), 0);
  for (int row : selected) isSelected[row] = 1;
  std::vector<int> order;
  for (int row = first; row < n; ++row)
    if (!isSelected[row]) order.push_back(row);
  order.insert(order.end(), selected.begin(), selected.end());
  ApplyRowOrder(list, first, order);
  std::vector<int> placed(selected.size());
  for (std::size_t i = 0; i < placed.size(); ++i) placed[i] = n - static_cast<int>(selected.size()) + static_cast<int>(i);
  SelectOnly(list, placed);
  FocusRow(list, placed.front());
  return {first, n - 1};
}

TouchedRows DropSelectedRows(ColorListCtrl& list, int target) {
  const int n = list.rowCount();
  const std::vector<int> selected = SelectedRows(list);
  if (target < 0 || target >= n || selected.empty()) return {};
  // at[i]: the original row whose texts are at i now; where[o]: the reverse.
  std::vector<int> at(static_cast<std::size_t>(n)), where(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) at[i] = where[i] = i;
  auto rotate = [&](int lo, int hi, bool up) {  // moves row hi to lo (up) or row lo to hi
    if (up) std::rotate(at.begin() + lo, at.begin() + hi, at.begin() + hi + 1);
    else std::rotate(at.begin() + lo, at.begin() + lo + 1, at.begin() + hi + 1);
    for (int i = lo; i <= hi; ++i) where[at[i]] = i;
  };
  // The moves are played through on the index vectors only. Rows 3 and 5 dropped on 1: 3 goes to
  // 1, then 5 to 2. Rows 0 and 1 dropped on 3: each goes to 3 in turn and pushes the one before it
  // up, so they end at 2 and 3 in their old sequence.
  for (std::size_t k = 0; k < selected.size(); ++k) {
    const int s = where[selected[k]];
    if (target < s) {
      // Never past the row's own place: a block that lies both above and
      // below the target would otherwise write over a row that was not dragged.
      const int dest = std::min(target + static_cast<int>(k), s);
      if (dest < s) rotate(dest, s, true);
    } else if (s < target) {
      rotate(s, target, false);
    }
  }
  int lo = 0, hi = n - 1;
  while (lo < n && at[lo] == lo) ++lo;
  // Nothing moved. Past this check a displaced row exists, so the search from the end needs no
  // bound.
  if (lo == n) {
    SelectOnly(list, selected);
    return {};
  }
  while (at[hi] == hi) --hi;
  // Outside lo to hi each row is in its own place, so this slice holds exactly the rows of the
  // block, as ApplyRowOrder requires.
  ApplyRowOrder(list, lo, std::vector<int>(at.begin() + lo, at.begin() + hi + 1));
  std::vector<int> placed;
  placed.reserve(selected.size());
  for (int o : selected) placed.push_back(where[o]);
  SelectOnly(list, placed);
  return {lo, hi};
}

std::string SelectionStatusText(const ColorListCtrl& list) {
  const int count = SelectedCount(list);
  if (count == 0) return {};
  return std::to_string(count) + " / " + std::to_string(list.rowCount()) + " files selected.";
}

bool KeepsPathOnRepath(const std::string& fileName) {
  return fileName.empty() || fileName == rowtext::kSeparatorName || fileName.starts_with("DL;") ||
         IsWebAddress(fileName) || IsRemoteItem(fileName) || IsDirectiveItemName(fileName) ||
         IsProcessingItemName(fileName);
}

namespace {

// "in\jobs\" becomes "in/jobs": RepathRows adds its own slash, so none may be left at the end. If
// getcwd fails, the text stays as it is.
std::string RepathFolder(std::string folder) {
  for (char& c : folder)
    if (c == '\\') c = '/';
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder == "/") {
    // "\" and an empty folder name the working folder, never the root.
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) folder = cwd;
  }
  return folder;
}

}  // namespace

RepathResult RepathRows(ColorListCtrl& list, const std::vector<int>& rows, const std::string& folderText,
                        bool replaceFirstCharacters) {
  RepathResult result;
  const std::string folder = RepathFolder(folderText);
  for (int row : rows) {
    const std::string old = list.GetItemText(row, col::kFilename);
    if (KeepsPathOnRepath(old)) continue;
    std::string name;
    // The first characters are overwritten by count, without comparing them: "/new/in" over
    // "/old/in/a.pdf" gives "/new/in/a.pdf". A name shorter than the folder stays unchanged and
    // its row is listed in tooLong.
    if (replaceFirstCharacters) {
      if (folder.size() > old.size()) {
        result.tooLong.push_back(row);
        continue;
      }
      name = folder + old.substr(folder.size());
    } else {
      name = folder + "/" + BareFileName(old);
    }
    list.SetItemText(row, col::kFilename, name);
    ++result.changed;
  }
  return result;
}

// " 7 " gives 7, "0" gives 1 and "150" gives 99, while "7x" and blank text give no value. errno is
// cleared first because strtoll sets it only on failure; a number too big for long long still
// counts as out of range and ends at the nearer limit.
std::optional<int> ParsePriority(const std::string& typed) {
  std::size_t b = typed.find_first_not_of(" \t");
  std::size_t e = typed.find_last_not_of(" \t");
  if (b == std::string::npos) return std::nullopt;
  const std::string text = typed.substr(b, e - b + 1);
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  if (errno == ERANGE) return value < 0 ? 1 : 99;
  return static_cast<int>(std::clamp<long long>(value, 1, 99));
}

// Clamps once more, so a priority that did not come from ParsePriority is also kept within 1 to
// 99.
void SetRowsPriority(ColorListCtrl& list, const std::vector<int>& rows, int priority) {
  SetRowsText(list, rows, col::kPriority, std::to_string(std::clamp(priority, 1, 99)));
}

void SetRowsText(ColorListCtrl& list, const std::vector<int>& rows, int column, const std::string& text) {
  for (int row : rows) list.SetItemText(row, column, text);
}

// Both prefixes are four characters long, hence the offset. "INT;2-5" gives 2 and 5, as atoi stops
// at the dash; without a dash the end keeps PageRange's own default.
std::optional<PageRange> ReadPageRange(const std::string& cell) {
  if (!(cell.starts_with("INT;") || cell.starts_with("INT:"))) return std::nullopt;
  PageRange range;
  range.start = std::atoi(cell.c_str() + 4);
  const std::size_t dash = cell.find('-');
  if (dash != std::string::npos) range.end = std::atoi(cell.c_str() + dash + 1);
  return range;
}

// Writes the form ReadPageRange reads back, replacing the cell's whole text. Rows that are neither
// PDFs nor accepted by convertedToPdf are passed over and not counted. The range is written as
// given, without a check of its order.
int SetPageRange(ColorListCtrl& list, const std::vector<int>& rows, PageRange range,
                 const std::function<bool(const std::string& lowerName)>& convertedToPdf) {
  const std::string text = "INT;" + std::to_string(range.start) + "-" + std::to_string(range.end);
  int set = 0;
  for (int row : rows) {
    std::string lower = list.GetItemText(row, col::kFilename);
    // Lowers ASCII letters only, so the other bytes of a UTF-8 name stay intact.
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!lower.ends_with(".pdf") && !(convertedToPdf && convertedToPdf(lower))) continue;
    list.SetItemText(row, col::kAddonParameters, text);
    ++set;
  }
  return set;
}

}  // namespace tkr
