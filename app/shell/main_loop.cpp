/*
 * Handles pending Qt events once, provided an application object exists.
 */
#include "app/shell/main_loop.h"

#include <QCoreApplication>

namespace tkr {

void PumpMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace tkr
