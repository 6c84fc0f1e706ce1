// The service setup (235) and service logging (234) dialogs: what the user
// types reaches the service runner's settings file, and a file the setup
// cannot use is never written.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <string>
#include <vector>

#include "settings/dialogs/service_dialogs.h"
#include "core/message_box.h"
#include "core/string_table.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
using namespace tkr::test;

namespace {

// Drives the setup and logging dialogs through their widgets and handlers, as a user's typing and
// clicks would. Each test has its own TKVNTService.ini path, and the responder set in SetUp
// answers Ok to messages and keeps their texts in shown_, so a silent save can be told from a
// reported error. The setup tests call OnInitDialog, change fields, then call OnOK and compare the
// file on disk. The logging test runs its dialog modally instead.
class ServiceDialogs : public IsolatedTest {
 protected:
  void SetUp() override {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown_.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  // The responder holds a pointer to this fixture, so it is removed before the fixture is
  // destroyed.
  void TearDown() override { ui::SetResponder({}); }
  std::string Ini() { return env().Path("TKVNTService.ini"); }
  std::vector<std::string> shown_;
};

}  // namespace

TEST_F(ServiceDialogs, SetupShowsAndSavesTheFileLines) {
  WriteFile(Ini(),
            "[Settings]\r\nAccountUsername = \"olduser\"\r\nAccountPassword = \r\n[Process0]\r\n"
            "CommandLine = REGISTRY\r\nWorkingDir = REGISTRY\r\nUserInterface = No\r\n");
  ServiceSetup d(Ini());
  d.OnInitDialog();
  EXPECT_EQ(d.m_editUser->text().toStdString(), "olduser");
  EXPECT_EQ(d.m_editCommand->text().toStdString(), "REGISTRY");
  EXPECT_EQ(d.m_editPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(d.m_checkUi->isChecked());

  d.OnUseCurrentUser();
  EXPECT_EQ(d.m_editUser->text().toStdString(), ::getpwuid(::geteuid())->pw_name);
  d.m_editCommand->setText("/opt/tr/TarnwickRovadididi -FS");
  d.m_checkUi->setChecked(true);
  d.OnOK();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_TRUE(shown_.empty());
  std::string text = ReadFile(Ini());
  EXPECT_NE(text.find("CommandLine = \"/opt/tr/TarnwickRovadididi -FS\"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("UserInterface = Yes\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("AccountUsername = \"") + ::getpwuid(::geteuid())->pw_name + "\"\r\n"),
            std::string::npos);
}

TEST_F(ServiceDialogs, SetupOfAMissingFileSaysSoAndStaysOpen) {
  ServiceSetup d(Ini());
  d.OnInitDialog();
  // -1 is neither Rejected (0) nor Accepted (1), so finding it unchanged after OnOK shows that the
  // dialog was not ended either way.
  d.setResult(-1);
  d.m_editCommand->setText("/opt/x");
  d.OnOK();
  EXPECT_EQ(d.result(), -1) << "the dialog ended";
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], LoadString(str::kServiceIniReadError));
  EXPECT_EQ(ReadFile(Ini()), "");
}

TEST_F(ServiceDialogs, LoggingTakesThePortTyped) {
  ServiceLoggingDialog d;
  d.m_nPort = 2100;
  // DoModal blocks, so the answer is queued first; the zero timer fires once the dialog's own
  // event loop runs.
  QTimer::singleShot(0, &d, [&] {
    EXPECT_EQ(d.m_editPort->value(), 2100);
    d.m_editPort->setValue(2345);
    d.OnOK();
  });
  EXPECT_EQ(d.DoModal(), QDialog::Accepted);
  EXPECT_EQ(d.m_nPort, 2345);
}
