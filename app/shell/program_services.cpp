/*
 * Runs the four installers in turn, then sets the log factory only when none is there yet, so one
 * set earlier stays in force.
 */
#include "app/shell/services.h"

#include "app/shell/filelist_wiring.h"
#include "app/shell/log_services_host.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "logs/log_services.h"

namespace tkr {

void InstallProgramServices() {
  InstallPrinterServices();
  InstallFileListServices();
  InstallPrintEngineServices();
  InstallMonitorServices();
  if (!Services().logs) Services().logs = MakeLogServices;
}

}  // namespace tkr
