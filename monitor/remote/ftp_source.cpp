/*
 * Scans a remote folder over FTP or SFTP and downloads the files that pass the filters. Run resets
 * the counters, tests the connection and starts ListFolder at level 0, which handles a folder's
 * files first and then calls itself for the sub folders. One client does all the listing, while
 * FetchFile opens a second one per file. The methods share downloadCount_ and breakFtp_: FetchFile
 * sets the break once the threshold is used up, and ListFolder reads it to stop descending. A file
 * that fails is logged and the scan goes on.
 */
#include "monitor/remote/ftp_source.h"

#include <curl/curl.h>

#include <fstream>

#include "core/settings_folder.h"
#include "monitor/remote/local_names.h"
#include "platform/net/file_transfer.h"
#include "platform/secrets/secrets.h"

namespace tkr::monitor {

namespace {

// Counted per folder: the 256th sub folder makes ListFolder return -1 before it enters any of
// them. Files listed ahead of that entry have been fetched by then.
constexpr int kMaxSubFolders = 255;
// Levels start at 0, so a folder at level 254 still has its files fetched but its sub folders are
// not entered.
constexpr int kDeepestLevel = 254;

// Looks only for the words PRIVATE KEY in the file and does not parse the key. This catches a
// missing file or a public key before any connection is made.
bool KeyFileLooksRight(const std::string& path, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "Error with PEM file";
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.find("PRIVATE KEY") == std::string::npos) {
    problem = "Error with PEM file";
    return false;
  }
  return true;
}

}  // namespace

// The file type may occur anywhere in the path, folder names included: ".pdf" passes "/in/a.pdf"
// and also "/in/a.pdf.bak". The pattern callback is asked only after that test fails.
bool PassesFileType(const FtpSourceSettings& s, const std::string& remotePath) {
  if (s.fileType.empty()) return true;
  if (remotePath.find(s.fileType) != std::string::npos) return true;
  return s.matchPattern && s.matchPattern(remotePath, s.fileType);
}

void FtpSourceScan::Trace(const std::string& text) { host_.Trace(secrets::MaskSecrets(text)); }

std::string FtpSourceScan::KnownHosts(const FtpSourceSettings& s) const {
  return s.knownHosts.empty() ? SettingsFile("known_hosts") : s.knownHosts;
}

void FtpSourceScan::Run(const FtpSourceSettings& s) {
  // Registered before the first status or trace text, so that MaskSecrets already knows the
  // password when those are written.
  if (!s.password.empty()) secrets::RememberSecret(s.password);
  downloadCount_ = 0;
  breakFtp_ = false;
  statusText_ = "Connecting";
  host_.SetStatusText(secrets::MaskSecrets("Scanning ftp: " + s.host));
  net::RemoteLogin login{net::ParseFileServer(s.host, s.sftp), s.login, s.password, s.keyFile, KnownHosts(s)};
  // Taken from the parsed address, so the protocol of this run is the one the client will really
  // use, not just the s.sftp setting.
  const bool sftp = login.server.protocol == net::FileProtocol::kSftp;
  if (sftp && !s.keyFile.empty()) {
    std::string problem;
    if (!KeyFileLooksRight(s.keyFile, problem)) {
      Trace("SFTP ERROR with FTPpemfile: " + s.host + ", error: the key file cannot be read\r\n");
      statusText_ = problem;
      return;
    }
  }
  net::FileTransferClient client(login);
  net::Outcome check = client.Check();
  if (!check) {
    if (sftp) {
      Trace("SFTP ERROR Connect to sftp: " + s.host + ", error: " + check.error + "\r\n");
      // The only trace of a refused key a user reads is the error log: it
      // names the key, so that it can be checked before it is trusted.
      if (std::string refusal = net::HostKeyRefusal(check); !refusal.empty())
        logs_.LogFtpError(s.host, s.remoteFolder, "", refusal);
      statusText_ = check.curlCode == CURLE_LOGIN_DENIED
                        ? (s.keyFile.empty() ? "Unable to Authenticate to sftp: " + s.host
                                             : std::string("Error with PEM Authentication"))
                        : "Unable to connect to sftp: " + s.host;
    } else {
      statusText_ = "Unable to connect to ftp: " + s.host;
      Trace("FTP TKR connect: " + statusText_ + ", error: " + check.error + "\r\n");
      // A failed FTP connection ends as "Done" once its text has gone into the trace; only the
      // SFTP branch leaves the failure in StatusText.
      statusText_ = "Done";
    }
    return;
  }
  Trace(std::string(sftp ? "SFTP TKR. Connected to sftp: " : "FTP TKR. Connected to ftp: ") + s.host + "!\r\n");
  std::string folder = s.remoteFolder;
  ListFolder(client, s, folder, 0);
  statusText_ = "Done";
}

// The folder comes by value because it is rewritten below. Both callers ignore the result, so a 0
// after a failed listing or a -1 at a limit ends this folder only, and its sister folders are
// still scanned.
int FtpSourceScan::ListFolder(net::FileTransferClient& client, const FtpSourceSettings& s, std::string folder,
                              int level) {
  Trace("FTP FTPGetDir scanning folder: " + folder + "\r\n");
  statusText_ = "Scanning: " + folder;
  const bool sftp = s.sftp || net::ParseFileServer(s.host, s.sftp).protocol == net::FileProtocol::kSftp;
  // All three spellings mean the login folder, which is "." for SFTP and the empty path for FTP.
  if (folder.empty() || folder == "/" || folder == "\\") folder = sftp ? "." : "";
  std::vector<net::RemoteEntry> entries;
  net::Outcome listed = client.List(folder, entries);
  // Some servers take only paths relative to the login folder, so "/in" is tried once more as
  // "in". The shortened form then also goes into the file paths built below.
  if (!listed && folder.size() > 1 && (folder[0] == '/' || folder[0] == '\\')) {
    Trace("SFTP Failed to set directory: " + folder + ", error: " + listed.error + "\r\n");
    folder = folder.substr(1);
    listed = client.List(folder, entries);
  }
  if (!listed) {
    Trace("FTP Failed to set directory: " + folder + ", error: " + listed.error + "\r\n");
    return 0;
  }
  std::vector<std::string> subFolders;
  const std::string base = folder.empty() ? "" : folder;
  for (const net::RemoteEntry& entry : entries) {
    // An FTP scan does not leave the loop at the threshold; FetchFile turns the remaining files
    // away one by one.
    if (breakFtp_ && sftp) break;
    if (!sftp && host_.MonitorDialogOpen()) return 0;
    // The login folder gives "./a.pdf" for SFTP and "/a.pdf" for FTP. This same string is fetched,
    // filtered, logged and looked up, so a change in how it is built makes files already in the
    // log look new.
    std::string path = base + "/" + entry.name;
    if (entry.folder) {
      Trace("FTP Could be sub folder: " + path + "\r\n");
      if (s.subFolders) {
        if (static_cast<int>(subFolders.size()) >= kMaxSubFolders) return -1;
        subFolders.push_back(path);
      }
      continue;
    }
    if (PassesFileType(s, path)) FetchFile(s, path, entry.size);
  }
  if (level >= kDeepestLevel) return -1;
  for (const std::string& sub : subFolders) {
    if (breakFtp_ || (!sftp && host_.MonitorDialogOpen())) break;
    ListFolder(client, s, sub, level + 1);
  }
  return 0;
}

std::string FtpSourceScan::FetchFile(const FtpSourceSettings& s, const std::string& remotePath, uint64_t size) {
  Trace("FTP FTPGetFTPFile get file: " + remotePath + " from ftp: " + s.host + "\r\n");
  // Tested before the threshold, so files already in the log neither use up the limit nor trigger
  // the break.
  if (s.checkLog && logs_.IsInFtpLog(s.host, remotePath, static_cast<long long>(size))) return {};
  // With a threshold of 2, two files are downloaded and the third one that gets here sets
  // breakFtp_. ThresholdReached therefore stays false when exactly two files were there to fetch.
  if (s.threshold != 0 && downloadCount_ >= s.threshold) {
    breakFtp_ = true;
    return {};
  }
  archive::ConfinedName name = LocalNameFor(remotePath, s.keepStructure);
  std::string shownLocal = name.ok() ? LocalPathFor(s.target, name) : s.target;
  // A name that cannot be confined to the target is refused before any transfer, and only its
  // printable form reaches the trace and the log.
  if (!name.ok()) {
    std::string error = "unsafe remote file name refused";
    Trace("FTP refused remote name: " + archive::PrintableName(remotePath) + "\r\n");
    logs_.LogFtpError(s.host, archive::PrintableName(remotePath), "", error);
    return error;
  }
  statusText_ = "Downloading file: " + remotePath;
  host_.SetStatusText(secrets::MaskSecrets("ftp download: " + s.host + " : " + remotePath));

  net::RemoteLogin login{net::ParseFileServer(s.host, s.sftp), s.login, s.password, s.keyFile, KnownHosts(s)};
  net::FileTransferClient client(login);
  // Kept outside the callback because DownloadInto returns just a text, and the curl code is
  // needed afterwards to choose the log wording.
  net::Outcome fetched;
  std::string finalPath;
  std::string error = DownloadInto(
      s.target, name, false,
      [&](const std::function<bool(const char*, size_t)>& sink) {
        fetched = client.Fetch(remotePath, sink);
        return fetched ? std::string() : fetched.error;
      },
      finalPath);
  if (!error.empty()) {
    // The error log gets one of a few fixed wordings, while the trace and the caller get the exact
    // error. A file that arrived but could not be stored keeps this general one.
    std::string logged = "ftp error getting file";
    if (error == DownloadTooLargeText())
      logged = "file " + error;
    else if (!fetched.ok && (fetched.curlCode == CURLE_COULDNT_CONNECT || fetched.curlCode == CURLE_LOGIN_DENIED ||
                        fetched.curlCode == CURLE_COULDNT_RESOLVE_HOST))
      logged = "Could not connect to ftp server";
    else if (!fetched.ok && fetched.curlCode == CURLE_REMOTE_FILE_NOT_FOUND)
      logged = "The File specified could not be found";
    Trace("FTP download of " + remotePath + " failed: " + error + "\r\n");
    logs_.LogFtpError(s.host, remotePath, shownLocal, logged);
    return error;
  }
  // Reached only after DownloadInto succeeded, so a failed download never removes the remote file.
  // A failed delete is just traced, and the file still counts as downloaded.
  if (s.removeFile) {
    net::Outcome removed = client.Delete(remotePath);
    if (!removed) Trace("FTP remove of " + remotePath + " failed: " + removed.error + "\r\n");
  }
  // The logger reads the size from the file at finalPath, and a later IsInFtpLog compares it with
  // the size in the remote listing. The file must therefore still be in place here.
  logs_.LogFtpDownload(s.host, remotePath, finalPath);
  ++downloadCount_;
  return {};
}

SourceRun RunFtpScan(std::shared_ptr<SourceHost> host, FtpSourceSettings settings, bool jobxSource) {
  if (!settings.password.empty()) secrets::RememberSecret(settings.password);
  // The callback owns the settings, and the log and scan objects live inside it, so their
  // references to the host and to each other end with the call. The scan is declared after the log
  // it refers to.
  return RunSourceDownload(host, jobxSource, [settings = std::move(settings)](SourceHost& h) {
    FtpLogs logs;
    logs.trace = [&h](const std::string& line) { h.Trace(line); };
    FtpSourceScan scan(h, logs);
    scan.Run(settings);
  });
}

}  // namespace tkr::monitor
