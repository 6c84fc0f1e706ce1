#pragma once
// The window's commands over the whole settings set: "Save Settings to Zip
// file" (33102), "Restore Settings from Zip File" (33103), "Migrate
// Options..." (33105, with dialog 239) and "Reset ALL Settings To Default"
// (33181). Their dialog and hooks are settings/dialogs/settings_set_dialogs.h.
#include "settings/dialogs/settings_set_dialogs.h"

namespace tkr {

class MainDialog;

inline constexpr int kBackupSettingsCommand = 33102;
inline constexpr int kRestoreSettingsCommand = 33103;
inline constexpr int kMigrateOptionsCommand = 33105;
inline constexpr int kResetSettingsCommand = 33181;

void InstallSettingsSetCommands(MainDialog& window);

void BackupSettingsToZip(MainDialog& window);
void RestoreSettingsFromZip(MainDialog& window);
void ResetAllSettings(MainDialog& window);
void OnMigrateOptions(MainDialog& window);
// The close path's last step while a migration is asked for.
void RunMigrationOnClose(MainDialog& window);

}  // namespace tkr
