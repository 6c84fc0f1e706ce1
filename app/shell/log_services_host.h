#pragma once
// Builds the log subsystem's operations for a main window (installed as
// Services().logs by the program unless something else was installed first).
#include <memory>

#include "logs/log_reports.h"

namespace tkr {

class MainDialog;
class LogServices;

std::unique_ptr<LogServices> MakeLogServices(MainDialog& window);

// The run report of the window's list as it stands: the run's start and end,
// the current printer and every row.
RunReport WindowRunReport(MainDialog& window);

}  // namespace tkr
