#pragma once
// The window's "Scheduler Setup..." command.
namespace tkr {

class MainDialog;

// Registers "Scheduler Setup..." (32803) with the window's commands.
void InstallSchedulerCommands(MainDialog& window);
// The command's steps: the lock, the timer stopped, the dialog over a copy of
// the schedule, and after "Save/Close" the schedule and switch saved in
// setup.ini and the timer started again while the scheduler is on.
void OnSchedulerSetup(MainDialog& window);

}  // namespace tkr
