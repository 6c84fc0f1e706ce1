/*
 * Keeps a table of plain text cells in step with a separate set of format records and draws each
 * cell from those records. Row and column changes reach the records through the model's signals,
 * so code that changes the table does not update them itself. When a cell is painted, the delegate
 * asks the records for its colours and font, passing the row's selection state and the control's
 * palette. Row keys live in the items of column 0 and therefore travel with a row's contents,
 * while formats belong to the position.
 */
#include "filelist/color_list_ctrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tkr {

namespace {

// The lowest byte is red, then green, then blue: 0xFF8040 gives red 64, green 128 and blue 255.
// FromQColor packs in the same order, so a colour survives the round trip.
QColor ToQColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t FromQColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

// Draws each cell in the colours and font its records resolve to; a selected
// row is drawn by the records' selected-state rules, not the style's highlight.
class FormatDelegate : public QStyledItemDelegate {
 public:
  explicit FormatDelegate(ColorListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    bool selected = option.state & QStyle::State_Selected;
    ResolvedCell cell = list_->Formats().Resolve(index.row(), index.column(), selected, list_->Palette());
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // With the selected state left on, the style would paint its own highlight over the colours
    // resolved above.
    opt.state &= ~QStyle::State_Selected;
    opt.backgroundBrush = QBrush(ToQColor(cell.backColor));
    opt.palette.setColor(QPalette::Text, ToQColor(cell.textColor));
    if (cell.font) {
      // Starts from the view's font, so an empty face or a point size of 0 keeps what the list
      // uses. Weight has just two steps here: 600 draws as normal, 700 as bold.
      QFont f = opt.font;
      if (!cell.font->face.empty()) f.setFamily(QString::fromStdString(cell.font->face));
      if (cell.font->pointSize > 0) f.setPointSize(cell.font->pointSize);
      f.setWeight(cell.font->weight >= 700 ? QFont::Bold : QFont::Normal);
      f.setItalic(cell.font->italic);
      f.setUnderline(cell.font->underline);
      f.setStrikeOut(cell.font->strikeOut);
      opt.font = f;
    }
    // The fill has to come before the base paint, which sets up its own copy of the option from
    // the model again and so does not keep the brush set here.
    painter->fillRect(opt.rect, opt.backgroundBrush);
    QStyledItemDelegate::paint(painter, opt, index);
  }

 private:
  ColorListCtrl* list_;
};

}  // namespace

ColorListCtrl::ColorListCtrl(QWidget* parent) : QTableWidget(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
  // The palette is a copy taken at construction; the two highlight colours can be replaced later
  // through their setters.
  palette_.text = FromQColor(palette().color(QPalette::Text));
  palette_.back = FromQColor(palette().color(QPalette::Base));
  palette_.highlightText = FromQColor(palette().color(QPalette::HighlightedText));
  palette_.highlightBack = FromQColor(palette().color(QPalette::Highlight));
  palette_.listFont.face = font().family().toStdString();
  palette_.listFont.pointSize = font().pointSize();
  // The view does not take ownership of a delegate; it is freed because the list is its parent.
  setItemDelegate(new FormatDelegate(this));
  // The records follow the rows and columns whichever operation changes them.
  QAbstractItemModel* m = model();
  // The model reports an inclusive range, hence the + 1: rows 3 to 5 inserted means three records
  // from index 3.
  connect(m, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { formats_.InsertRows(first, last - first + 1); });
  connect(m, &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex&, int first, int last) { formats_.RemoveRows(first, last - first + 1); });
  connect(m, &QAbstractItemModel::columnsInserted, this,
          [this](const QModelIndex&, int first, int last) { formats_.InsertColumns(first, last - first + 1); });
  connect(m, &QAbstractItemModel::columnsRemoved, this,
          [this](const QModelIndex&, int first, int last) { formats_.RemoveColumns(first, last - first + 1); });
  // A reset names no ranges, so the records start empty again and are sized from the table's
  // present columns and rows.
  connect(m, &QAbstractItemModel::modelReset, this, [this] {
    formats_ = ListFormats();
    formats_.InsertColumns(0, columnCount());
    formats_.InsertRows(0, rowCount());
  });
}

// The model outlives this part of the object: its last signals must not reach
// the records any more.
ColorListCtrl::~ColorListCtrl() { model()->disconnect(this); }

int ColorListCtrl::InsertItem(int row, const std::string& text) {
  // Without a column there is no cell to hold the text, so the first insert creates one.
  if (columnCount() == 0) setColumnCount(1);
  // A position outside the list means the end: in a list of 4 rows, both -1 and 9 insert at 4.
  if (row < 0 || row > rowCount()) row = rowCount();
  // The insert signal gives the new row its format records before the text is written.
  insertRow(row);
  SetItemText(row, 0, text);
  return row;
}

namespace {
constexpr int kRowKeyRole = Qt::UserRole + 41;
}

// Keys are handed out on first request and stored under a private role in the column 0 item. That
// item moves with its row on inserts, removals and ExchangeRows, which is what keeps the key
// valid.
std::uint64_t ColorListCtrl::RowKey(int row) {
  if (row < 0 || row >= rowCount() || columnCount() == 0) return 0;
  QTableWidgetItem* it = item(row, 0);
  // A cell that was never written has no item, so an empty one is made to carry the key; the cell
  // still reads as empty.
  if (!it) {
    it = new QTableWidgetItem();
    setItem(row, 0, it);
  }
  const QVariant stored = it->data(kRowKeyRole);
  if (stored.isValid()) return stored.toULongLong();
  // Counting up before use makes the first key 1 and leaves 0 free to mean no row. The counter is
  // not reset when the list is emptied, so an old key does not match a row added later.
  const std::uint64_t key = ++nextRowKey_;
  it->setData(kRowKeyRole, QVariant::fromValue<qulonglong>(key));
  return key;
}

// Searches from the top, so the cost grows with the list. Rows that were never asked for a key
// hold no valid value and are passed over.
int ColorListCtrl::RowOfKey(std::uint64_t key) const {
  if (key == 0) return -1;
  for (int row = 0; row < rowCount(); ++row) {
    const QTableWidgetItem* it = item(row, 0);
    if (it && it->data(kRowKeyRole).isValid() && it->data(kRowKeyRole).toULongLong() == key) return row;
  }
  return -1;
}

std::string ColorListCtrl::GetItemText(int row, int column) const {
  const QTableWidgetItem* it = item(row, column);
  return it ? it->text().toStdString() : std::string();
}

bool ColorListCtrl::SetItemText(int row, int column, const std::string& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
  QTableWidgetItem* it = item(row, column);
  // An existing item is changed rather than replaced, since a new item in column 0 would lose the
  // row key.
  if (it)
    it->setText(QString::fromStdString(text));
  else if (!text.empty())  // an empty cell needs no item: it reads as empty
    setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
  return true;
}

bool ColorListCtrl::DeleteItem(int row) {
  if (row < 0 || row >= rowCount()) return false;
  removeRow(row);
  return true;
}

void ColorListCtrl::DeleteAllItems() {
  // All rows in one removal: one at a time costs a shift of the whole table
  // per row, which a pass over a big folder cannot afford.
  setRowCount(0);
  clearContents();
}

bool ColorListCtrl::IsRowSelected(int row) const {
  if (row < 0 || row >= rowCount()) return false;
  return selectionModel()->isRowSelected(row, QModelIndex());
}

int ColorListCtrl::FirstSelectedRow() const {
  for (int r = 0; r < rowCount(); ++r)
    if (IsRowSelected(r)) return r;
  return -1;
}

// Both items are taken out before either goes back, because setItem deletes the item it replaces.
// A missing item leaves the other row's cell empty, so blanks are swapped too. Column 0 carries
// the row keys along.
void ColorListCtrl::ExchangeRows(int a, int b) {
  if (a == b || a < 0 || b < 0 || a >= rowCount() || b >= rowCount()) return;
  for (int c = 0; c < columnCount(); ++c) {
    QTableWidgetItem* ia = takeItem(a, c);
    QTableWidgetItem* ib = takeItem(b, c);
    if (ib) setItem(a, c, ib);
    if (ia) setItem(b, c, ia);
  }
  bool selA = IsRowSelected(a), selB = IsRowSelected(b);
  // Equal states need no change. Otherwise each row takes the other's state, and the Rows flag
  // widens the single index to the full row.
  if (selA != selB) {
    QItemSelectionModel* sm = selectionModel();
    auto flags = QItemSelectionModel::Rows;
    QModelIndex ia = model()->index(a, 0), ib = model()->index(b, 0);
    sm->select(ia, flags | (selB ? QItemSelectionModel::Select : QItemSelectionModel::Deselect));
    sm->select(ib, flags | (selA ? QItemSelectionModel::Select : QItemSelectionModel::Deselect));
  }
}

// Does nothing while updates are off, as SetRedraw(true) repaints the whole viewport anyway.
void ColorListCtrl::RedrawRow(int row) {
  if (row < 0 || row >= rowCount() || !updatesEnabled()) return;
  viewport()->update(visualRect(model()->index(row, 0)).united(visualRect(model()->index(row, columnCount() - 1))));
}

// Repaints only when the records' setter returned true and the caller asked for it; pass false for
// a batch of changes and redraw once at the end. The next two setters follow the same pattern.
void ColorListCtrl::SetItemTextColor(int row, int column, uint32_t color, bool redraw) {
  if (formats_.SetCellTextColor(row, column, color) && redraw) RedrawRow(row);
}
void ColorListCtrl::SetItemBkColor(int row, int column, uint32_t color, bool redraw) {
  if (formats_.SetCellBkColor(row, column, color) && redraw) RedrawRow(row);
}
void ColorListCtrl::SetItemFlags(int row, int column, uint32_t flags, bool redraw) {
  if (formats_.SetCellFlags(row, column, flags) && redraw) RedrawRow(row);
}

// Resolves through the same call as the delegate, using the row's real selection, so the answer
// agrees with what is painted.
ResolvedCell ColorListCtrl::ResolveCell(int row, int column) const {
  return formats_.Resolve(row, column, IsRowSelected(row), palette_);
}

void ColorListCtrl::SetBackgroundPicture(const QPixmap& picture) {
  // The monitor tick clears and shows the picture on every pass: a clear of
  // nothing draws nothing, and the two changes of one pass paint once.
  if (picture.isNull() && background_.isNull()) return;
  background_ = picture;
  viewport()->update();
}

void ColorListCtrl::paintEvent(QPaintEvent* event) {
  // The painter must be gone before the base class opens its own on the same viewport, which the
  // inner block ensures. Cells are then filled with opaque colours over the picture, so it shows
  // where no cell is drawn.
  if (!background_.isNull()) {
    QPainter painter(viewport());
    painter.drawPixmap(0, 0, background_);
  }
  QTableWidget::paintEvent(event);
}

void ColorListCtrl::SetRedraw(bool on) {
  setUpdatesEnabled(on);
  if (on) viewport()->update();
}

}  // namespace tkr
