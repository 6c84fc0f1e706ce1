#pragma once
// The table model of a log viewer: the cells of a row are read from the log
// file when the view shows them.
#include <QAbstractTableModel>

#include "logs/log_viewer_document.h"

namespace tkr {

class LogTableModel : public QAbstractTableModel {
 public:
  explicit LogTableModel(LogViewerDocument& doc, QObject* parent = nullptr) : QAbstractTableModel(parent), doc_(doc) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : doc_.RowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : doc_.ColumnCount(); }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  // After the document changed underneath.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  LogViewerDocument& doc_;
};

}  // namespace tkr
