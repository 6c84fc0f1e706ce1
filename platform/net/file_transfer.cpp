/*
 * Lists, fetches and deletes remote files over FTP, FTPS and SFTP through one libcurl handle that
 * the client keeps for its lifetime. An operation calls Prepare to bring the handle back to a
 * known state, adds its own options and then calls Run; that order matters, because Prepare clears
 * options that List and Delete set. Run performs the transfer, may repeat it in active mode, and
 * has Explain turn a failure into an error text. KeyCallback leaves its verdict on an SFTP host
 * key in the shared keyCheck, where Explain picks it up.
 */
#include "platform/net/file_transfer.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "platform/core/ascii_case.h"
#include "platform/core/atomic_file.h"
#include "platform/net/curl_session.h"
#include "platform/secrets/secrets.h"

namespace tkr::net {

namespace {

// Carries the host key verdict out of KeyCallback, which can return no more than a status to
// libcurl. The type and key are filled for an accepted key too, so test the problem field to learn
// of a refusal.
struct KeyCheck {
  HostKeyProblem problem = HostKeyProblem::kNone;
  std::string type;
  std::string key;
};

// The name ends up in Outcome::hostKeyType. A number outside the list gives "unknown".
std::string KeyTypeName(int type) {
  switch (type) {
    case CURLKHTYPE_RSA1: return "ssh-rsa1";
    case CURLKHTYPE_RSA: return "ssh-rsa";
    case CURLKHTYPE_DSS: return "ssh-dss";
    case CURLKHTYPE_ECDSA: return "ecdsa-sha2-nistp256";
    case CURLKHTYPE_ED25519: return "ssh-ed25519";
    default: return "unknown";
  }
}

// EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a closing NUL, hence the
// extra byte. For 32 raw bytes the buffer is 11 * 4 + 1 = 45 long; the call returns 44, and the
// resize cuts the NUL off.
std::string Base64(const std::string& raw) {
  std::string out(((raw.size() + 2) / 3) * 4 + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// Runs during the SSH handshake, before the login is sent. A match lets the connection go on; a
// different key for a listed host is recorded as changed, and the other results as unknown. Both
// are rejected, and nothing is written to known_hosts here.
int KeyCallback(CURL*, const struct curl_khkey*, const struct curl_khkey* found, enum curl_khmatch match,
                void* user) {
  auto* check = static_cast<KeyCheck*>(user);
  if (found) {
    check->type = KeyTypeName(found->keytype);
    // libcurl hands the server's key over raw (with a length); known_hosts
    // holds it in base64.
    check->key = found->len ? Base64(std::string(found->key, found->len)) : std::string(found->key);
  }
  if (match == CURLKHMATCH_OK) return CURLKHSTAT_FINE;
  check->problem = match == CURLKHMATCH_MISMATCH ? HostKeyProblem::kChanged : HostKeyProblem::kUnknown;
  return CURLKHSTAT_REJECT;
}

size_t ToString(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// When the sink returns false, the count 0 no longer equals the chunk size, and libcurl ends the
// transfer with CURLE_WRITE_ERROR.
size_t ToSink(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<const std::function<bool(const char*, size_t)>*>(user);
  return (*sink)(data, size * n) ? size * n : 0;
}

// Besides dropping output, this takes the place of the callback that an earlier Fetch left on the
// handle, whose sink may no longer exist.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// Data-connection failures after which active mode is worth one try.
bool PassiveProblem(int code) {
  return code == CURLE_FTP_WEIRD_PASV_REPLY || code == CURLE_FTP_WEIRD_227_FORMAT ||
         code == CURLE_FTP_CANT_GET_HOST || code == CURLE_OPERATION_TIMEDOUT || code == CURLE_RECV_ERROR;
}

// The quotes keep a path with blanks together as one argument of the SFTP command. A quote or
// backslash inside gets a backslash in front, so a"b becomes "a\"b".
std::string QuoteSftpPath(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

struct FileTransferClient::Impl {
  detail::CurlSession session;
  KeyCheck keyCheck;
  std::string listing;
  // Owned here because libcurl keeps the pointer and does not copy the list; it has to outlive the
  // transfer that uses it.
  curl_slist* quote = nullptr;
  ~Impl() {
    if (quote) curl_slist_free_all(quote);
  }
};

FileTransferClient::FileTransferClient(RemoteLogin login) : login_(std::move(login)), impl_(std::make_unique<Impl>()) {
  // Done before a transfer can run, since Explain later sends its texts through MaskSecrets.
  if (!login_.password.empty()) secrets::RememberSecret(login_.password);
}

// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
FileTransferClient::~FileTransferClient() = default;

std::string FileTransferClient::Url(const std::string& path, bool folder) const {
  const FileServer& s = login_.server;
  std::string url = s.protocol == FileProtocol::kSftp ? "sftp://" : "ftp://";
  url += s.host;
  if (s.port > 0) url += ":" + std::to_string(s.port);
  std::string p = path;
  while (p.starts_with("./")) p = p.substr(2);
  if (p == ".") p.clear();
  if (s.protocol == FileProtocol::kSftp) {
    // SFTP URLs hold absolute paths; "~/" is the login folder.
    url += p.starts_with("/") ? EscapePath(p) : "/~/" + EscapePath(p);
  } else {
    // "%2F" makes the path absolute; without it, relative to the login folder.
    url += p.starts_with("/") ? "/%2F" + EscapePath(p.substr(1)) : "/" + EscapePath(p);
  }
  // The closing slash is what makes libcurl list a folder; without it the last part would be
  // fetched as a file.
  if (folder && !url.ends_with("/")) url += "/";
  return url;
}

// The handle keeps its options from one transfer to the next, so what List and Delete change is
// reset here. Write callbacks are not reset: the caller sets its own after this call. libcurl
// copies the strings, so the URL may be a temporary.
void FileTransferClient::Prepare(const std::string& url) {
  CURL* h = impl_->session.Handle();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp,sftp");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(login_.connectTimeoutSeconds));
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 0L);
  impl_->session.SetLogin(login_.user, login_.password);
  if (login_.server.protocol == FileProtocol::kSftp) {
    curl_easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS, login_.knownHosts.c_str());
    curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, KeyCallback);
    // This pointer stays valid for the life of the handle, as Impl lives on the heap and holds
    // both.
    curl_easy_setopt(h, CURLOPT_SSH_KEYDATA, &impl_->keyCheck);
    // With a key file, public key login is the one method offered; a refused key does not fall
    // back to the password.
    if (!login_.keyFile.empty()) {
      curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
      curl_easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE, login_.keyFile.c_str());
    } else {
      curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PASSWORD));
    }
  } else {
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     login_.server.protocol == FileProtocol::kFtps ? static_cast<long>(CURLUSESSL_ALL)
                                                                   : static_cast<long>(CURLUSESSL_NONE));
    // "-" asks for active mode with the machine's own default address; null returns to passive
    // mode. Once Run has set active_, later transfers start out active.
    curl_easy_setopt(h, CURLOPT_FTPPORT, active_ ? "-" : nullptr);
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
  }
}

// Words a failed outcome and passes a good one through unchanged. A stop comes first, so that a
// transfer ended on request is not reported as a server error.
Outcome FileTransferClient::Explain(Outcome out, const std::string& what) const {
  if (out.ok) return out;
  const std::string host = login_.server.host;
  const KeyCheck& key = impl_->keyCheck;
  if (out.stopped) {
    out.error = what + " stopped";
    return out;
  }
  // Tested before the libcurl code, because a rejected key also reaches this point as an ordinary
  // transfer failure and would get a text that says nothing of the key.
  if (key.problem != HostKeyProblem::kNone) {
    out.hostKey = key.problem;
    out.hostKeyType = key.type;
    out.hostKeyBase64 = key.key;
    out.hostKeyFingerprint = HostKeyFingerprint(key.key);
    out.error = key.problem == HostKeyProblem::kChanged
                    ? "The host key of " + host + " has changed (" + out.hostKeyFingerprint +
                          "); the connection was refused. If the server's key was replaced on purpose, remove its old "
                          "line from known_hosts."
                    : "The host key of " + host + " is not known (" + out.hostKeyFingerprint +
                          "); the connection was refused. To trust it, add the server's key to known_hosts in "
                          "the settings folder (see the README).";
    return out;
  }
  std::string detail = impl_->session.LastErrorText(static_cast<CURLcode>(out.curlCode));
  switch (out.curlCode) {
    case CURLE_LOGIN_DENIED:
      out.error = login_.keyFile.empty() ? "The server " + host + " refused the login name or password"
                                         : "The server " + host + " refused the key login with " + login_.keyFile;
      break;
    case CURLE_USE_SSL_FAILED:
      out.error = "The server " + host + " does not offer TLS; an ftps:// address is never used without it";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
      out.error = "The TLS connection to " + host + " failed: " + detail;
      break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
      out.error = "Could not connect to " + host + ": " + detail;
      break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
      out.error = what + " failed: " + detail;
      break;
    default:
      out.error = what + " failed on " + host + ": " + detail;
  }
  // The text can hold paths and libcurl's own words, so it is masked as a whole, after it is put
  // together.
  out.error = secrets::MaskSecrets(out.error);
  return out;
}

// Expects a handle made ready by Prepare and the caller. keyCheck is emptied first, or a refusal
// from an earlier transfer would be reported for this one.
Outcome FileTransferClient::Run(const TransferHooks& hooks, const std::string& what) {
  impl_->keyCheck = {};
  Outcome out = impl_->session.Perform(hooks);
  if (!out.ok && !out.stopped && login_.server.protocol != FileProtocol::kSftp && !active_ &&
      PassiveProblem(out.curlCode)) {
    // The data connection could not be made passively: once more, actively.
    active_ = true;
    // Prepare is not called again, as it would clear the MLSD request, the quote list and the
    // no-body flag that the caller has set.
    curl_easy_setopt(impl_->session.Handle(), CURLOPT_FTPPORT, "-");
    impl_->keyCheck = {};
    out = impl_->session.Perform(hooks);
  }
  return Explain(out, what);
}

// Collects the whole listing in memory and parses it after success, so a failed call leaves
// entries empty. Lines that the parser turns down are skipped without an error.
Outcome FileTransferClient::List(const std::string& folder, std::vector<RemoteEntry>& entries,
                                 const TransferHooks& hooks) {
  entries.clear();
  impl_->listing.clear();
  Prepare(Url(folder, true));
  CURL* h = impl_->session.Handle();
  bool sftp = login_.server.protocol == FileProtocol::kSftp;
  // MLSD gives lines of a fixed form, which ParseMlsdLine relies on. It has to follow Prepare,
  // which clears the custom request.
  if (!sftp) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "MLSD");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ToString);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &impl_->listing);
  Outcome out = Run(hooks, "Listing " + folder);
  if (!out.ok) return out;
  std::istringstream lines(impl_->listing);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    RemoteEntry entry;
    bool parsed = sftp ? ParseSftpListLine(line, entry) : ParseMlsdLine(line, entry);
    if (parsed && entry.name != "." && entry.name != "..") entries.push_back(entry);
  }
  return out;
}

Outcome FileTransferClient::Fetch(const std::string& path, const std::function<bool(const char*, size_t)>& sink,
                                  const TransferHooks& hooks) {
  Prepare(Url(path, false));
  CURL* h = impl_->session.Handle();
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ToSink);
  // libcurl gets the address of the caller's function object, not a copy; Run does not return
  // before the transfer is over.
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  return Run(hooks, "Download of " + path);
}

// Sends the removal as a quote command, which libcurl issues after login and before the transfer
// itself. The URL is just the login folder, so a relative FTP path is resolved from there.
Outcome FileTransferClient::Delete(const std::string& path, const TransferHooks& hooks) {
  bool sftp = login_.server.protocol == FileProtocol::kSftp;
  std::string folderUrl = Url("", true);
  Prepare(folderUrl);
  CURL* h = impl_->session.Handle();
  // Prepare has already taken the old list off the handle, so it can be freed here.
  if (impl_->quote) curl_slist_free_all(impl_->quote);
  std::string absolute = path;
  if (sftp && !absolute.starts_with("/")) absolute = "~/" + absolute;
  impl_->quote = curl_slist_append(nullptr, sftp ? ("rm " + QuoteSftpPath(absolute)).c_str()
                                                 : ("DELE " + path).c_str());
  curl_easy_setopt(h, CURLOPT_QUOTE, impl_->quote);
  // Without this the folder in the URL would be listed after the removal.
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
  return Run(hooks, "Removing " + path);
}

Outcome FileTransferClient::Check(const TransferHooks& hooks) {
  Prepare(Url("", true));
  CURL* h = impl_->session.Handle();
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
  return Run(hooks, "Connecting");
}

// In "-rw-r--r-- 1 u g 123 Dec 16 13:00 my file", fields[0] gives the kind, fields[4] the size
// 123, and the name is "my file". Runs of blanks between fields are skipped, but just one before
// the name, so a name's own leading blanks stay.
bool ParseSftpListLine(const std::string& line, RemoteEntry& entry) {
  // Eight blank-separated fields, then the name (which may hold blanks).
  size_t pos = 0;
  std::string fields[8];
  for (int i = 0; i < 8; ++i) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) return false;
    fields[i] = line.substr(pos, end - pos);
    pos = end;
  }
  if (pos >= line.size()) return false;
  ++pos;  // the one blank before the name
  std::string name = line.substr(pos);
  if (name.empty() || fields[0].empty()) return false;
  char kind = fields[0][0];
  if (kind == 'l') {
    auto arrow = name.find(" -> ");
    if (arrow != std::string::npos) name = name.substr(0, arrow);
  }
  entry.name = name;
  entry.folder = kind == 'd';
  entry.size = std::strtoull(fields[4].c_str(), nullptr, 10);
  // Links, devices and other kinds are turned down although entry is already filled, so use entry
  // only on true.
  return kind == '-' || kind == 'd';
}

// The first blank ends the facts, so blanks within the name are kept. "type=file;size=123; my
// file" gives a file of size 123 named "my file"; without a size fact the size is 0.
bool ParseMlsdLine(const std::string& line, RemoteEntry& entry) {
  auto space = line.find(' ');
  if (space == std::string::npos) return false;
  std::string facts = line.substr(0, space);
  entry.name = line.substr(space + 1);
  std::string type;
  entry.size = 0;
  std::istringstream in(facts);
  std::string fact;
  while (std::getline(in, fact, ';')) {
    auto eq = fact.find('=');
    if (eq == std::string::npos) continue;
    // Fact names and type values do not depend on case, so "Type=DIR" counts as "type=dir".
    const std::string key = AsciiLower(fact.substr(0, eq)), value = AsciiLower(fact.substr(eq + 1));
    if (key == "type") type = value;
    if (key == "size") entry.size = std::strtoull(value.c_str(), nullptr, 10);
  }
  // These two types stand for the listed folder itself and its parent.
  if (type == "cdir" || type == "pdir") return false;
  entry.folder = type == "dir";
  return !entry.name.empty() && (type == "file" || type == "dir");
}

// Hashes the raw key bytes with SHA-256, not the base64 text, to match the form OpenSSH shows. The
// 32-byte digest encodes to 44 characters; the closing "=" is dropped, which leaves 43. Empty or
// undecodable input gives "".
std::string HostKeyFingerprint(const std::string& base64Key) {
  if (base64Key.empty()) return {};
  std::string raw((base64Key.size() / 4 + 1) * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                          reinterpret_cast<const unsigned char*>(base64Key.data()), static_cast<int>(base64Key.size()));
  if (n < 0) return {};
  // EVP_DecodeBlock counts padding as zero bytes. A text ending in one "=" yields one byte too
  // many, which would change the digest.
  size_t padding = 0;
  for (auto it = base64Key.rbegin(); it != base64Key.rend() && *it == '='; ++it) ++padding;
  raw.resize(static_cast<size_t>(n) - padding);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(raw.data(), raw.size(), digest, &len, EVP_sha256(), nullptr);
  std::string b64(((len + 2) / 3) * 4 + 1, '\0');
  int m = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(len));
  b64.resize(static_cast<size_t>(m));
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return "SHA256:" + b64;
}

std::string HostKeyRefusal(const Outcome& out) {
  if (out.hostKey == HostKeyProblem::kNone) return {};
  return std::string(out.hostKey == HostKeyProblem::kChanged ? "changed" : "unknown") + " SSH host key " +
         out.hostKeyFingerprint + " refused";
}

// Returns false and sets error if a part is missing or the write fails. A key on port 2222 is
// stored under "[host]:2222"; port 0 means none was given and is treated like 22.
bool TrustHostKey(const std::string& knownHosts, const std::string& host, int port, const std::string& keyType,
                  const std::string& base64Key, std::string& error) {
  if (host.empty() || keyType.empty() || base64Key.empty()) {
    error = "No host key to trust";
    return false;
  }
  std::string old;
  ReadWholeFile(knownHosts, old);
  // A last line without a line end would otherwise run together with the new entry.
  if (!old.empty() && !old.ends_with("\n")) old += "\n";
  std::string name = (port == 0 || port == 22) ? host : "[" + host + "]:" + std::to_string(port);
  old += name + " " + keyType + " " + base64Key + "\n";
  WriteResult w = WriteFileAtomic(knownHosts, old, 0600);
  if (!w) error = "known_hosts could not be written: " + w.error;
  return w.ok;
}

}  // namespace tkr::net
