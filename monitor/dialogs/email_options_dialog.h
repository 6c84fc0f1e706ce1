#pragma once
// Dialog 171 "Email Options" (email_setup.ini) and dialog 256 "Email error
// log", which shows the SMTP dialogue of a failed test mail (logins left out).
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <functional>
#include <string>

#include "monitor/remote/email_options.h"

namespace tkr::monitor {

class EmailErrorLogDialog : public QDialog {
 public:
  explicit EmailErrorLogDialog(const std::string& text, QWidget* parent = nullptr);
  QPlainTextEdit* log;
};

class EmailOptionsDialog : public QDialog {
 public:
  EmailOptionsDialog(EmailSetup& setup, SourceHost& host, QWidget* parent = nullptr);

  void OnInitDialog();
  void OnAdd();
  void OnDel();
  void OnSendTest();
  // "&Save/Close": true when the file was written (and the dialog closed).
  bool OnSaveClose();
  void TakeFields();

  // Shows the error log window (tests replace it).
  std::function<void(const std::string&)> showErrorLog;

  QLineEdit *smtpServer, *userName, *password, *fromAddress;
  QComboBox* recipients;
  QCheckBox *jobSched, *job, *emailDaily, *emailMonthly, *jobAttach, *printError, *printerAlert, *printsReady;
  QRadioButton *csv, *txt;

 private:
  EmailSetup& setup_;
  SourceHost& host_;
};

}  // namespace tkr::monitor
