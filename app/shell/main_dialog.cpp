/*
 * Runs the main window from construction to close. The constructor builds the controls, installs
 * the command handlers and takes the operations the subsystems offer. RunModal then listens for
 * other instances and close requests and runs a local event loop, from which the startup sequence
 * is started. The close button, the window frame and a close request lead to one close sequence,
 * which is put off while the startup is still running, and EndDialog makes the loop return. Worker
 * processes take the same path without showing the window.
 */
#include "app/shell/conversion_to_pdf.h"
#include "app/shell/main_dialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStyle>
#include <QTableWidgetItem>
#include <cstdio>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "core/mode_flags.h"
#include "core/argument_table.h"
#include "app/shell/close_sequence.h"
#include "app/shell/command_table.h"
#include "app/shell/help_file.h"
#include "filelist/dialogs/list_tool_dialogs.h"
#include "app/shell/load_balancing_wiring.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/monitor_tick.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/plugin_exports.h"
#include "app/shell/printer_list_commands.h"
#include "app/shell/processing_wiring.h"
#include "app/shell/profile_commands.h"
#include "app/shell/colour_printer_commands.h"
#include "app/shell/separator_commands.h"
#include "app/shell/tray_file_commands.h"
#include "app/shell/start_prompts.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/list_commands.h"
#include "app/shell/addon_commands.h"
#include "app/shell/printer_setup_commands.h"
#include "printers/dialogs/print_to_dialogs.h"
#include "app/shell/log_commands.h"
#include "app/shell/service_menu.h"
#include "app/shell/list_edit_commands.h"
#include "app/shell/monitor_dialog_wiring.h"
#include "app/shell/pdf_print_settings_commands.h"
#include "printers/dialogs/pdf_print_settings_dialog.h"
#include "app/shell/services.h"
#include "app/shell/setup_commands.h"
#include "app/shell/scheduler_setup_command.h"
#include "app/shell/scheduler_tick.h"
#include "app/shell/settings_set_window.h"
#include "app/shell/startup_sequence.h"
#include "app/shell/timer_dispatch.h"
#include "app/shell/window_commands.h"
#include "app/shell/window_menus.h"
#include "core/support_trace.h"
#include "logs/system_info.h"
#include "filelist/file_rows.h"
#include "core/string_table.h"
#include "platform/ui/message_pump.h"
#include "platform/ipc/instance_channel.h"
#include "platform/ui/message_box.h"

namespace tkr {

// The destructor clears this only when it points to the window being destroyed, so the end of
// another window leaves it alone.
MainDialog* g_MainDialog = nullptr;
int g_atEnd = -1;

namespace {
constexpr int kRemoteListingSize = 65025;
}

MainDialog::MainDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("MainDialog");
  m_RemoteListing.resize(kRemoteListingSize);
  // Comes before the installers, so that they can reach the list and the buttons.
  BuildControls();
  InstallWindowMenus(*this);
  InstallWindowCommands(*this);
  InstallServiceCommands(*this);
  InstallSortCommands(*this);
  InstallListEditCommands(*this);
  InstallSchedulerCommands(*this);
  InstallSettingsSetCommands(*this);
  InstallMonitorDialogCommands(*this);
  InstallListCommands(*this);
  InstallProfileCommands(*this);
  InstallPrinterListCommands(*this);
  InstallTrayFileCommands(*this);
  InstallAddonCommands(*this);
  InstallPdfPrintCommands(*this);
  InstallPdfAssociationCommands(*this);
  InstallSeparatorCommands(*this);
  InstallColourPrinterCommands(*this);
  InstallLoadBalancingCommands(*this);
  InstallProcessingCommands(*this);
  InstallConversionCommands(*this);
  InstallPrintToCommands(*this);
  InstallRecentFileCommands(*this);

  m_nTotalItems = 0;
  m_nPrintAsOne = 0;
  m_strStatusText.clear();
  m_strText25a.clear();
  m_bHideToTray = 0;
  m_pTray = nullptr;
  m_nTrayMessage = ipc::RegisteredMessageId("TBHide tray notification");
  m_hIconTray = style()->standardIcon(QStyle::SP_ComputerIcon);
  m_hIconWindow = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
  m_LogWriters.pump = [] { ui::PumpMessages(); };
  m_pSystemInfo = std::make_shared<SystemInfo>();
  KeepPluginExports();

  // The operations of the subsystems that have installed theirs.
  ShellServices& s = Services();
  // A subsystem without a factory in Services() leaves its pointer empty, which is why the methods
  // below test these pointers before they use them.
  if (s.fileList) m_pFileListServices = s.fileList(*this);
  if (s.printEngine) m_pPrintEngineServices = s.printEngine(*this);
  if (s.printers) m_pPrinterServices = s.printers(*this);
  if (s.documents) m_pDocumentServices = s.documents(*this);
  if (s.monitor) m_pMonitorServices = s.monitor(*this);
  if (s.logs) m_pLogServices = s.logs(*this);

  // The order matters from here: the dispatcher takes a reference to the loop host and its view,
  // and InstallLogCommands sets a hook on that host.
  m_pLoopHost = std::make_unique<MainDialogLoopHost>(*this);
  m_pTimers = std::make_unique<TimerDispatch>(*m_pLoopHost, m_pLoopHost->View());
  m_pMonitorTick = InstallMonitorTick(*this);
  InstallLogCommands(*this);
  m_pSchedulerTick = InstallSchedulerTick(*this);
  InstallSettingsReload(*this);
  InstallUpdateCommands(*this);
  JoinMonitorTick(*this);
  InstallSetupCommands(*this);
  // The last step: every command the menus and keys name now has its handler.
  CheckCommandHandlers(m_Commands);
}

MainDialog::~MainDialog() {
  // No tick may reach a window that is being taken apart.
  m_pTimers->KillAllTimers();
  StopListening();
  // The sink's function holds this window, so it has to be taken out before the window is gone. A
  // window that installed none leaves the current sink in place.
  if (m_bOwnsMessageSink) ui::SetLogSink({});
  if (g_MainDialog == this) g_MainDialog = nullptr;
  delete m_pTray;
  m_pTray = nullptr;
}

// Points at the window's own members, so the pointers are good only as long as the window. The
// size is fixed at 24 and filled completely; a further module needs a larger array here and in the
// declaration.
std::array<AddonModule*, 24> MainDialog::Addons() {
  return {&m_AddonHTML,      &m_AddonXML,         &m_AddonTIFF,        &m_AddonPDF,
          &m_AddonDOC,       &m_AddonPUB,         &m_AddonEXCEL,       &m_AddonFAX,
          &m_AddonMSG,       &m_AddonIMG,         &m_AddonCustom,      &m_AddonSolidEdge,
          &m_AddonEML,       &m_AddoneDrawings,   &m_AddonDWGTrueView, &m_AddonDWF,
          &m_AddonPPT,       &m_AddonINDD,        &m_AddonPST,         &m_AddonWQX,
          &m_AddonWebLog,    &m_AddonProcessingForms, &m_AddonProcessingPDF, &m_AddonCloseApp};
}

// The widgets get this window as parent, so Qt deletes them with it. Runs before the services
// exist and must not use them directly.
void MainDialog::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  m_pFileList = new ColorListCtrl(this);
  m_pFileList->setObjectName("list1000");
  layout->addWidget(m_pFileList, 1);

  auto* row = new QHBoxLayout;
  m_pPrintAsOne = new QCheckBox(QString::fromUtf8("Print pdf's as one file"), this);
  m_pPrintAsOne->setObjectName("check1205");
  m_pTotalItemsLabel = new QLabel("Total Items:", this);
  m_pTotalItemsLabel->setObjectName("static1044");
  m_pTotalItemsEdit = new QLineEdit(this);
  m_pTotalItemsEdit->setObjectName("edit1003");
  m_pTotalItemsEdit->setReadOnly(true);
  m_pPrintButton = new QPushButton("&Print", this);
  m_pPrintButton->setObjectName("button1002");
  m_pCloseButton = new QPushButton("&Close", this);
  m_pCloseButton->setObjectName("button1001");
  row->addWidget(m_pPrintAsOne);
  row->addStretch(1);
  row->addWidget(m_pTotalItemsLabel);
  row->addWidget(m_pTotalItemsEdit);
  row->addWidget(m_pPrintButton);
  row->addWidget(m_pCloseButton);
  layout->addLayout(row);

  auto* status = new QHBoxLayout;
  m_pStatusBarField = new QLabel(this);
  m_pStatusBarField->setObjectName("static1132");
  m_pStatusLine = new QLabel(this);
  m_pStatusLine->setObjectName("static1133");
  status->addWidget(m_pStatusBarField);
  status->addWidget(m_pStatusLine, 1);
  layout->addLayout(status);

  // Belongs to no layout and starts hidden, so it takes up no room in the window.
  m_pHyperLink1009 = new QLabel(this);
  m_pHyperLink1009->setObjectName("link1009");
  m_pHyperLink1009->hide();

  connect(m_pCloseButton, &QPushButton::clicked, this, [this] { OnButtonClose(); });
  connect(m_pPrintButton, &QPushButton::clicked, this, [this] {
    // Tested at the click, because the constructor fills this pointer only after the controls are
    // built.
    if (m_pPrintEngineServices) m_pPrintEngineServices->ManualPrint();
  });
}

// With true the widgets are read into the members, with false the members are shown in the
// widgets. A total that is not a whole number reads as 0: "12" gives 12, "12 files" gives 0.
void MainDialog::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    bool ok = false;
    int n = m_pTotalItemsEdit->text().toInt(&ok);
    m_nTotalItems = ok ? n : 0;
    m_nPrintAsOne = m_pPrintAsOne->isChecked() ? 1 : 0;
    // Done before the label is read, so that a text the pacing may still hold back is not missed.
    m_StatusLinePace.Flush();
    m_strStatusText = m_pStatusLine->text().toStdString();
  } else {
    m_pTotalItemsEdit->setText(QString::number(m_nTotalItems));
    m_pPrintAsOne->setChecked(m_nPrintAsOne != 0);
    m_pStatusLine->setText(QString::fromStdString(m_strStatusText));
  }
}

// ---------------------------------------------------------------- running

void MainDialog::setVisible(bool visible) {
  // A worker's window is never shown, whoever asks.
  if (visible && (g_PrintWorkerMode || g_MonitorWorkerMode)) return;
  QDialog::setVisible(visible);
}

int MainDialog::RunModal() {
  // Cleared at the start, so that the end of an earlier run does not count for this one.
  m_bEnded = false;
  setResult(0);
  StartListening();
  if (!(g_PrintWorkerMode || g_MonitorWorkerMode)) {
    setWindowModality(Qt::ApplicationModal);
    show();
  }
  QEventLoop loop;
  m_pLoop = &loop;
  // The zero delay puts the startup into the running loop. An EndDialog called from within the
  // startup then finds a loop that it can really leave.
  QTimer::singleShot(0, this, [this] {
    // Asked to close before the window was up (SIGTERM during the start):
    // close without starting anything.
    if (ipc::CloseRequest::Consume()) {
      OnClose();
      return;
    }
    OnInitDialog();
  });
  // If the window has already been ended, the loop is not entered: an exit asked for before exec()
  // has no effect, and the wait would not end.
  if (!m_bEnded) loop.exec(QEventLoop::DialogExec);
  // The loop is a local object, so the pointer is cleared before a late EndDialog could follow it.
  m_pLoop = nullptr;
  StopListening();
  QDialog::setVisible(false);
  return result();
}

// Returns to its caller, whose remaining code still runs; RunModal goes on only when control is
// back in its loop. The result travels through setResult(), not through the loop's exit code.
// Without a running loop, setting the state and hiding the window is all that happens.
void MainDialog::EndDialog(int result) {
  setResult(result);
  m_bEnded = true;
  // An ended window has no timers.
  m_pTimers->KillAllTimers();
  QDialog::setVisible(false);
  if (m_pLoop) m_pLoop->exit(0);
}

void MainDialog::InstallMessageSink() {
  // Messages that no one sees (service, worker and scripted runs) go to the
  // application log and the trace instead.
  m_bOwnsMessageSink = true;
  ui::SetLogSink([this](const std::string& line) {
    SupportTrace(line + "\r\n");
    // The trace is given each line, but the application log is left out once it is marked as
    // unwritable.
    if (!m_bAppLogUnwritable) m_LogWriters.WriteAppLog(line);
  });
}

int MainDialog::OnInitDialog() {
  m_bStartupBegan = true;
  // While this is set, OnClose only notes the request. It must be cleared again before the
  // deferred close is looked at.
  m_bInStartup = true;
  RemoveStaleConversions();
  m_nInitResult = StartupSequence(*this).Run();
  m_bInStartup = false;
  // Carries out a close that was asked for during the startup, unless the startup has already
  // ended the window itself.
  if (m_bCloseDeferred && !m_bEnded) {
    m_bCloseDeferred = false;
    OnButtonClose();
  }
  return m_nInitResult;
}

void MainDialog::OnButtonClose() { CloseSequence(*this).Run(); }

void MainDialog::OnClose() {
  if (m_bInStartup) {
    // The start runs on, with every loop of it told to stop, and the close
    // follows at its end.
    m_bCloseDeferred = true;
    g_bStop = true;
    return;
  }
  OnButtonClose();
}

void MainDialog::OnExit() { OnButtonClose(); }

void MainDialog::OnExitAndReloadService() {
  if (g_ServiceMode) {
    ui::ShowMessage(LoadString(str::kOnlyANonService));
    return;
  }
  m_LogWriters.WriteAppLog("Quit & Reload");
  // Nothing is written into the file. O_NOFOLLOW makes the open fail when the name is a symbolic
  // link, so no other file is emptied through it, and 0600 keeps the new file to its owner. The
  // window closes even if the file cannot be made.
  int fd = ::open(SettingsFile("reload").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
  OnExit();
}

void MainDialog::OnTrayExit() {
  // Cleared before UpdateTrayIcon, so that the icon is brought up to date with the new state. The
  // window then ends at once, without a CloseSequence being started here.
  m_bHideToTray = 0;
  if (!(g_PrintWorkerMode || g_MonitorWorkerMode)) UpdateTrayIcon();
  EndDialog(m_nExitResult);
}

// Print workers are waited for first, then monitor workers, then rows still marked ready; only
// after that is the default printer's file loaded and the close begun.
void MainDialog::OnButtonCloseWait(bool restoreDefaultPrinter) {
  SetStatusText("Waiting for all previous printing threads to finish.");
  if (m_pPrintEngineServices) m_pPrintEngineServices->WaitUntilPrintWorkersDone();
  SetStatusText("Waiting for all previous monitor threads to finish.");
  if (m_pPrintEngineServices) m_pPrintEngineServices->WaitUntilMonitorWorkersDone();
  if (SupportTraceOn()) SupportTrace("OnButtonCloseWait() wait for finish\r\n");
  // Gives rows still being made ready a moment: a row stays current while its
  // Status is "Ready", five steps per row in all.
  int rows = m_pFileList->rowCount();
  int steps = 5 * rows;
  // The steps are one budget for the whole list. With 3 rows there are 15, and a first row that
  // stays ready uses them all, so the other two are not waited for. The row count is read on each
  // pass because the pumped events may change the list.
  for (int row = 0; row < m_pFileList->rowCount() && steps > 0; --steps) {
    ui::PumpMessages();
    QTableWidgetItem* status = m_pFileList->item(row, col::kStatus);
    if (!status || !IsReadyStatus(status->text().toStdString())) ++row;
  }
  if (restoreDefaultPrinter && m_pPrinterServices) {
    std::string path = SettingsFile("tmp_default.prs");
    // The file is removed only after a load that returned 0; otherwise it stays in the settings
    // folder.
    if (m_pPrinterServices->LoadPrinterSettings(path) == 0) std::remove(path.c_str());
  }
  OnButtonClose();
}

void MainDialog::closeEvent(QCloseEvent* event) {
  event->ignore();  // the close path ends the window itself
  OnClose();
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    OnHelpInfo();
    event->accept();
    return;
  }
  // Enter and Escape do not end the main window.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Passed on to QDialog, Escape would reject the dialog and Enter would press its default
    // button.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool MainDialog::OnHelpInfo() {
  OpenHelpFile();
  return true;
}

// ---------------------------------------------------------------- other instances

void MainDialog::StartListening() {
  // Both halves of this method are skipped while their object exists, so it can be called again
  // without listening twice.
  if (!m_pInstanceServer) {
    m_pInstanceServer = std::make_unique<ipc::InstanceServer>();
    m_pInstanceServer->SetHandler([this](const ipc::Message& m) { return DispatchMessage(m); });
    std::string why;
    // A failed start is reported and the server dropped. The window then runs without the channel,
    // and a later call tries again.
    if (!m_pInstanceServer->Listen(&why)) {
      ui::ShowMessage(LoadString(str::kInstanceChannelFailed) + why);
      m_pInstanceServer.reset();
    } else {
      // The notifier fires from the event loop on the window's thread, so the message handlers may
      // use widgets.
      m_pInstanceNotifier = new QSocketNotifier(m_pInstanceServer->Fd(), QSocketNotifier::Read, this);
      connect(m_pInstanceNotifier, &QSocketNotifier::activated, this,
              [this] { m_pInstanceServer->HandleReadable(); });
    }
  }
  if (!m_pCloseNotifier && ipc::CloseRequest::Install()) {
    m_pCloseNotifier = new QSocketNotifier(ipc::CloseRequest::Fd(), QSocketNotifier::Read, this);
    connect(m_pCloseNotifier, &QSocketNotifier::activated, this, [this] {
      // Consume() takes the request, so one request leads to one close; a wake-up with nothing to
      // take is ignored.
      if (ipc::CloseRequest::Consume()) OnClose();
    });
  }
}

// The notifiers go before the server is closed, so that none is left watching a closed descriptor.
// Null pointers are accepted throughout: RunModal calls this at its end and the destructor calls
// it again.
void MainDialog::StopListening() {
  delete m_pInstanceNotifier;
  m_pInstanceNotifier = nullptr;
  delete m_pCloseNotifier;
  m_pCloseNotifier = nullptr;
  if (m_pInstanceServer) m_pInstanceServer->Close();
  m_pInstanceServer.reset();
}

void MainDialog::OnTimer(unsigned id) { m_pTimers->OnTimer(id); }
void MainDialog::SetTimer(unsigned id, long long periodMs) { m_pTimers->SetTimer(id, periodMs); }
void MainDialog::KillTimer(unsigned id) { m_pTimers->KillTimer(id); }

bool MainDialog::ListeningForInstances() const { return m_pInstanceServer && m_pInstanceServer->Listening(); }

// The returned value is the answer to the message; an id that is neither of the two gets 0.
std::int64_t MainDialog::DispatchMessage(const ipc::Message& m) {
  if (m.id == ipc::InstanceMessageId()) return OnCheckItsMe(m.wParam, m.lParam);
  if (m.id == ipc::kOpenFileMessage) return OnOpenFileMessage(m.path);
  return 0;
}

// Answers with the message id itself in each case. Only a wParam of 0 also brings the window to
// the front, and a worker leaves its window hidden even then.
std::int64_t MainDialog::OnCheckItsMe(std::int64_t wParam, std::int64_t) {
  if (!(g_PrintWorkerMode || g_MonitorWorkerMode) && wParam == 0) {
    showNormal();
    if (SupportTraceOn()) SupportTrace("OnCheckItsMe SetForegroundWindow\r\n");
    raise();
    activateWindow();
  }
  return ipc::InstanceMessageId();
}

std::int64_t MainDialog::OnOpenFileMessage(const std::string& path) {
  if (!m_pFileListServices) return 0;
  std::string folder;
  if (m_bJobFolderAsSource) {
    // Either kind of slash counts, and the last one is cut off with the name: "/jobs/a/list.txt"
    // gives "/jobs/a". A bare file name leaves the folder empty.
    auto pos = path.find_last_of("/\\");
    if (pos != std::string::npos) folder = path.substr(0, pos);
  }
  return m_pFileListServices->LoadJobFileOther(path, m_szMoveToOption, folder);
}

}  // namespace tkr
