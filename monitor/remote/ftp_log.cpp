/*
 * Writes one line per finished or failed FTP transfer to two text logs and finds earlier downloads
 * again. A log call reads the local file's size and dates, has the line laid out with address
 * passwords masked, and hands it to the shared line writer with that log's busy flag name. The
 * look-up walks the download log and compares server, path and size. Clearing takes the same flag
 * name as writing, so the two exclude each other. With g_NoLogs set the two composing calls write
 * nothing; look-up and clearing do not test it.
 */
#include "monitor/remote/ftp_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "logs/log_append.h"
#include "platform/core/atomic_file.h"
#include "platform/core/paths.h"
#include "platform/locks/busy_flag.h"
#include "platform/secrets/secrets.h"

namespace tkr::monitor {

namespace {

constexpr const char* kLogFlag = "Tarnwick FTP Logging";
constexpr const char* kErrorFlag = "Tarnwick FTP Error Logging";

std::string Stamp(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  // The text takes 19 characters, such as 2024-03-05 07:08:09, in local time. struct tm counts
  // years from 1900 and months from 0, hence the added 1900 and 1.
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

struct FileFacts {
  long long size = 0;
  std::string created, modified;
};

FileFacts ReadFacts(const std::string& path) {
  FileFacts f;
  // O_NONBLOCK keeps the open from hanging when the path names a pipe without a writer. A path
  // that cannot be opened, the empty one included, leaves size 0 and empty dates, so a failed
  // download still gets its line.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return f;
  struct statx sx {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_SIZE | STATX_MTIME | STATX_BTIME, &sx) == 0) {
    f.size = static_cast<long long>(sx.stx_size);
    f.modified = Stamp(static_cast<std::time_t>(sx.stx_mtime.tv_sec));
    // Not every file system keeps a creation time. The mask bit is then clear and the modification
    // time stands in.
    f.created = (sx.stx_mask & STATX_BTIME) ? Stamp(static_cast<std::time_t>(sx.stx_btime.tv_sec)) : f.modified;
  }
  ::close(fd);
  return f;
}

}  // namespace

// A given folder is joined as it is, so it must end with a slash. Without one the settings folder
// is asked again at each call.
std::string FtpLogs::FtpLogPath() const { return fixedFolder_ ? folder_ + "ftp.log" : SettingsFile("ftp.log"); }
std::string FtpLogs::FtpErrorLogPath() const {
  return fixedFolder_ ? folder_ + "ftp-error.log" : SettingsFile("ftp-error.log");
}

void FtpLogs::LogFtpDownload(const std::string& host, const std::string& remotePath, const std::string& localFile) {
  if (g_NoLogs) return;
  std::string local = paths::TrimTrailingBlanks(localFile);
  FileFacts f = ReadFacts(local);
  FTPOnFTPLog0(Stamp(std::time(nullptr)), f.size, local, f.created, f.modified, host, remotePath);
}

void FtpLogs::LogFtpError(const std::string& host, const std::string& remotePath, const std::string& localFile,
                          const std::string& errorText) {
  if (g_NoLogs) return;
  std::string local = paths::TrimTrailingBlanks(localFile);
  FileFacts f = ReadFacts(local);
  FTPOnFTPErrorLog0(Stamp(std::time(nullptr)), f.size, local, f.created, f.modified, host, remotePath, errorText);
}

int FtpLogs::FTPOnFTPLog0(const std::string& time, long long size, const std::string& localFile,
                          const std::string& created, const std::string& modified, const std::string& server,
                          const std::string& remotePath) {
  // Server and paths are written as they are (a look-up must find them
  // again): only the password of an address form is hidden, never a remembered
  // password that happens to be part of a host name.
  std::string line = FormatFtpLogLine(time, size, secrets::MaskAddressPasswords(localFile), created, modified,
                                      secrets::MaskAddressPasswords(server), secrets::MaskAddressPasswords(remotePath));
  int ret = Append(kLogFlag, FtpLogPath(), line, localFile);
  if (trace) trace(secrets::MaskSecrets("FTPOnFTPLog0: " + localFile + ", ret: " + std::to_string(ret) + "\r\n"));
  return ret;
}

int FtpLogs::FTPOnFTPErrorLog0(const std::string& time, long long size, const std::string& localFile,
                               const std::string& created, const std::string& modified, const std::string& server,
                               const std::string& remotePath, const std::string& errorText) {
  std::string line =
      FormatFtpErrorLogLine(time, size, secrets::MaskAddressPasswords(localFile), created, modified,
                            secrets::MaskAddressPasswords(server), secrets::MaskAddressPasswords(remotePath),
                            secrets::MaskSecrets(errorText));
  int ret = Append(kErrorFlag, FtpErrorLogPath(), line, localFile);
  if (trace) trace(secrets::MaskSecrets("FTPOnFTPErrorLog0: " + localFile + ", ret: " + std::to_string(ret) + "\r\n"));
  return ret;
}

int FtpLogs::Append(const char* flagName, const std::string& path, const std::string& line, const std::string&) {
  // The program's one line writer: a log that cannot be written fails at
  // once, and the lost line is said once and shows in the exit code.
  LogAppend log;
  log.path = path;
  log.flagName = flagName;
  log.pump = pump;
  log.stop = stop;
  // Zero or less becomes INT_MAX tries here, not none.
  log.maxTries = maxTries > 0 ? maxTries : INT_MAX;
  log.mode = 0644;
  return AppendLogLine(log, line);
}

// A log that cannot be opened answers false, so the file counts as not yet downloaded. The log is
// read from the top to the first match, so a miss costs a pass over the whole file.
bool FtpLogs::IsInFtpLog(const std::string& host, const std::string& remotePath, long long size) {
  std::ifstream in(FtpLogPath(), std::ios::binary);
  if (!in) return false;
  // Compared as a line written for this download would read back.
  const FtpLogKey want = FtpLogKeyFor(secrets::MaskAddressPasswords(host), remotePath, size);
  std::string line;
  FtpLogKey logged;
  while (std::getline(in, line)) {
    // A line that yields no key is passed over and does not end the search.
    if (ReadFtpLogKey(line, logged) && logged == want) return true;
    if (pump) pump();
  }
  return false;
}

bool FtpLogs::Clear(const char* flagName, const std::string& path) {
  BusyFlag flag(flagName);
  if (!flag.Acquire(maxTries, pump, stop)) return false;
  // O_TRUNC empties the log in the open itself, and O_CREAT turns a missing log into an empty one,
  // which counts as success. After the close the number in fd only tells whether the open worked.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  flag.Release();
  return fd >= 0;
}

bool FtpLogs::ClearFtpLog() { return Clear(kLogFlag, FtpLogPath()); }
bool FtpLogs::ClearFtpErrorLog() { return Clear(kErrorFlag, FtpErrorLogPath()); }

}  // namespace tkr::monitor
