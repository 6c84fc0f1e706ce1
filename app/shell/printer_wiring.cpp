/*
 * Gives the shell a factory that builds a printer services object over one window's own records.
 * The separator, general and option records go in as pointers, so the window must outlive the
 * object.
 */
#include "app/shell/printer_wiring.h"

#include <memory>
#include <string>

#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "core/support_trace.h"
#include "printers/main_printer_services.h"

namespace tkr {

void InstallPrinterServices() {
  if (Services().printers) return;
  Services().printers = [](MainDialog& d) -> std::unique_ptr<PrinterServices> {
    auto services = std::make_unique<printers::MainPrinterServices>(d.m_PrinterSettings, &d.m_SeparatorSetup,
                                                                   &d.m_GeneralSetup);
    services->AttachOptionRecords(
        {&d.m_ConversionOptions, &d.m_PrintToFileSetup, &d.m_PrintToPdfSetup, &d.m_PrintToXpsSetup,
         &d.m_PdfColorPrinterSetup});
    // The switch is tested for each line, so tracing can be turned on later.
    services->Object().trace = [](const std::string& line) {
      if (SupportTraceOn()) SupportTrace(line + "\r\n");
    };
    return services;
  };
}

}  // namespace tkr
