/*
 * Paints a faded icon and caption into a pixmap and gives it to the window's file list; clearing
 * gives the list a null pixmap instead. Showing and clearing do nothing while the window has no
 * list.
 */
#include "app/shell/list_background.h"

#include <QPainter>

#include "app/shell/main_dialog.h"
#include "filelist/color_list_ctrl.h"

namespace tkr {

QPixmap MonitoringPicture(const MainDialog& window) {
  QPixmap picture(240, 80);
  // A new pixmap holds undefined pixels until it is filled.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setOpacity(0.35);
  window.m_hIconWindow.paint(&painter, QRect(8, 8, 64, 64));
  QFont font = window.font();
  font.setPointSize(16);
  painter.setFont(font);
  painter.setPen(Qt::gray);
  painter.drawText(QRect(80, 8, 152, 64), Qt::AlignVCenter | Qt::AlignLeft, "Monitoring");
  return picture;
}

void ShowListBackground(MainDialog& window) {
  if (window.m_pFileList) window.m_pFileList->SetBackgroundPicture(MonitoringPicture(window));
}

void ClearListBackground(MainDialog& window) {
  if (window.m_pFileList) window.m_pFileList->SetBackgroundPicture(QPixmap());
}

}  // namespace tkr
