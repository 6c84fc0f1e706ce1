#pragma once
// Dialog 177 "HTTP Address to add to list" and dialog 215 "FTP File / SFTP
// File": they take an address from the user for a new list row.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

#include "monitor/remote/ftp_item.h"
#include "monitor/remote/http_item.h"

namespace tkr::monitor {

class HttpAddressDialog : public QDialog {
 public:
  explicit HttpAddressDialog(HttpListItem& item, QWidget* parent = nullptr);
  int DoModal();
  // "Add/Exit": takes the fields; warns and stays open on a bad address.
  bool OnAddExit();
  QLineEdit *address, *extension;
  QCheckBox* downloadToDisk;

 private:
  HttpListItem& item_;
};

class FtpFileDialog : public QDialog {
 public:
  explicit FtpFileDialog(FtpFileEntry& entry, QWidget* parent = nullptr);
  // 1 when "Save && Add File to List" was pressed (a row is to be added).
  int DoModal();
  void OnSaveAndAdd();
  QLineEdit *address, *remoteFile, *login, *password, *keyFile;
  QCheckBox* useSftp;

 private:
  FtpFileEntry& entry_;
};

}  // namespace tkr::monitor
