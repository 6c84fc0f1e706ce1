/*
 * Presents a LogViewerDocument to a Qt table view without copying its rows. Cells are fetched when
 * the view asks, and sorting happens in the document between the two reset calls.
 */
#include "logs/viewers/log_table_model.h"

namespace tkr {

// The tooltip carries the same text, so a cell cut off by a narrow column can still be read.
QVariant LogTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  // Binary junk shows as replacement characters, never cut short at a NUL.
  const std::string cell = doc_.Cell(index.row(), index.column());
  return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  const auto& columns = LogColumns(doc_.Kind());
  return section >= 0 && section < static_cast<int>(columns.size()) ? QString::fromUtf8(columns[section].heading)
                                                                    : QVariant();
}

// The sort order is ignored. The reset empties the view's selection, so a caller that wants to
// keep it must store it first.
void LogTableModel::sort(int column, Qt::SortOrder) {
  beginResetModel();
  doc_.SortRowsByColumn(column);
  endResetModel();
}

}  // namespace tkr
