#pragma once
// Small modal prompts that ask for one number: "Copies to print" (169), which
// the print pass shows before a run when COPIESPROMPT is on, and "Copies"
// (243), which a copies directive item shows. Each ends with the number
// accepted, or 0 when refused (Cancel, Esc, the close box).
#include <QDialog>
#include <functional>
#include <string>

#include "printers/printer_services.h"
#include <utility>
#include <vector>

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

// "Clear separator file" (182): whether Clear ALL also empties the separator
// page before documents. Yes ends with 1, No (Esc, the close box) with 0;
// both take the box's tick.
class ClearSeparatorPrompt : public QDialog {
 public:
  explicit ClearSeparatorPrompt(QWidget* parent = nullptr);
  int DoModal();
  void OnYes();
  void OnNo();

  int m_bDontAskAgain = 0;  // 1121
  QCheckBox* m_checkDontAsk = nullptr;
};

// What Clear ALL does with the separator before documents, the prompt and
// its message reached through `ask` (the modal result; it updates the
// "don't ask" value) and `tell`.
struct ClearSeparatorRules {
  std::function<int(bool& dontAsk)> ask;
  std::function<void(const std::string& text)> tell;
};
void ClearSeparatorsAtClearAll(SeparatorSetup& setup, bool& dontAsk, const ClearSeparatorRules& rules);

}  // namespace tkr

class QComboBox;

namespace tkr {


// "Updates & News by Email" (178): an e-mail address for the maker's list.
class NewsSignup : public QDialog {
 public:
  explicit NewsSignup(QWidget* parent = nullptr);
  int DoModal();
  void OnSubmit();  // 1116

  std::string m_strEmail;  // 1114
  QLineEdit* m_editEmail = nullptr;
};

// The subscription page for `list` ("TKV" the product list, "ALL" the
// newsletter) with the address as its query value, percent-encoded.
std::string SubscriptionAddress(const std::string& list, const std::string& email);

// "Startup Options" (163): the start-up settings kept with the general
// settings.
class StartupOptions : public QDialog {
 public:
  explicit StartupOptions(QWidget* parent = nullptr);
  int DoModal();
  void OnSaveClose();  // 1001
  void TakeValues();

  std::string m_strScreen;  // 1035
  int m_bNoSplash = 0, m_bClearPrintLog = 0, m_bClearErrorLog = 0, m_bClearEmailLog = 0, m_bClearFtpLog = 0,
      m_bClearFtpErrorLog = 0, m_bClearMoveLog = 0, m_bClearTkrLog = 0, m_bLoadColPos = 0;
  int m_rectTop = 0, m_rectBottom = 0, m_rectLeft = 0, m_rectRight = 0;

  QComboBox* m_comboScreen = nullptr;
  std::vector<std::pair<int*, QCheckBox*>> m_checks;  // in table order
};

// "File Type" (156): what a bulk load scans for. Ends with kScan on
// "OK - Scan", 0 when refused.
class FileTypeDialog : public QDialog {
 public:
  static constexpr int kScan = 5;
  explicit FileTypeDialog(QWidget* parent = nullptr);
  int DoModal();
  void OnScan();  // 1060

  std::string m_strFileType;   // "" for every type ("ALL")
  int m_bIncludeSubDirs = 1;   // 1088
  int m_bClearFileList = 1;    // 1123
  QComboBox* m_comboType = nullptr;  // 1059
  QCheckBox* m_checkSubDirs = nullptr;
  QCheckBox* m_checkClearList = nullptr;
};

// The type a bulk load scans for, from the text of the type box: blanks
// around it dropped, "ALL" (any letter case) every type, i.e. "".
std::string FileTypeFromBoxText(const std::string& text);


}  // namespace tkr
