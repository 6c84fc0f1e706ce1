#pragma once
// Mail messages: reading a fetched mail into its parts and building the
// notification mails. Kept free of Qt (GMime brings glib, whose headers
// clash with Qt's keywords).
#include <string>
#include <vector>

namespace tkr::mail {

struct Attachment {
  std::string fileName;  // as the sender named it (outside input); may be empty
  std::string bytes;     // decoded
};

struct ParsedMail {
  std::string from;      // the sender as written ("Name <a@b>")
  std::string firstTo;   // the first recipient
  std::string subject;
  int day = 0, month = 0, year = 0;  // the mail's date; 0 when it has none
  std::string body;      // the text part (HTML when the mail has only HTML)
  bool hasHtmlBody = false;
  bool hasPlainBody = false;
  std::string plainBody;
  std::vector<Attachment> attachments;
};

// False when the bytes are no mail at all.
bool ParseMail(const std::string& raw, ParsedMail& mail);
// The same for a mail spooled to a file, read from its start through `fd`
// (the caller keeps its descriptor): the mail's text is not held in memory.
bool ParseMailFile(int fd, ParsedMail& mail);

struct OutgoingMail {
  std::string from;
  std::string to;
  std::string subject;
  std::string body;            // plain text
  std::string attachmentPath;  // a file to attach, or empty
};

// The message with CR LF line ends, ready for SMTP; false (with the reason)
// when the attachment cannot be read.
bool BuildMail(const OutgoingMail& mail, std::string& message, std::string& error);

}  // namespace tkr::mail
