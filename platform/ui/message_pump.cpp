#include "platform/ui/message_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tkr::ui {

void PumpMessages() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace tkr::ui
