#pragma once
// The e-mail options (email_setup.ini) and the notification mails every
// other part of the program sends through them: one mail per recipient over
// SMTP, gated by the option of its event type.
//
// A recipient the server refuses does not stop the others; the failure goes
// to the application log. An empty recipient list sends nothing (and says
// so); no placeholder address or host is ever used for sending.
#include <string>
#include <vector>

#include "monitor/monitor_services.h"
#include "monitor/remote/source_host.h"
#include "platform/core/atomic_file.h"

namespace tkr::monitor {

// Reads the file into `setup`: recipients emptied and flags cleared first
// (user name and password keep their values unless the file has them).
// 0, or -2 when the file cannot be opened. `path` "" is email_setup.ini in
// the settings folder.
int LoadEmailSetupIni(EmailSetup& setup, const std::string& path = {});

// Writes the whole file atomically (the password in protected form). Fails
// without touching the file while settings writes are off.
WriteResult SaveEmailSetupIni(const EmailSetup& setup, const std::string& path = {});

// The event types of the notification mails.
enum class MailEvent {
  kScheduledJobFinished = 1,
  kPrintError = 2,
  kPrinterAlert = 3,
  kPrintsFinished = 4,
  kPrintsFinishedCommandLine = 5,
  kPrintsReady = 6,
  kDailyReport = 7,
  kMonthlyReport = 8,
};

// The option an event type needs (type 5 needs none), and its subject text.
bool NotificationEnabled(const EmailSetup& setup, int type);
std::string NotificationSubject(int type);

struct MailSendReport {
  int sent = 0;
  std::vector<std::string> failedRecipients;
  std::string transcript;  // the SMTP dialogue of the failures, without logins
};

class NotificationMailer {
 public:
  NotificationMailer(const EmailSetup& setup, SourceHost& host) : setup_(setup), host_(host) {}

  // One mail per recipient for an enabled event type; the attachment only
  // when JOBATTACH is on or the type is a report (7, 8).
  MailSendReport SendNotificationMail(int type, const std::string& body, const std::string& attachment);
  // One mail to `address`, from `address`; 1 sent, 0 failed.
  int SendQuickJobMail(const std::string& body, const std::string& subject, const std::string& address);
  // "&Send Test": the test message to every recipient; the report says which
  // failed and holds the dialogue for "show more info".
  MailSendReport SendTestMail();

 private:
  MailSendReport SendToAll(const std::string& subject, const std::string& body, const std::string& attachment,
                           bool keepTranscript);
  const EmailSetup& setup_;
  SourceHost& host_;
};

// Report bookkeeping in the registry (the local machine's key
// "SOFTWARE\Morrowfen Software\TarnwickRovadididi\Report").
// The period to report: daily "%04d-%02d-%02d" of yesterday, monthly
// "%04d-%02d" of the previous month; a leading "*" when that period was
// already recorded; "" when the key cannot be opened. `now` 0: the clock.
std::string GetReportPeriod(bool monthly, long long now = 0);
// Records the day, month and year, and both periods (without "*") when not
// empty.
void WriteReportDates(const std::string& dailyPeriod, const std::string& monthlyPeriod, long long now = 0);

}  // namespace tkr::monitor
