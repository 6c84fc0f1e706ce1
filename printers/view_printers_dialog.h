#pragma once
// "View Printers" (dialog 218): the local queues with their port, job count
// and status; its context menu removes all jobs from, pauses or resumes the
// selected queues.
#include <QDialog>
#include <QPoint>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "platform/spooler/spooler.h"

namespace tkr::printers {

class ViewPrinters : public QDialog {
 public:
  explicit ViewPrinters(spooler::Spooler& spooler, QWidget* parent = nullptr);

  int OnInitDialog();  // columns and the first fill; 1
  void FillPrinterList();
  void OnRefresh();
  // Shows menu 219 at `pos` (list coordinates) and carries out the choice.
  void OnPrinterListRightClick(const QPoint& pos);
  // Carries out a context-menu command on the selected rows, then refreshes
  // (nothing at all without a selection).
  void RunCommandOnSelection(int command);
  int DoModal();

  // Picks the command of menu 219 shown at a global position; 0 when none.
  // Tests put their own choice in place of the menu.
  std::function<int(const QPoint& globalPos)> chooseMenuCommand;

  QTreeWidget* m_PrinterList = nullptr;  // 1000
  QPushButton* m_Refresh = nullptr;      // 1201
  QPushButton* m_Cancel = nullptr;

 private:
  spooler::Spooler& spooler_;
};

}  // namespace tkr::printers
