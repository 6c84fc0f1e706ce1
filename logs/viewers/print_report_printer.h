#pragma once
// The run report on paper: drawn at 300 dpi on an A4 PDF page and sent
// through the spooler to the window's printer as the job "print_report".
#include <string>

#include "logs/log_reports.h"
#include "logs/report_font.h"

namespace tkr::spooler {
class Spooler;
}

namespace tkr {

// Draws the report into a PDF file; the number of pages, 0 on failure.
int RenderRunReportPdf(const RunReport& report, const ReportFont& font, const std::string& pdfPath);

// Prints the report in the font size of misc.ini in the settings folder;
// "" or why it was not printed. Font sizes below 1 are taken as 28 and 17
// and stored back into misc.ini.
std::string PrintRunReportTo(spooler::Spooler& spooler, const std::string& printer, const RunReport& report,
                             const std::string& workFolder);

}  // namespace tkr
