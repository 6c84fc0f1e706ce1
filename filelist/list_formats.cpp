/*
 * Holds the colours, style flags and fonts of a list's cells, rows and columns, and works out from
 * them how one cell is drawn. Setters find or make a record and write one part of it, while
 * Resolve only reads. Records are found by position alone, so inserts, removals and reorderings
 * must follow those of the list itself. columns_ and a row's non-empty cells stay columnCount_
 * long, which lets lookups index them after one range check.
 */
#include "filelist/list_formats.h"

#include <algorithm>

namespace tkr {

namespace {

// The selected-state record hangs off the normal one and is made on first request. It starts with
// no flags, so making it changes no drawing by itself.
ListFormat* Twin(ListFormat* record, FormatState state) {
  if (!record || state == FormatState::kNormal) return record;
  if (!record->selected) record->selected = std::make_unique<ListFormat>();
  return record->selected.get();
}

const ListFormat* SelectedTwin(const ListFormat* record) { return record ? record->selected.get() : nullptr; }

struct Gates {
  bool useRow = true;
  bool useColumn = true;
};

// The cell's flags count first, then the row's, then the column's, and a level already shut out
// can't shut out another. With 0x40 on the row and 0x80 on the column, the row closes useColumn
// first, so the column's test is skipped and the row stays in use.
Gates ComputeGates(const ListFormat* cell, const ListFormat* row, const ListFormat* column) {
  Gates g;
  if (cell) {
    g.useRow = !(cell->flags & listfmt::kNoRowFormat);
    g.useColumn = !(cell->flags & listfmt::kNoColumnFormat);
  }
  if (row && g.useRow && g.useColumn) g.useColumn = !(row->flags & listfmt::kNoColumnFormat);
  if (column && g.useRow && g.useColumn) g.useRow = !(column->flags & listfmt::kNoRowFormat);
  return g;
}

// A record's font: the caller's, else one made from its style bits.
std::optional<ListFont> FontOf(const ListFormat* record, const ListFont& listFont) {
  if (!record) return std::nullopt;
  if (record->font) return record->font;
  // Bits alone set all four style fields, so italic without bold gives weight 400 even when the
  // list font is heavier.
  if (record->flags & listfmt::kStyleBits) {
    ListFont f = listFont;
    f.weight = (record->flags & listfmt::kBold) ? 700 : 400;
    f.italic = record->flags & listfmt::kItalic;
    f.underline = record->flags & listfmt::kUnderline;
    f.strikeOut = record->flags & listfmt::kStrikeOut;
    return f;
  }
  return std::nullopt;
}

// Takes the fields of `level` that differ from the list font.
void MergeOver(ListFont& into, const ListFont& level, const ListFont& base) {
  // Differing from the list font is the only sign that a level sets a field. Over a list font of
  // weight 400, a cell font of 400 therefore leaves a row's 700 in force.
  if (level.face != base.face) into.face = level.face;
  if (level.pointSize != base.pointSize) into.pointSize = level.pointSize;
  if (level.weight != base.weight) into.weight = level.weight;
  if (level.italic != base.italic) into.italic = level.italic;
  if (level.underline != base.underline) into.underline = level.underline;
  if (level.strikeOut != base.strikeOut) into.strikeOut = level.strikeOut;
}

}  // namespace

void ListFormats::InsertRows(int at, int count) {
  at = std::clamp(at, 0, RowCount());
  // A row's cell records are made when one of its cells first gets a
  // format: most rows never do, and a list of many rows would otherwise
  // hold a record for every cell.
  std::vector<Row> fresh(static_cast<size_t>(std::max(count, 0)));
  rows_.insert(rows_.begin() + at, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

// order holds list row numbers, not offsets: from 2 with {3, 2} swaps rows 2 and 3. The rows go to
// a side vector first, because writing in place would overwrite rows still to be read. A range
// outside the list changes nothing.
void ListFormats::ReorderRows(int from, const std::vector<int>& order) {
  const int count = static_cast<int>(order.size());
  if (from < 0 || from + count > RowCount()) return;
  std::vector<Row> moved;
  moved.reserve(order.size());
  for (int source : order) moved.push_back(std::move(rows_[static_cast<size_t>(source)]));
  std::move(moved.begin(), moved.end(), rows_.begin() + from);
}

// A count past the end is cut: with 10 rows, at 8 and count 5 removes rows 8 and 9.
void ListFormats::RemoveRows(int at, int count) {
  if (at < 0 || count <= 0 || at >= RowCount()) return;
  int end = std::min(at + count, RowCount());
  rows_.erase(rows_.begin() + at, rows_.begin() + end);
}

void ListFormats::InsertColumns(int at, int count) {
  if (count <= 0) return;
  at = std::clamp(at, 0, columnCount_);
  columnCount_ += count;
  // Inserted one by one because unique_ptr elements can't be filled in by copying. Rows without
  // cell records need no change here; Cell gives them the new width when it first fills them.
  for (int i = 0; i < count; ++i) columns_.insert(columns_.begin() + at, nullptr);
  for (Row& r : rows_)
    if (!r.cells.empty())
      for (int i = 0; i < count; ++i) r.cells.insert(r.cells.begin() + at, ListFormat{});
}

void ListFormats::RemoveColumns(int at, int count) {
  if (at < 0 || count <= 0 || at >= columnCount_) return;
  int end = std::min(at + count, columnCount_);
  columns_.erase(columns_.begin() + at, columns_.begin() + end);
  for (Row& r : rows_)
    if (!r.cells.empty()) r.cells.erase(r.cells.begin() + at, r.cells.begin() + end);
  columnCount_ -= end - at;
  if (columnCount_ == 0) rows_.clear();  // the last column takes every item with it
}

// Column records and the column count stay; only what belongs to rows goes.
void ListFormats::Clear() { rows_.clear(); }

void ListFormats::SetUserData(int row, int64_t value) {
  if (row >= 0 && row < RowCount()) rows_[static_cast<size_t>(row)].userData = value;
}

std::optional<int64_t> ListFormats::UserData(int row) const {
  if (row < 0 || row >= RowCount()) return std::nullopt;
  return rows_[static_cast<size_t>(row)].userData;
}

// The first request in a row makes cell records for its full width. The pointer aims into that
// vector, so use it before columns are inserted or removed.
ListFormat* ListFormats::Cell(int row, int column, FormatState state) {
  if (row < 0 || row >= RowCount() || column < 0 || column >= columnCount_) return nullptr;
  std::vector<ListFormat>& cells = rows_[static_cast<size_t>(row)].cells;
  if (cells.empty()) cells.resize(static_cast<size_t>(columnCount_));
  return Twin(&cells[static_cast<size_t>(column)], state);
}

ListFormat* ListFormats::RowRecord(int row, FormatState state) {
  if (row < 0 || row >= RowCount()) return nullptr;
  auto& slot = rows_[static_cast<size_t>(row)].row;
  if (!slot) slot = std::make_unique<ListFormat>();
  return Twin(slot.get(), state);
}

ListFormat* ListFormats::ColumnRecord(int column, FormatState state) {
  if (column < 0 || column >= columnCount_) return nullptr;
  auto& slot = columns_[static_cast<size_t>(column)];
  if (!slot) slot = std::make_unique<ListFormat>();
  return Twin(slot.get(), state);
}

namespace {
// Replaces the whole flags word, colour and gate bits included, so a caller changing one bit must
// pass the others again. A font set earlier keeps definesFont true.
bool StoreFlags(ListFormat* f, uint32_t flags) {
  if (!f) return false;
  f->flags = flags;
  f->definesFont = (flags & listfmt::kStyleBits) != 0 || f->font.has_value();
  return true;
}
// Stores the value only; Resolve ignores it until kTextColor is set through the flags.
bool StoreText(ListFormat* f, uint32_t c) { return f ? (f->textColor = c, true) : false; }
bool StoreBack(ListFormat* f, uint32_t c) { return f ? (f->backColor = c, true) : false; }
bool StoreFont(ListFormat* f, const ListFont& font) {
  if (!f) return false;
  f->font = font;
  f->definesFont = true;
  return true;
}
}  // namespace

bool ListFormats::SetCellFlags(int r, int c, uint32_t v, FormatState s) { return StoreFlags(Cell(r, c, s), v); }
bool ListFormats::SetCellTextColor(int r, int c, uint32_t v, FormatState s) { return StoreText(Cell(r, c, s), v); }
bool ListFormats::SetCellBkColor(int r, int c, uint32_t v, FormatState s) { return StoreBack(Cell(r, c, s), v); }
bool ListFormats::SetCellFont(int r, int c, const ListFont& v, FormatState s) { return StoreFont(Cell(r, c, s), v); }
bool ListFormats::SetRowFlags(int r, uint32_t v, FormatState s) { return StoreFlags(RowRecord(r, s), v); }
bool ListFormats::SetRowTextColor(int r, uint32_t v, FormatState s) { return StoreText(RowRecord(r, s), v); }
bool ListFormats::SetRowBkColor(int r, uint32_t v, FormatState s) { return StoreBack(RowRecord(r, s), v); }
bool ListFormats::SetRowFont(int r, const ListFont& v, FormatState s) { return StoreFont(RowRecord(r, s), v); }
bool ListFormats::SetColumnFlags(int c, uint32_t v, FormatState s) { return StoreFlags(ColumnRecord(c, s), v); }
bool ListFormats::SetColumnTextColor(int c, uint32_t v, FormatState s) { return StoreText(ColumnRecord(c, s), v); }
bool ListFormats::SetColumnBkColor(int c, uint32_t v, FormatState s) { return StoreBack(ColumnRecord(c, s), v); }
bool ListFormats::SetColumnFont(int c, const ListFont& v, FormatState s) { return StoreFont(ColumnRecord(c, s), v); }

// A selected cell takes colours only from selected-state records or the highlight palette, never
// from the normal records; fonts can fall back to those.
ResolvedCell ListFormats::Resolve(int row, int column, bool selected, const ListPalette& palette) const {
  ResolvedCell out;
  out.textColor = selected ? palette.highlightText : palette.text;
  out.backColor = selected ? palette.highlightBack : palette.back;
  if (row < 0 || row >= RowCount() || column < 0 || column >= columnCount_) return out;

  const Row& r = rows_[static_cast<size_t>(row)];
  // Stands in for a cell whose row has no cell records; with no flags it leaves both gates open.
  static const ListFormat kNoFormat;
  const ListFormat* cellN = r.cells.empty() ? &kNoFormat : &r.cells[static_cast<size_t>(column)];
  const ListFormat* rowN = r.row.get();
  const ListFormat* colN = columns_[static_cast<size_t>(column)].get();
  const ListFormat* cell = selected ? SelectedTwin(cellN) : cellN;
  const ListFormat* rowF = selected ? SelectedTwin(rowN) : rowN;
  const ListFormat* colF = selected ? SelectedTwin(colN) : colN;

  Gates g = ComputeGates(cell, rowF, colF);
  if (cell && (cell->flags & listfmt::kTextColor))
    out.textColor = cell->textColor;
  else if (rowF && g.useRow && (rowF->flags & listfmt::kTextColor))
    out.textColor = rowF->textColor;
  else if (colF && g.useColumn && (colF->flags & listfmt::kTextColor))
    out.textColor = colF->textColor;
  if (cell && (cell->flags & listfmt::kBackColor))
    out.backColor = cell->backColor;
  else if (rowF && g.useRow && (rowF->flags & listfmt::kBackColor))
    out.backColor = rowF->backColor;
  else if (colF && g.useColumn && (colF->flags & listfmt::kBackColor))
    out.backColor = colF->backColor;

  if (selected) {  // a level without a font of its own in the selected state keeps its normal one
    auto fallback = [](const ListFormat* twin, const ListFormat* normal) {
      return (twin && twin->definesFont) ? twin : normal;
    };
    cell = fallback(cell, cellN);
    rowF = fallback(rowF, rowN);
    colF = fallback(colF, colN);
    // The fallback can change whose flags count. Take a cell with normal flags 0x81 and a selected
    // twin of 0x10: the twin lets the row's back colour through, but the font comes from the
    // normal record, which shuts the row's font out.
    g = ComputeGates(cell, rowF, colF);
  }
  const ListFont& base = palette.listFont;
  std::optional<ListFont> fc = FontOf(cell, base);
  std::optional<ListFont> fr = g.useRow ? FontOf(rowF, base) : std::nullopt;
  std::optional<ListFont> fk = g.useColumn ? FontOf(colF, base) : std::nullopt;
  int n = int(fc.has_value()) + int(fr.has_value()) + int(fk.has_value());
  if (n == 0) return out;
  if (n == 1) {
    out.font = fc ? fc : (fr ? fr : fk);
    return out;
  }
  ListFont merged = base;
  // Lowest level first, so later ones overwrite. Over a 9-point list font of weight 400, a
  // 12-point column font, an italic row and a bold cell give 12-point bold italic.
  if (fk) MergeOver(merged, *fk, base);
  if (fr) MergeOver(merged, *fr, base);
  if (fc) MergeOver(merged, *fc, base);
  out.font = merged;
  return out;
}

}  // namespace tkr
