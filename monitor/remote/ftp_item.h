#pragma once
// A single FTP or SFTP file in the main list ("DL;" followed by the address):
//   "ftp://" [login ":" password "@"] host[":"port] remote-path
//   "sftp://" ["pem:" key-file ";"] [login ":" password "@"] host[":"port] remote-path
// downloaded into the settings folder's "Temp" folder when the print pass
// reaches the row. The transfer runs on a thread of its own; the caller waits
// (keeping the window running) until it ends or the stop request ends it,
// and a stopped or failed transfer leaves no file under the file's name.
//
// For the print pass:
//   FtpFileEntry entry;                      // one per main window
//   entry.DownloadFile(address, host);       // address without "DL;"
//   if (!entry.downloadError.empty()) -> the row fails with that text
//   else print entry.downloadedFile
#include <memory>
#include <string>

#include "monitor/remote/source_host.h"

namespace tkr::monitor {

struct FtpItemAddress {
  bool sftp = false;
  std::string keyFile;
  std::string login;
  std::string password;
  std::string host;        // may carry ":port"
  std::string remotePath;  // from the first "/" after the host
};

FtpItemAddress ParseFtpItemAddress(const std::string& address);

// The address with its password masked, for list columns and status lines.
std::string MaskedItemAddress(const std::string& address);

struct FtpFileEntry {
  // The fields of the "FTP File / SFTP File" dialog.
  std::string address, login, password, remoteFile, keyFile;
  int useSftp = 0;
  bool cancelled = true;

  // The address the dialog's fields make (the row's text after "DL;").
  std::string ComposeAddress() const;

  // Results of the last download.
  std::string downloadedFile;
  std::string downloadError;

  // Waits for the transfer; `maxRounds` of 100 ms bound the wait.
  void DownloadFile(const std::string& address, SourceHost& host, int maxRounds = 80000);
};

// Whether a list-item transfer thread runs ("g_FtpEntryBusy").
bool FtpEntryBusy();

}  // namespace tkr::monitor
