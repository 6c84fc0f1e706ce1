#include "app/shell/tarnwick_app.h"

#include "logs/log_writers.h"
#include "app/shell/work_folder_tidy.h"
#include "printengine/workers/worker_command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/mode_flags.h"
#include "core/argument_table.h"
#include "app/shell/filelist_wiring.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/log_services_host.h"
#include "app/shell/main_dialog.h"
#include "app/shell/program_texts.h"
#include "app/shell/services.h"
#include "core/string_table.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/core/folder_syncs.h"
#include "platform/core/paths.h"
#include "platform/ipc/instance_channel.h"
#include "platform/process/process.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_box.h"
#include "service/service_runner_files.h"

namespace tkr {

ShellServices& Services() {
  static ShellServices services;
  return services;
}

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool FileExists(const char* name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

}  // namespace

int WorkerExitCode(int windowResult, bool rowPrinted) {
  long long code;
  if (g_bError || !rowPrinted) {
    long long e = g_bError ? g_bErrorCode : 29;
    code = e >= 0 ? e + 2000 : 3999 - e;
  } else {
    code = static_cast<long long>(windowResult) + 1000;
  }
  return static_cast<int>(std::clamp<long long>(code, INT_MIN, INT_MAX));
}

int MainExitCode(int windowResult, const ColorListCtrl* list, int refusedRows) {
  if (windowResult != kExitClean || !list) return windowResult;
  if (refusedRows > 0) return kExitRowsFailed;
  // A pass sets its rows "Ready" before it prints them, so what is left
  // here is how this run's rows ended.
  for (int row = 0; row < list->GetItemCount(); ++row) {
    const std::string status = list->GetItemText(row, col::kStatus);
    if (status.rfind("Error", 0) == 0 || status == rowtext::kNoFile) return kExitRowsFailed;
  }
  return windowResult;
}

int WithLostLogLines(int exitCode, int lostLines) {
  if (lostLines <= 0) return exitCode;
  if (exitCode == kExitClean) return kExitLogLinesLost;
  if (exitCode == kExitRowsFailed) return kExitRowsFailedLogLinesLost;
  return exitCode;
}

std::string WorkerFailureText(MainDialog& d) {
  ColorListCtrl* list = d.m_pFileList;
  const int rows = list ? list->GetItemCount() : 0;
  if (rows == 0) return "The print worker had no file to print.";
  const std::string status = list->GetItemText(0, col::kStatus);
  if (status.rfind("Error - ", 0) == 0 && status.size() > 8) return status.substr(8);
  if (status.rfind("Error", 0) == 0 || status.rfind("Can't", 0) == 0) return status;
  return "The row did not print" + (status.empty() ? std::string(".") : " (status \"" + status + "\").");
}

TarnwickApp::TarnwickApp() : m_nExitCode(1) {}

TarnwickApp::~TarnwickApp() {
  delete m_pMainWnd;
  m_pMainWnd = nullptr;
  FreeArgumentTable();
}

int TarnwickApp::Run(int argc, char** argv) {
  InitInstance(argc, argv);
  return ExitInstance();
}

int TarnwickApp::ExitInstance() {
  FreeArgumentTable();
  return m_nExitCode;
}

std::string TarnwickApp::RecentFileListKey() const { return RecentFileList::RegistryKey(); }

void TarnwickApp::AddToRecentFileList(const std::string& path) {
  if (m_bRecentListExists && m_pMainWnd) m_pMainWnd->m_RecentFiles.Add(path);
}

const std::vector<std::string>& TarnwickApp::RecentFiles() const {
  static const std::vector<std::string> none;
  return m_pMainWnd ? m_pMainWnd->m_RecentFiles.Entries() : none;
}

bool TarnwickApp::OpenDocumentFile(const std::string& path) {
  MainDialog* wnd = m_pMainWnd ? m_pMainWnd : g_MainDialog;
  if (!wnd) return false;
  ipc::Message m;
  m.id = ipc::kOpenFileMessage;
  m.path = path;
  wnd->DispatchMessage(m);
  return true;
}

// ---------------------------------------------------------------- command line

void TarnwickApp::SetWorkingFolder(const std::string& folder) {
  // The folder as given, every byte of it; none leaves the working folder
  // as it is.
  if (folder.empty()) return;
  if (::chdir(folder.c_str()) != 0)
    m_WorkingFolderErrors.push_back(LoadString(str::kCantSetWorkingFolder) + folder + ": " +
                                    std::strerror(errno));
}

void TarnwickApp::ApplyArgument(const std::string& value) {
  AppendArgvArgument(value);
  const std::string& token = value;
  if (StartsWith(token, "-F")) m_bUnattended = true;
  if (StartsWith(token, "-f")) g_RegistryFileHandover = 1;
  if (StartsWith(token, "-i")) SetWorkingFolder(token.substr(2));

  // The mode options; the first prefix that matches wins, so each longer
  // option is tested before the shorter one that begins it.
  auto service = [] {
    g_ServiceMode = 1;
    g_ConfigOnlyMode = 0;
  };
  auto printWorker = [] {
    g_PrintWorkerMode = 1;
    g_MonitorWorkerMode = 0;
    g_NoLogs = 1;
    g_NoConfigs = 1;
    g_multiThreadingDisable = 1;
  };
  auto monitorWorker = [] {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 1;
    g_NoLogs = 0;
    g_NoConfigs = 1;
    g_multiThreadingDisable = 0;
  };
  if (StartsWith(token, "-FW")) {
    m_bWaitForOthers = true;
  } else if (StartsWith(token, "-FSL")) {
    service();
    g_NetworkLogging = 1;
  } else if (StartsWith(token, "-FS")) {
    service();
  } else if (StartsWith(token, "-THREADS")) {
    printWorker();
    service();
  } else if (StartsWith(token, "-THREAD")) {
    printWorker();
  } else if (StartsWith(token, "-MONITORTHREADS")) {
    monitorWorker();
    service();
  } else if (StartsWith(token, "-MONITORTHREAD")) {
    monitorWorker();
  } else if (StartsWith(token, "-FC")) {
    g_ConfigOnlyMode = 1;
  } else {
    return;
  }
  m_bUnattended = true;
}

void TarnwickApp::TokeniseCommandLine(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) ApplyArgument(argv[i] ? argv[i] : "");
}

void TarnwickApp::ReportWorkingFolderErrors() {
  for (const auto& why : m_WorkingFolderErrors)
    ui::ShowMessage(ui::MessageRequest{why, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Warning});
  m_WorkingFolderErrors.clear();
}

// ---------------------------------------------------------------- Qt

void TarnwickApp::EnsureQtApplication(char* argv0) {
  if (QCoreApplication::instance()) return;
  bool worker = g_PrintWorkerMode || g_MonitorWorkerMode;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool noDisplay = !(x11 && *x11) && !(wayland && *wayland);
  // Workers never show a window, and a run without a display needs none.
  if (!(platform && *platform) && (noDisplay || worker)) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Only the program name reaches Qt: the command line is ours, and Qt would
  // take options such as "-platform" or "-style" out of it.
  m_qtArgv[0] = argv0;
  m_qtArgc = 1;
  // A print worker's window is never shown and draws no text: the platform
  // without screens or fonts spares it the font configuration's start-up.
  // Given to Qt alone, so the programs the worker starts see the same
  // environment as before.
  if (g_PrintWorkerMode) {
    m_qtArgv[m_qtArgc++] = const_cast<char*>("-platform");
    m_qtArgv[m_qtArgc++] = const_cast<char*>("minimal");
  }
  m_pQtApp = std::make_unique<QApplication>(m_qtArgc, m_qtArgv);
  QApplication::setQuitOnLastWindowClosed(false);
}

// ---------------------------------------------------------------- other instances

bool TarnwickApp::KeepSingleInstance() {
  m_pInstanceMarker = std::make_unique<ipc::SingleInstance>();
  if (!m_pInstanceMarker->CreateAndTestExisting()) return true;

  if (g_RegistryFileHandover) {
    if (!(Services().setRegistryFiles && Services().setRegistryFiles())) {
      ui::MessageRequest r{LoadString(str::kCantHandOverFiles), ProgramCaption(), ui::Buttons::Ok,
                           ui::Icon::Error};
      ui::ShowMessage(r);
    }
    return false;
  }
  ui::MessageRequest q{ProgramCaption() + LoadString(str::kAlreadyRunningQuestion), ProgramCaption(),
                       ui::Buttons::YesNo, ui::Icon::Question};
  if (ui::ShowMessage(q, ui::Answer::No) == ui::Answer::Yes) return true;
  ipc::Message m;
  m.id = ipc::InstanceMessageId();
  ipc::Broadcast(m, ipc::kBringToFrontTimeoutMs);
  return false;
}

void TarnwickApp::WaitForOthers() {
  ipc::Message m;
  m.id = ipc::InstanceMessageId();
  m.wParam = 1;
  m.lParam = 1;
  // A close request (SIGTERM) ends the waiting; the window then closes at once.
  while (!ipc::CloseRequest::Pending() &&
         ipc::Broadcast(m, ipc::kWaitProbeTimeoutMs) == static_cast<std::int64_t>(m.id))
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// ---------------------------------------------------------------- the entry

bool TarnwickApp::InitInstance(int argc, char** argv) {
  // From here on SIGTERM is a close request: one that arrives before the
  // window is up waits for it, and the window then takes its close path.
  ipc::CloseRequest::Install();
  AllocateArgumentTable();
  m_strRegistryKey = RecentFileList::kApplicationKey;
  m_bRecentListExists = true;

  m_bUnattended = false;
  m_bWaitForOthers = false;
  g_ServiceMode = 0;
  g_ConfigOnlyMode = 0;
  g_ConfigOnlyServiceRunning = 0;
  g_PrintWorkerMode = 0;
  g_MonitorWorkerMode = 0;
  g_NoLogs = 0;
  g_NoMoveLog = 0;
  g_NoConfigs = 0;
  g_NetworkLogging = 0;
  g_ArgCount = 0;

  if (argc > 1) TokeniseCommandLine(argc, argv);

  if (FileExists("nologs")) {
    g_NoLogs = 1;
    g_NoMoveLog = 1;
  }
  if (FileExists("noconfigs")) g_NoConfigs = 1;
  // A print worker prints only the very file its parent's scan found.
  if (g_PrintWorkerMode) AdoptScannedFileEntry();

  const bool worker = g_PrintWorkerMode || g_MonitorWorkerMode;
  // Several workers print at once: a printer one switches to for its row is
  // its own, not the user's default that the others and the main program read.
  if (worker) spooler::KeepDefaultDestinationInProcess();
  // Workers have no File menu: they leave the registry alone.
  m_bRecentListExists = !worker;
  EnsureQtApplication(argc > 0 ? argv[0] : const_cast<char*>("TarnwickRovadididi"));
  ui::InstallWidgetMessageBoxes();
  ui::SetDefaultCaption(ProgramCaption());
  // No one answers boxes in service, worker and scripted ("-F") runs; a
  // configuration-only window is there to be used, so it keeps its boxes.
  ui::SetSilent(g_ServiceMode || worker || (m_bUnattended && !g_ConfigOnlyMode));
  ReportWorkingFolderErrors();

  InstallProgramServices();
  m_pMainWnd = new MainDialog();

  if (!m_bUnattended && !g_ServiceMode && !worker) {
    if (process::IsProcessRunning(service_files::kServiceRunnerProgram) &&
        process::IsProcessRunning(process::OwnExecutableName())) {
      m_bUnattended = true;
      g_ConfigOnlyMode = 1;
      g_ConfigOnlyServiceRunning = 1;
    }
  }

  if (!m_bUnattended && !KeepSingleInstance()) {
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    return false;
  }

  if (m_bWaitForOthers) WaitForOthers();

  m_strHelpFile = MainDialog::kHelpFile;

  int result = m_pMainWnd->RunModal();
  m_nExitCode = worker ? result : MainExitCode(result, m_pMainWnd->m_pFileList, m_pMainWnd->m_nListRowsRefused);
  if (!worker) m_nExitCode = WithLostLogLines(m_nExitCode, LostLogLines());
  if (g_PrintWorkerMode) {
    // Success only for a row that printed: a worker stopped before its send,
    // a queue that refused the job or a file that was not there is a failure,
    // whether or not an error number was set on the way.
    const bool printed = m_pMainWnd->m_LogWriters.RowsPrinted() > 0;
    m_nExitCode = WorkerExitCode(result, printed);
    if (g_bError || !printed) m_strWorkerReport = WorkerFailureText(*m_pMainWnd);
  }

  delete m_pMainWnd;
  m_pMainWnd = nullptr;
  return false;
}

int RunProgram(int argc, char** argv) {
  process::AdoptExitCodeChannel();
  // The subsystems built into this program, unless a caller put its own first.
  InstallProgramServices();
  int code;
  std::string report;
  bool worker;
  {
    TarnwickApp app;
    code = app.Run(argc, argv);
    report = app.WorkerReportText();
    worker = g_PrintWorkerMode || g_MonitorWorkerMode;
  }
  // Before a worker reports: once its parent reads its end, nothing of it is
  // left in the work folder.
  TidyWorkFolderAtExit();
  // A worker's row counts as done for its parent only once its move is
  // durable.
  MovedFileSyncs().Flush();
  if (!worker) {
    process::ReportExitCode(code, report);
    return code;
  }
  // A worker's lost log lines are said by the process that started it, once
  // for the whole run; a worker with no one to tell says them itself.
  const LostLines lost = LostLogLinesSoFar();
  if (!process::ReportExitCode(code, WorkerReportWithLostLines(lost, report))) SayLostLinesOnStandardError(lost);
  return code;
}

}  // namespace tkr
