#pragma once
// FTP, FTPS and SFTP: list a folder, fetch a file, delete a file.
//
// FTP tries passive mode first and falls back to active mode once when the
// data connection cannot be made that way; the client then stays in active
// mode. FTPS is FTP with TLS switched on after connecting (AUTH TLS), the
// server's certificate checked; a server without TLS fails the connection,
// it is never used in plain. SFTP checks the server's host key against a
// known_hosts file and refuses an unknown or changed key.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_common.h"

namespace tkr::net {

struct RemoteLogin {
  FileServer server;
  std::string user;
  std::string password;    // plain in memory only; never in a URL or a text
  std::string keyFile;     // SFTP: an OpenSSH private key; empty: password login
  std::string knownHosts;  // SFTP: the known_hosts file checked
  int connectTimeoutSeconds = 30;
};

struct RemoteEntry {
  std::string name;  // as the server lists it (outside input)
  bool folder = false;
  uint64_t size = 0;
};

class FileTransferClient {
 public:
  explicit FileTransferClient(RemoteLogin login);
  ~FileTransferClient();
  FileTransferClient(const FileTransferClient&) = delete;
  FileTransferClient& operator=(const FileTransferClient&) = delete;

  // The entries of a folder ("." and ".." left out). A path that does not
  // start with "/" is taken relative to the login folder; "" is that folder.
  Outcome List(const std::string& folder, std::vector<RemoteEntry>& entries, const TransferHooks& hooks = {});

  // Streams a file to `sink`, which returns false to end the transfer.
  Outcome Fetch(const std::string& path, const std::function<bool(const char*, size_t)>& sink,
                const TransferHooks& hooks = {});

  Outcome Delete(const std::string& path, const TransferHooks& hooks = {});

  // Connects and logs in only (the source dialog's test).
  Outcome Check(const TransferHooks& hooks = {});

  bool ActiveMode() const { return active_; }

 private:
  std::string Url(const std::string& path, bool folder) const;
  void Prepare(const std::string& url);
  Outcome Run(const TransferHooks& hooks, const std::string& what);
  Outcome Explain(Outcome out, const std::string& what) const;

  RemoteLogin login_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool active_ = false;
};

// Parses an SFTP long listing line ("-rw-r--r-- 1 u g 123 Dec 16 13:00 name")
// and an FTP MLSD line ("type=file;size=123; name"). False for lines that
// describe nothing usable.
bool ParseSftpListLine(const std::string& line, RemoteEntry& entry);
bool ParseMlsdLine(const std::string& line, RemoteEntry& entry);

// "SHA256:..." of a base64 host key as known_hosts holds it.
std::string HostKeyFingerprint(const std::string& base64Key);

// The short reason for an error log when a host key was refused ("unknown
// SSH host key SHA256:... refused"); "" when the outcome is no such refusal.
std::string HostKeyRefusal(const Outcome& out);

// Appends "[host]:port type key" (or "host type key" on port 22) to the
// known_hosts file, so that the key is trusted from then on.
bool TrustHostKey(const std::string& knownHosts, const std::string& host, int port, const std::string& keyType,
                  const std::string& base64Key, std::string& error);

}  // namespace tkr::net
