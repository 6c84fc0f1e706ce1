// The main window's log commands: registered by id, and the viewers' reprint
// entries handed to the main list.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/log_commands.h"
#include "app/shell/log_services_host.h"
#include "app/shell/services.h"
#include "logs/log_writers.h"
#include "monitor/remote/email_options.h"
#include "platform/mail/mime_message.h"
#include "tests/support/loopback_servers.h"
#include "app/shell/main_dialog.h"
#include "app/shell/timer_dispatch.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

// Holds a main dialog built on recording services, so that a command's effect can be read from
// built_. A test that needs a real service swaps the factory and builds the dialog again.
class LogCommands : public test::IsolatedTest {
 protected:
  void SetUp() override {
    // The services and the settings path have to stand before the MainDialog is built, as its
    // constructor may already use them.
    test::InstallRecordingServices(calls_, built_);
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    dlg_ = std::make_unique<MainDialog>();
  }
  void TearDown() override {
    // The dialog goes first, while the services it was built on are still installed; then the
    // globals are put back for the next test.
    dlg_.reset();
    test::UninstallServices();
    g_SettingsPath.clear();
    // A responder set by a test holds references to that test's locals, so it must not outlive the
    // test.
    ui::SetResponder({});
  }
  test::CallLog calls_;
  test::RecordingSubsystems built_;
  std::unique_ptr<MainDialog> dlg_;
};

TEST_F(LogCommands, EveryLogCommandHasItsHandler) {
  for (int id : {32806, 32826, 33035, 33110, 33037, 33040, 32821, 32994, 32906, 33019, 33028})
    EXPECT_TRUE(dlg_->m_Commands.HasHandler(id)) << id;
}

TEST_F(LogCommands, ReprintToTheLoggedPrinterAddsThePrinterRowThenTheFile) {
  // An entry is a path and a printer, parted at the last semicolon: "/a/x;y.pdf;Laser 2" gives the
  // path "/a/x;y.pdf" and the printer "Laser 2". The text "printer not set..." in the second entry
  // adds no printer row, which makes three rows from two entries.
  std::list<std::string> entries{"/a/x;y.pdf;Laser 2", "/a/z.pdf;printer not set..."};
  TakeReprintEntries(*dlg_, entries);
  // The entries are taken out of the list, so handing over the same list again would add nothing
  // twice.
  EXPECT_TRUE(entries.empty());
  const auto& rows = built_.fileList->inserted;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].path, "Laser 2.printer");
  EXPECT_EQ(rows[1].path, "/a/x;y.pdf");
  EXPECT_EQ(rows[2].path, "/a/z.pdf");
  EXPECT_EQ(dlg_->m_pFileList->GetItemText(0, 0), "Yes");
}

TEST_F(LogCommands, PopulateWithAnEmptyListSaysSo) {
  std::vector<std::string> shown;
  ui::SetResponder([&](const ui::MessageRequest& r) {
    shown.push_back(r.text);
    return ui::Answer::Ok;
  });
  dlg_->m_Commands.Run(32994);
  EXPECT_EQ(shown, std::vector<std::string>{"No files in list!, please add files to print list to add to print.log"});
}

TEST_F(LogCommands, ExportStopsTheMonitorTimerForItsTimeOnly) {
  dlg_->m_MonitorSetup.monitor = 1;
  dlg_->m_MonitorSetup.monitorSecs = 7;
  dlg_->Timers().StartMonitorTimer(7);
  // Starts as true so that the test fails if the export, and with it the hook, is never reached.
  bool runningDuringExport = true;
  // The hook runs inside the export, the one moment at which the pause can be seen; before and
  // after it the timer is running.
  built_.logs->onExport = [&] { runningDuringExport = dlg_->Timers().TimerRunning(timer_id::kMonitorTick); };
  dlg_->m_Commands.Run(32821);
  EXPECT_FALSE(runningDuringExport);
  EXPECT_TRUE(dlg_->Timers().TimerRunning(timer_id::kMonitorTick));
  // The timer comes back with the period from the setup, 7 seconds as 7000 ms.
  EXPECT_EQ(dlg_->Timers().TimerPeriod(timer_id::kMonitorTick), 7000);

  // Without monitoring no timer is started by the export.
  dlg_->KillTimer(timer_id::kMonitorTick);
  dlg_->m_MonitorSetup.monitor = 0;
  dlg_->m_Commands.Run(32821);
  EXPECT_FALSE(dlg_->Timers().TimerRunning(timer_id::kMonitorTick));
}

// The report timer on the real log services: yesterday's and last month's
// reports go to a real SMTP server, each with its text and its report file,
// once a period.
TEST_F(LogCommands, TheReportTimerMailsTheDailyAndMonthlyReportsOnce) {
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  EmailSetup mail;
  mail.smtpServer = smtp.HostText();
  mail.userName = "smtpuser";
  mail.password = "secret";
  mail.fromAddress = "tarnwick@example.com";
  mail.recipients = {"ops@example.com"};
  mail.emailDaily = 1;
  mail.emailMonthly = 1;
  ASSERT_TRUE(monitor::SaveEmailSetupIni(mail));
  // Swapping the factory does not change a dialog already built. The old one is destroyed, the
  // real log services are put in, and a new dialog is made from them.
  dlg_.reset();
  Services().logs = MakeLogServices;
  dlg_ = std::make_unique<MainDialog>();
  // The setup is given to the new dialog directly as well as saved in the ini file above.
  dlg_->m_EmailSetup = mail;

  monitor::WriteReportDates("", "");  // the bookkeeping key exists, no period recorded yet
  // The periods are yesterday as YYYY-MM-DD, 10 characters, and last month as YYYY-MM, 7
  // characters. They prefix the log lines below, so the test holds on whatever day it runs.
  const std::string day = monitor::GetReportPeriod(false), month = monitor::GetReportPeriod(true);
  ASSERT_EQ(day.size(), 10u);
  ASSERT_EQ(month.size(), 7u);
  test::WriteFile(g_SettingsPath + "print.log",
                  FormatPrintLogLine(day + " 10:00:00", 1234, "/docs/day $(x) 'q'.pdf", "2026-01-01 10:00:00",
                                     "2026-01-02 11:00:00", 3, "PDF") +
                      FormatPrintLogLine(month + "-15 09:00:00", 99, "/docs/-month.pdf", "2026-01-01 10:00:00",
                                         "2026-01-02 11:00:00", 5, "Laser"));

  // The monthly report is mailed first and the daily one second; the expected list keeps that
  // order.
  OnReportTimer(*dlg_);
  const auto sent = smtp.Messages();
  ASSERT_EQ(sent.size(), 2u) << smtp.Log();
  struct Expected {
    const char* subject;
    std::string body, file, names;
  } expected[] = {
      {"Prints Finsihed - Monthly Report", "Print Monthly Report for " + month + " attached.\r\n",
       "Print Monthly Report " + month + ".csv", "/docs/-month.pdf"},
      {"Prints Finsihed - Daily Report", "Print Daily Report for " + day + " attached.\r\n",
       "Print Daily Report " + day + ".csv", "/docs/day $(x) 'q'.pdf"},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].subject);
    EXPECT_EQ(sent[i].recipients, std::vector<std::string>{"ops@example.com"});
    mail::ParsedMail parsed;
    ASSERT_TRUE(mail::ParseMail(sent[i].data, parsed));
    EXPECT_NE(parsed.subject.find(expected[i].subject), std::string::npos) << parsed.subject;
    EXPECT_EQ(parsed.plainBody, expected[i].body);
    ASSERT_EQ(parsed.attachments.size(), 1u);
    EXPECT_EQ(parsed.attachments[0].fileName, expected[i].file);
    // In the settings folder, beside the job reports, never in the working folder.
    const std::string report = test::ReadFile(g_SettingsPath + "Reports/" + expected[i].file);
    EXPECT_FALSE(std::filesystem::exists(env().Work() + "/Reports/" + expected[i].file));
    // The attachment must equal the report file byte for byte, so nothing is changed on the way
    // through the mail.
    EXPECT_EQ(parsed.attachments[0].bytes, report);
    // Looks for one name in each report and not for the whole text: on the first of a month
    // yesterday belongs to last month too, and the monthly report then lists both files.
    EXPECT_NE(report.find(expected[i].names), std::string::npos) << report;
  }
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));

  // The same periods are not mailed twice.
  OnReportTimer(*dlg_);
  // The server's list keeps growing, so a total still at 2 means the second run sent nothing.
  EXPECT_EQ(smtp.Messages().size(), 2u);
}

}  // namespace
}  // namespace tkr
