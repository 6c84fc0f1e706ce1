/*
 * Keeps its own index of the current page in step with the one QTabWidget holds. Tab clicks, calls
 * and Ctrl+Page keys all end in SelectPage.
 */
#include "settings/dialogs/page_tab_ctrl.h"

#include <QKeyEvent>

namespace tkr {

PageTabCtrl::PageTabCtrl(QWidget* parent) : QTabWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0 && index != m_nCurrentPage) SelectPage(index);
  });
}

int PageTabCtrl::AddPage(QWidget* page, const std::string& title) {
  addTab(page, QString::fromStdString(title));
  ++m_nLastPage;
  return m_nLastPage;
}

int PageTabCtrl::SelectPage(int index) {
  if (index < 0 || index > m_nLastPage) index = 0;
  // Set before setCurrentIndex, whose currentChanged signal then finds the index already equal and
  // does not call back into here.
  m_nCurrentPage = index;
  if (currentIndex() != index) setCurrentIndex(index);
  return 1;
}

void PageTabCtrl::SelectNextPage(bool forward) {
  if (m_nLastPage < 0) return;
  int next = m_nCurrentPage + (forward ? 1 : -1);
  // With three pages, 2 + 1 gives 3 and wraps to 0; 0 - 1 gives -1 and wraps to 2.
  if (next > m_nLastPage) next = 0;
  if (next < 0) next = m_nLastPage;
  SelectPage(next);
}

void PageTabCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) {
      SelectNextPage(event->key() == Qt::Key_PageDown);
      event->accept();
      return;
    }
  }
  QTabWidget::keyPressEvent(event);
}

}  // namespace tkr
