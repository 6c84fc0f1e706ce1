#pragma once
// Dialog 140 "Directory Monitoring": the monitored folders of the window's
// monitor settings in a list (one row per profile, row i is profile i), the
// profile editor on two pages chosen from a side list, the option dialogs of
// a profile, and the commands that save, cancel, copy to and load from ".mon"
// files and create the folders the profiles name. Its rules are
// MonitorSetupRules; this class binds them to the controls.
//
// Every outside chooser is a seam the caller sets (and tests replace): the
// folder and file choosers, the printer chooser and the folder opener.
#include <QDialog>
#include <QPoint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_services.h"
#include "monitor/remote/jobx_file.h"
#include "monitor/setup/monitor_setup_rules.h"
#include "monitor/setup_dialogs/option_dialogs.h"
#include "printers/printer_services.h"
#include "settings/profiles_setup.h"

class QAbstractTableModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

namespace tkr::monitor {

class ProfileTableModel;

struct FileAsk {
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
  std::string defaultExtension;
  bool save = false;
};

class MonitorSetupDialog : public QDialog {
 public:
  MonitorSetupDialog(MonitorSetupRules& rules, QWidget* parent = nullptr);
  ~MonitorSetupDialog() override;

  // Seams.
  std::function<std::optional<std::string>(const std::string& title, const std::string& prompt,
                                           const std::string& initial)>
      chooseFolder;
  std::function<std::optional<std::string>(const FileAsk&)> chooseFile;
  // The printer chosen, or nullopt when the chooser was cancelled.
  std::function<std::optional<std::string>()> choosePrinter;
  // Opens a folder in the desktop's file manager; false with the reason.
  std::function<bool(const std::string& folder, std::string* why)> openFolder;
  // The dialogs other parts of the program own, run on the profile's own
  // records; each returns 1 when saved. Load balancing (190) edits the
  // balanced printers, the colour printers dialog (226) the profile's colour
  // options (no file of its own is written), the profiling setup (225) the
  // file-name profiles of profilessetup.ini, and the separator page setup
  // edits the separator dialog's per-file setup.
  std::function<int(QWidget* parent, BalancingRecord& record)> editBalancing;
  std::function<int(QWidget* parent, ColorBwRecord& record)> editColorBw;
  std::function<int(QWidget* parent, ProfilingSetup& table)> editProfiling;
  std::function<void(QWidget* parent, SeparatorSetup& perFile)> editSeparatorPageSetup;
  std::function<void()> openHelp;

  // 1: Save & Exit; 0: Cancel or closed.
  int DoModal();
  void OnInitDialog();

  // Controls <-> editor. False when a number field holds no valid number
  // (its message was shown).
  bool TakeValues();
  void ShowValues();

  // Commands.
  void OnAdd();
  void OnDelete();
  void OnUpdate();
  void OnRowClicked(int row);
  void OnMoveUp();
  void OnMoveDown();
  void OnToggleDisabled();
  void OnHeaderClicked(int column);
  void OnSaveAndExit();
  void OnCancel();
  void OnSaveAs();
  void OnLoad();
  void OnCreateFolders();
  void ShowSettingsPage(const std::string& page, bool mark);
  void OnWide();

  // Option hand-offs.
  void OnTriggerOption();
  void OnScriptOption();
  void OnMergeOption();
  void OnDisableOption();
  void OnExtraOptions();
  void OnArchiveOptions();
  void OnPopFtp();
  void OnPrinter();
  void OnViewFolder();
  void OnClearMoveTo();
  void OnImportPro();
  void OnFileTypeEdited();
  void OnSendDirect();
  void OnSeparatorOption();
  void OnBalancing();
  void OnColorOption();
  void OnProfilingOption();
  // The file-name profiles of the table in combo 1272, after "None".
  void FillProfilingCombo();

  std::vector<int> SelectedRows() const;
  void SelectRows(const std::vector<int>& rows);
  void Refill();

  MonitorSetupRules& rules;
  std::string currentPage;
  bool wide = false;
  std::string heldPrinter = "printer not set...";

  // Controls.
  QTableView* list = nullptr;  // 1000
  QListWidget* pages = nullptr;  // 1125
  QStackedWidget* pageStack = nullptr;
  QGroupBox* general = nullptr;  // 1207
  QCheckBox* monitorOn = nullptr;    // 1018
  QLineEdit* monitorSecs = nullptr;  // 1019
  QLineEdit* monitorThreads = nullptr;  // 1332
  QRadioButton *overwriteOld = nullptr, *renameOld = nullptr;  // 1047, 1048
  QPushButton *addButton = nullptr, *deleteButton = nullptr, *saveButton = nullptr, *cancelButton = nullptr;
  QComboBox* sortOn = nullptr;     // 1058
  QComboBox* profiling = nullptr;  // 1272
  std::map<ProfileKey, QLineEdit*> edits;
  std::map<ProfileKey, QCheckBox*> checks;
  std::map<int, QPushButton*> buttons;  // by control id
  QCheckBox* disableCheck = nullptr;    // 1199

  // The option dialogs (members, so their fields last between showings).
  TriggerOptionsDialog* triggerDialog = nullptr;
  RunScriptDialog* scriptDialog = nullptr;
  ExtraOptionsDialog* extraDialog = nullptr;
  ArchiveOptionsDialog* archiveDialog = nullptr;
  DisableProfileDialog* disableDialog = nullptr;
  MergePdfDialog* mergeDialog = nullptr;
  MonitorPopFtp popFtp;
  // The separator on a directory change and its per-file setup (dialog 195).
  MonitorSeparator separatorRecord;
  SeparatorSetup separatorPerFile;
  // The file-name profiles offered in combo 1272, read from their file when
  // the dialog opens and after they were edited from here.
  ProfilingSetup profilingSetup;
  // The file-name profiles were saved from this dialog: the window reloads
  // its own table after the dialog has closed.
  bool profilingChanged = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void Build();
  QWidget* BuildGeneralPage();
  QWidget* BuildAdvancedPage();
  QLineEdit* Edit(ProfileKey key, int id);
  QCheckBox* Box(ProfileKey key, int id, const char* text);
  QPushButton* Push(int id, const char* text, std::function<void()> action);
  void FlagInStep(ProfileKey key);
  void ShowConfigureButtons();
  void BrowseFolder(ProfileKey key, const char* title, const char* prompt);
  void BrowseFile(ProfileKey key, FileAsk ask);
  bool CheckedOptionHandOff(ProfileKey flag, QCheckBox* box, int configureId);

  ProfileTableModel* model_ = nullptr;
  int pressRow_ = -1;
  bool dragging_ = false;
  bool exchangeFailed_ = false;
};

}  // namespace tkr::monitor
