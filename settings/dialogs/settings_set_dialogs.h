#pragma once
// What the commands over the whole settings set need besides the window:
// the "Migrate Options" dialog (239), the hooks to the outside (the archive
// box, the restart, the App Paths entries) and the restart's arguments. The
// file work is settings/settings_set.h.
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

// True, with the reason shown, when another process of this program uses the
// settings folder: the set may not be replaced under it.
bool RefusedWhileInUse(const SettingsFolderAlone& alone);

// The argument vector of a restart of this program on the current settings
// folder: the program, `options`, then "-V" and the folder.
std::vector<std::string> RestartArguments(const std::vector<std::string>& options);

}  // namespace tkr
