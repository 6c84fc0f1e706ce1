#pragma once
// Every window the program builds holds every subsystem's operations and
// every main-loop hook (app/shell/services.h, InstallProgramServices). A
// window that lacks one was built wrongly: the step that needed it cannot
// be done, and that must never pass unnoticed as if it had been.
#include <string>

namespace tkr {

// Reports that `what` is missing where `where` needed it: a line on standard
// error and in the support trace, once per step and process. Run with
// TKR_STRICT_PARTS=1 in the environment, the process then aborts.
void ReportMissingPart(const std::string& where, const std::string& what);

}  // namespace tkr
