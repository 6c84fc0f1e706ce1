/*
 * Connects the print pass's remote-row stage to the window: the row function fills the stage's
 * settings and hooks from the window and the pass steps, then runs the stage for one row and
 * returns its outcome. The downloads share one host object, through which they show status, pump
 * messages and ask about a stop. A stop counts whether it comes from the global flag or from the
 * pass's progress window. The second function reports a failed row to the error log and by mail.
 */
#include "app/shell/remote_items_wiring.h"

#include <ctime>

#include "app/shell/archive_wiring.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "printengine/pass/print_time_helpers.h"
#include "core/settings_folder.h"
#include "printers/main_printer_services.h"
#include "core/support_trace.h"
#include "core/mode_flags.h"
#include "monitor/remote/ftp_item.h"
#include "monitor/remote/http_item.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/message_pump.h"
#include "printengine/pass/print_engine.h"
#include "printengine/pass/remote_row_stage.h"

namespace tkr {

namespace {

// Null when the window's engine services are missing or of another type, or when the pass has no
// progress object; callers test for it.
SpoolProgress* ProgressOf(MainDialog& d) {
  auto* engine = dynamic_cast<PrintEngine*>(d.m_pPrintEngineServices.get());
  return engine ? engine->Pass().Progress() : nullptr;
}

bool StopPressed(MainDialog& d) {
  if (g_bStop) return true;
  SpoolProgress* progress = ProgressOf(d);
  return progress && progress->StopPressed();
}

// What the downloaders see of the window while the pass waits for them: the
// Stop button of the progress window ends a transfer.
class PassSourceHost final : public monitor::SourceHost {
 public:
  explicit PassSourceHost(MainDialog& d) : d_(d) {}
  void Trace(const std::string& line) override {
    // The line is masked before it reaches the trace, and the masking is skipped altogether while
    // tracing is off.
    if (SupportTraceOn()) SupportTrace(secrets::MaskSecrets(line));
  }
  void SetStatusText(const std::string& text) override { d_.SetStatusText(secrets::MaskSecrets(text)); }
  void PumpMessages() override { ui::PumpMessages(); }
  bool StopRequested() override { return StopPressed(d_); }
  bool MonitoringOn() override { return d_.m_MonitorSetup.monitor != 0; }
  bool MonitorDialogOpen() override { return false; }
  // The pass does not take mail or application log entries from the downloaders, so both calls are
  // dropped.
  void LogEmail(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  void WriteAppLog(const std::string&) override {}

 private:
  MainDialog& d_;
};

}  // namespace

PrintPassSteps::RemoteOutcome DownloadOrExtractWindowRow(MainDialog& d, PrintPassSteps& steps, int row) {
  const GeneralSetup& g = d.m_GeneralSetup;
  RemoteRowSettings settings;
  settings.noPdfPages = g.noPdfPages != 0;
  settings.pageMask = g.pageMask != 0;
  settings.dontExtract = g.extractZip != 0;
  settings.dontDelete = g.deleteZipFiles != 0;

  // Shared by the two download hooks, which keep the host alive for as long as the stage holds
  // them. The hooks also hold references to the window and the steps, which is sound because the
  // stage lives only within this call.
  auto host = std::make_shared<PassSourceHost>(d);
  RemoteRowHooks hooks;
  hooks.downloadHttp = [host](const std::string& address) {
    // A new item for each download, so the code and error read after the call belong to this
    // address and not to an earlier one.
    monitor::HttpListItem web;
    RemoteRowHooks::HttpResult r;
    r.path = web.DownloadHttpFile(address, *host);
    r.code = web.lastDownloadCode;
    r.error = web.lastError;
    return r;
  };
  hooks.downloadFtp = [host](const std::string& address) {
    monitor::FtpFileEntry entry;
    entry.DownloadFile(address, *host);
    return RemoteRowHooks::FtpResult{entry.downloadedFile, entry.downloadError};
  };
  hooks.stopRequested = [&d] { return StopPressed(d); };
  // Resets the global flag only; the progress window's own stop state is left as it is.
  hooks.clearStop = [] { g_bStop = false; };
  hooks.convertItemToPdf = [&steps](const std::string& file, unsigned char& converted, int r) {
    return steps.ConvertItemToPdf(file, converted, r);
  };
  hooks.pageCount = [&steps](const std::string& file) { return steps.GetPageCount(file); };
  hooks.extract = [&d](RemoteArchive kind, const std::string& path, int selected, const InsertColumns& c) {
    ArchiveRows& rows = WindowArchiveRows(d);
    switch (kind) {
      case RemoteArchive::kZip: return rows.ExtractZipArchive(path, selected, c);
      case RemoteArchive::kSevenZip: return rows.Extract7zArchive(path, selected, c);
      case RemoteArchive::kRar: return rows.ExtractRarArchive(path, selected, c);
    }
    // Reached only by a kind outside the three cases.
    return 0;
  };
  hooks.deleteRow = [&d](int r) { d.m_pFileList->DeleteItem(r); };
  hooks.colorRow = [&d](int r) { ColorWindowRow(d, r); };
  hooks.pumpMessages = [] { ui::PumpMessages(); };
  hooks.status = [&d](const std::string& text) { d.SetStatusText(text); };
  hooks.progressAction = [&d](const std::string& text) {
    // Looked up on each call instead of being captured once, so the text is simply dropped when
    // there is no progress object at that moment.
    if (SpoolProgress* progress = ProgressOf(d)) progress->action = text;
  };
  hooks.networkLog = [&d](const std::string& line) {
    if (d.m_pLogServices) d.m_pLogServices->SendNetworkLogLine(line);
  };
  hooks.trace = [](const std::string& line) {
    if (SupportTraceOn()) SupportTrace(line);
  };
  // The address masking runs first and the general masking then works on its result.
  hooks.mask = [](const std::string& text) { return secrets::MaskSecrets(monitor::MaskedItemAddress(text)); };
  // Failures are reported under the row this call was started for, while the delete, colour and
  // convert hooks use the row number the stage passes them.
  hooks.reportFailure = [&steps, row](const std::string& item, const std::string& text) {
    steps.ReportRowFailure(row, item, text);
  };
  RemoteRowStage stage(*d.m_pFileList, d.m_PrintRun, settings, std::move(hooks));
  return stage.Run(row);
}

void ReportWindowRowFailure(MainDialog& d, PrintPassSteps& steps, const std::string& file, const std::string& text) {
  // An empty name stands in when the window has no printer services, so the failure is still
  // reported.
  const std::string printer = d.m_pPrinterServices ? d.m_pPrinterServices->GetPrinterName() : std::string();
  // As for a row whose print failed: error.log when it is kept or a folder
  // is monitored, and the error mail.
  if (d.m_GeneralSetup.errorLog || d.m_PrintRun.m_monitor) d.m_LogWriters.LogPrintError(file, "N/A", text, printer);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // Each format gives 8 characters, so 16 bytes hold the text and its terminating zero.
  char date[16], time[16];
  std::strftime(date, sizeof date, "%m/%d/%y", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  // Not tied to the error log condition above: the mail step is called even when no log line was
  // written.
  steps.SendNotificationMail(2,
                             std::string("Date/Time: ") + date + " " + time + "\r\nStatus: Error - " + text +
                                 "\r\nFilename: " + file + ErrorMessageText(g_SettingsPath),
                             "");
}

}  // namespace tkr
