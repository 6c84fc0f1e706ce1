/*
 * Carries out the window's commands that back up, restore, reset and migrate the whole settings
 * set, with the same lock check at the start of the four commands. Restore and reset take the
 * settings folder for themselves while they write, then set g_closing so that closing does not
 * save the old records over the new files. Migration runs in two stages: OnMigrateOptions asks the
 * questions and closes the window, and RunMigrationOnClose copies the files once the close path
 * gets there.
 */
#include "app/shell/settings_set_window.h"

#include <ctime>
#include <memory>

#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "core/mode_flags.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "core/support_trace.h"
#include "platform/ui/message_box.h"
#include "printengine/run_state.h"
#include "settings/settings_lock.h"
#include "settings/settings_set.h"

namespace tkr {

namespace {

void ShowError(const std::string& text) {
  ui::ShowMessage({text, LoadString(str::kErrorCaption), ui::Buttons::Ok, ui::Icon::Error});
}

// Stops the monitor and scheduler timers; gives back what ran.
struct StoppedTimers {
  bool monitor = false;
  bool scheduler = false;
};

// The result has to reach RestartTimers on the paths where the program goes on, or monitoring
// stays off with its switch still on.
StoppedTimers StopMonitorAndScheduler(MainDialog& d) {
  StoppedTimers was;
  if (d.m_MonitorSetup.monitor) {
    was.monitor = true;
    d.KillTimer(2);
    d.StartMonitorCountdown(-1);
    if (SupportTraceOn()) SupportTrace("KillTimer(2) 1\r\n");
  }
  if (d.m_bSchedulerActive) {
    was.scheduler = true;
    d.KillTimer(3);
  }
  return was;
}

void RestartTimers(MainDialog& d, const StoppedTimers& was) {
  if (was.monitor) {
    // A stored interval of 0 or less counts as one second, so the timer gets 1000 ms and not 0.
    const int seconds = d.m_MonitorSetup.monitorSecs > 0 ? d.m_MonitorSetup.monitorSecs : 1;
    d.SetTimer(2, static_cast<long long>(seconds) * 1000);
    d.StartMonitorCountdown(seconds);
  }
  if (was.scheduler) d.SetTimer(3, 20000);
}

}  // namespace

void BackupSettingsToZip(MainDialog& window) {
  if (!CheckSettingsLock(window, kLockBackup)) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills this function's own struct, so no other thread's time conversion can change
  // it.
  localtime_r(&now, &local);
  const BackupResult result = BackupSettingsSet(SettingsSetHooksInUse().paths(), local);
  if (!result.error.empty()) {
    ShowError(result.error);
    return;
  }
  window.m_LogWriters.WriteAppLog("Backup Tarnwick " + kEditionWord + " " + kVersion + " to file: " + result.archive);
  ui::ShowMessage(LoadString(str::kBackupComplete) + " " + result.archive);
}

void RestoreSettingsFromZip(MainDialog& window) {
  if (!CheckSettingsLock(window, kLockBackup)) return;
  // Stopped before the file box opens: a modal box keeps handling timer events, and a monitor or
  // scheduler run could otherwise start while the settings are being replaced.
  const StoppedTimers was = StopMonitorAndScheduler(window);
  SettingsSetHooks& hooks = SettingsSetHooksInUse();
  const std::string archive =
      hooks.chooseArchive ? hooks.chooseArchive(&window, g_SettingsPath + "Backup") : std::string();
  // A cancelled box and a missing hook both give an empty name, and the window goes on as before.
  if (archive.empty()) {
    RestartTimers(window, was);
    return;
  }
  RestoreResult result;
  {
    // This object lives until the end of the block, so it is gone before the message box waits for
    // the user and before the new process starts on the same folder.
    SettingsFolderAlone alone(g_SettingsPath);
    if (RefusedWhileInUse(alone)) {
      RestartTimers(window, was);
      return;
    }
    result = RestoreSettingsSet(archive, hooks.paths());
  }
  if (!result.error.empty()) {
    // Nothing was changed: the program goes on as it was.
    ShowError(result.error);
    RestartTimers(window, was);
    return;
  }
  // The files are replaced and there is no way back from here. Timers 2 and 3 are stopped already;
  // these are the others that could fire while the message box below is open.
  for (unsigned id : {599u, 4u, 34u, 44u, 911u, 999u, 1u}) window.KillTimer(id);
  g_bStop = true;
  // The close path must not save the records in memory over the restored files.
  window.g_closing = 1;
  window.m_PrintPDFThreaded.RefuseNewPrints = true;
  window.m_MonitorSetup.monitor = 0;
  window.m_LogWriters.WriteAppLog("Restored Tarnwick " + kEditionWord + " " + kVersion + " from file: " + archive);
  if (window.m_pMonitorServices && window.m_bMonitorSettingsLoaded) window.m_pMonitorServices->FreeMonitorProfiles();
  std::string message = LoadString(str::kRestoreComplete);
  for (const auto& skipped : result.skipped) message += "\r\nNot restored: " + skipped;
  ui::ShowMessage(message);
  std::string error;
  // A failed restart is reported, but the process still ends: what it holds in memory no longer
  // matches the files.
  if (!hooks.restart || !hooks.restart(RestartArguments({"-F"}), error))
    ShowError("The program could not be started again (" + error + "); please start it yourself.");
  if (hooks.exitProcess) hooks.exitProcess(1);
}

void ResetAllSettings(MainDialog& window) {
  if (!CheckSettingsLock(window, kLockBackup)) return;
  ui::MessageRequest question{"Reset ALL settings to default?", "Are you sure?", ui::Buttons::YesNo,
                              ui::Icon::Question};
  if (ui::ShowMessage(question, ui::Answer::No) != ui::Answer::Yes) return;
  {
    SettingsFolderAlone alone(g_SettingsPath);
    if (RefusedWhileInUse(alone)) return;
    ResetSettingsSet(SettingsSetHooksInUse().paths());
  }
  // Set before the box and EndDialog, because the records in memory still hold the values from
  // before the reset.
  window.g_closing = 1;
  ui::ShowMessage("OK, Done. Please restart program after quit");
  window.EndDialog(1);
}

void OnMigrateOptions(MainDialog& window) {
  if (!CheckSettingsLock(window, kLockBackup)) return;
  // Cleared first, so that a request left from an earlier try does not survive a Cancel in this
  // one.
  window.m_bMigrateOnClose = false;
  if (!window.m_pMigrateOptions) window.m_pMigrateOptions = std::make_shared<MigrateOptions>(&window);
  if (window.m_pMigrateOptions->DoModal() != 2) return;
  {
    // This is a test and no lasting hold: the object ends with the block, and the copying happens
    // later, in the close path.
    SettingsFolderAlone alone(g_SettingsPath);
    if (RefusedWhileInUse(alone)) return;
  }
  window.m_bMigrateOnClose = true;
  window.OnButtonClose();
}

void RunMigrationOnClose(MainDialog& window) {
  // Cleared before the work, so that passing through the close path again does not migrate twice.
  window.m_bMigrateOnClose = false;
  if (window.m_pMigrateOptions) window.m_pMigrateOptions->OnMigrate(g_SettingsPath);
}

void InstallSettingsSetCommands(MainDialog& window) {
  // The handlers keep a plain pointer to the window, which works because the command table holding
  // them is a member of that window.
  MainDialog* w = &window;
  window.m_Commands.SetHandler(kBackupSettingsCommand, [w] { BackupSettingsToZip(*w); });
  window.m_Commands.SetHandler(kRestoreSettingsCommand, [w] { RestoreSettingsFromZip(*w); });
  window.m_Commands.SetHandler(kMigrateOptionsCommand, [w] { OnMigrateOptions(*w); });
  window.m_Commands.SetHandler(kResetSettingsCommand, [w] { ResetAllSettings(*w); });
}

}  // namespace tkr
