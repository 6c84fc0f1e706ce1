#pragma once
// Dialog 211 "Monitor POP Email & FTP": edits a MonitorPopFtp record, either
// the sources of one monitor profile or, in ".jobx" mode, a ".jobx" file
// loaded and saved through its File menu. "&Test Connection" checks the POP3
// mailbox and the FTP or SFTP server; an SFTP server whose host key is not
// yet known shows the key's fingerprint and may be trusted from here.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>

#include "monitor/remote/jobx_file.h"

namespace tkr::monitor {

class PopFtpDialog : public QDialog {
 public:
  explicit PopFtpDialog(MonitorPopFtp& fields, QWidget* parent = nullptr);

  bool jobxMode = false;          // set by the caller before showing
  std::string currentJobxPath = "default.jobx";

  // Shows the dialog (the controls take the fields first). 1 "Save && Exit",
  // 0 "Cancel" or closed.
  int DoModal();
  void OnInitDialog();

  void ShowFields();  // fields -> controls
  void TakeFields();  // controls -> fields

  // The button and menu commands.
  void OnSaveAndExit();
  void OnTestConnection();
  void OnBrowsePem();
  void OnLoadJobx();
  void OnSaveJobxAs();
  void OnSaveJobx();

  // The file choosers (tests replace them); nullopt when cancelled.
  std::function<std::optional<std::string>()> chooseOpenJobx;
  std::function<std::optional<std::string>()> chooseSaveJobx;
  std::function<std::optional<std::string>()> choosePem;

  QCheckBox* pop3Active;
  QLineEdit *email, *pop3Server, *pop3Login, *pop3Password, *pop3Threshold, *subjectFilter;
  QCheckBox *printMessage, *messageText;
  QCheckBox* ftpActive;
  QLineEdit *ftpAddress, *ftpLogin, *ftpPassword, *ftpDirectory, *ftpThreshold, *fileType, *pemFile;
  QCheckBox *keepStructure, *subFolders, *checkLog, *removeFile, *sftp;
  QGroupBox *popGroup, *ftpGroup;
  QLabel *fileTypeLabel, *popActiveNote, *ftpActiveNote;

 private:
  MonitorPopFtp& fields_;
};

}  // namespace tkr::monitor
