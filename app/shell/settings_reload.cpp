// The second-stage start: the settings of a running window read again, as
// the service asks for with its reload marker.
#include <ctime>
#include <iostream>

#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/startup_sequence.h"
#include "app/shell/timer_dispatch.h"
#include "logs/debug_trace.h"
#include "core/support_trace.h"
#include "core/mode_flags.h"
#include "core/string_table.h"
#include "monitor/monitor_services.h"
#include "printers/printer_services.h"
#include "settings/default_setups.h"
#include "core/settings_folder.h"
#include "settings/general_setup.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

// Covers both kinds of worker; the reload uses it to leave timers, window state and log upkeep to
// the main program.
bool IsWorkerProcess() { return g_PrintWorkerMode || g_MonitorWorkerMode; }

// The logs a reload opens again, in this order, with the general setting
// that empties each.
struct LogToReopen {
  // A member pointer rather than a value, so the setting is looked up at each reload, after the
  // settings have been read again.
  const char* file;
  int GeneralSetup::*clearSetting;
};
constexpr LogToReopen kReloadLogs[] = {
    {"print.log", &GeneralSetup::clearPrintLog},
    {"tkv.log", &GeneralSetup::clearTkrLog},
    {"error.log", &GeneralSetup::clearErrorLog},
    {"move.log", &GeneralSetup::clearMoveLog},
};

// Large enough for any settings line; only readability is asked here.
constexpr std::size_t kProbeLineLimit = 1 << 20;

}  // namespace

// Goes to three places, the support trace, standard error and the application log, and never stops
// the reload.
void StartupSequence::ReportReloadProblem(const std::string& text) {
  SupportTrace("Reload: " + text + "\r\n");
  std::cerr << "Reload: " << text << '\n';
  d_.m_LogWriters.WriteAppLog("Reload: " + text);
}

// Just the status Unreadable fails; any other status passes and leaves the file to the loader.
// False means the caller must skip loading, so the values in memory survive.
bool StartupSequence::ReadableOrReported(const std::string& path) {
  settings::SettingsText text = settings::ReadSettingsFile(path, kProbeLineLimit);
  if (text.status != settings::ReadStatus::Unreadable) return true;
  ReportReloadProblem("can't read " + path + " (" + text.error + "), its settings are kept as they were");
  return false;
}

void StartupSequence::ReopenLogs() {
  MainDialog& d = d_;
  // Emptying and converting the logs is the main program's; a worker keeps
  // what the passes before it logged.
  const bool ownsLogs = !IsWorkerProcess();
  // In a worker `empty` is false whatever the settings say, so the log is prepared without being
  // cleared.
  for (const LogToReopen& log : kReloadLogs) {
    const bool empty = ownsLogs && d.m_GeneralSetup.*log.clearSetting != 0;
    if (!d.m_LogWriters.PrepareLogFile(log.file, empty)) {
      // The window runs on without this log; stopping here would leave
      // monitoring and the scheduler stopped for good.
      ReportReloadProblem(std::string("can't open ") + log.file + ", the reload goes on without it");
      continue;
    }
    // A log that was just emptied has no old lines to convert. The string_view makes this a
    // comparison of text, not of pointers, and it must match the name in the table.
    if (ownsLogs && std::string_view(log.file) == "print.log" && !empty) d.m_LogWriters.UpgradePrintLogFormat();
  }
}

// The order matters: settings come first, because the logs, the folder setup and the timers below
// all depend on them. Everything runs in one call on the live window.
void StartupSequence::Reload() {
  MainDialog& d = d_;
  GeneralSetup& general = d.m_GeneralSetup;
  d.Timers().State().reloadPending = false;
  if (g_ServiceMode) {
    if (!IsWorkerProcess()) d.SetTimer(timer_id::kReloadMarker, kReloadMarkerPeriodMs);
    d.SetStatusText(LoadString(str::kRunningAsService));
  } else if (g_ConfigOnlyMode) {
    d.SetStatusText(LoadString(str::kRunningConfigOnly));
  }
  d.m_nExitResult = 1;
  d.m_nWindowStateOption = -1;
  g_atEnd = -1;
  d.m_bMoveToOption = false;
  g_MainDialog = &d;
  StopDebugTrace();

  // Must come before ReopenLogs, which reads the clear settings, and before the setupIni path is
  // used.
  ReadSettingsRecords(false);
  if (d.m_pPrinterServices) {
    d.m_pPrinterServices->CopyDefaultMfcPrinter2();
    d.m_strPrinterName = d.m_pPrinterServices->GetPrinterName();
  }
  if (!g_NoLogs) ReopenLogs();

  const std::string setupIni = general.setupIni.empty() ? SettingsFile("setup.ini") : general.setupIni;
  // An unreadable setup file leaves the monitored folders loaded earlier in place.
  if (ReadableOrReported(setupIni)) LoadMonitoredFolders();
  // Several monitor threads are not used together with this setting: a count of 4 becomes 1, and
  // the general setup's own count is set to 1 with it.
  if (d.m_MonitorSetup.monitorThreads > 1 && general.dontUseIntPrintingPdf) {
    d.m_MonitorSetup.monitorThreads = 1;
    general.rovadididiThreadsMon = 1;
  }
  d.m_bSchedulerActive = d.m_MonitorSetup.scheduler;
  // In config-only mode neither the scheduler nor the monitor timer is started here.
  if (!g_ConfigOnlyMode) {
    if (d.m_bSchedulerActive) d.SetTimer(timer_id::kScheduler, kSchedulerPeriodMs);
    if (d.m_MonitorSetup.monitor && !IsWorkerProcess()) {
      d.Timers().StartMonitorTimer(d.m_MonitorSetup.monitorSecs);
      d.StartMonitorCountdown(d.m_MonitorSetup.monitorSecs);
    }
  }
  d.UpdateData(false);
  d.m_bMoveToOption = false;
  SaveDefaultPrinter();
  if (!IsWorkerProcess() && !d.m_StartupOptionValues.noSplash) d.SetTimer(timer_id::kSplash, 10);
  if (!IsWorkerProcess()) {
    if (d.m_StartupOptionValues.screen == "Maximized") d.showMaximized();
    else if (d.m_StartupOptionValues.screen == "Minimized") d.showMinimized();
  }
  if (d.m_AddonCustom.Loaded())
    if (auto* customInit = d.m_AddonCustom.EntryAs<void()>("CustomInit")) customInit();
  ApplyWindowRectangle();
  d.UpdateStatusBar();
  // Eight characters and the closing null fit easily in 16.
  char clock[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  d.SetStatusText(std::string("Settings have been reloaded at ") + clock);

  if (g_ServiceMode) {
    // A service with neither monitor nor scheduler would have nothing to do, so the monitor is
    // switched on. This changes the value in memory; nothing here saves it.
    if (!d.m_MonitorSetup.monitor && !d.m_MonitorSetup.scheduler) {
      d.m_LogWriters.WriteAppLog("Service Starting Monitor After Reload");
      d.m_MonitorSetup.monitor = 1;
    }
    if (!g_ConfigOnlyMode && !IsWorkerProcess()) {
      // Needed again although the timer may have been started above, because the monitor flag may
      // have been set just now.
      if (d.m_MonitorSetup.monitor) d.Timers().StartMonitorTimer(d.m_MonitorSetup.monitorSecs);
      d.StartMonitorCountdown(d.m_MonitorSetup.monitorSecs);
    }
  }
}

void InstallSettingsReload(MainDialog& window) {
  // The hook refers to the window it is stored through, and each call builds a fresh
  // StartupSequence, so nothing in that object carries over from one reload to the next.
  window.LoopHost().hooks.init2 = [&window] { StartupSequence(window).Reload(); };
}

}  // namespace tkr
