/*
 * Shows the local queues in a table and sends the context menu's commands to the selected ones.
 * The constructor builds the widgets and connections, OnInitDialog adds columns and the first
 * rows, and DoModal runs both steps in order. A right click picks a command, the selected names go
 * to RunPrinterCommand, and the table is then rebuilt from the spooler. The rows are the only copy
 * of the queue data here, so the first column's text also serves as the key for commands.
 */
#include "printers/view_printers_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

#include "core/message_box.h"
#include "core/string_table.h"
#include "printers/view_printers.h"

namespace tkr::printers {

// The spooler is kept by reference and must outlive the dialog. The widgets belong to their Qt
// parent, which deletes them.
ViewPrinters::ViewPrinters(spooler::Spooler& spooler, QWidget* parent) : QDialog(parent), spooler_(spooler) {
  setWindowTitle("View Printers");
  m_PrinterList = new QTreeWidget(this);
  m_PrinterList->setObjectName("1000");
  m_Refresh = new QPushButton("Refresh", this);
  m_Refresh->setObjectName("1201");
  m_Cancel = new QPushButton("Cancel", this);
  m_Cancel->setObjectName("2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_Refresh);
  buttons->addWidget(m_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_PrinterList);
  layout->addLayout(buttons);
  resize(720, 320);

  // The default chooser. Each action carries its command number as data; a menu closed without a
  // choice gives a null action and so 0, which the right-click handler takes as nothing to do.
  chooseMenuCommand = [this](const QPoint& globalPos) {
    QMenu menu(this);
    menu.addAction("Remove all Jobs")->setData(kCmdRemoveAllJobs);
    menu.addAction("Pause")->setData(kCmdPausePrinter);
    menu.addAction("Resume")->setData(kCmdResumePrinter);
    QAction* chosen = menu.exec(globalPos);
    return chosen ? chosen->data().toInt() : 0;
  };
  connect(m_Refresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
  connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  m_PrinterList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_PrinterList, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { OnPrinterListRightClick(pos); });
}

// The table is emptied before it is filled, so a second call does not double the rows.
int ViewPrinters::OnInitDialog() {
  m_PrinterList->setRootIsDecorated(false);
  m_PrinterList->setUniformRowHeights(true);
  m_PrinterList->setAllColumnsShowFocus(true);
  m_PrinterList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_PrinterList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_PrinterList->setStyleSheet("QTreeView::item { border: 1px solid #d0d0d0; }");  // grid lines
  m_PrinterList->header()->setSectionsMovable(true);
  m_PrinterList->setHeaderLabels({"Printer Name", "Port", "Jobs", "Status"});
  const int widths[] = {300, 150, 60, 180};
  for (int c = 0; c < 4; ++c) m_PrinterList->setColumnWidth(c, widths[c]);
  m_PrinterList->clear();
  FillPrinterList();
  return 1;
}

void ViewPrinters::FillPrinterList() {
  for (const PrinterRow& row : LocalPrinterRows(spooler_)) {
    // Passing the tree as parent both appends the row and hands its ownership to the tree.
    auto* item = new QTreeWidgetItem(m_PrinterList);
    item->setText(0, QString::fromStdString(row.name));
    item->setText(1, QString::fromStdString(row.port));
    item->setText(2, QString::fromStdString(row.jobs));
    item->setText(3, QString::fromStdString(row.status));
    for (int c = 0; c < 4; ++c) item->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
  }
}

void ViewPrinters::OnRefresh() {
  // Deletes the row items, so the selection is lost and no item pointer may be kept across a
  // refresh.
  m_PrinterList->clear();
  FillPrinterList();
}

void ViewPrinters::OnPrinterListRightClick(const QPoint& pos) {
  // For a scrolling widget Qt gives this position relative to the viewport; mapping from the tree
  // itself would shift the menu by the header's height.
  const int command = chooseMenuCommand ? chooseMenuCommand(m_PrinterList->viewport()->mapToGlobal(pos)) : 0;
  if (command != 0) RunCommandOnSelection(command);
  repaint();
}

void ViewPrinters::RunCommandOnSelection(int command) {
  // Names are copied out of the rows first, so they stay valid whatever happens to the items
  // later. Column 0 remains the name even when the user drags the columns into another order,
  // since that changes only how they are shown.
  std::vector<std::string> names;
  for (int i = 0; i < m_PrinterList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_PrinterList->topLevelItem(i);
    if (item->isSelected()) names.push_back(item->text(0).toStdString());
  }
  if (names.empty()) return;
  // Runs once for each refusing queue, so several refusals give several messages.
  RunPrinterCommand(spooler_, command, names,
                    [](const std::string&) { ui::ShowMessage(LoadString(kQueuePurgeFailedText)); });
  OnRefresh();
}

int ViewPrinters::DoModal() {
  // Needed before exec(), because the constructor leaves the table without columns or rows.
  OnInitDialog();
  return exec();
}

}  // namespace tkr::printers
