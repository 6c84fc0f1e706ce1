/*
 * Turns print.log or error.log into a comma-separated file and runs the dialogs around it.
 * RunLogExport fills a CsvExport from a given path or from the user's choices, and Export does the
 * work for both logs: it cuts lines with CutLogLine, quotes the cells with CsvValue and writes
 * through ReplaceFileAtomic. The header and total questions are callbacks, so they come up in the
 * middle of the export and not before it. Failures come back as a text and a caption, which
 * RunLogExport shows.
 */
#include "logs/log_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "logs/log_layout.h"
#include "logs/log_lines.h"
#include "platform/core/atomic_file.h"

namespace tkr {

// The value 4" roll, red becomes "4"" roll, red".
std::string CsvValue(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

constexpr const char* kExportCaption = "Log File Export Error";

CsvExportResult Export(const CsvExport& job, LogKind kind, const std::string& header, const char* unreadable) {
  CsvExportResult result;
  result.caption = kExportCaption;
  // Tried before the target is touched, so an unreadable log leaves the CSV file as it is and asks
  // no question.
  int probe = ::open(job.logPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe < 0) {
    result.text = unreadable;
    return result;
  }
  ::close(probe);
  std::string readError;
  WriteResult written = ReplaceFileAtomic(job.csvPath, [&](int fd) -> std::string {
    std::string out;
    if (!job.includeHeader || job.includeHeader()) out = header + "\r\n";
    long long total = 0;
    bool writeFailed = false;
    bool read = ForEachLogLine(job.logPath, [&](std::string_view line, std::uint64_t) {
      std::vector<std::string> cells = CutLogLine(kind, line);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) out += ',';
        out += CsvValue(cells[i]);
      }
      out += "\r\n";
      // Cell 5 holds the pages, and a print line is always cut into seven cells; in error.log the
      // same cell is the printer.
      if (kind == LogKind::Print) total += LeadingNumber(cells[5]);
      if (out.size() > (1 << 20)) {
        if (!WriteAll(fd, out)) writeFailed = true;
        out.clear();
      }
      return !writeFailed;
    });
    // Tested before read, because the callback stops the reading when a write fails and that must
    // not be reported as an unreadable log.
    if (writeFailed) return std::strerror(errno);
    if (!read) {
      readError = unreadable;
      return "the log could not be read";
    }
    // Five commas put the total under Pages and the last one leaves the printer empty: ",,,,,12,".
    // For error.log the total question is never asked, though RunLogExport sets it.
    if (kind == LogKind::Print && (!job.includeTotal || job.includeTotal()))
      out += ",,,,," + std::to_string(total) + ",\r\n";
    if (!WriteAll(fd, out)) return std::strerror(errno);
    return {};
  });
  if (!written) {
    // readError keeps a failed read from being shown as a failure to write the CSV file.
    result.text = readError.empty() ? "Can't write to " + job.csvPath + " (" + written.error + ")" : readError;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace

CsvExportResult ExportPrintLogCsv(const CsvExport& job) {
  return Export(job, LogKind::Print,
                "Print at Time,File Bytes,Filename,Created Time,Modified Time,Pages,Printer Name",
                "Can't open print.log for reading");
}

CsvExportResult ExportErrorLogCsv(const CsvExport& job) {
  return Export(job, LogKind::Error, "Date,Time,Filename From,Filename To,Error Message,Printer",
                "Can't open error.log for reading");
}

}  // namespace tkr

#include "core/message_box.h"

namespace tkr {

bool RunLogExport(LogKind kind, const std::string& logPath, const std::string& target, const ExportChoosers& choosers) {
  const bool print = kind == LogKind::Print;
  CsvExport job;
  job.logPath = logPath;
  const bool ask = target == "nofile";
  if (ask) {
    job.csvPath = choosers.askSaveFile
                      ? choosers.askSaveFile(print ? "Export Print Log to CSV file" : "Export Error Log to CSV file",
                                             "*.csv (*.csv);;All Files *.* (*)")
                      : std::string();
    // A cancelled dialog returns false like a failure, but without a message.
    if (job.csvPath.empty()) return false;
    const char* caption = print ? "Export Log" : "Export Error Log";
    // Builds the question without showing it; Export calls it later. The captured pointers are to
    // string literals, so they outlive this call.
    auto question = [caption](const char* text) {
      return [text, caption] {
        return ui::ShowMessage({text, caption, ui::Buttons::YesNo, ui::Icon::Question}, ui::Answer::Yes) ==
               ui::Answer::Yes;
      };
    };
    job.includeHeader = question("Do you want to include a description header ?");
    job.includeTotal = question("Do you want to include page total count ?");
  } else {
    job.csvPath = target;
  }
  CsvExportResult result = print ? ExportPrintLogCsv(job) : ExportErrorLogCsv(job);
  if (!result.ok) {
    ui::ShowMessage({result.text, result.caption, ui::Buttons::Ok, ui::Icon::Error});
    return false;
  }
  // A given path succeeds silently; only the "nofile" way goes on to the messages.
  if (!ask) return true;
  ui::ShowMessage({"Done", print ? "Log File Saved" : "Error Log File Saved", ui::Buttons::Ok, ui::Icon::Information});
  if (ui::ShowMessage({"Do you want to open file now in excel ?", "Open File", ui::Buttons::YesNo, ui::Icon::Question},
                      ui::Answer::No) == ui::Answer::Yes &&
      choosers.openFile)
    choosers.openFile(job.csvPath);
  return true;
}

}  // namespace tkr
