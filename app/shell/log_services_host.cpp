/*
 * Joins the log subsystem to one main window: two host records are filled with callbacks and
 * handed, together with the window's socket engine and peer lists, to a LogFileServices. The
 * callbacks keep a plain pointer to the window, so the window must outlive their use. The network
 * callbacks that touch widgets look at the current thread first, while the log file callbacks act
 * directly and expect the window's thread.
 */
#include "app/shell/log_services_host.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QThread>
#include <QUrl>

#include "app/shell/main_dialog.h"
#include "core/support_trace.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "filelist/filelist_services.h"
#include "logs/log_file_services.h"
#include "logs/viewers/print_report_printer.h"
#include "platform/core/paths.h"
#include "platform/spooler/spooler.h"
#include "core/message_box.h"
#include "platform/ui/message_pump.h"

namespace tkr {

namespace {

// Qt widgets may be used only on the thread they live in, which is what window.thread() gives.
bool OnWindowThread(const MainDialog& window) { return QThread::currentThread() == window.thread(); }

}  // namespace

// Copies the cell texts, so later changes to the list do not reach a report already made. Without
// printer services the printer is empty, and without a list there are no rows.
RunReport WindowRunReport(MainDialog& w) {
  RunReport report;
  report.edition = kEditionWord;
  report.started = w.m_PrintRun.RunStartStamp;
  report.ended = w.m_PrintRun.RunEndStamp;
  report.printer = w.m_pPrinterServices ? w.m_pPrinterServices->GetPrinterName() : std::string();
  if (ColorListCtrl* list = w.m_pFileList) {
    for (int row = 0; row < list->GetItemCount(); ++row)
      report.rows.push_back({list->GetItemText(row, col::kFilename), list->GetItemText(row, col::kPages),
                             list->GetItemText(row, col::kSizeKB)});
  }
  return report;
}

std::unique_ptr<LogServices> MakeLogServices(MainDialog& window) {
  MainDialog* w = &window;
  NetworkLogHost host;
  // The network thread's texts reach the status line through the window's
  // own thread; a text still queued when the window goes is dropped with it.
  host.setStatusText = [w](const std::string& text) {
    // The queued call captures the text by value, because the caller's string may be gone when it
    // runs.
    if (OnWindowThread(*w))
      w->SetStatusText(text);
    else
      QMetaObject::invokeMethod(w, [w, text] { w->SetStatusText(text); }, Qt::QueuedConnection);
  };
  host.trace = [](const std::string& line) {
    if (SupportTraceOn()) SupportTrace(line);
  };
  host.windowEnded = [w] { return w->Ended(); };
  host.saveControls = [w] {
    // Reads widgets, so on another thread it is skipped rather than queued.
    if (OnWindowThread(*w)) w->UpdateData(true);
  };
  host.port = [w] { return w->m_GeneralSetup.socketPort; };
  host.allowedPeers = [w] { return w->m_GeneralSetup.socketAllow; };

  LogFilesHost files;
  files.settingsFolder = [] { return g_SettingsPath; };
  files.options = &window.m_LogFileOptions;
  files.checkOptions = &window.m_PrintLogCheckOptions;
  files.runReport = [w] { return WindowRunReport(*w); };
  files.askSaveFile = [w](const std::string& title, const std::string& filter) {
    return QFileDialog::getSaveFileName(w, QString::fromStdString(title), QString(), QString::fromStdString(filter))
        .toStdString();
  };
  files.openFile = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  files.printRunReport = [w] {
    RunReport report = WindowRunReport(*w);
    if (report.rows.empty()) return;
    std::string error = PrintRunReportTo(spooler::SystemSpooler(), report.printer, report, paths::PrivateWorkFolder());
    // A report the spooler refused is said so, never passed over.
    if (!error.empty()) ui::ShowMessage({error, "Print Report", ui::Buttons::Ok, ui::Icon::Error});
  };
  files.setStatusText = [w](const std::string& text) { w->SetStatusText(text); };
  // Painting goes on but clicks and keys wait, so no other command can be started from within a
  // log operation.
  files.pump = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  // Copied before host is moved into the services below.
  files.trace = host.trace;
  return std::make_unique<LogFileServices>(window.m_SocketEngine, window.m_LocalAddresses, window.m_ConnectedPeers,
                                           std::move(host), std::move(files));
}

}  // namespace tkr
