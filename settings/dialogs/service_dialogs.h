#pragma once
// The service menu's two dialogs: "NT Service Setup" (235), which edits the
// service runner's settings file through settings::ServiceSetupFile, and
// "NT Service Logging" (234), which asks for the network logging port.
#include <QDialog>
#include <string>

#include "settings/service_setup.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace tkr {

class ServiceSetup : public QDialog {
 public:
  explicit ServiceSetup(std::string iniPath, QWidget* parent = nullptr);

  // Reads the file into the controls (a file of 25 lines or more says so).
  bool OnInitDialog();
  // "Save && Exit": a file that could not be read keeps the dialog open; a
  // failed write is shown and the dialog still ends.
  void OnOK();
  // "Use current user": the account this program runs as.
  void OnUseCurrentUser();
  int DoModal();

  QLineEdit* m_editUser = nullptr;      // 1322
  QLineEdit* m_editPassword = nullptr;  // 1323, masked
  QLineEdit* m_editCommand = nullptr;   // 1298
  QLineEdit* m_editWorkDir = nullptr;   // 1299
  QCheckBox* m_checkUi = nullptr;       // 1326

 private:
  settings::ServiceSetupFields TakeFields() const;
  void ShowFields(const settings::ServiceSetupFields& f);

  settings::ServiceSetupFile file_;
};

class ServiceLoggingDialog : public QDialog {
 public:
  explicit ServiceLoggingDialog(QWidget* parent = nullptr);

  // Opens with `m_nPort`; OK ("OK - Start") takes the value typed.
  int DoModal();
  void OnOK();

  int m_nPort = 2000;                // 1321
  QSpinBox* m_editPort = nullptr;
};

}  // namespace tkr
