#pragma once
// Small modal prompts that ask for one number: "Copies to print" (169), which
// the print pass shows before a run when COPIESPROMPT is on, and "Copies"
// (243), which a copies directive item shows. Each ends with the number
// accepted, or 0 when refused (Cancel, Esc, the close box).
#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace tkr {

// The number typed into `edit`; false, with "Please enter an integer." shown
// and the edit focused, when it holds no whole number.
bool TakeInteger(QLineEdit* edit, int& value);

class CopiesPrompt : public QDialog {
 public:
  explicit CopiesPrompt(QWidget* parent = nullptr);
  int DoModal();
  void OnSavePrint();  // 1061

  int m_bDontDisplayAgain = 0;  // 1084
  int m_nCopies = 0;            // 1083
  QLineEdit* m_editCopies = nullptr;
  QCheckBox* m_checkDontDisplay = nullptr;
};

class CopiesDialog : public QDialog {
 public:
  explicit CopiesDialog(QWidget* parent = nullptr);
  int DoModal();
  void OnOK();

  int m_nCopies = 1;  // 1355
  QLineEdit* m_editCopies = nullptr;
};

}  // namespace tkr
