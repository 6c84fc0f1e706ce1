#pragma once
// ftp.log and ftp-error.log: one fixed-width line per downloaded file and per
// failed download, in the settings folder, each written under its busy flag
// ("Tarnwick FTP Logging", "Tarnwick FTP Error Logging"). ftp.log is also the
// memory of the check-log rule: IsInFtpLog tells whether a remote file of the
// same server, path and size was downloaded before.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "logs/log_layout.h"

namespace tkr::monitor {

// The lines' layout, FormatFtpLogLine and FormatFtpErrorLogLine, is in
// logs/log_layout.h with the other logs' layouts and their readers.

class FtpLogs {
 public:
  // The logs of the process's settings folder (read at every write), or of
  // the folder given.
  FtpLogs() = default;
  explicit FtpLogs(std::string settingsFolder) : folder_(std::move(settingsFolder)), fixedFolder_(true) {}

  std::function<void()> pump;                      // between tries
  std::function<void(const std::string&)> trace;   // debug trace lines
  std::function<bool()> stop;                      // a stop request ends the retries
  int maxTries = 2000;                             // 5 ms apart

  // Compose and write a line; nothing while logs are off.
  void LogFtpDownload(const std::string& host, const std::string& remotePath, const std::string& localFile);
  void LogFtpError(const std::string& host, const std::string& remotePath, const std::string& localFile,
                   const std::string& errorText);

  // Append one finished line: 0 written, -1 dropped.
  int FTPOnFTPLog0(const std::string& time, long long size, const std::string& localFile, const std::string& created,
                   const std::string& modified, const std::string& server, const std::string& remotePath);
  int FTPOnFTPErrorLog0(const std::string& time, long long size, const std::string& localFile,
                        const std::string& created, const std::string& modified, const std::string& server,
                        const std::string& remotePath, const std::string& errorText);

  bool IsInFtpLog(const std::string& host, const std::string& remotePath, long long size);

  // The two "Clear" commands: the log emptied under its busy flag. False
  // when the flag could not be had or the file not written.
  bool ClearFtpLog();
  bool ClearFtpErrorLog();

  std::string FtpLogPath() const;
  std::string FtpErrorLogPath() const;

 private:
  int Append(const char* flagName, const std::string& path, const std::string& line, const std::string& what);
  bool Clear(const char* flagName, const std::string& path);
  std::string folder_;
  bool fixedFolder_ = false;
};

}  // namespace tkr::monitor
