#pragma once
// The FTP and SFTP source of a monitored folder: the remote folder (and, when
// asked, its sub folders) is listed, and each file that passes the file-type
// filter and, when asked, is not yet in ftp.log is downloaded into the target
// folder, removed from the server when asked (only once it is whole on disk),
// and recorded in ftp.log (failures in ftp-error.log). A threshold caps the
// downloads of one scan.
//
// RunFtpScan runs a scan on the source-download thread (see
// source_download.h); FtpSourceScan is the scan itself, callable directly.
// The scan calls the host from its own thread: the host's Trace and
// SetStatusText must be safe to call from there.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/remote/ftp_log.h"
#include "monitor/remote/source_download.h"
#include "monitor/remote/source_host.h"

namespace tkr::net {
class FileTransferClient;
}

namespace tkr::monitor {

struct FtpSourceSettings {
  std::string host;          // as typed: "host", "host:port", "ftps://host" ...
  std::string login;
  std::string password;      // plain in memory only
  std::string remoteFolder;  // "" , "/" or "\": the login folder
  std::string target;        // the local folder that receives the files
  bool keepStructure = false;
  int threshold = 0;         // most downloads per scan; 0: no limit
  bool subFolders = false;
  bool checkLog = false;
  bool removeFile = false;
  std::string fileType;      // filter on the remote path; "" takes every file
  bool sftp = false;
  std::string keyFile;       // SFTP: OpenSSH private key; "": password login
  std::string knownHosts;    // SFTP: "" means "known_hosts" in the settings folder
  // The extended file-name filter of the file list, asked when the remote
  // path does not contain the file type; unset: containment only.
  std::function<bool(const std::string& path, const std::string& pattern)> matchPattern;
};

// True when the remote path passes the file-type filter.
bool PassesFileType(const FtpSourceSettings& s, const std::string& remotePath);

class FtpSourceScan {
 public:
  FtpSourceScan(SourceHost& host, FtpLogs& logs) : host_(host), logs_(logs) {}

  void Run(const FtpSourceSettings& settings);

  // One file (its own connection): "" on success and on every skip, else
  // the reason it failed.
  std::string FetchFile(const FtpSourceSettings& settings, const std::string& remotePath, uint64_t size);

  int DownloadCount() const { return downloadCount_; }
  bool ThresholdReached() const { return breakFtp_; }
  // The scan's progress text ("Connecting", "Scanning: ...", "Done", or the
  // failure); shown nowhere, traced on failures.
  const std::string& StatusText() const { return statusText_; }

 private:
  int ListFolder(net::FileTransferClient& client, const FtpSourceSettings& s, std::string folder, int level);
  void Trace(const std::string& text);
  std::string KnownHosts(const FtpSourceSettings& s) const;

  SourceHost& host_;
  FtpLogs& logs_;
  int downloadCount_ = 0;
  bool breakFtp_ = false;
  std::string statusText_;
};

// The scan on the source-download thread; the settings are the thread's own
// copy.
SourceRun RunFtpScan(std::shared_ptr<SourceHost> host, FtpSourceSettings settings, bool jobxSource);

}  // namespace tkr::monitor
