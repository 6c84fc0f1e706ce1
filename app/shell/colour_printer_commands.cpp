#include "app/shell/colour_printer_commands.h"

#include "app/shell/main_dialog.h"
#include "filelist/directive_names.h"

namespace tkr {

PdfColorPrinterSetup WorkingColorPrinters(const PdfColorPrinterSetup& saved, bool monitoring,
                                          const std::string& rowText) {
  if (!monitoring || rowText.empty()) return saved;
  const ColorOptions reset{saved.activate, saved.printerBw, saved.printerColor,
                           saved.prsBw,    saved.prsColor,  saved.colorPrintAll};
  const ColorOptions o = ParseColorOptions(rowText, reset);
  return {o.activate, o.printerBw, o.printerColor, o.prsBw, o.prsColor, o.colorPrintAll};
}

void ApplyColorOptions(MainDialog& window, const std::string& rowText) {
  window.m_PdfColorPrinterSetup2 =
      WorkingColorPrinters(window.m_PdfColorPrinterSetup, window.m_MonitorSetup.monitor != 0, rowText);
}

}  // namespace tkr
