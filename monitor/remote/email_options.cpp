/*
 * Loads and saves the semicolon-separated option file as an EmailSetup and sends mails from that
 * setup. SendNotificationMail checks the option of the event type, makes the subject and passes on
 * to SendToAll, which SendTestMail also uses with the transcript kept. SendQuickJobMail goes past
 * both and takes only the server and the login from the setup. The mailer holds references to its
 * setup and host, so both must outlive it, and a changed setup counts from the next mail. The
 * report functions share one registry key: WriteReportDates records the periods that
 * GetReportPeriod later compares with.
 */
#include "monitor/remote/email_options.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "core/mode_flags.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "platform/mail/mime_message.h"
#include "platform/net/mail_transport.h"
#include "platform/registry/registry_store.h"
#include "platform/secrets/secrets.h"

namespace tkr::monitor {

namespace {

// Used under the LocalMachine hive by both report functions, so the recorded periods belong to the
// machine and not to one user.
constexpr const char* kReportKey = "SOFTWARE\\Morrowfen Software\\TarnwickRovadididi\\Report";

std::string PathOr(const std::string& path) { return path.empty() ? SettingsFile("email_setup.ini") : path; }

// Ties a key in the file to its field. Clearing, loading and saving all loop over the table of
// these, so a new flag needs just one more row there.
struct FlagKey {
  const char* key;
  int EmailSetup::*field;
};

// In the order they are written.
constexpr FlagKey kFlags[] = {
    {"EMAILDAILY", &EmailSetup::emailDaily}, {"EMAILMONTHLY", &EmailSetup::emailMonthly},
    {"JOBSCHED", &EmailSetup::jobSched},     {"PRINTERROR", &EmailSetup::printerAlert},
    {"ERROR", &EmailSetup::printError},      {"JOB", &EmailSetup::job},
    {"PRINTSREADY", &EmailSetup::printsReady}, {"JOBATTACH", &EmailSetup::jobAttach},
    {"JOBATTACHTYPE", &EmailSetup::jobAttachType},
};

// A `now` of 0 means the clock. The result keeps the C conventions the callers correct for: tm_mon
// counts from 0 and tm_year from 1900.
std::tm Local(long long now) {
  std::time_t t = now ? static_cast<std::time_t>(now) : std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string Masked(const std::string& s) { return secrets::MaskSecrets(s); }

}  // namespace

// The reset comes before the file is opened, so a return of -2 still leaves the setup without
// recipients, server and sender and with all flags off.
int LoadEmailSetupIni(EmailSetup& setup, const std::string& path) {
  setup.recipients.clear();
  setup.smtpServer.clear();
  setup.fromAddress.clear();
  for (const FlagKey& f : kFlags) setup.*(f.field) = 0;
  std::ifstream in(PathOr(path), std::ios::binary);
  if (!in) return -2;
  std::string line;
  while (std::getline(in, line)) {
    // Of a longer line only the first 255 bytes count; the cut comes before the split into key and
    // value.
    if (line.size() > 255) line.resize(255);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // The value ends at a second semicolon: "SMTP;host;x" gives "host". A line without a semicolon
    // is all key with an empty value, which is how the bare flag lines match.
    auto semi = line.find(';');
    std::string key = line.substr(0, semi);
    std::string value;
    if (semi != std::string::npos) {
      value = line.substr(semi + 1);
      auto next = value.find(';');
      if (next != std::string::npos) value = value.substr(0, next);
    }
    bool matched = false;
    for (const FlagKey& f : kFlags)
      if (key == f.key) {
        // The presence of the key is what switches a flag on; a value after it is not looked at.
        setup.*(f.field) = 1;
        matched = true;
      }
    if (matched) continue;
    if (key == "EMAILTO") {
      // Repeated EMAILTO lines add up, while for the other valued keys the last line wins.
      if (!value.empty()) setup.recipients.push_back(value);
    } else if (key == "EMAILFROM") {
      setup.fromAddress = value;
    } else if (key == "SMTP") {
      setup.smtpServer = value;
    } else if (key == "EMAILUSERNAME") {
      setup.userName = value;
    } else if (key == "EMAILPASSWORD") {
      secrets::SecretResult plain = secrets::UnprotectSecret(value);
      if (plain) {
        setup.password = plain.value;
        setup.undecryptablePassword.clear();
      } else {
        // A stored form that cannot be decrypted is kept as it is, so that the next save can write
        // it back instead of replacing it with an empty password.
        setup.password.clear();
        setup.undecryptablePassword = value;
      }
    }
  }
  return 0;
}

WriteResult SaveEmailSetupIni(const EmailSetup& setup, const std::string& path) {
  if (g_NoConfigs) return {false, "settings writes are switched off"};
  std::string stored;
  // A password set since loading wins; the kept form is written back only while the password is
  // still empty.
  if (setup.password.empty() && !setup.undecryptablePassword.empty()) {
    stored = setup.undecryptablePassword;
  } else {
    secrets::SecretResult protectedForm = secrets::ProtectSecret(setup.password);
    if (!protectedForm) return {false, "the password cannot be stored protected: " + protectedForm.error};
    stored = protectedForm.value;
  }
  std::string text;
  // An unset flag gets no line, since a missing key is what loading reads as 0. A value above 1
  // comes back as 1.
  for (const FlagKey& f : kFlags)
    if (setup.*(f.field)) text += std::string(f.key) + "\r\n";
  for (const std::string& r : setup.recipients) text += "EMAILTO;" + r + "\r\n";
  text += "EMAILFROM;" + setup.fromAddress + "\r\n";
  text += "SMTP;" + setup.smtpServer + "\r\n";
  text += "EMAILUSERNAME;" + setup.userName + "\r\n";
  text += "EMAILPASSWORD;" + stored + "\r\n";
  // The text is complete before the file is touched, so a failed protection step above leaves the
  // old file in place. Mode 0600 lets only the owner read and write it.
  return WriteFileAtomic(PathOr(path), text, 0600);
}

// An unknown type gives false, so SendNotificationMail sends nothing for it.
bool NotificationEnabled(const EmailSetup& s, int type) {
  switch (type) {
    case 1: return s.jobSched != 0;
    case 2: return s.printError != 0;
    case 3: return s.printerAlert != 0;
    case 4: return s.job != 0;
    case 5: return true;
    case 6: return s.printsReady != 0;
    case 7: return s.emailDaily != 0;
    case 8: return s.emailMonthly != 0;
    default: return false;
  }
}

std::string NotificationSubject(int type) {
  switch (type) {
    case 1: return "Scheduled Job Finished";
    case 2: return "Print Error";
    case 3: return "Printer Alert";
    case 4:
    case 5: return "Prints Finished";
    case 6: return "Prints Ready";
    case 7: return "Prints Finsihed - Daily Report";
    case 8: return "Prints Finsihed - Monthly Report";
    default: return {};
  }
}

// Past the check for an empty list, every recipient ends up either counted in `sent` or listed in
// failedRecipients. An empty list returns a report with neither.
MailSendReport NotificationMailer::SendToAll(const std::string& subject, const std::string& body,
                                             const std::string& attachment, bool keepTranscript) {
  MailSendReport report;
  // Registered before the first send, ahead of the masked error lines written below.
  if (!setup_.password.empty()) secrets::RememberSecret(setup_.password);
  if (setup_.recipients.empty()) {
    host_.WriteAppLog("E-mail \"" + subject + "\" not sent: no recipient is set in the e-mail options");
    return report;
  }
  if (setup_.smtpServer.empty() || setup_.fromAddress.empty()) {
    host_.WriteAppLog("E-mail \"" + subject + "\" not sent: the SMTP server or the sender address is not set");
    report.failedRecipients = setup_.recipients;
    return report;
  }
  net::MailLogin login{net::ParseMailServer(setup_.smtpServer), setup_.userName, setup_.password};
  for (const std::string& to : setup_.recipients) {
    std::string message, error;
    // The message is built anew for each recipient because its address is part of it. A failed
    // build counts as a failed recipient and the loop goes on.
    if (!mail::BuildMail({setup_.fromAddress, to, subject, body, attachment}, message, error)) {
      report.failedRecipients.push_back(to);
      host_.WriteAppLog(Masked("E-mail \"" + subject + "\" to " + to + " not sent: " + error));
      continue;
    }
    std::string transcript;
    net::Outcome sent = net::SendMail(login, setup_.fromAddress, to, message, {}, &transcript);
    if (sent) {
      ++report.sent;
      continue;
    }
    report.failedRecipients.push_back(to);
    // Only failed sends add their dialogue, one after the other; that of a successful send is
    // dropped.
    if (keepTranscript) report.transcript += transcript;
    host_.WriteAppLog(Masked("E-mail \"" + subject + "\" to " + to + " not sent: " + sent.error));
    host_.Trace(Masked("SendMail failed: " + sent.error + "\r\n"));
  }
  return report;
}

MailSendReport NotificationMailer::SendNotificationMail(int type, const std::string& body,
                                                        const std::string& attachment) {
  // A switched-off type returns an empty report, with no failed recipients and no log line.
  if (!NotificationEnabled(setup_, type)) return {};
  std::string subject = "Tarnwick " + kEditionWord + " " + NotificationSubject(type);
  // Reports carry their attachment whatever the option says: with jobAttach 0, type 7 keeps it and
  // type 4 loses it.
  bool attach = !attachment.empty() && (setup_.jobAttach != 0 || type == 7 || type == 8);
  return SendToAll(subject, body, attach ? attachment : std::string(), false);
}

// Neither the event options nor the recipient list are looked at, and the given address stands in
// for the configured sender.
int NotificationMailer::SendQuickJobMail(const std::string& body, const std::string& subject,
                                         const std::string& address) {
  if (address.empty() || setup_.smtpServer.empty()) return 0;
  if (!setup_.password.empty()) secrets::RememberSecret(setup_.password);
  net::MailLogin login{net::ParseMailServer(setup_.smtpServer), setup_.userName, setup_.password};
  std::string message, error;
  if (!mail::BuildMail({address, address, subject, body, ""}, message, error)) return 0;
  net::Outcome sent = net::SendMail(login, address, address, message);
  if (!sent) host_.WriteAppLog(Masked("E-mail \"" + subject + "\" to " + address + " not sent: " + sent.error));
  return sent ? 1 : 0;
}

MailSendReport NotificationMailer::SendTestMail() {
  return SendToAll("Tarnwick " + kEditionWord + " Test Message", "This is a test message", "", true);
}

std::string GetReportPeriod(bool monthly, long long now) {
  registry::RegistryStore store;
  // The key must exist already. WriteReportDates creates it, so the first recording also makes
  // later calls here return a period.
  if (!store.Ok() || !store.KeyExists(registry::Hive::LocalMachine, kReportKey)) return {};
  std::tm tm = Local(now);
  char buf[32];
  if (monthly) {
    int month = tm.tm_mon;  // the previous month, 1-based
    int year = tm.tm_year + 1900;
    // tm_mon counts from 0, so its plain value is already the number of the month before: in March
    // it is 2. January gives 0 and needs the step back: in January 2024 the result is "2023-12".
    if (month == 0) {
      month = 12;
      --year;
    }
    std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
  } else {
    std::tm y = tm;
    y.tm_mday -= 1;
    y.tm_hour = 12;  // clear of daylight-saving edges
    // mktime brings day 0 back into range: on 1 March 2024 the day becomes 0 and the result is
    // "2024-02-29". The daylight-saving flag copied from today may not fit yesterday, but an
    // hour's shift from noon stays on the same date.
    std::mktime(&y);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y.tm_year + 1900, y.tm_mon + 1, y.tm_mday);
  }
  std::string period = buf;
  std::string stored;
  // When the value is not there, `stored` stays empty, matches no period, and the result has no
  // "*".
  for (const auto& v : store.Values(registry::Hive::LocalMachine, kReportKey))
    if (v.name == (monthly ? "DateLastMonth" : "DateYesterday")) stored = v.data;
  return stored == period ? "*" + period : period;
}

void WriteReportDates(const std::string& dailyPeriod, const std::string& monthlyPeriod, long long now) {
  registry::RegistryStore store;
  if (!store.Ok() || !store.CreateKey(registry::Hive::LocalMachine, kReportKey)) return;
  std::tm tm = Local(now);
  std::vector<registry::RegistryValue> values = {
      {"Day", std::to_string(tm.tm_mday)},  {"Month", std::to_string(tm.tm_mon + 1)},
      {"DateYY", std::to_string(tm.tm_year + 1900)}, {"DateMM", std::to_string(tm.tm_mon + 1)},
      {"DateDD", std::to_string(tm.tm_mday)},
  };
  // Lets a caller pass the result of GetReportPeriod as it came; a "*" kept in the registry would
  // make the next comparison fail.
  auto plain = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '*'), s.end());
    return s;
  };
  // An empty period adds no value to the list, so one period can be recorded without the other.
  if (!dailyPeriod.empty()) values.push_back({"DateYesterday", plain(dailyPeriod)});
  if (!monthlyPeriod.empty()) values.push_back({"DateLastMonth", plain(monthlyPeriod)});
  store.SetValues(registry::Hive::LocalMachine, kReportKey, values);
}

}  // namespace tkr::monitor
