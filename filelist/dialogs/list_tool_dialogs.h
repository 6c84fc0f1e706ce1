#pragma once
// The dialogs of the commands that work on the whole main list: "Re-Path
// Files in List" (180), "Replication Options" (181) and the modeless
// "Scanning" window (159) that every folder scan shows and that lets the
// user stop it.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tkr {

// --- the dialogs ---

class RepathDialog : public QDialog {
 public:
  explicit RepathDialog(QWidget* parent = nullptr);
  // 1 for "&Save / Apply", 0 for Cancel, Escape or the close box.
  int DoModal();
  std::string m_strFolder;
  int m_bReplaceFirstN = 0;
  // The folder chooser; "" when cancelled.
  std::function<std::string(QWidget*, const std::string& start)> chooseFolder;

  QLineEdit* m_editFolder;    // 1106
  QCheckBox* m_checkReplace;  // 1118
};

class ReplicationOptions : public QDialog {
 public:
  explicit ReplicationOptions(QWidget* parent = nullptr);
  // 5 for "OK", 8 for "Save Settings As" with a name chosen, 0 otherwise.
  int DoModal();
  void OnSaveSettingsAs();
  std::string m_strFileType;  // "" for "ALL"
  int m_bSubDirs = 1;
  std::string m_strSettingsFile;
  // The save box; "" when cancelled.
  std::function<std::string(QWidget*)> chooseSaveFile;

  QComboBox* m_comboType;   // 1059
  QCheckBox* m_checkSubDirs;  // 1088
};

class ScanningStatus : public QDialog {
 public:
  explicit ScanningStatus(QWidget* parent = nullptr);
  bool StopRequested() const { return m_bStop != 0; }
  void SetFolder(const std::string& folder);
  void HideHint();
  // Escape and the close box stop the scan as "&Stop" does: the window
  // never goes away while the scan it stands for goes on.
  void reject() override;

  unsigned char m_bStop = 0;
  QLineEdit* m_editStatus;  // 1074
  QLabel* m_labelHint;      // 1392
};

// The commands' choosers, replaceable by tests.
struct ListToolHooks {
  std::function<int(RepathDialog&)> runRepath;             // default: the dialog's DoModal
  std::function<int(ReplicationOptions&)> runReplication;  // default: the dialog's DoModal
  std::function<std::string(QWidget*)> chooseScanFolder;   // "" when cancelled
};
ListToolHooks& ListToolHooksInUse();


}  // namespace tkr
