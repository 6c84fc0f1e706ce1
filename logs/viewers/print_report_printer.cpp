/*
 * Draws a run report as a PDF and sends it to a printer. PrintRunReportTo takes the font size from
 * MiscSettings, has RenderRunReportPdf fill a temporary file, submits that file to the spooler and
 * deletes it whether or not the job was taken. Rows are placed by a line counter and an offset,
 * which start afresh on each new page.
 */
#include "logs/viewers/print_report_printer.h"

#include <unistd.h>

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "logs/log_layout.h"
#include "platform/spooler/spooler.h"
#include "settings/misc_settings.h"

namespace tkr {

namespace {

// Fills up with spaces to `width` bytes; longer text comes back uncut and pushes the next column
// to the right.
std::string Pad(const std::string& text, int width) {
  std::string out = text;
  if (static_cast<int>(out.size()) < width) out.append(static_cast<std::size_t>(width - static_cast<int>(out.size())), ' ');
  return out;
}

}  // namespace

int RenderRunReportPdf(const RunReport& report, const ReportFont& fontSize, const std::string& pdfPath) {
  // Leaves before the writer exists, so no file is made for an empty report.
  if (report.rows.empty()) return 0;
  QPdfWriter writer(QString::fromStdString(pdfPath));
  writer.setResolution(300);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setTitle("print_report");
  QPainter painter;
  if (!painter.begin(&writer)) return 0;
  const int pageWidthMm = 210;
  const int pageHeightMm = 297;
  QFont heavy("Courier New");
  heavy.setStyleHint(QFont::Monospace);
  heavy.setPixelSize(fontSize.height);
  heavy.setWeight(QFont::Black);
  QFont light = heavy;
  light.setWeight(QFont::Thin);
  // L is the line pitch in pixels, W1 and W2 are column widths in characters: a font of 28 and 17
  // gives L = 40, W1 = 105 and W2 = 10.
  const int L = fontSize.height + 12;
  const int W1 = pageWidthMm / 2;
  const int W2 = static_cast<int>(fontSize.width / 1.7);
  // Callers give the top of the line; drawText wants the baseline, hence the added ascent.
  auto text = [&](int x, int y, const std::string& line) {
    QFontMetrics fm(painter.font());
    painter.drawText(QPoint(x, y + fm.ascent()), QString::fromUtf8(line.c_str()));
  };
  const std::string heading = Pad("Filename", W1) + Pad("Pages", W2) + Pad("File Size KB", 8);
  int pages = 1;
  painter.setFont(heavy);
  text(40, 20, "Tarnwick " + report.edition + " - Print Report");
  text(40, L + 20, "Print Started at: " + report.started + ", Print Ended at: " + report.ended +
                       ", Default Printer: " + report.printer);
  text(40, 3 * L, heading);
  painter.setFont(light);
  // The first row stands at 3 * L + L, one line below the heading at 3 * L: 160 and 120 when L is
  // 40.
  int n = 3;
  int Y = L;
  long long total = 0;
  for (const RunReportRow& row : report.rows) {
    text(40, n * L + Y, Pad(row.fileName, W1) + Pad(row.pages, W2) + Pad(row.sizeKb, 8));
    total += LeadingNumber(row.pages);
    if (pageHeightMm / 3.6 < n) {
      n = 0;
      writer.newPage();
      ++pages;
      Y = L - 10;
      painter.setFont(heavy);
      text(40, Y, heading);
      painter.setFont(light);
    }
    ++n;
  }
  // The total needs two spare lines, so it stays on this page up to n = 80; otherwise it gets a
  // page of its own without the heading.
  if (pageHeightMm / 3.6 >= n + 2) {
    Y = Y + L + 10;
  } else {
    n = 1;
    writer.newPage();
    ++pages;
    Y = 0;
  }
  Y = Y + L + 10;
  painter.setFont(heavy);
  text(40, n * L + Y, Pad("TOTAL PAGES", W1) + Pad(std::to_string(total), W2) + Pad("", 8));
  painter.end();
  return pages;
}

std::string PrintRunReportTo(spooler::Spooler& spooler, const std::string& printer, const RunReport& report,
                             const std::string& workFolder) {
  // misc.ini has one writer, MiscSettings, which keeps its other lines.
  MiscSettings misc;
  const bool loaded = misc.Load() == 0;
  if (report.rows.empty()) return {};
  const ReportFont font{misc.reportFontHeight, misc.reportFontWidth};
  std::string tmpl = workFolder + "/print_report.XXXXXX";
  // mkstemp writes the chosen name into its argument, so it needs a writable buffer ending in a
  // null.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return "Can't make the report file in " + workFolder;
  ::close(fd);
  std::string pdf(name.data());
  std::string error;
  if (RenderRunReportPdf(report, font, pdf) == 0) {
    error = "Can't draw the print report.";
  } else if (spooler.SubmitFile(printer, pdf, "print_report", {}, error) <= 0) {
    if (error.empty()) error = "The printer refused the job.";
    error = "The print report was not printed on " + printer + ": " + error;
  }
  ::unlink(pdf.c_str());
  // Saved only after a good Load, so settings that could not be read are not replaced by defaults.
  if (loaded && misc.reportFontDefaulted) misc.Save();
  return error;
}

}  // namespace tkr
