#pragma once
// The small windows of the list-editing commands: the move-to folder 179
// "Move To Folder", the number window 217,
// the web address entry 177 and the FTP/SFTP file entry 215. Each keeps its
// values in plain members; the commands read them after exec().
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <string>

namespace tkr {

// Dialog 179 "Move To Folder": a folder with "&Browse", "Always apply move to
// all" and "&Save / Apply". The folder goes into general_setup.ini
// ("MOVETODLG") and into the rows' cells, so a ";" or a line break in it is
// refused naming the field, and the dialog stays open.
class MoveToFolder : public QDialog {
 public:
  explicit MoveToFolder(QWidget* parent);
  std::string folder;
  bool checked = false;
  int exec() override;
  void accept() override;

 private:
  QLineEdit* edit_;
  QCheckBox* check_;
};

// Dialog 217: one number typed as text (the caller checks it).
class NumberDialog : public QDialog {
 public:
  NumberDialog(const QString& caption, const QString& heading, const QString& text, const QString& label,
               QWidget* parent);
  std::string value;
  int exec() override;

 private:
  QLineEdit* edit_;
};

// Dialog 177 "HTTP Address to add to list".
class HttpAddressEntry : public QDialog {
 public:
  explicit HttpAddressEntry(QWidget* parent);
  std::string address;
  bool download = false;
  int exec() override;

 private:
  QLineEdit* edit_;
  QCheckBox* check_;
};

// Dialog 215 "FTP File / SFTP File".
class FtpFileDialog : public QDialog {
 public:
  explicit FtpFileDialog(QWidget* parent);
  std::string server, login, password, remoteFile, keyFile;
  bool sftp = false;
  int exec() override;

 private:
  QLineEdit *server_, *login_, *password_, *remote_, *key_;
  QCheckBox* sftp_;
};

// Dialog 229 "Internal PDF Printing Extra Options": the page range. "Save &&
// Exit" takes both numbers; a field that holds no whole number is refused
// with "Please enter an integer." and the dialog stays open on it.
class InternalPdfExtraOptions : public QDialog {
 public:
  explicit InternalPdfExtraOptions(QWidget* parent);
  int start = 1, end = 99999;
  int exec() override;
  void accept() override;

 private:
  QLineEdit *start_, *end_;
};

}  // namespace tkr
