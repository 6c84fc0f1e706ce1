/*
 * Builds the print reports as text and writes them through the atomic file helpers. The run report
 * is formatted whole in memory from the rows it is given, while the period report streams
 * print.log and picks the lines whose date matches. Both put rows, heading and total through one
 * local `line` function, so the columns agree within a report. The target's path decides between
 * padded tab columns and comma fields.
 */
#include "logs/log_reports.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "logs/log_export.h"
#include "logs/log_layout.h"
#include "logs/log_lines.h"

namespace tkr {

namespace {

std::string Pad(std::string_view text, std::size_t width) {
  std::string out(text);
  // Longer text is kept whole, so a wide value pushes the columns after it to the right instead of
  // being cut.
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string Pad(long long number, std::size_t width) { return Pad(std::to_string(number), width); }

// A comma report's padded field, quoted as the log exports quote a value
// (a comma, a quote or a line break in it), so its columns stay in place.
std::string CsvPad(std::string_view text, std::size_t width) { return CsvValue(Pad(text, width)); }

// A field of the report that quotes every value: its quotes doubled.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // A quote inside the value is written twice: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool IsTextReportPath(const std::string& path) {
  return path.find(".TXT") != std::string::npos || path.find(".txt") != std::string::npos;
}

std::string FormatRunReport(const RunReport& r, bool text, bool quoted) {
  std::string out = "Tarnwick " + r.edition + " - Print Report\r\n\r\nPrint Started at: " + r.started +
                    ", Print Ended at: " + r.ended + "\r\nDefault Printer: " + r.printer + "\r\n\r\n";
  // The text form wins over `quoted`, so a .txt path gives tab columns even for the menu command.
  // In the quoted form the file name is not padded, only the two number columns are.
  auto line = [&](std::string_view a, std::string_view b, std::string_view c) {
    if (text) return Pad(a, 100) + "\t" + Pad(b, 8) + "\t" + Pad(c, 8) + "\r\n";
    if (quoted) return Quoted(a) + "," + Quoted(Pad(b, 8)) + "," + Quoted(Pad(c, 8)) + "\r\n";
    return CsvPad(a, 100) + "," + CsvPad(b, 8) + "," + CsvPad(c, 8) + "\r\n";
  };
  out += line("Filename", "Pages", "File Size");
  long long total = 0;
  for (const RunReportRow& row : r.rows) {
    out += line(row.fileName, row.pages, row.sizeKb);
    total += LeadingNumber(row.pages);
  }
  out += "\r\n" + line("", std::to_string(total), "");
  return out;
}

WriteResult WriteRunReportFile(const std::string& path, const RunReport& report, bool quotedComma) {
  // Returns before the path is touched, so an earlier report there survives an empty list.
  if (report.rows.empty()) return {false, "No Prints in List"};
  return WriteFileAtomic(path, FormatRunReport(report, IsTextReportPath(path), quotedComma));
}

WriteResult WritePeriodReport(const std::string& path, const std::string& printLogPath, const std::string& period,
                              bool monthly, const std::string& edition) {
  const bool text = IsTextReportPath(path);
  auto line = [&](std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
    if (text) return Pad(a, 100) + "\t" + Pad(b, 8) + "\t" + Pad(c, 8) + "\t" + Pad(d, 20) + "\r\n";
    return CsvPad(a, 100) + "," + CsvPad(b, 8) + "," + CsvPad(c, 8) + "," + CsvPad(d, 20) + "\r\n";
  };
  // The callback returns the reason for a failure, or an empty string once all the content is
  // written.
  return ReplaceFileAtomic(path, [&](int fd) -> std::string {
    std::string out = "Tarnwick " + edition + (monthly ? " - Print Montly Report for " : " - Print Daily Report for ") +
                      period + "\r\n\r\n\n";
    out += line("Filename", "Pages", "File Size", "Printer Name");
    long long total = 0;
    bool failed = false;
    // The length of the date prefix to compare: 7 characters for "2026-12", 10 for "2026-12-16".
    // `period` must have that same form, or no line matches.
    const std::size_t keyLength = monthly ? 7 : 10;
    ForEachLogLine(printLogPath, [&](std::string_view raw, std::uint64_t) {
      if (TrimBlanks(raw.substr(0, keyLength)) != period) return true;
      // The writer's layout first: a long path or a 9-digit size shifts the
      // fixed columns.
      PrintLogEntry e;
      std::string size, file, pages, printer;
      if (ParsePrintLogLine(raw, e)) {
        size = std::string(TrimBlanks(e.sizeText));
        file = std::string(TrimBlanks(e.path));
        pages = std::string(TrimBlanks(e.pagesText));
        printer = std::string(TrimBlanks(e.printer));
      } else {
        // Lines that do not parse are cut at the fixed columns; cells 1, 2, 5 and 6 hold the size,
        // file, pages and printer.
        std::vector<std::string> cells = CutLogLine(LogKind::Print, raw);
        size = std::move(cells[1]);
        file = std::move(cells[2]);
        pages = std::move(cells[5]);
        printer = std::move(cells[6]);
      }
      total += LeadingNumber(pages);
      out += line(file, pages, size, printer);
      // Flushing beyond 1 MiB bounds the memory used, however many entries match. After a failed
      // write the false returned below stops the walk, and the check behind it reports the error.
      if (out.size() > (1 << 20)) {
        if (!WriteAll(fd, out)) failed = true;
        out.clear();
      }
      return !failed;
    });
    if (failed) return std::strerror(errno);
    out += "\r\n" + line("", std::to_string(total), "", "");
    if (!WriteAll(fd, out)) return std::strerror(errno);
    return {};
  });
}

std::string GetNowTimestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  // tm_year counts from 1900 and tm_mon from 0, so December 2026 arrives as 126 and 11 and prints
  // as 2026-12. The zero padding makes stamps sort by time as plain text.
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace tkr
