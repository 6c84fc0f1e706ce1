#pragma once
// Builds the log subsystem's operations for a main window (installed as
// Services().logs by the program unless something else was installed first).
#include <memory>

namespace tkr {

class MainDialog;
class LogServices;

std::unique_ptr<LogServices> MakeLogServices(MainDialog& window);

}  // namespace tkr
