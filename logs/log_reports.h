#pragma once
// The print reports: the run report of the main list (to a file or, through
// log_print_report, on paper) and the daily and monthly reports of print.log.
#include <string>
#include <vector>

#include "platform/core/atomic_file.h"

namespace tkr {

struct RunReportRow {
  std::string fileName;  // column 1
  std::string pages;     // column 2
  std::string sizeKb;    // column 9
};

struct RunReport {
  std::string edition = "Rovadididi";
  std::string started, ended, printer;
  std::vector<RunReportRow> rows;
};

// A report is a text report when its path holds ".TXT" or ".txt".
bool IsTextReportPath(const std::string& path);

// The text of a run report; quoted: the comma form of the menu command.
std::string FormatRunReport(const RunReport& report, bool text, bool quoted);
// Nothing (false, no file) when the list is empty.
WriteResult WriteRunReportFile(const std::string& path, const RunReport& report, bool quotedComma);

// The print.log entries of a day ("2026-12-16") or a month ("2026-12"),
// read line by line; a missing print.log gives the title, heading and 0.
WriteResult WritePeriodReport(const std::string& path, const std::string& printLogPath, const std::string& period,
                              bool monthly, const std::string& edition = "Rovadididi");

// "%.4d-%.2d-%.2d %.2d:%.2d:%.2d" of the local time now.
std::string GetNowTimestamp();

}  // namespace tkr
