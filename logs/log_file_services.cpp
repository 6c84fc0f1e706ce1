/*
 * Carries out the main window's log commands by passing the settings folder and the host's
 * callbacks to the clean-up, export and report functions. Host members may be unset; the methods
 * test them and then do nothing, return an empty result or use a default. The report writers
 * return the file name on success and an empty string on failure, with the reason in the trace,
 * while the commands with dialogs show it to the user.
 */
#include "logs/log_file_services.h"

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "logs/log_cleanup.h"
#include "logs/log_export.h"
#include "logs/log_layout.h"
#include "logs/log_options.h"

namespace tkr {

LogFileServices::LogFileServices(EventSocketEngine& engine, SocketAddressList& localAddresses,
                                 SocketAddressList& connectedPeers, NetworkLogHost networkHost, LogFilesHost host)
    : NetworkLogServices(engine, localAddresses, connectedPeers, std::move(networkHost)), host_(std::move(host)) {}

void LogFileServices::LoadLogSetup(int) {
  // The tkr:: is needed: the method's own name hides the free function.
  if (host_.options) tkr::LoadLogSetup(Folder(), *host_.options);
}

int LogFileServices::LoadPrintLogCheckOptions() {
  // With no record to fill, -2 is returned and no file is read.
  if (!host_.checkOptions) return -2;
  return tkr::LoadPrintLogCheckOptions(Folder(), *host_.checkOptions);
}

void LogFileServices::RunScheduledLogCleanup() {
  if (!host_.options || (!host_.options->clearMissing && !host_.options->clearOlder)) return;
  RunLogCleanup(false);
}

void LogFileServices::RunLogCleanup(bool forced) {
  if (!host_.options || cleaning_) return;  // one clean-up at a time, also among pending messages
  // The clean-up calls host_.pump between lines, and a message handled there can ask for a
  // clean-up again; the flag turns that inner call away.
  cleaning_ = true;
  PrintLogCleanup cleanup(Folder(), *host_.options);
  // An unset clock must not be copied over the default one, since calling an empty std::function
  // throws.
  if (host_.now) cleanup.now = host_.now;
  cleanup.pump = host_.pump;
  cleanup.trace = host_.trace;
  cleanup.settingsWritesOff = g_NoConfigs != 0;
  cleanup.RunLogCleanup(forced);
  cleaning_ = false;
}

void LogFileServices::ExportPrintLogToCsv(const std::string& target) {
  // The result can be dropped because RunLogExport shows its own failures.
  RunLogExport(LogKind::Print, Folder() + "print.log", target, {host_.askSaveFile, host_.openFile});
}

std::string LogFileServices::WriteRunReport(const std::string& fileName) {
  if (!host_.runReport) return {};
  RunReport report = host_.runReport();
  WriteResult w = WriteRunReportFile(fileName, report, false);
  // A failure with an empty list is not traced; the caller still gets the empty name.
  if (!w && !report.rows.empty() && host_.trace) host_.trace(w.error + "\r\n");
  return w ? fileName : std::string();
}

std::string LogFileServices::WriteDailyReport(const std::string& fileName, const std::string& period) {
  // The last argument chooses the period: false for a day, true for a month in WriteMonthlyReport.
  WriteResult w = WritePeriodReport(fileName, Folder() + "print.log", period, false);
  if (!w && host_.trace) host_.trace(w.error + "\r\n");
  return w ? fileName : std::string();
}

std::string LogFileServices::WriteMonthlyReport(const std::string& fileName, const std::string& period) {
  WriteResult w = WritePeriodReport(fileName, Folder() + "print.log", period, true);
  if (!w && host_.trace) host_.trace(w.error + "\r\n");
  return w ? fileName : std::string();
}

void LogFileServices::PrintRunReport() {
  if (host_.printRunReport) host_.printRunReport();
}

void LogFileServices::OnGeneratePrintReport() {
  RunReport report = host_.runReport ? host_.runReport() : RunReport{};
  if (report.rows.empty()) {
    ui::ShowMessage("No Prints in List");
    return;
  }
  std::string path = host_.askSaveFile
                         ? host_.askSaveFile("Generate Report to CSV or TXT File", "*.csv (*.csv);;*.txt (*.txt);;All Files (*)")
                         : std::string();
  if (path.empty()) return;
  // The dot is searched from the last slash on, so one in a folder name does not count:
  // "/a.b/report" becomes "/a.b/report.CSV", while "/a.b/report.txt" stays.
  if (path.find('.', path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/')) == std::string::npos)
    path += ".CSV";
  WriteResult w = WriteRunReportFile(path, report, true);
  if (!w) {
    // A report that was not written is never announced as created.
    ui::ShowMessage({w.error, "Report Generation...", ui::Buttons::Ok, ui::Icon::Error});
    return;
  }
  ui::ShowMessage({"Report file: " + path + " created.", "Report Generation...", ui::Buttons::Ok, ui::Icon::Information});
}

}  // namespace tkr
