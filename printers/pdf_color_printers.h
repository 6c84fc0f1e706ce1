#pragma once
// pdfcolorprinters.ini: the PDF colour printers, six "KEY;value" lines in a
// fixed order, every one always written.
#include <string>

#include "printers/printer_services.h"

namespace tkr {

inline constexpr const char* kPdfColorPrintersFile = "pdfcolorprinters.ini";

// Activation and colour-print-all off, the four texts empty. Returns 0.
int ResetPdfColorPrinters(PdfColorPrinterSetup& setup);
// Resets, then reads the file: 0 when read, -2 when it cannot be opened.
int LoadPdfColorPrinters(PdfColorPrinterSetup& setup, const std::string& path);
// The file's bytes for a setup.
std::string PdfColorPrintersText(const PdfColorPrinterSetup& setup);
// Writes the file atomically: 0 when written and while settings writes are
// off; -2 when it cannot be written ("Can't open pdfcolorprinters.ini file."
// shown unless the program runs as a service), the old file then unchanged.
int SavePdfColorPrinters(const PdfColorPrinterSetup& setup, const std::string& path);

}  // namespace tkr
