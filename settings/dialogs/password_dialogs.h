#pragma once
// The settings lock's two dialogs and its guard: "Password Protect Settings"
// (230), which holds the lock and edits it, and "Password required!" (232),
// the prompt the guard shows before a command that opens or replaces a group
// of settings.
#include <QDialog>
#include <array>
#include <string>

#include "settings/settings_lock.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QKeyEvent;

namespace tkr {

class HyperLink;

class PasswordProtect : public QDialog {
 public:
  explicit PasswordProtect(QWidget* parent = nullptr, std::string path = "");

  // The lock record ("password.ini").
  void Load() { m_Lock.Load(); }
  std::string Save() { return m_Lock.Save(); }
  bool IsAnswerCorrect(const std::string& typed) const { return m_Lock.IsAnswerCorrect(typed); }
  int GetLockedAreas() const { return m_Lock.GetLockedAreas(); }
  int IsAreaLocked(int bit) const { return m_Lock.IsAreaLocked(bit); }

  // Record -> controls. The answer field opens empty: the stored answer is a
  // hash, and an empty field keeps it.
  void OnInitDialog();
  // "All settings below": every area box takes its state.
  void OnAllSettings();
  // "Save && Exit": the new lock is in force at once; a file that cannot be
  // written is reported.
  void OnOK();
  int DoModal();

  static const std::array<const char*, 12>& PresetQuestions();

  SettingsLock m_Lock;
  QComboBox* m_comboQuestion = nullptr;
  QLineEdit* m_editAnswer = nullptr;  // masked
  std::array<QCheckBox*, kLockAreaCount> m_checkAreas{};  // in LockAreas() order; [0] "All settings below"
};

class PasswordPrompt : public QDialog {
 public:
  explicit PasswordPrompt(QWidget* parent = nullptr);

  // Shows the question and the link state; the answer field is empty.
  void OnInitDialog();
  // "OK": takes the typed answer, ends with 1.
  void OnOK();
  // 1 for OK, 0 for Cancel.
  int DoModal();

  std::string m_strAnswer;
  std::string m_strQuestion;
  bool m_bShowLink = false;  // turns on after the first wrong answer, for good

  QLabel* m_labelQuestion = nullptr;
  QLineEdit* m_editAnswer = nullptr;  // masked
  HyperLink* m_linkForgotten = nullptr;

 protected:
  // Escape does not close the prompt: only "OK" and "Cancel" do.
  void keyPressEvent(QKeyEvent* event) override;
};

// The guard's own area for the "Password Protect Settings..." command: it asks
// whenever any area is locked.
inline constexpr int kLockAnyArea = 0;

// The guard at the head of a settings command: true when the command may go
// on (nothing to ask, or the right answer typed), false when the prompt was
// cancelled. A wrong answer asks again, with the "Forgotten password." link.
bool CheckSettingsLock(PasswordProtect& lock, PasswordPrompt& prompt, int area);

}  // namespace tkr
