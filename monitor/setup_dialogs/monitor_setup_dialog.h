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

#include "monitor/remote/jobx_file.h"
#include "monitor/setup/monitor_setup_rules.h"
#include "monitor/setup_dialogs/option_dialogs.h"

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
  // Whether a sub-dialog of another part of the program is here (the
  // separator 195, load balancing 190, file-name profiles 225, colour
  // printers 226); their controls are disabled otherwise.
  std::function<int(QWidget* parent)> runBalancingDialog;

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
