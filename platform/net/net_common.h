#pragma once
// What every transfer of the network layer shares: its outcome, the hooks a
// caller gives it (stop request, message pump), and the server texts of the
// settings ("ssl:host:995", "tls:host", "ftps://host:2121").
//
// No password ever reaches a URL, a command line or an error text: logins go
// to libcurl through its own options, and every error text passes
// MaskSecrets before it leaves the layer.
#include <functional>
#include <string>
#include <string_view>

namespace tkr::net {

enum class Security {
  kPlain,     // no TLS
  kImplicit,  // TLS from the first byte
  kExplicit,  // TLS switched on after connecting; refused when the server cannot
};

enum class HostKeyProblem { kNone, kUnknown, kChanged };

struct Outcome {
  bool ok = false;
  int curlCode = 0;           // CURLcode of the failed transfer
  long responseCode = 0;      // last server reply code (FTP, POP3, SMTP, HTTP)
  HostKeyProblem hostKey = HostKeyProblem::kNone;
  std::string hostKeyFingerprint;  // "SHA256:..." of the key the server showed
  std::string hostKeyType;         // "ssh-ed25519" ... (to trust it)
  std::string hostKeyBase64;
  std::string error;          // the reason in the program's words; masked
  bool stopped = false;       // the stop request ended the transfer
  explicit operator bool() const { return ok; }
};

// What a caller lets a transfer do while it runs. Both may be empty.
struct TransferHooks {
  std::function<bool()> stop;  // true ends the transfer
  std::function<void()> pump;  // called every few milliseconds while waiting
};

// A mail server text: an optional "ssl:" or "tls:" prefix (any letter case),
// the host and an optional ":port" at the end (the last ":" counts). The host
// is kept in lower case when a prefix was given, as typed otherwise.
struct MailServer {
  std::string host;
  int port = 0;  // 0: the protocol's default
  Security security = Security::kPlain;
};
MailServer ParseMailServer(std::string_view text);

// A file server text as typed in a source: "ftp://", "ftps://" or "sftp://"
// (any letter case) or no scheme, then the host and an optional ":port".
// "ftps://" always means TLS; without a scheme the caller's SFTP flag decides.
enum class FileProtocol { kFtp, kFtps, kSftp };
struct FileServer {
  std::string host;
  int port = 0;  // 0: 21 for FTP and FTPS, 22 for SFTP
  FileProtocol protocol = FileProtocol::kFtp;
};
FileServer ParseFileServer(std::string_view text, bool sftp);

// Each path component percent-encoded, "/" kept.
std::string EscapePath(std::string_view path);

}  // namespace tkr::net
