#pragma once
// The window's commands over the whole settings set: "Save Settings to Zip
// file" (33102), "Restore Settings from Zip File" (33103), "Migrate
// Options..." (33105, with dialog 239) and "Reset ALL Settings To Default"
// (33181). The file work is settings/settings_set.h.
//
// Restore and migration start the program again from /proc/self/exe with an
// argument vector that carries the settings folder ("-V"), so the new
// process reads the files just written.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "settings/settings_set.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tkr {

class MainDialog;

inline constexpr int kBackupSettingsCommand = 33102;
inline constexpr int kRestoreSettingsCommand = 33103;
inline constexpr int kMigrateOptionsCommand = 33105;
inline constexpr int kResetSettingsCommand = 33181;

// What the commands do outside the window, replaceable by tests.
struct SettingsSetHooks {
  // The open-file box of the restore (initial folder given); "" when cancelled.
  std::function<std::string(QWidget* parent, const std::string& folder)> chooseArchive;
  // Starts the program anew with these arguments (argv[0] included).
  std::function<bool(const std::vector<std::string>& argv, std::string& error)> restart;
  // Ends the process at once.
  std::function<void(int code)> exitProcess;
  // The registry store's App Paths entry of a program ("" when none).
  std::function<std::string(const std::string& entry)> appPath;
  // Where the set is: the settings folder in use, the runner's folder and the
  // defaults beside the program.
  std::function<SettingsSetPaths()> paths;
};
SettingsSetHooks& SettingsSetHooksInUse();

// "Migrate Options" (dialog 239).
class MigrateOptions : public QDialog {
 public:
  explicit MigrateOptions(QWidget* parent = nullptr);

  // The other edition's program folder (from its App Paths entry, every
  // "Rovadididi" turned into "Pro"), or "".
  static std::string FindInstallFolder();
  static std::string FindOwnInstallFolder();

  // 2 for "OK Run", 0 for "Cancel", closing, or no other installation.
  int DoModal();
  void OnBrowse();
  // Copies the chosen set into `settingsFolder` and starts the program on it.
  void OnMigrate(const std::string& settingsFolder);

  std::string m_strProFolder;
  std::string m_strOwnFolder;
  int m_bExport = 0;
  int m_bImport = 0;
  std::string m_strImportFolder;
  int m_bIncludeLogs = 1;

  QLabel* m_labelPro;         // 1343
  QLabel* m_labelOwn;         // 1342
  QCheckBox* m_checkExport;   // 1339
  QCheckBox* m_checkImport;   // 1340
  QLineEdit* m_editImport;    // 1341
  QCheckBox* m_checkLogs;     // 1344
};

void InstallSettingsSetCommands(MainDialog& window);

void BackupSettingsToZip(MainDialog& window);
void RestoreSettingsFromZip(MainDialog& window);
void ResetAllSettings(MainDialog& window);
void OnMigrateOptions(MainDialog& window);
// The close path's last step while a migration is asked for.
void RunMigrationOnClose(MainDialog& window);

// The argument vector of a restart of this program on the current settings
// folder: the program, `options`, then "-V" and the folder.
std::vector<std::string> RestartArguments(const std::vector<std::string>& options);

}  // namespace tkr
