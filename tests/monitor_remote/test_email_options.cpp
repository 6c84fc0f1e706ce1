// The e-mail options file, the notification mails (against aiosmtpd on
// loopback) and the report bookkeeping.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "monitor/remote/email_options.h"
#include "tests/monitor_remote/recording_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"

namespace tkr::monitor {
namespace {

// Checks the options file, the mailer and the report dates inside an isolated settings folder. The
// fixture points the process-wide settings path at that folder and clears g_NoConfigs before and
// after a test, so no test inherits the other's switch. The mail tests build on it: they fill an
// EmailSetup, pass it to a NotificationMailer with a recording host, and compare what the loopback
// server received with the returned report or the host's log. Several change the setup after the
// mailer is built, so they depend on the mailer seeing the caller's object as it is at sending
// time.
class EmailOptionsTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    g_NoConfigs = 0;
  }
  void TearDown() override { g_NoConfigs = 0; }
};

TEST_F(EmailOptionsTest, FileRoundTripsWithTheProtectedPassword) {
  EmailSetup s;
  s.smtpServer = "tls:smtp.example.com:587";
  s.userName = "user";
  // Holds the semicolon that separates name and value in the file, and a space, so the round trip
  // also covers characters that could upset the line format.
  s.password = "p;ss word";
  s.fromAddress = "from@example.com";
  // Out of alphabetical order on purpose: the file and the loaded list must both keep b before a.
  s.recipients = {"b@example.com", "a@example.com"};
  s.jobAttachType = 1;
  s.emailDaily = 1;
  s.printError = 1;
  ASSERT_TRUE(SaveEmailSetupIni(s));
  std::string text = test::ReadFile(env().Settings() + "email_setup.ini");
  // Options that are on come first as bare names, then one line per recipient, then the named
  // values; options that are off get no line. The comparison stops at the ENC1: mark, so the
  // protected text behind it may vary.
  EXPECT_TRUE(text.starts_with("EMAILDAILY\r\nERROR\r\nJOBATTACHTYPE\r\nEMAILTO;b@example.com\r\nEMAILTO;a@example.com\r\n"
                               "EMAILFROM;from@example.com\r\nSMTP;tls:smtp.example.com:587\r\nEMAILUSERNAME;user\r\n"
                               "EMAILPASSWORD;ENC1:"))
      << text;
  EXPECT_EQ(text.find("p;ss"), std::string::npos);
  EmailSetup back;
  ASSERT_EQ(LoadEmailSetupIni(back), 0);
  EXPECT_EQ(back.password, "p;ss word");
  EXPECT_EQ(back.recipients, s.recipients);
  EXPECT_EQ(back.smtpServer, s.smtpServer);
  // Three options were saved as 1, which gives 3. The four summed below were left off and must
  // load as 0.
  EXPECT_EQ(back.emailDaily + back.printError + back.jobAttachType, 3);
  EXPECT_EQ(back.job + back.jobSched + back.emailMonthly + back.jobAttach, 0);

  // With g_NoConfigs set a save has to return false and leave the file alone. The recipients are
  // emptied first, so a save that went through after all would change the text.
  g_NoConfigs = 1;
  back.recipients.clear();
  EXPECT_FALSE(SaveEmailSetupIni(back));
  EXPECT_EQ(test::ReadFile(env().Settings() + "email_setup.ini"), text);
}

TEST_F(EmailOptionsTest, AMissingFileGivesNoPlaceholderRecipient) {
  EmailSetup s;
  // An earlier recipient is filled in to show that loading from a missing file clears the setup as
  // well as returning -2; otherwise mail would still go to the old address.
  s.recipients = {"old@example.com"};
  EXPECT_EQ(LoadEmailSetupIni(s), -2);
  EXPECT_TRUE(s.recipients.empty());
  EXPECT_TRUE(s.smtpServer.empty());
  // Nothing is sent to a placeholder, and the log says why.
  test::RecordingHost host;
  NotificationMailer mailer(s, host);
  // Type 5 has no option that could hold it back, so the empty recipient list is what keeps the
  // count at 0.
  EXPECT_EQ(mailer.SendNotificationMail(5, "body", "").sent, 0);
  ASSERT_EQ(host.AppLog().size(), 1u);
  EXPECT_NE(host.AppLog()[0].find("no recipient"), std::string::npos);
}

class NotificationMailTest : public EmailOptionsTest {
 protected:
  // Gives a login the test server accepts and a single recipient, with the event options left off;
  // a test switches on those it needs.
  EmailSetup Setup(const test::SmtpTestServer& smtp) {
    EmailSetup s;
    s.smtpServer = smtp.HostText();
    s.userName = "smtpuser";
    s.password = "secret";
    s.fromAddress = "tarnwick@example.com";
    s.recipients = {"ops@example.com"};
    return s;
  }
  test::RecordingHost host;
};

TEST_F(NotificationMailTest, EachEventTypeIsGatedByItsOption) {
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  struct Case {
    int type;
    // A pointer to member lets one loop switch a different option for each type.
    int EmailSetup::*flag;  // null: sent whatever the options say
  } cases[] = {{1, &EmailSetup::jobSched}, {2, &EmailSetup::printError}, {3, &EmailSetup::printerAlert},
               {4, &EmailSetup::job},      {5, nullptr},                 {6, &EmailSetup::printsReady},
               {7, &EmailSetup::emailDaily}, {8, &EmailSetup::emailMonthly}};
  // Running total, because the server keeps its messages from one case to the next. Seven gated
  // types add one mail each when switched on and type 5 adds one at once, so it ends at 8.
  size_t expected = 0;
  for (const Case& c : cases) {
    EmailSetup s = Setup(smtp);
    NotificationMailer mailer(s, host);
    mailer.SendNotificationMail(c.type, "off", "");
    if (!c.flag) ++expected;
    EXPECT_EQ(smtp.Messages().size(), expected) << "type " << c.type << " with its option off";
    if (c.flag) {
      // The mailer already exists here, so the second send succeeds only if it reads the option
      // from s at that moment.
      s.*(c.flag) = 1;
      EXPECT_EQ(mailer.SendNotificationMail(c.type, "on", "").sent, 1) << host.Everything();
      ++expected;
      EXPECT_EQ(smtp.Messages().size(), expected) << "type " << c.type << " with its option on";
    }
  }
  std::string last = smtp.Messages().back().data;
  EXPECT_NE(last.find("Subject: Tarnwick Rovadididi Prints Finsihed - Monthly Report"), std::string::npos) << last;
}

TEST_F(NotificationMailTest, ARefusedRecipientDoesNotStopTheOthersAndIsLogged) {
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  EmailSetup s = Setup(smtp);
  // The refused address stands first: a loop that gave up at the first failure would not reach the
  // second one, and sent would be 0 instead of 1.
  s.recipients = {"refused@example.com", "second@example.com"};
  s.job = 1;
  NotificationMailer mailer(s, host);
  MailSendReport report = mailer.SendNotificationMail(4, "done", "");
  EXPECT_EQ(report.sent, 1);
  EXPECT_EQ(report.failedRecipients, std::vector<std::string>{"refused@example.com"});
  auto messages = smtp.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].recipients, std::vector<std::string>{"second@example.com"});
  ASSERT_EQ(host.AppLog().size(), 1u);
  EXPECT_NE(host.AppLog()[0].find("refused@example.com"), std::string::npos);
}

TEST_F(NotificationMailTest, ReportsCarryTheirFileWhateverTheAttachOption) {
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  test::WriteFile(env().Path("report.csv"), "a,b\r\n");
  EmailSetup s = Setup(smtp);
  s.emailDaily = 1;
  s.printError = 1;
  NotificationMailer mailer(s, host);
  // Both mails are given the same path. The daily report, type 7, must carry the file with the
  // attach option left off, while the error mail, type 2, must not.
  mailer.SendNotificationMail(7, "daily", env().Path("report.csv"));
  mailer.SendNotificationMail(2, "error", env().Path("report.csv"));
  auto messages = smtp.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].data.find("report.csv"), std::string::npos);
  EXPECT_EQ(messages[1].data.find("report.csv"), std::string::npos);
}

TEST_F(NotificationMailTest, TheTestMailsFailureTextHoldsNoLogin) {
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  EmailSetup s = Setup(smtp);
  s.password = "wrong-secret";
  NotificationMailer mailer(s, host);
  MailSendReport report = mailer.SendTestMail();
  EXPECT_EQ(report.sent, 0);
  ASSERT_EQ(report.failedRecipients.size(), 1u);
  // 535 is the SMTP reply to a failed login. The server's answer stays in the transcript so the
  // user can see the cause.
  EXPECT_NE(report.transcript.find("535"), std::string::npos) << report.transcript;
  // The AUTH command has to be absent as a whole: SMTP logins are commonly sent in base64, so the
  // search for the plain password below would not notice one.
  EXPECT_EQ(report.transcript.find("> AUTH"), std::string::npos) << report.transcript;
  EXPECT_EQ(report.transcript.find("wrong-secret"), std::string::npos);
  EXPECT_EQ(host.Everything().find("wrong-secret"), std::string::npos);
  s.password = "secret";
  EXPECT_EQ(mailer.SendTestMail().sent, 1);
  EXPECT_NE(smtp.Messages().back().data.find("This is a test message"), std::string::npos);
}

// Takes the month as 1 to 12. Noon lies far enough from midnight that a clock change of an hour
// cannot move the result to another day.
long long LocalNoon(int year, int month, int day) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2028 becomes 128 and 2.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  // -1 makes mktime work out whether daylight saving time applies on that date.
  tm.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&tm));
}

TEST_F(EmailOptionsTest, ReportPeriodsAndTheirBookkeeping) {
  EXPECT_EQ(GetReportPeriod(false, LocalNoon(2028, 3, 1)), "");  // no bookkeeping yet
  WriteReportDates("", "", LocalNoon(2028, 3, 1));
  // The period due is the day or month before now. The rows step back from 1 March in a leap year
  // (29 February) and in a common year (28 February), and from 1 January into the previous year.
  struct Case {
    long long now;
    const char* daily;
    const char* monthly;
  } cases[] = {{LocalNoon(2028, 3, 1), "2028-02-29", "2028-02"},
               {LocalNoon(2027, 3, 1), "2027-02-28", "2027-02"},
               {LocalNoon(2027, 1, 1), "2026-12-31", "2026-12"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetReportPeriod(false, c.now), c.daily);
    EXPECT_EQ(GetReportPeriod(true, c.now), c.monthly);
  }
  // Both stored periods are the ones due on this day. Both come back with a star, although the
  // month was stored without one.
  WriteReportDates("*2026-12-31", "2026-12", LocalNoon(2027, 1, 1));
  EXPECT_EQ(GetReportPeriod(false, LocalNoon(2027, 1, 1)), "*2026-12-31");
  EXPECT_EQ(GetReportPeriod(true, LocalNoon(2027, 1, 1)), "*2026-12");
}

}  // namespace
}  // namespace tkr::monitor
