/*
 * Carries out the service menu by starting programs and scripts and by switching this process's
 * timers and mode flags to match. Each command id is bound to a ServiceMenu built for that one
 * call with a copy of the shared paths, so state that must last sits in the window or in globals.
 * The start scripts are waited for, because their result decides whether this process gives up
 * monitoring. On that path the monitor timer stops first, the script runs, and then either the
 * timer returns or monitoring ends and config-only mode begins.
 */
#include "app/shell/service_menu.h"

#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "settings/dialogs/service_dialogs.h"
#include "app/shell/timer_dispatch.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "platform/core/paths.h"
#include "platform/process/process.h"
#include "service/service_runner_files.h"

namespace tkr {

namespace fs = std::filesystem;

namespace {

constexpr const char* kViewerClient = "TarnwickRovadididiViewer";
constexpr const char* kStoppingService = "Stopping service";
// systemctl waits for the service to say it is ready (systemd's own start
// limit is 90 s).
constexpr std::chrono::seconds kStartScriptLimit{150};

// The error_code overload keeps a failed lookup from throwing; a path that can't be examined
// counts as absent, so callers report it as missing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

// The order of the task managers is the order of preference, since OnShowTaskManager stops at the
// first one it can execute.
ServiceProgramPaths ServiceProgramPaths::Defaults() {
  ServiceProgramPaths p;
  p.installFolder = paths::InstallFolder();
  p.opener = "/usr/bin/xdg-open";
  p.taskManagers = {"/usr/bin/gnome-system-monitor", "/usr/bin/plasma-systemmonitor", "/usr/bin/ksysguard",
                    "/usr/bin/mate-system-monitor",  "/usr/bin/xfce4-taskmanager",    "/usr/bin/lxtask"};
  return p;
}

// Built on first use and handed out by reference. The command handlers copy it on every call, so a
// change made here takes effect from the next command on.
ServiceProgramPaths& ServiceProgramsInUse() {
  static ServiceProgramPaths paths = ServiceProgramPaths::Defaults();
  return paths;
}

// FolderPart leaves the separator at the end, and one character is cut off: "/data/a.txt" gives
// "/data/" and then "/data", while "/a.txt" gives "/" and then an empty text, which is turned back
// into "/".
std::string GetFolderOfPath(const std::string& path) {
  std::string folder = paths::FolderPart(path);
  if (folder.empty()) return "";
  folder.pop_back();
  // The root folder keeps its separator.
  return folder.empty() ? std::string("/") : folder;
}

ServiceMenu::ServiceMenu(MainDialog& window, ServiceProgramPaths paths) : d_(window), paths_(std::move(paths)) {}

// Plain concatenation, so installFolder must end in "/".
std::string ServiceMenu::IniPath() const { return paths_.installFolder + service_files::kSettingsFile; }
std::string ServiceMenu::LogPath() const { return paths_.installFolder + service_files::kLogFile; }

// argv includes the program's own name as its first element, while `program` is the path that is
// checked and started. True means the process was started, not that it did its work.
bool ServiceMenu::Start(const std::string& program, std::vector<std::string> argv) {
  std::string why;
  process::Child child;
  if (!Exists(program))
    why = "the program does not exist";
  else if (child.Start({program, std::move(argv), {}, {}}, &why)) {
    // It runs on its own; only its end is collected.
    std::thread([c = std::move(child)]() mutable { c.Wait(); }).detach();
    return true;
  }
  ui::ShowMessage(ui::MessageRequest{LoadString(str::kCantStartProgram) + program + ": " + why, ProgramCaption(),
                                     ui::Buttons::Ok, ui::Icon::Warning});
  return false;
}

bool ServiceMenu::Open(const std::string& path) { return Start(paths_.opener, {"xdg-open", path}); }

// ---------------------------------------------------------------- the service runner

void ServiceMenu::OnServiceSetup() {
  if (!CheckSettingsLock(d_, kLockService)) return;
  // The dialog is created once and kept by the window, so it goes on using the ini path in force
  // when it was first opened.
  if (!d_.m_pServiceSetup) d_.m_pServiceSetup = std::make_shared<ServiceSetup>(IniPath(), &d_);
  d_.m_pServiceSetup->DoModal();
}

void ServiceMenu::OnEditServiceIni() {
  // Editing the file by hand changes what the service runs as much as the
  // setup dialog does.
  if (!CheckSettingsLock(d_, kLockService)) return;
  Open(IniPath());
}

// Does nothing when the monitor is already off, so the user sees the message just when monitoring
// really ended. The flag is cleared before the message box opens, so the monitor already counts as
// off while it is showing.
void ServiceMenu::StopMonitorForService() {
  if (d_.m_MonitorSetup.monitor) {
    d_.KillTimer(2);
    d_.m_MonitorSetup.monitor = 0;
    d_.SetStatusText(LoadString(str::kMonitorStopped));
    ui::ShowMessage(LoadString(str::kMonitorStoppedForService));
  }
}

void ServiceMenu::EnterConfigOnlyMode() {
  if (g_ConfigOnlyMode) return;
  g_ConfigOnlyMode = 1;
  d_.SetStatusText(LoadString(str::kRunningConfigOnly));
}

// Polls instead of blocking, so the window keeps repainting. Success needs a normal exit with
// status 0; for other ends `why` gets the exit status, the process detail or the time limit, ready
// to be put in the caller's message.
bool ServiceMenu::RunStartScript(const std::string& script, std::string& why) {
  process::Child child;
  if (!Exists(script)) {
    why = "the script does not exist";
    return false;
  }
  if (!child.Start({script, {script}, {}, {}}, &why)) return false;
  // systemctl returns once the service is up (or has failed); window
  // messages go on meanwhile, the user's input waits.
  const auto deadline = std::chrono::steady_clock::now() + kStartScriptLimit;
  process::Status st = child.Poll();
  while (st.state == process::State::Running) {
    if (std::chrono::steady_clock::now() >= deadline) {
      child.End(process::kCrashedExitCode);
      why = "it did not end within " + std::to_string(kStartScriptLimit.count()) + " seconds and was stopped";
      return false;
    }
    // processEvents may return at once when nothing is pending; the sleep after it keeps the loop
    // from spinning at full load.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    st = child.Poll();
  }
  if (st.state == process::State::Exited && st.exitCode == 0) return true;
  why = st.state == process::State::Exited ? "it ended with status " + std::to_string(st.exitCode) : st.detail;
  return false;
}

// The period is read before the timer is killed because it is needed to restore it. With a period
// of 5000, a failed script sets timer 2 to 5000 again; a period of 0 means it was not running and
// it stays off.
void ServiceMenu::StartServiceWith(const std::string& scriptName) {
  // No monitor pass of this process may begin while the service starts; the
  // monitor is only switched off once the service runs.
  const int monitorPeriod = d_.Timers().TimerPeriod(2);
  // The wait in RunStartScript still handles events other than user input, so a live timer 2 could
  // start a pass in the middle of it.
  d_.KillTimer(2);
  const std::string script = paths_.installFolder + scriptName;
  std::string why;
  if (!RunStartScript(script, why)) {
    if (monitorPeriod > 0) d_.SetTimer(2, monitorPeriod);
    ui::ShowMessage(ui::MessageRequest{"The service was not started: the start script " + script + " failed (" + why +
                                           ").\n\nThis program monitors and prints as before. The service runner's "
                                           "log (" + LogPath() + ") and the system journal say more.",
                                       ProgramCaption(), ui::Buttons::Ok, ui::Icon::Warning});
    return;
  }
  // The monitor flag is still set here if monitoring was on, as just the timer was killed above;
  // that is how this call knows to clear it and tell the user.
  StopMonitorForService();
  EnterConfigOnlyMode();
}

void ServiceMenu::OnStartService() {
  if (g_NetworkLogging) {
    if (d_.m_pLogServices) d_.m_pLogServices->CloseNetworkLogSockets();
    g_NetworkLogging = 0;
  }
  StartServiceWith(service_files::kStartScript);
}

void ServiceMenu::OnStartServiceWithLogging() {
  // The service's program listens on the port next: this process lets go of it.
  if (g_NetworkLogging) {
    if (d_.m_pLogServices) d_.m_pLogServices->CloseNetworkLogSockets();
    g_NetworkLogging = 0;
  }
  // The dialog is kept between uses, so its port is refilled from the general setup each time and
  // a value typed before a cancel is not carried over.
  if (!d_.m_pServiceLoggingDialog) d_.m_pServiceLoggingDialog = std::make_shared<ServiceLoggingDialog>(&d_);
  ServiceLoggingDialog& dialog = *d_.m_pServiceLoggingDialog;
  dialog.m_nPort = d_.m_GeneralSetup.socketPort;
  if (dialog.DoModal() != QDialog::Accepted) return;
  d_.m_GeneralSetup.socketPort = dialog.m_nPort;
  // The accepted port is saved before the script runs, so it stays saved even if the start fails.
  d_.m_GeneralSetup.SaveGeneralSetup();
  StartServiceWith(service_files::kStartLogScript);
}

void ServiceMenu::OnStopService() {
  if (g_NetworkLogging) {
    if (d_.m_pLogServices) {
      // The line must go out before the sockets are closed, as it travels through them.
      d_.m_pLogServices->SendNetworkLogLine(kStoppingService);
      d_.m_pLogServices->CloseNetworkLogSockets();
    }
    g_NetworkLogging = 0;
  }
  // Unlike the start scripts, this one is not waited for; this process's monitor and config-only
  // mode are left as they are.
  const std::string script = paths_.installFolder + service_files::kKillScript;
  Start(script, {script});
}

// The runner writes its log beside itself, not in this program's settings
// folder.
void ServiceMenu::OnViewServiceLog() { Open(LogPath()); }

void ServiceMenu::OnRunViewerClient() {
  const std::string viewer = paths_.installFolder + kViewerClient;
  Start(viewer, {viewer});
}

void ServiceMenu::OnShowTaskManager() {
  for (const std::string& candidate : paths_.taskManagers)
    if (::access(candidate.c_str(), X_OK) == 0) {
      Start(candidate, {candidate});
      return;
    }
  ui::ShowMessage(ui::MessageRequest{LoadString(str::kNoTaskManager), ProgramCaption(), ui::Buttons::Ok,
                                     ui::Icon::Warning});
}

// ---------------------------------------------------------------- folders, monitor, lock

void ServiceMenu::OnOpenSettingsFolder() {
  std::string folder = g_SettingsPath;
  // With no settings path set, the current directory is opened instead.
  if (folder.empty()) {
    std::error_code ec;
    folder = fs::current_path(ec).string();
  }
  Open(folder);
}

// Works row by row without merging: two selected files from "/data" open that folder twice. Rows
// whose name has no folder part are skipped.
void ServiceMenu::OnOpenContainingFolder() {
  ColorListCtrl& list = *d_.m_pFileList;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (!list.IsRowSelected(row)) continue;
    std::string folder = GetFolderOfPath(list.GetItemText(row, col::kFilename));
    if (!folder.empty()) Open(folder);
  }
  d_.m_nTotalItems = list.GetItemCount();
  d_.UpdateData(false);
}

// Timer, countdown and flag change together so that they agree. Switching on needs at least one
// profile, which a lastProfile of 0 or more shows; the countdown gets -1 when monitoring stops.
void ServiceMenu::OnToggleMonitor() {
  MonitorSetup& monitor = d_.m_MonitorSetup;
  if (monitor.monitor) {
    d_.KillTimer(2);
    monitor.monitor = 0;
    d_.StartMonitorCountdown(-1);
    d_.SetStatusText(LoadString(str::kMonitorStopped));
  } else if (monitor.lastProfile < 0) {
    d_.SetStatusText(LoadString(str::kNoMonitorsSetup));
  } else {
    d_.Timers().StartMonitorTimer(monitor.monitorSecs);
    d_.StartMonitorCountdown(monitor.monitorSecs);
    monitor.monitor = 1;
    d_.SetStatusText(LoadString(str::kMonitorStarted));
  }
}

void ServiceMenu::OnPasswordProtect() {
  if (!CheckSettingsLock(d_, kLockAnyArea)) return;
  WindowLock(d_).DoModal();
}

// ---------------------------------------------------------------- commands

void InstallServiceCommands(MainDialog& window) {
  // The handlers hold a bare pointer to the window, so they must not be run after it is gone.
  MainDialog* w = &window;
  auto on = [w](int id, void (ServiceMenu::*command)()) {
    w->m_Commands.SetHandler(id, [w, command] {
      ServiceMenu menu(*w, ServiceProgramsInUse());
      (menu.*command)();
    });
  };
  on(33096, &ServiceMenu::OnPasswordProtect);
  on(33089, &ServiceMenu::OnOpenSettingsFolder);
  on(33094, &ServiceMenu::OnOpenContainingFolder);
  on(33100, &ServiceMenu::OnServiceSetup);
  on(33087, &ServiceMenu::OnEditServiceIni);
  on(33084, &ServiceMenu::OnStartService);
  on(33098, &ServiceMenu::OnStartServiceWithLogging);
  on(33085, &ServiceMenu::OnStopService);
  on(33088, &ServiceMenu::OnViewServiceLog);
  on(33099, &ServiceMenu::OnRunViewerClient);
  on(33086, &ServiceMenu::OnShowTaskManager);
}

}  // namespace tkr
