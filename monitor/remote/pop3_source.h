#pragma once
// The POP3 source of a monitored folder: the mails of a mailbox are fetched,
// their attachments (and, when asked, the message text) saved into the
// target folder, and each mail whose parts were all saved is removed from
// the mailbox when the session ends. A mail whose subject lacks the filter
// text, or one with a part that could not be saved, stays on the server.
//
// Attachment names are the sender's: only their last component is used, a
// name that is empty or refused becomes "attachment", and a name already
// taken gets a number ("a-1.pdf"), so every part lands as a file of its own
// inside the target.
#include <memory>
#include <string>

#include "monitor/remote/source_download.h"
#include "monitor/remote/source_host.h"

namespace tkr::monitor {

struct Pop3SourceSettings {
  std::string address;   // the mailbox's address; status texts only
  std::string server;    // "host", "host:port", "ssl:host:995", "tls:host"
  std::string login;
  std::string password;  // plain in memory only
  int threshold = 0;     // most mails per run when above 0
  bool saveMessage = false;      // the mail's text as "!!! <subject>.rtf"
  bool saveTextBody = false;     // and the plain-text body as ".txt" (HTML mails)
  std::string subjectFilter;     // "" takes every mail
  std::string target;            // the folder that receives the files
  bool createTarget = false;     // the ".jobx" source's Temp folder is made
};

// "!!! " file name part: the first 255 characters of the subject without
// control characters and without < > : ? * " / \ |.
std::string CleanSubject(const std::string& subject);

class Pop3Download {
 public:
  explicit Pop3Download(SourceHost& host) : host_(host) {}
  // jobxSource: the ".jobx" source (ignores the monitoring switch).
  void Run(const Pop3SourceSettings& settings, bool jobxSource);
  int MailsRemoved() const { return removed_; }

 private:
  void Trace(const std::string& text);
  SourceHost& host_;
  int removed_ = 0;
};

SourceRun RunPop3Download(std::shared_ptr<SourceHost> host, Pop3SourceSettings settings, bool jobxSource);

}  // namespace tkr::monitor
