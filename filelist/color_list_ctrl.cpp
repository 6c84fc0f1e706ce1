#include "filelist/color_list_ctrl.h"

#include <QHeaderView>

namespace tkr {

ColorListCtrl::ColorListCtrl(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
}

void ColorListCtrl::DeleteAllItems() {
  while (rowCount() > 0) removeRow(0);
  clearContents();
}

}  // namespace tkr
