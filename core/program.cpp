/*
 * Forms each worker's path by plain joining, which relies on the install folder ending in "/".
 */
#include "core/program.h"

#include "platform/core/paths.h"

namespace tkr {

std::string ProgramInstallFolder() { return paths::InstallFolder(); }
std::string PrintWorkerExecutable() { return ProgramInstallFolder() + kPrintWorkerProgram; }
std::string MonitorWorkerExecutable() { return ProgramInstallFolder() + kMonitorWorkerProgram; }

}  // namespace tkr
