#pragma once
// The program's message boxes as Qt draws them. The process entry installs
// them once; from then on every ui::ShowMessage (core/message_box.h) of an
// interactive run shows a Qt message box, while a process without a Qt
// application object still logs its messages.
#include "core/message_box.h"

namespace tkr::ui {

void InstallWidgetMessageBoxes();

}  // namespace tkr::ui
