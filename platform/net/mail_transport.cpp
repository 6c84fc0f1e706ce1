/*
 * Reads and deletes mail over POP3 and sends mail over SMTP, both through libcurl. A Pop3Session
 * keeps one handle: List puts the protocols, timeout, TLS mode and login on it, while Retrieve and
 * Delete set just what differs, so List has to come first. SendMail uses a session of its own for
 * one message and one recipient, and can hand back the server dialogue with its login lines
 * removed. Failures are worded by Describe and masked before they reach the caller.
 */
#include "platform/net/mail_transport.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "platform/core/ascii_case.h"
#include "platform/net/curl_session.h"
#include "platform/secrets/secrets.h"

namespace tkr::net {

namespace {

size_t ToString(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// A false from the sink is turned into the count 0, which libcurl treats as a write error and so
// ends the transfer.
size_t ToSink(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<const std::function<bool(const char*, size_t)>*>(user);
  return (*sink)(data, size * n) ? size * n : 0;
}

// Remembers how much of the message has been handed over between calls of FromString. The text is
// not copied and must outlive the transfer.
struct Reader {
  const std::string* text;
  size_t pos = 0;
};

// Copies as much as fits and moves on. With a 16384-byte buffer, a message of 40000 bytes goes out
// as 16384, 16384 and 7232; the next call returns 0, which tells libcurl that the upload is
// complete.
size_t FromString(char* buffer, size_t size, size_t n, void* user) {
  auto* r = static_cast<Reader*>(user);
  size_t left = r->text->size() - r->pos;
  size_t take = std::min(left, size * n);
  std::copy_n(r->text->data() + r->pos, take, buffer);
  r->pos += take;
  return take;
}

// Implicit TLS is chosen by the scheme (pop3s, smtps). Explicit TLS and no TLS share the plain
// scheme and are told apart in ApplySecurity. A port of 0 leaves the scheme's default.
std::string BaseUrl(const MailServer& s, const char* plain, const char* implicit) {
  std::string url = s.security == Security::kImplicit ? implicit : plain;
  url += "://" + s.host;
  if (s.port > 0) url += ":" + std::to_string(s.port);
  return url;
}

// For explicit TLS a server that cannot switch makes the transfer fail rather than go on in plain.
// Implicit TLS needs nothing here, as the scheme already brings it.
void ApplySecurity(CURL* h, const MailServer& s) {
  curl_easy_setopt(h, CURLOPT_USE_SSL, s.security == Security::kExplicit ? static_cast<long>(CURLUSESSL_ALL)
                                                                       : static_cast<long>(CURLUSESSL_NONE));
}

std::string Describe(const detail::CurlSession& session, const Outcome& out, const std::string& host,
                     const std::string& what) {
  std::string detail = session.LastErrorText(static_cast<CURLcode>(out.curlCode));
  switch (out.curlCode) {
    case CURLE_LOGIN_DENIED: return "The mail server " + host + " refused the login name or password";
    case CURLE_USE_SSL_FAILED: return "The mail server " + host + " does not offer TLS";
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST: return "Could not connect to the mail server " + host + ": " + detail;
    default: return what + " failed on " + host + ": " + detail;
  }
}

// Keeps just the protocol lines, marked "> " for the client and "< " for the server; the message
// body and TLS data come as other types and are dropped. The data has no closing NUL, so the size
// must be used.
int CollectDialogue(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* text = static_cast<std::string*>(user);
  if (type == CURLINFO_HEADER_OUT) text->append("> ").append(data, size);
  else if (type == CURLINFO_HEADER_IN) text->append("< ").append(data, size);
  return 0;
}

}  // namespace

// Removes login lines from a collected dialogue. For "> AUTH LOGIN", "< 334 ...", "> (reply)", "<
// 235 ok", the first three lines go and the last stays. The reply is encoded and cannot be told by
// its text, so it is dropped for following a 334. The final masking covers secrets on the lines
// that remain.
std::string CleanMailTranscript(const std::string& raw) {
  std::istringstream in(raw);
  std::string line, out;
  bool challenged = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool client = line.starts_with("> ");
    std::string body = line.size() > 2 ? line.substr(2) : std::string();
    const std::string upper = AsciiUpper(body);
    if (!client) {
      // Set anew by each server line, so any answer other than 334 ends the challenge.
      challenged = body.starts_with("334");
      if (challenged) continue;
      out += line + "\n";
      continue;
    }
    if (challenged || upper.starts_with("AUTH") || upper.starts_with("PASS") || upper.starts_with("USER")) {
      challenged = false;
      continue;
    }
    out += line + "\n";
  }
  return secrets::MaskSecrets(out);
}

struct Pop3Session::Impl {
  detail::CurlSession session;
};

Pop3Session::Pop3Session(MailLogin login) : login_(std::move(login)), impl_(std::make_unique<Impl>()) {
  if (!login_.password.empty()) secrets::RememberSecret(login_.password);
}

// Placed where Impl is complete, which unique_ptr needs for the deletion.
Pop3Session::~Pop3Session() = default;

// Without a number libcurl asks for the list of mails; with one, the URL means that mail.
std::string Pop3Session::Url(int number) const {
  std::string url = BaseUrl(login_.server, "pop3", "pop3s") + "/";
  if (number > 0) url += std::to_string(number);
  return url;
}

Outcome Pop3Session::Explain(Outcome out, const std::string& what) const {
  if (out.ok) return out;
  out.error = out.stopped ? what + " stopped"
                          : secrets::MaskSecrets(Describe(impl_->session, out, login_.server.host, what));
  return out;
}

// Fills numbers and, if wanted, sizes in step, so that sizes[i] belongs to numbers[i]. After a
// failure both are empty.
Outcome Pop3Session::List(std::vector<int>& numbers, const TransferHooks& hooks, std::vector<uint64_t>* sizes) {
  numbers.clear();
  if (sizes) sizes->clear();
  CURL* h = impl_->session.Handle();
  std::string body;
  curl_easy_setopt(h, CURLOPT_URL, Url(0).c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(login_.connectTimeoutSeconds));
  ApplySecurity(h, login_.server);
  impl_->session.SetLogin(login_.user, login_.password);
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ToString);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  Outcome out = Explain(impl_->session.Perform(hooks), "Listing the mailbox");
  if (!out.ok) return out;
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) {
    // "number size" per mail.
    char* end = nullptr;
    // For "3 1200" this reads 3 and leaves end at the blank, from where the size 1200 is read. A
    // line without a leading number gives 0 and is skipped; the upper limit keeps the cast to int
    // from cutting the value.
    long n = std::strtol(line.c_str(), &end, 10);
    if (n <= 0 || n > INT32_MAX) continue;
    numbers.push_back(static_cast<int>(n));
    if (sizes) sizes->push_back(std::strtoull(end, nullptr, 10));
  }
  return out;
}

Outcome Pop3Session::Retrieve(int number, const std::function<bool(const char*, size_t)>& sink,
                              const TransferHooks& hooks) {
  CURL* h = impl_->session.Handle();
  curl_easy_setopt(h, CURLOPT_URL, Url(number).c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ToSink);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  return Explain(impl_->session.Perform(hooks), "Fetching mail " + std::to_string(number));
}

// The custom request replaces the retrieval, so the number in the URL becomes the argument of
// DELE.
Outcome Pop3Session::Delete(int number, const TransferHooks& hooks) {
  CURL* h = impl_->session.Handle();
  curl_easy_setopt(h, CURLOPT_URL, Url(number).c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELE");
  // The answer to DELE is a single line; without this libcurl would wait for a mail body.
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
  Outcome out = Explain(impl_->session.Perform(hooks), "Removing mail " + std::to_string(number));
  // Puts the handle back to plain retrieval, as it is shared with later calls.
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  return out;
}

Outcome SendMail(const MailLogin& login, const std::string& from, const std::string& recipient,
                 const std::string& message, const TransferHooks& hooks, std::string* transcript) {
  detail::CurlSession session;
  CURL* h = session.Handle();
  if (!h) return session.Perform(hooks);
  std::string url = BaseUrl(login.server, "smtp", "smtps");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(login.connectTimeoutSeconds));
  ApplySecurity(h, login.server);
  // An empty user means sending without a login.
  if (!login.user.empty()) session.SetLogin(login.user, login.password);
  std::string mailFrom = "<" + from + ">";
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_slist* rcpt = curl_slist_append(nullptr, ("<" + recipient + ">").c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
  std::string dialogue;
  if (transcript) {
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, CollectDialogue);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &dialogue);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  }
  Reader reader{&message};
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, FromString);
  curl_easy_setopt(h, CURLOPT_READDATA, &reader);
  Outcome out = session.Perform(hooks);
  // libcurl holds the list by pointer, so it is taken off the handle before it is freed, and not
  // before the transfer has ended.
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
  curl_slist_free_all(rcpt);
  // Appended after a failure too, and text already in transcript is kept.
  if (transcript) *transcript += CleanMailTranscript(dialogue);
  if (!out.ok)
    out.error = out.stopped ? "Sending stopped"
                            : secrets::MaskSecrets(Describe(session, out, login.server.host, "Sending to " + recipient));
  return out;
}

}  // namespace tkr::net
