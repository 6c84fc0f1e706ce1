/*
 * Puts the log and report commands into the window's command registry and the report tick into its
 * loop hooks, with handlers that hold the window by reference. A viewer runs modally, and the
 * reprint entries gathered in the print and error viewers flow back into the file list once it
 * closes. The report tick works out the due periods, writes the reports and mails them. The
 * options and export commands stop the monitor tick while they work, since both deal with the same
 * print.log, and start it again from the monitor settings afterwards.
 */
#include "app/shell/log_commands.h"

#include <filesystem>

#include <QFileDialog>

#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/timer_dispatch.h"
#include "monitor/remote/email_options.h"
#include "app/shell/window_lock.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/string_table.h"
#include "core/settings_folder.h"
#include "filelist/filelist_services.h"
#include "logs/log_file_services.h"
#include "logs/log_layout.h"
#include "logs/viewers/log_options_dialogs.h"
#include "logs/viewers/log_viewer_dialog.h"
#include "platform/core/paths.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_pump.h"

namespace tkr {

namespace {


// The records are members of the window, so what is stored in one stays after its dialog is gone.
// A kind outside the six cases ends up with the print log's record.
LogViewer& ViewerRecord(MainDialog& w, LogKind kind) {
  switch (kind) {
    case LogKind::Print: return w.m_PrintLogViewer;
    case LogKind::Error: return w.m_ErrorLogViewer;
    case LogKind::Email: return w.m_EmailLogViewer;
    case LogKind::Ftp: return w.m_FtpLogViewer;
    case LogKind::FtpError: return w.m_FtpErrorLogViewer;
    case LogKind::Move: return w.m_MoveLogViewer;
  }
  return w.m_PrintLogViewer;
}

// Gives the concrete class where a command needs its Host() or another call on it. Null when no
// log services are installed or when they are of a different class, so callers test the result.
LogFileServices* Files(MainDialog& w) { return dynamic_cast<LogFileServices*>(w.m_pLogServices.get()); }

}  // namespace

void TakeReprintEntries(MainDialog& w, std::list<std::string>& entries) {
  for (const std::string& entry : entries) {
    // Split at the last semicolon, so the path may hold semicolons itself: "/a/b;c.pdf;Office"
    // gives the path "/a/b;c.pdf" and the printer "Office".
    std::size_t semi = entry.rfind(';');
    std::string path = entry.substr(0, semi);
    std::string printer = semi == std::string::npos ? std::string() : entry.substr(semi + 1);
    if (!w.m_pFileListServices) break;
    if (printer != "printer not set...") {
      // Goes in ahead of the file's row. The Selected mark is then set on row count - 1, which
      // relies on the insert adding at the end of the list.
      w.m_pFileListServices->InsertItemsIntoList(printer + ".printer", 1, {});
      if (w.m_pFileList && w.m_pFileList->GetItemCount() > 0)
        w.m_pFileList->SetItemText(w.m_pFileList->GetItemCount() - 1, col::kSelected, "Yes");
    }
    w.m_pFileListServices->InsertItemsIntoList(path, 1, {});
  }
  entries.clear();
}

namespace {

// One daily or monthly report: written from print.log into the settings
// folder's "Reports/", where the job reports go, and mailed (events 7 and 8).
void CreateReport(MainDialog& w, const std::string& period, bool monthly) {
  const EmailSetup& mail = w.m_EmailSetup;
  if (!(monthly ? mail.emailMonthly : mail.emailDaily) || period.empty()) return;
  // A month is compared on 7 characters and a day on 10, so the blank dates "0000-00" and
  // "0000-00-00" make no report while "2024-05" goes on.
  if (period.compare(0, monthly ? 7 : 10, monthly ? "0000-00" : "0000-00-00") == 0) return;
  if (!w.m_pLogServices) return;
  w.SetStatusText(monthly ? "Creating monthly report." : "Creating daily report.");
  // Lets the status text be painted before the writing starts.
  ui::PumpMessages();
  const std::string folder = SettingsFile("Reports");
  std::error_code ec;
  // With the error_code form a failure does not throw out of the timer tick, and a folder that
  // already exists is no error.
  std::filesystem::create_directories(folder, ec);
  const std::string base = folder + "/" + (monthly ? "Print Monthly Report " : "Print Daily Report ") + period;
  if (monthly) {
    w.m_pLogServices->WriteMonthlyReport(base + ".txt", period);
    w.m_pLogServices->WriteMonthlyReport(base + ".csv", period);
  } else {
    w.m_pLogServices->WriteDailyReport(base + ".txt", period);
    w.m_pLogServices->WriteDailyReport(base + ".csv", period);
  }
  // Both formats are on disk by now; jobAttachType only picks the one to mail. For the month
  // 2024-05 and a zero type that is "Print Monthly Report 2024-05.csv".
  const std::string attachment = base + (mail.jobAttachType ? ".txt" : ".csv");
  w.SetStatusText(monthly ? "Sending monthly report email." : "Sending daily report email.");
  ui::PumpMessages();
  SendWindowNotificationMail(w, monthly ? 8 : 7,
                             std::string(monthly ? "Print Monthly Report for " : "Print Daily Report for ") + period +
                                 " attached.\r\n",
                             attachment);
  w.SetStatusText("");
}

}  // namespace

void OnReportTimer(MainDialog& w) {
  if (!w.m_EmailSetup.emailDaily && !w.m_EmailSetup.emailMonthly) return;
  const std::string day = monitor::GetReportPeriod(false);
  const std::string month = monitor::GetReportPeriod(true);
  // Recorded first: a report that fails half-way is not made again.
  monitor::WriteReportDates(day, month);
  // An empty period, or one that begins with '*', makes no report. CreateReport tests the mail
  // setting again, so with only one kind switched on the other is dropped there.
  if (!month.empty() && month[0] != '*') CreateReport(w, month, true);
  if (!day.empty() && day[0] != '*') CreateReport(w, day, false);
  monitor::WriteReportDates(day, month);
}

void ShowLogViewer(MainDialog& w, LogKind kind) {
  LogViewerHost host;
  host.settingsFolder = [] { return g_SettingsPath; };
  host.logMove = [&w](const std::string& source, const std::string& target) {
    w.m_LogWriters.LogMovedFile(source, target, "", "", 1);
  };
  host.pump = [] { ui::PumpMessages(); };
  LogViewerDialog dialog(kind, host, &w);
  LogViewer& record = ViewerRecord(w, kind);
  dialog.fontSize = w.m_GeneralSetup.logFontSize;
  // No separator is added between the two parts, so one of them has to bring it.
  record.logPath = g_SettingsPath + LogFileName(kind);
  dialog.LoadLogFile();
  // Returns only when the viewer is closed. The dialog object is still alive after that, which is
  // why its font size and reprint entries can be read below.
  dialog.exec();
  // The settings are saved only after a change, so that merely looking at a log does not rewrite
  // them.
  if (dialog.fontSize != w.m_GeneralSetup.logFontSize) {
    w.m_GeneralSetup.logFontSize = dialog.fontSize;
    w.m_GeneralSetup.SaveGeneralSetup();
  }
  record.fontSize = dialog.fontSize;
  if (kind == LogKind::Print || kind == LogKind::Error) TakeReprintEntries(w, dialog.ReprintEntries());
}

void OnLogFileOptions(MainDialog& w) {
  if (!CheckSettingsLock(w, kLockLogOptions)) return;
  // No monitor tick while the options change: a tick's clean-up would
  // rewrite print.log under the dialog's "Run NOW!".
  const bool monitoring = w.m_MonitorSetup.monitor != 0;
  if (monitoring) {
    w.KillTimer(timer_id::kMonitorTick);
    w.StartMonitorCountdown(-1);
    if (SupportTraceOn()) SupportTrace("KillTimer(2) 8\r\n");
  }
  {
    LogFileOptionsDialog dialog(w.m_LogFileOptions, g_SettingsPath,
                                [&w](const LogFileOptions& options) {
                                  LogFileServices* files = Files(w);
                                  if (!files) return;
                                  // "Run NOW!" uses the options on screen without saving them.
                                  LogFileOptions* saved = files->Host().options;
                                  // The host points at this local copy for the length of the
                                  // clean-up only. The saved pointer must be back before the
                                  // lambda returns, or a later clean-up would read an object that
                                  // no longer exists.
                                  LogFileOptions onScreen = options;
                                  files->Host().options = &onScreen;
                                  files->RunLogCleanup(true);
                                  files->Host().options = saved;
                                },
                                &w);
    dialog.exec();
  }
  // print.log is opened for each line it gets: that it can be is what is
  // checked here.
  if (!g_NoLogs && !w.m_LogWriters.PrepareLogFile("print.log", false) && !g_ServiceMode)
    ui::ShowMessage(ui::MessageRequest{LoadString(str::kCantAppendPrintLog), LoadString(str::kLogFileErrorCaption),
                                       ui::Buttons::Ok, ui::Icon::Error});
  // The monitor setting is read afresh here, because `monitoring` only tells how things stood
  // before the dialog. Worker and configuration-only processes do not start the tick.
  if (!g_ConfigOnlyMode && w.m_MonitorSetup.monitor != 0 && !g_PrintWorkerMode && !g_MonitorWorkerMode) {
    w.Timers().StartMonitorTimer(w.m_MonitorSetup.monitorSecs);
    w.StartMonitorCountdown(w.m_MonitorSetup.monitorSecs);
  }
}

void InstallLogCommands(MainDialog& w) {
  // CheckLog compares the fields printlogcheck.ini selects.
  w.m_LogWriters.checkOptions = &w.m_PrintLogCheckOptions;
  // Needs the window's loop host, so this function has to be called after the constructor has made
  // it.
  w.LoopHost().hooks.reportTimer = [&w] { OnReportTimer(w); };
  CommandRegistry& c = w.m_Commands;
  c.SetHandler(32806, [&w] { ShowLogViewer(w, LogKind::Print); });
  c.SetHandler(32826, [&w] { ShowLogViewer(w, LogKind::Error); });
  c.SetHandler(33035, [&w] { ShowLogViewer(w, LogKind::Email); });
  c.SetHandler(33110, [&w] { ShowLogViewer(w, LogKind::Move); });
  c.SetHandler(33037, [&w] { ShowLogViewer(w, LogKind::Ftp); });
  c.SetHandler(33040, [&w] { ShowLogViewer(w, LogKind::FtpError); });
  c.SetHandler(32821, [&w] {
    if (!w.m_pLogServices) return;
    // A monitor tick during the export would write print.log lines while
    // it is read, and would run behind the export's dialogs.
    const bool monitoring = w.m_MonitorSetup.monitor != 0 && w.Timers().TimerRunning(timer_id::kMonitorTick);
    if (monitoring) w.KillTimer(timer_id::kMonitorTick);
    w.m_pLogServices->ExportPrintLogToCsv("nofile");
    // Starts again only a tick that was running before the export and that the settings still ask
    // for; an idle monitor stays idle.
    if (monitoring && w.m_MonitorSetup.monitor != 0) w.Timers().StartMonitorTimer(w.m_MonitorSetup.monitorSecs);
  });
  c.SetHandler(32994, [&w] {
    ColorListCtrl* list = w.m_pFileList;
    if (!list || list->GetItemCount() == 0) {
      ui::ShowMessage("No files in list!, please add files to print list to add to print.log");
      return;
    }
    // Each row gets a print.log entry whether or not it was printed, as no status is looked at.
    // The page count is taken from the row's Pages text.
    for (int row = 0; row < list->GetItemCount(); ++row)
      w.m_LogWriters.LogPrintedFile(list->GetItemText(row, col::kFilename),
                                    static_cast<int>(LeadingNumber(list->GetItemText(row, col::kPages))), "N/A");
    ui::ShowMessage("Done");
  });
  c.SetHandler(32906, [&w] {
    if (LogFileServices* files = Files(w)) files->OnGeneratePrintReport();
  });
  c.SetHandler(33019, [&w] { OnLogFileOptions(w); });
  c.SetHandler(33028, [&w] {
    if (!CheckSettingsLock(w, kLockLogOptions)) return;
    // m_LogWriters.checkOptions holds the address of this same member, so what is stored in it
    // counts for later checks without further wiring.
    PrintLogCheckOptionsDialog dialog(w.m_PrintLogCheckOptions, g_SettingsPath, &w);
    dialog.exec();
  });
}

}  // namespace tkr
