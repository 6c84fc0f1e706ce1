#pragma once
// The list control of the main file list and of the monitored-folders list:
// plain text in every cell, read and written by row and column, and the
// format records of filelist/list_formats.h drawn by its own delegate (so a
// selected row shows its selected-state colours, or the highlight colours
// when it has none). The column numbers of the main list are col:: in
// filelist/filelist_services.h.
#include <QPixmap>
#include <QTableWidget>
#include <cstdint>
#include <string>

#include "filelist/list_formats.h"

namespace tkr {

class ColorListCtrl : public QTableWidget {
 public:
  // Whole rows are selected, and no cell is edited in place.
  explicit ColorListCtrl(QWidget* parent = nullptr);
  ~ColorListCtrl() override;

  int GetItemCount() const { return rowCount(); }
  // Inserts a row at `row` (clamped to the list) with `text` in column 0 and
  // empty format records; returns the new row's index.
  int InsertItem(int row, const std::string& text);
  // The cell's text; empty for a cell never written or outside the list.
  std::string GetItemText(int row, int column) const;
  // False when the row or column does not exist.
  bool SetItemText(int row, int column, const std::string& text);
  bool DeleteItem(int row);
  // Removes every row.
  void DeleteAllItems();
  // Swaps the texts, icons and selection of two rows; formats stay in place.
  void ExchangeRows(int a, int b);
  bool IsRowSelected(int row) const;
  // The first selected row, or -1.
  int FirstSelectedRow() const;
  // A key that names the row's entry while it is in the list, wherever rows
  // are inserted, removed or exchanged; 0 for a row outside the list. The row
  // that holds a key now, or -1 when that entry has left the list.
  std::uint64_t RowKey(int row);
  int RowOfKey(std::uint64_t key) const;

  // The format records (setters named as the levels; see ListFormats).
  ListFormats& Formats() { return formats_; }
  const ListFormats& Formats() const { return formats_; }
  void SetItemTextColor(int row, int column, uint32_t color, bool redraw);
  void SetItemBkColor(int row, int column, uint32_t color, bool redraw);
  void SetItemFlags(int row, int column, uint32_t flags, bool redraw);
  void SetHighlightTextColor(uint32_t color) { palette_.highlightText = color; }
  void SetHighlightBkColor(uint32_t color) { palette_.highlightBack = color; }
  // The colours and font a cell is drawn with now.
  ResolvedCell ResolveCell(int row, int column) const;
  const ListPalette& Palette() const { return palette_; }

  // Redrawing held while a long fill or sort runs.
  void SetRedraw(bool on);

  // A picture drawn once (not tiled) at the top left corner behind the rows,
  // redrawn at once; a null picture removes it.
  void SetBackgroundPicture(const QPixmap& picture);
  const QPixmap& BackgroundPicture() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RedrawRow(int row);

  ListFormats formats_;
  std::uint64_t nextRowKey_ = 0;
  ListPalette palette_;
  QPixmap background_;
};

}  // namespace tkr
