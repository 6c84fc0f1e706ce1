#pragma once
// The questions a desktop start may bring up, and the update command, on the
// window's own state: the monitor and scheduler switches and the branding.
#include "settings/dialogs/startup_checks.h"
#include "settings/dialogs/update_check.h"

namespace tkr {

class MainDialog;

StartPromptConditions WindowStartPromptConditions(MainDialog& window);
// The window's own form, on the default registry (the reminder's is below).
bool AskFirstTimeMigration(MainDialog& window);
// Whether the updater was due (and called when it is usable). `asked` is 1
// when the user pressed "&Check NOW!", 0 for the reminder at start-up.
bool CheckUpdateReminder(MainDialog& window, UpdaterModule& updater, int asked);
// "Check for Updates".
void InstallUpdateCommands(MainDialog& window);

}  // namespace tkr
