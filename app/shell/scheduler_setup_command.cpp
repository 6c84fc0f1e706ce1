/*
 * Runs the scheduler dialog on a copy of the schedule and puts the result into force. The timer is
 * stopped while the dialog is open, so no tick arrives with half-edited entries, and both ways out
 * start it again if the scheduler is on and the program is not in configuration-only mode. The
 * dialog object is kept between calls.
 */
#include "app/shell/scheduler_setup_command.h"

#include <memory>

#include "app/shell/colour_printer_commands.h"
#include "app/shell/main_dialog.h"
#include "app/shell/timer_dispatch.h"
#include "app/shell/window_lock.h"
#include "core/mode_flags.h"
#include "core/program.h"
#include "monitor/dialogs/scheduler_dialog.h"
#include "platform/ui/message_box.h"
#include "settings/settings_lock.h"

namespace tkr {

namespace {

constexpr int kSchedulerTimerId = 3;
// 20,000 ms is 20 seconds, or three ticks a minute.
constexpr int kSchedulerTickMs = 20000;

}  // namespace

void OnSchedulerSetup(MainDialog& window) {
  // Must come before the timer is stopped: a refused lock returns here and leaves a running
  // scheduler undisturbed.
  if (!CheckSettingsLock(window, kLockScheduler)) return;
  window.KillTimer(kSchedulerTimerId);
  if (!window.m_pSchedulerSetup) window.m_pSchedulerSetup = std::make_shared<SchedulerSetup>(&window);
  SchedulerSetup& dialog = *window.m_pSchedulerSetup;
  // Refilled on each opening, since the kept dialog may still hold entries from an earlier,
  // cancelled edit.
  dialog.m_Table = monitor::ScheduleTable::FromSetup(window.m_MonitorSetup);
  dialog.m_bSchedulerOn = window.m_bSchedulerActive;
  window.m_LogWriters.WriteAppLog("Scheduler Setup");
  if (dialog.DoModal() == 1) {
    dialog.m_Table.ToSetup(window.m_MonitorSetup);
    window.m_bSchedulerActive = dialog.m_bSchedulerOn;
    window.m_MonitorSetup.scheduler = dialog.m_bSchedulerOn;
    // The entries are in force for this run either way; a file that kept the
    // old ones is said, never passed over.
    const std::string refused =
        window.m_pMonitorServices ? window.m_pMonitorServices->SaveSetupIni() : std::string("no monitor settings file");
    // An empty text means the save succeeded; anything else is the reason shown to the user.
    if (!refused.empty())
      ui::ShowMessage(ui::MessageRequest{"The scheduler entries were not saved to setup.ini:\n" + refused,
                                         ProgramCaption(), ui::Buttons::Ok, ui::Icon::Warning});
    if (!window.m_bSchedulerActive)
      window.KillTimer(kSchedulerTimerId);
    else if (!g_ConfigOnlyMode)
      window.SetTimer(kSchedulerTimerId, kSchedulerTickMs);
  } else {
    // Escape or Cancel: the switch the dialog showed goes back to what is stored.
    dialog.m_bSchedulerOn = window.m_bSchedulerActive;
    if (window.m_bSchedulerActive && !g_ConfigOnlyMode) window.SetTimer(kSchedulerTimerId, kSchedulerTickMs);
  }
  // Also runs after Cancel, as it depends on the switch in force and not on how the dialog was
  // closed.
  if (window.m_bSchedulerActive) SwitchOffColorSplitWhileSchedulerRuns(window);
  window.UpdateStatusBar();
}

void InstallSchedulerCommands(MainDialog& window) {
  window.m_Commands.SetHandler(32803, [&window] { OnSchedulerSetup(window); });
}

}  // namespace tkr
