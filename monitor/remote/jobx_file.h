#pragma once
// The mail and FTP source record of a monitored folder while it is edited
// (dialog "Monitor POP Email & FTP"), and the ".jobx" file that holds one
// mail source and one FTP source:
//   8 "EMAIL;" lines (address, server, login, password, threshold,
//   print-message flag, message-text flag, subject filter), written only
//   when the POP3 server is set, then 12 "FTP;" lines (address, login,
//   password, folder, threshold, keep-structure, sub-folder, check-log and
//   remove flags, file type, SFTP flag, key file), written only when the FTP
//   address is set. Lines end CR LF; passwords are stored protected.
// A reader counts the lines of each prefix on its own, ignores surplus and
// unknown lines, and leaves fields without a line as they were.
#include <string>

#include "monitor/remote/ftp_source.h"
#include "monitor/remote/pop3_source.h"
#include "platform/core/atomic_file.h"
#include "platform/net/net_common.h"

namespace tkr::monitor {

struct MonitorPopFtp {
  int pop3Active = 0;
  std::string email;
  std::string pop3Server;
  std::string pop3Login;
  std::string pop3Password;
  std::string pop3Threshold = "0";
  int printMessage = 0;
  int messageText = 0;
  std::string subjectFilter;

  int ftpActive = 0;
  std::string ftpAddress;
  std::string ftpLogin;
  std::string ftpPassword;
  std::string ftpDirectory;
  std::string ftpThreshold;
  int keepStructure = 0;
  int subFolders = 0;
  int checkLog = 0;
  int removeFile = 0;
  std::string fileType;
  int sftp = 0;
  std::string pemFile;

  // Stored passwords that could not be unprotected: written back unchanged
  // while the password is not typed again.
  std::string undecryptablePop3Password;
  std::string undecryptableFtpPassword;
};

struct JobxLoad {
  bool ok = false;
  std::string error;  // why the file could not be read; or a password that could not be unprotected
  // RunJobxFile: the folder its sources downloaded into, "" when neither ran.
  std::string scanFolder;
  explicit operator bool() const { return ok; }
};

JobxLoad LoadJobxParameters(const std::string& path, MonitorPopFtp& fields);
WriteResult SaveJobxParameters(const std::string& path, const MonitorPopFtp& fields);

// "Save && Exit": every "ftp://" removed from the FTP address. "ftps://" is
// kept: it is what makes the connection use TLS.
std::string CleanFtpAddress(std::string address);

// The POP3 server of a server text, with the webmail provider's rule: a
// server text naming one of its POP3 hosts uses implicit TLS on port 995
// unless the text says otherwise.
net::MailServer Pop3Server(const std::string& serverText);
bool IsWebmailProviderServer(const std::string& serverText);

// "&Test Connection": 0 connected, 2 connection failed, 3 unexpected
// failure; `error` says why (without the password).
int TestPop3Connection(const MonitorPopFtp& fields, std::string& error);

// The sources of the record, downloading into `target`.
Pop3SourceSettings Pop3SettingsOf(const MonitorPopFtp& fields, const std::string& target);
FtpSourceSettings FtpSettingsOf(const MonitorPopFtp& fields, const std::string& target);

// Every file in `folder` and its sub-folders is deleted, read-only ones
// included, through the file system; links are removed, never followed.
// The folder is made when missing.
void EmptyJobxTempFolder(const std::string& folder);

// Opening a ".jobx" file from the main window: the file is read into
// `fields`, and each of its two sources (when set) runs once into the
// settings folder's "Temp" folder, which is emptied first.
JobxLoad RunJobxFile(const std::string& path, MonitorPopFtp& fields, std::shared_ptr<SourceHost> host);

}  // namespace tkr::monitor
