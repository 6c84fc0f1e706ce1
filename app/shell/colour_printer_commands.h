#pragma once
// The PDF colour printers of the window: File > "PDF Color Detection Printers
// Setup..." and the working copy the print engine reads for each row.
#include <string>

#include "printers/printer_services.h"

namespace tkr {

class MainDialog;

// "PDF Color Detection Printers Setup..." (33080), behind the settings lock's
// colour split area. The split cannot be switched on while the directory
// monitor or the scheduler runs.
void InstallColourPrinterCommands(MainDialog& window);
void OnPdfColorPrintersSetup(MainDialog& window);

// The working copy for a row: the saved setup, overridden by the row's
// "Color/BW Options" text only while the directory monitor runs.
PdfColorPrinterSetup WorkingColorPrinters(const PdfColorPrinterSetup& saved, bool monitoring,
                                          const std::string& rowText);
// The same on the window's two setups.
void ApplyColorOptions(MainDialog& window, const std::string& rowText);

// The split cannot run beside the scheduler or the directory monitor: when
// it is on (saved or working), it is switched off in both, `why` is shown
// (logged where no one sees boxes) and pdfcolorprinters.ini is saved.
void SwitchOffColorSplitWhileSchedulerRuns(MainDialog& window);
void SwitchOffColorSplitWhileMonitoring(MainDialog& window);

}  // namespace tkr
