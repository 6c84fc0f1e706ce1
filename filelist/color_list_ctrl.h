#pragma once
// The main list control 1000: one row per document, plain text in every cell
// (the column numbers are col:: in filelist/filelist_services.h).
#include <QTableWidget>

namespace tkr {

class ColorListCtrl : public QTableWidget {
 public:
  // Whole rows are selected, and no cell is edited in place.
  explicit ColorListCtrl(QWidget* parent = nullptr);
  // Removes every row, one at a time from the top, then whatever is left.
  void DeleteAllItems();
};

}  // namespace tkr
