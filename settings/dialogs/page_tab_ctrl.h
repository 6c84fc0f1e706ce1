#pragma once
// PageTabCtrl: a tab control that owns the pages behind its tabs, one child
// window per tab, only the selected one shown. Ctrl+Page Down and Ctrl+Page
// Up step through the pages while it has the focus, wrapping round.
#include <QTabWidget>
#include <string>

namespace tkr {

class PageTabCtrl : public QTabWidget {
 public:
  explicit PageTabCtrl(QWidget* parent = nullptr);

  // Adds a page with its tab title; the last page index grows by one.
  int AddPage(QWidget* page, const std::string& title);
  // An index outside the pages selects the first page. Always 1.
  int SelectPage(int index);
  // The next page (forward) or the previous one, wrapping round.
  void SelectNextPage(bool forward);

  int m_nLastPage = -1;
  int m_nCurrentPage = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tkr
