/*
 * Takes apart and composes the addresses of FTP and SFTP list items and downloads one such file
 * while the calling thread keeps handling window messages. DownloadFile parses the address, fills
 * in a missing password, claims a program-wide busy flag and starts a detached thread that runs
 * Fetch. The result comes back through a shared Transfer under its mutex. Once the thread is
 * started, DownloadFile does not return before it has reported its end, so the host reference the
 * thread uses must hold only that long.
 */
#include "monitor/remote/ftp_item.h"

#include "monitor/remote/item_passwords.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/settings_folder.h"
#include "monitor/remote/ftp_log.h"
#include "monitor/remote/local_names.h"
#include "platform/net/file_transfer.h"
#include "platform/secrets/secrets.h"

namespace tkr::monitor {

namespace {

// Shared by all entries, so one transfer runs at a time in the whole program. DownloadFile claims
// it and the transfer thread gives it back.
std::atomic<bool> g_FtpEntryBusy{false};

// Owned jointly by the caller and the thread, because the detached thread still notifies after the
// caller may have returned. The mutex guards `finished` and the two texts; `abandon` is atomic
// because the transfer polls it without the lock.
struct Transfer {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::atomic<bool> abandon{false};
  std::string downloadedFile;
  std::string downloadError;
};

void RemoveAll(std::string& text, const std::string& what) {
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what)) text.erase(pos, what.size());
}

// Looks for the words of a PEM header instead of just opening the file; a missing file or one
// without that text gives false.
bool KeyFileReadable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.good() || in.eof() ? text.find("PRIVATE KEY") != std::string::npos : false;
}

// The transfer thread's work: "" or the error text.
std::string Fetch(const FtpItemAddress& a, SourceHost& host, const std::function<bool()>& stop,
                  std::string& localFile) {
  FtpLogs logs;
  logs.trace = [&host](const std::string& line) { host.Trace(line); };
  std::string temp = SettingsFile("Temp");
  std::error_code ec;
  // The error_code form does not throw on failure; an exception leaving this thread would end the
  // program.
  std::filesystem::create_directories(temp, ec);
  std::string remote = a.remotePath;
  if (a.sftp && !remote.empty() && (remote[0] == '/' || remote[0] == '\\')) remote = remote.substr(1);
  archive::ConfinedName name = LocalNameFor(remote, false);
  std::string shownLocal = name.ok() ? LocalPathFor(temp, name) : temp;
  host.Trace(secrets::MaskSecrets("FTP FTPGetFTPFile get file: " + remote + " from ftp: " + a.host + "\r\n"));
  // The local name is derived from the remote one, so a refused name ends the job before any
  // connection is made.
  if (!name.ok()) {
    logs.LogFtpError(a.host, archive::PrintableName(remote), "", "unsafe remote file name refused");
    return "The remote file name " + archive::PrintableName(remote) + " is not a safe local name";
  }
  // Checked before connecting, so that an unusable key file gets its own message instead of a
  // login error.
  if (a.sftp && !a.keyFile.empty() && !KeyFileReadable(a.keyFile)) {
    host.Trace(secrets::MaskSecrets("SFTP ERROR with FTPpemfile: " + a.host + "\r\n"));
    return "SFTP ERROR with FTPpemfile";
  }
  net::RemoteLogin login{net::ParseFileServer(a.host, a.sftp), a.login, a.password, a.sftp ? a.keyFile : "",
                         SettingsFile("known_hosts")};
  net::FileTransferClient client(login);
  net::Outcome got;
  // The outcome is kept in `got` beside the returned text: `error` decides whether the download
  // failed, and the curl code in `got` decides which message the user sees.
  std::string error = DownloadInto(
      temp, name, false,
      [&](const std::function<bool(const char*, size_t)>& sink) {
        got = client.Fetch(remote, sink, {stop, {}});
        return got ? std::string() : got.error;
      },
      localFile);
  if (error.empty()) {
    logs.LogFtpDownload(a.host, remote, localFile);
    return {};
  }
  host.Trace(secrets::MaskSecrets("FTP list item download failed: " + error + "\r\n"));
  // A refused host key and a failed switch to TLS count as no connection, like an unreachable or
  // unknown host.
  const bool noConnection = !got.ok && (got.curlCode == CURLE_COULDNT_CONNECT ||
                                        got.curlCode == CURLE_COULDNT_RESOLVE_HOST ||
                                        got.hostKey != net::HostKeyProblem::kNone ||
                                        got.curlCode == CURLE_USE_SSL_FAILED);
  // The size limit and the stop are tested ahead of the curl codes, so that a transfer ended on
  // purpose is not reported as a connection or file error.
  if (error == DownloadTooLargeText()) {
    logs.LogFtpError(a.host, remote, shownLocal, "file " + error);
    return "The download of " + remote + " was ended: the file is " + error;
  }
  if (got.stopped) {
    logs.LogFtpError(a.host, remote, shownLocal, "download stopped");
    return "The download of " + remote + " was stopped";
  }
  // Only adds the refusal to the log; the returned text comes from the noConnection cases below.
  if (std::string refusal = net::HostKeyRefusal(got); !refusal.empty())
    logs.LogFtpError(a.host, remote, shownLocal, refusal);
  if (a.sftp) {
    if (got.curlCode == CURLE_LOGIN_DENIED)
      return a.keyFile.empty() ? "SFTP Login/Password error" : "SFTP ERROR with AuthenticatePk";
    if (noConnection) return "SFTP Connect error: " + got.error;
    logs.LogFtpError(a.host, remote, shownLocal, "ftp error getting file");
    return "SFTP DownloadFile error: " + remote;
  }
  if (noConnection || got.curlCode == CURLE_LOGIN_DENIED) {
    logs.LogFtpError(a.host, remote, shownLocal, "Could not connect to ftp server");
    return "Could not connect to ftp server!! \nPlease ensure you have correct address and access rights!";
  }
  if (got.curlCode == CURLE_REMOTE_FILE_NOT_FOUND || got.curlCode == CURLE_FTP_COULDNT_RETR_FILE) {
    logs.LogFtpError(a.host, remote, shownLocal, "The File specified could not be found");
    return "The File specified could not be found. Check your spelling and try again!!";
  }
  logs.LogFtpError(a.host, remote, shownLocal, "ftp error getting file");
  return "ftp error getting file";
}

}  // namespace

FtpItemAddress ParseFtpItemAddress(const std::string& address) {
  FtpItemAddress a;
  std::string text = address;
  a.sftp = text.starts_with("sftp://");
  RemoveAll(text, a.sftp ? "sftp://" : "ftp://");
  if (a.sftp) {
    auto semi = text.find(';');
    // Whatever stands before the first semicolon is the key file, with or without "pem:". In an
    // FTP address a semicolon has no such meaning.
    if (semi != std::string::npos) {
      a.keyFile = text.substr(0, semi);
      if (a.keyFile.starts_with("pem:")) a.keyFile = a.keyFile.substr(4);
      text = text.substr(semi + 1);
    }
  }
  auto at = text.find('@');
  size_t hostStart = 0;
  if (at != std::string::npos) {
    std::string credentials = text.substr(0, at);
    // The first colon ends the login, so a password may contain further colons.
    auto colon = credentials.find(':');
    a.login = credentials.substr(0, colon);
    if (colon != std::string::npos) a.password = credentials.substr(colon + 1);
    hostStart = at + 1;
  }
  // The search starts behind the credentials, so a slash within them does not end the host.
  auto slash = text.find('/', hostStart);
  if (slash != std::string::npos) {
    a.host = text.substr(hostStart, slash - hostStart);
    a.remotePath = text.substr(slash);
  }
  return a;
}

std::string MaskedItemAddress(const std::string& address) { return secrets::MaskAddressPasswords(address); }

std::string FtpFileEntry::ComposeAddress() const {
  std::string host = address;
  RemoveAll(host, "sftp://");
  RemoveAll(host, "ftp://");
  while (!host.empty() && host.back() == '/') host.pop_back();
  std::string out = useSftp ? "sftp://" : "ftp://";
  if (useSftp && !keyFile.empty()) out += "pem:" + keyFile + ";";
  // Without a login the password is left out. A login with an empty password gives "u:@", for
  // which DownloadFile looks the password up.
  if (!login.empty()) out += login + ":" + password + "@";
  out += host;
  if (!remoteFile.starts_with("/")) out += "/";
  return out + remoteFile;
}

bool FtpEntryBusy() { return g_FtpEntryBusy.load(); }

// On return a non-empty downloadError means failure, and downloadedFile is then empty.
void FtpFileEntry::DownloadFile(const std::string& addressText, SourceHost& host, int maxRounds) {
  downloadedFile.clear();
  downloadError.clear();
  FtpItemAddress a = ParseFtpItemAddress(addressText);
  if (a.password.empty() && !a.login.empty()) {
    // A row keeps its user only: the password comes from the protected store.
    a.login = PercentDecode(a.login);
    a.password = LookupItemPassword(a.sftp, a.login, a.host);
  }
  if (!a.password.empty()) secrets::RememberSecret(a.password);
  if (a.host.empty() || a.remotePath.empty()) {
    downloadError = "The address " + MaskedItemAddress(addressText) + " names no host and file";
    return;
  }
  bool expected = false;
  // Claimed after the address checks, so their early returns have no flag to give back; from here
  // on the thread clears it.
  if (!g_FtpEntryBusy.compare_exchange_strong(expected, true)) {
    downloadError = "An earlier FTP download is still running";
    return;
  }
  auto transfer = std::make_shared<Transfer>();
  std::thread([a, transfer, &host] {
    std::string local;
    std::string error;
    if (!host.StopRequested())
      error = Fetch(a, host, [&] { return transfer->abandon.load() || host.StopRequested(); }, local);
    else
      error = "The download was stopped";
    {
      // The texts and `finished` change under one lock, so a waiter that sees the end also sees
      // the result.
      std::lock_guard<std::mutex> lock(transfer->mutex);
      transfer->downloadedFile = error.empty() ? local : "";
      transfer->downloadError = error;
      transfer->finished = true;
    }
    g_FtpEntryBusy = false;
    transfer->done.notify_all();
  }).detach();

  std::unique_lock<std::mutex> lock(transfer->mutex);
  // The default of 80000 rounds of 100 ms is 8000 seconds, a good two hours, plus the time spent
  // on messages. A finished transfer ends the wait at once.
  for (int round = 0; round < maxRounds && !transfer->finished; ++round) {
    // Released while messages are handled, so that the thread can store its result meanwhile.
    lock.unlock();
    host.PumpMessages();
    lock.lock();
    transfer->done.wait_for(lock, std::chrono::milliseconds(100), [&] { return transfer->finished; });
    if (host.StopRequested()) {
      // The transfer sees the stop too: wait for it to clean up its file.
      transfer->done.wait(lock, [&] { return transfer->finished; });
    }
  }
  // When the rounds run out, `abandon` makes the transfer's stop test true. The wait after it has
  // no time limit, because the thread still uses `host` until it finishes.
  if (!transfer->finished) {
    transfer->abandon = true;
    transfer->done.wait(lock, [&] { return transfer->finished; });
  }
  downloadedFile = transfer->downloadedFile;
  downloadError = secrets::MaskSecrets(transfer->downloadError);
}

}  // namespace tkr::monitor
