#pragma once
// POP3 and SMTP over libcurl.
//
// A Pop3Session keeps one connection for its whole life: deletions are
// marked on the server as they are made and take effect only when the
// session ends normally (QUIT, sent when the object is destroyed), so mails
// of a session that breaks off stay in the mailbox.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_common.h"

namespace tkr::net {

struct MailLogin {
  MailServer server;
  std::string user;
  std::string password;  // plain in memory only
  int connectTimeoutSeconds = 30;
};

class Pop3Session {
 public:
  explicit Pop3Session(MailLogin login);
  ~Pop3Session();
  Pop3Session(const Pop3Session&) = delete;
  Pop3Session& operator=(const Pop3Session&) = delete;

  // The message numbers of the mailbox, in order, and with `sizes` the size
  // the server gives for each (in octets, as the server counts them).
  Outcome List(std::vector<int>& numbers, const TransferHooks& hooks = {}, std::vector<uint64_t>* sizes = nullptr);
  // Streams the whole message to `sink`, which returns false to end the
  // transfer (the session cannot be used after such an end).
  Outcome Retrieve(int number, const std::function<bool(const char*, size_t)>& sink, const TransferHooks& hooks = {});
  Outcome Delete(int number, const TransferHooks& hooks = {});

 private:
  std::string Url(int number) const;
  Outcome Explain(Outcome out, const std::string& what) const;
  MailLogin login_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Sends one finished message (CR LF line ends) to one recipient. With
// `transcript`, the SMTP dialogue (commands and replies, not the message) is
// appended to it, without the login exchange (see CleanMailTranscript).
Outcome SendMail(const MailLogin& login, const std::string& from, const std::string& recipient,
                 const std::string& message, const TransferHooks& hooks = {}, std::string* transcript = nullptr);

// A mail dialogue fit to show: "AUTH" lines, the client lines answering a
// "334" challenge, "PASS" and "USER" lines are left out, and every known
// secret is masked.
std::string CleanMailTranscript(const std::string& raw);

}  // namespace tkr::net
