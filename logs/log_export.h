#pragma once
// Print-log and error-log exports to comma-separated files, read from the log
// file line by line (never whole), in the cells the viewers show.
#include <functional>
#include <string>

#include "logs/log_layout.h"

namespace tkr {

// A value as a CSV field: quoted (quotes doubled) when it holds a comma, a
// quote or a line break, else as it is.
std::string CsvValue(const std::string& value);

struct CsvExport {
  std::string logPath;
  std::string csvPath;
  // Asked after both files are open; unset: yes.
  std::function<bool()> includeHeader;
  std::function<bool()> includeTotal;  // print log only
};

struct CsvExportResult {
  bool ok = false;
  std::string text;     // the message to show when !ok
  std::string caption;  // "Log File Export Error"
};

CsvExportResult ExportPrintLogCsv(const CsvExport& job);
CsvExportResult ExportErrorLogCsv(const CsvExport& job);

}  // namespace tkr

namespace tkr {



// The export as the commands run it. target "nofile": ask for the file, ask
// the header and total questions, say "Done" and offer to open the file;
// a path: write header, lines and total without a word. A failure is shown
// either way.
struct ExportChoosers {
  std::function<std::string(const std::string& title, const std::string& filter)> askSaveFile;
  std::function<void(const std::string& path)> openFile;
};
bool RunLogExport(LogKind kind, const std::string& logPath, const std::string& target, const ExportChoosers& choosers);

}  // namespace tkr
