/*
 * Empties a POP3 mailbox into a folder, one mail at a time, on the download thread that
 * RunPop3Download starts. Run lists the mailbox, then takes each mail through a size check, a
 * spool file, the parser and the subject filter before its parts are saved. SaveFile sends each
 * part through LocalNameFor and DownloadInto, so names and limits follow the same rules as other
 * downloads. A mail is marked for deletion only after all its parts were saved. A problem with one
 * mail skips to the next, while a failed transfer or work file ends the run.
 */
#include "monitor/remote/pop3_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/settings_folder.h"
#include "monitor/remote/jobx_file.h"
#include "monitor/remote/local_names.h"
#include "platform/mail/mime_message.h"
#include "platform/net/mail_transport.h"
#include "platform/secrets/secrets.h"

namespace tkr::monitor {

namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '\t')) s.pop_back();
  return s;
}

// Each CR or LF becomes one space, so "a\r\nb" turns into "a", two spaces and "b". This keeps a
// sender's text from starting a new line in the log.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

std::string DateText(const mail::ParsedMail& m) {
  char buf[32];
  // Day first and zero-padded: 4 March 2024 becomes "04/03/2024".
  std::snprintf(buf, sizeof buf, "%.2d/%.2d/%.4d", m.day, m.month, m.year);
  return buf;
}

// Saves bytes under a name in the target; "" or the reason it failed.
std::string SaveFile(const std::string& target, const std::string& name, const std::string& bytes, bool unique,
                     std::string& finalPath) {
  // The name is treated as a path whose last component counts, so "docs/a.pdf" is saved as
  // "a.pdf".
  archive::ConfinedName confined = LocalNameFor(name, false);
  if (!confined.ok()) confined = LocalNameFor("attachment", false);
  return DownloadInto(
      target, confined, unique,
      [&](const std::function<bool(const char*, size_t)>& sink) {
        // The sink returns false only after DownloadInto has noted the cause, so the caller sees
        // that more exact text instead of "write failed".
        return sink(bytes.data(), bytes.size()) ? std::string() : std::string("write failed");
      },
      finalPath);
}

// A fetched mail waits in a file of its own, without a name, in the settings
// folder's "Temp" folder (beside the other downloads), or the system's
// temporary folder when that one cannot take it, so that a large mail is
// never held in memory whole.
class MailSpool {
 public:
  // Tries the settings folder first and the system's folder second, and stops at the first that
  // yields a descriptor. If both fail, fd_ stays -1 and Ok() is false, so callers must check it
  // before writing.
  MailSpool() {
    std::string temp = SettingsFile("Temp");
    std::error_code ec;
    std::filesystem::create_directories(temp, ec);
    const char* tmpdir = std::getenv("TMPDIR");
    for (const std::string& folder : {temp, std::string(tmpdir && *tmpdir ? tmpdir : "/tmp")}) {
      fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno == EOPNOTSUPP) {
        // A file system without unnamed files: a private name, gone at once.
        std::string pattern = folder + "/.mail-XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        // The open descriptor keeps the unlinked file usable, and its space is freed when the
        // destructor closes it.
        if (fd_ >= 0) ::unlink(pattern.c_str());
      }
      if (fd_ >= 0) return;
    }
    error_ = std::string("no work file can be created in ") + temp + ": " + std::strerror(errno);
  }
  ~MailSpool() {
    if (fd_ >= 0) ::close(fd_);
  }
  MailSpool(const MailSpool&) = delete;
  MailSpool& operator=(const MailSpool&) = delete;

  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Error() const { return error_; }

  bool Write(const char* data, size_t size) {
    while (size > 0) {
      // write may take only part of the block, so the loop advances by what was taken; an
      // interrupted call is simply repeated.
      ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A result of 0 leaves errno unset, so it is reported as a full disk.
        error_ = std::string("the mail cannot be written to its work file: ") + std::strerror(n < 0 ? errno : ENOSPC);
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_ = -1;
  std::string error_;
};

std::string BodyFileText(const mail::ParsedMail& m, const std::string& text) {
  // Header values are trimmed so that a trailing line break in one of them cannot add a blank line
  // before the body.
  return "From: " + TrimRight(m.from) + "\n" + "Sent: " + DateText(m) + "\n" + "To: " + TrimRight(m.firstTo) + "\n" +
         "Subject: " + TrimRight(m.subject) + "\n" + "\n" + TrimRight(text) + "\n";
}

}  // namespace

std::string CleanSubject(const std::string& subject) {
  std::string out;
  // The cut to 255 bytes comes before the filtering, so the result can be shorter. "Re: a/b"
  // becomes "Re ab". The unsigned type keeps bytes from 0x80 up from comparing as below 0x20, so
  // UTF-8 letters stay.
  for (unsigned char c : subject.substr(0, std::min<size_t>(255, subject.size()))) {
    if (c < 0x20 || c == 0x7F) continue;
    if (std::string_view("<>:?*\"/\\|").find(static_cast<char>(c)) != std::string_view::npos) continue;
    out += static_cast<char>(c);
  }
  return out;
}

// Trace text passes through the masking here; status and application log texts do not, so calls
// that may carry a secret mask it themselves.
void Pop3Download::Trace(const std::string& text) { host_.Trace(secrets::MaskSecrets(text)); }

void Pop3Download::Run(const Pop3SourceSettings& s, bool jobxSource) {
  // Must come before the first trace or status text, because masking can only hide a password it
  // has been told about.
  if (!s.password.empty()) secrets::RememberSecret(s.password);
  removed_ = 0;
  Trace(std::string("DownloadPOP3Email: ") + (jobxSource ? "-1" : "profile") + "\r\n");
  host_.SetStatusText(secrets::MaskSecrets("Scanning email: " + s.address));

  net::Pop3Session session({Pop3Server(s.server), s.login, s.password});
  std::vector<int> numbers;
  std::vector<uint64_t> sizes;
  net::Outcome listed = session.List(numbers, {}, &sizes);
  if (!listed) {
    Trace("pop3 Connection error: " + listed.error + "\r\n");
    host_.SetStatusText(secrets::MaskSecrets("Connection failed: " + s.address));
    return;
  }
  int count = static_cast<int>(numbers.size());
  Trace("DownloadPOP3Email: GetMailboxCount(): " + std::to_string(count) + "\r\n");
  if (count == 0) {
    Trace("DownloadPOP3Email - GetMailboxCount is 0\r\n");
    return;
  }
  host_.SetStatusText(secrets::MaskSecrets("Connected email: " + s.address + ", Count: " + std::to_string(count)));
  // With 10 mails, a threshold of 3 leaves 3, while 0 or 20 leaves all 10.
  if (s.threshold > 0 && s.threshold < count) count = s.threshold;
  if (s.createTarget) {
    std::error_code ec;
    // The error code is dropped on purpose of flow: a folder that is still missing makes the later
    // saves fail, which keeps the mails on the server.
    std::filesystem::create_directories(s.target, ec);
  }
  Trace("DownloadPOP3Email - mail count including threshold limit: " + std::to_string(count) + "\r\n");

  for (int i = 0; i < count; ++i) {
    // Checked between mails only, so a mail already begun is finished first.
    if (host_.StopRequested() || (!jobxSource && !host_.MonitoringOn())) break;
    Trace("DownloadPOP3Email - Downloading email: " + std::to_string(i) + "\r\n");
    host_.SetStatusText("Downloading email: " + std::to_string(i));
    const uint64_t limit = DownloadLimitBytes();
    auto tooLarge = [&] {
      std::string line = "POP3 mail " + std::to_string(numbers[static_cast<size_t>(i)]) + " of " + s.address +
                         " was not fetched: it is " + DownloadTooLargeText() + "; the mail stays on the server";
      Trace(line + "\r\n");
      host_.WriteAppLog(secrets::MaskSecrets(line));
    };
    // A mail the server itself says is too large is left alone, and the
    // next ones are still fetched.
    if (static_cast<size_t>(i) < sizes.size() && sizes[static_cast<size_t>(i)] > limit) {
      tooLarge();
      continue;
    }
    MailSpool spool;
    if (!spool.Ok()) {
      Trace("pop3 error: " + spool.Error() + "\r\n");
      break;
    }
    uint64_t received = 0;
    bool overLimit = false, spoolFailed = false;
    // Returning false from the callback ends the transfer. The two flags record why and are tested
    // before `got`, whose error would not tell the cases apart.
    net::Outcome got = session.Retrieve(numbers[static_cast<size_t>(i)], [&](const char* data, size_t n) {
      received += n;
      if (received > limit) {
        overLimit = true;
        return false;
      }
      if (!spool.Write(data, n)) {
        spoolFailed = true;
        return false;
      }
      return true;
    });
    if (overLimit) {
      // A server that sends more than it announced, or without end: the
      // transfer was cut, and with it the session.
      tooLarge();
      break;
    }
    if (spoolFailed) {
      Trace("pop3 error: " + spool.Error() + "\r\n");
      break;
    }
    if (!got) {
      Trace("pop3 error: " + got.error + "\r\n");
      break;  // the session is broken: what was marked so far is removed at its end
    }
    mail::ParsedMail m;
    if (!mail::ParseMailFile(spool.Fd(), m)) {
      Trace("pop3 mail " + std::to_string(i) + " could not be read; it stays on the server\r\n");
      continue;
    }
    // A plain, case-sensitive search: the filter "Invoice" does not match "invoice 12".
    if (!s.subjectFilter.empty() && m.subject.find(s.subjectFilter) == std::string::npos) {
      Trace("DownloadPOP3Email not matched subject: " + m.subject + ", text: " + s.subjectFilter + "\r\n");
      continue;
    }
    bool allSaved = true;
    // Called once for each part that fails. It clears allSaved but lets the remaining parts be
    // tried, so one bad attachment does not hold back the others.
    auto failed = [&](const std::string& part, const std::string& why) {
      allSaved = false;
      std::string line = "POP3 mail \"" + OneLine(TrimRight(m.subject)) + "\" from " + OneLine(TrimRight(m.from)) +
                         ": " + part + " could not be saved in " + s.target + ": " + why +
                         "; the mail stays on the server";
      Trace(line + "\r\n");
      host_.WriteAppLog(secrets::MaskSecrets(line));
    };
    if (s.saveMessage) {
      std::string base = "!!! " + CleanSubject(m.subject);
      std::string path;
      std::string why = SaveFile(s.target, base + ".rtf", BodyFileText(m, m.body), false, path);
      if (!why.empty()) failed(base + ".rtf", why);
      // The extra text file is written only for a mail with both bodies, since otherwise m.body is
      // the sole text there is.
      if (s.saveTextBody && m.hasHtmlBody && m.hasPlainBody) {
        why = SaveFile(s.target, base + ".txt", BodyFileText(m, m.plainBody), false, path);
        if (!why.empty()) failed(base + ".txt", why);
      }
    }
    for (const mail::Attachment& a : m.attachments) {
      host_.SetStatusText(secrets::MaskSecrets("Downloading email files: " + a.fileName));
      Trace("pop3 email->getAttachmentFilename(): " + archive::PrintableName(a.fileName) + "\r\n");
      std::string path;
      // Unique naming is asked for because attachments of one mail may share a name.
      std::string why = SaveFile(s.target, a.fileName, a.bytes, true, path);
      if (!why.empty()) failed("attachment \"" + archive::PrintableName(a.fileName) + "\"", why);
      else Trace("Saving attachment to: " + path + ", dir: " + s.target + "\n");
      // Logged for failed attachments too: path is then empty, and the intended location is built
      // from the target and the printable name.
      host_.LogEmail(path.empty() ? s.target + "/" + archive::PrintableName(a.fileName) : path,
                     TrimRight(m.from), OneLine(TrimRight(m.firstTo)), TrimRight(m.subject));
    }
    if (!allSaved) continue;
    net::Outcome deleted = session.Delete(numbers[static_cast<size_t>(i)]);
    // Counts accepted deletion marks; the server removes the mails only when the session ends.
    if (deleted) ++removed_;
    else Trace("pop3 delete error: " + deleted.error + "\r\n");
  }
  // The session ends when `session` goes: the marked mails are removed then.
}

SourceRun RunPop3Download(std::shared_ptr<SourceHost> host, Pop3SourceSettings settings, bool jobxSource) {
  if (!settings.password.empty()) secrets::RememberSecret(settings.password);
  // The settings move into the closure, so the thread has its own copy and can go on after the
  // waiting caller has given up. The password is registered above, before this move empties it.
  return RunSourceDownload(host, jobxSource, [settings = std::move(settings), jobxSource](SourceHost& h) {
    Pop3Download download(h);
    download.Run(settings, jobxSource);
  });
}

}  // namespace tkr::monitor
