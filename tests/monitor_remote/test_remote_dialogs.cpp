// The dialogs of the remote sources, the mail options and the list items,
// on Qt's offscreen platform; message boxes answered by the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/message_box.h"
#include "core/settings_folder.h"
#include "monitor/dialogs/email_options_dialog.h"
#include "monitor/dialogs/list_item_dialogs.h"
#include "monitor/dialogs/pop_ftp_dialog.h"
#include "tests/monitor_remote/recording_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"

namespace tkr::monitor {
namespace {

class RemoteDialogTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r);
      return answer;
    });
  }
  void TearDown() override { ui::SetResponder({}); }
  std::vector<ui::MessageRequest> messages;
  ui::Answer answer = ui::Answer::Ok;
};

TEST_F(RemoteDialogTest, SourceDialogModesAndSaveAndExit) {
  MonitorPopFtp fields;
  PopFtpDialog dialog(fields);
  for (bool jobx : {true, false}) {
    dialog.jobxMode = jobx;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.pop3Active->isHidden(), jobx);
    EXPECT_EQ(dialog.ftpActive->isHidden(), jobx);
    EXPECT_EQ(dialog.fileType->isHidden(), !jobx);
    EXPECT_EQ(dialog.ftpGroup->title() == "FTP setup", jobx);
  }
  dialog.ftpAddress->setText("ftp://files.example.com");
  dialog.pop3Server->setText("ssl:pop.example.com:995");
  dialog.OnSaveAndExit();
  EXPECT_EQ(fields.ftpAddress, "files.example.com");
  EXPECT_EQ(fields.pop3Server, "ssl:pop.example.com:995");
  dialog.ftpAddress->setText("ftps://files.example.com");
  dialog.OnSaveAndExit();
  EXPECT_EQ(fields.ftpAddress, "ftps://files.example.com");  // TLS is kept
}

TEST_F(RemoteDialogTest, SourceDialogSavesAndLoadsJobxFiles) {
  MonitorPopFtp fields;
  PopFtpDialog dialog(fields);
  dialog.jobxMode = true;
  dialog.OnInitDialog();
  std::string path = env().Path("s.jobx");
  dialog.chooseSaveJobx = [&] { return std::optional<std::string>(path); };
  dialog.chooseOpenJobx = [&] { return std::optional<std::string>(path); };
  dialog.ftpAddress->setText("files.example.com");
  dialog.ftpPassword->setText("secret");
  dialog.OnSaveJobxAs();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().caption, "JobX Parameters Saved OK");
  EXPECT_EQ(test::ReadFile(path).find("secret"), std::string::npos);

  MonitorPopFtp other;
  PopFtpDialog second(other);
  second.chooseOpenJobx = [&] { return std::optional<std::string>(path); };
  second.OnInitDialog();
  second.OnLoadJobx();
  EXPECT_EQ(second.ftpAddress->text().toStdString(), "files.example.com");
  EXPECT_EQ(second.ftpPassword->text().toStdString(), "secret");
  second.chooseOpenJobx = [&] { return std::optional<std::string>(env().Path("none.jobx")); };
  second.OnLoadJobx();
  EXPECT_EQ(messages.back().caption, "Can't read jobX parameters file.");
}

TEST_F(RemoteDialogTest, TestConnectionChecksPop3AndTrustsANewSftpHostKey) {
  test::Pop3TestServer pop(env().Path("pop"));
  test::SshTestServer ssh(env().Path("ssh"));
  ASSERT_TRUE(pop.Ready() && ssh.Ready());
  MonitorPopFtp fields;
  PopFtpDialog dialog(fields);
  dialog.OnInitDialog();
  dialog.pop3Server->setText(QString::fromStdString(pop.HostText()));
  dialog.pop3Login->setText("mailuser");
  dialog.pop3Password->setText("secret");
  dialog.ftpAddress->setText(QString::fromStdString(ssh.HostText()));
  dialog.ftpLogin->setText(QString::fromStdString(ssh.User()));
  dialog.sftp->setChecked(true);
  dialog.pemFile->setText(QString::fromStdString(ssh.ClientKey()));
  answer = ui::Answer::Yes;
  dialog.OnTestConnection();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].text, "Connected to pop3 ok");
  EXPECT_NE(messages[1].text.find("SHA256:"), std::string::npos) << messages[1].text;
  EXPECT_NE(messages[2].text.find("ok"), std::string::npos) << messages[2].text;
  EXPECT_EQ(test::ReadFile(env().Settings() + "known_hosts"), ssh.KnownHostsLine());
  EXPECT_EQ(dialog.pop3Server->text().toStdString(), pop.HostText());

  messages.clear();
  dialog.pop3Password->setText("wrong");
  dialog.ftpAddress->clear();
  dialog.OnTestConnection();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.starts_with("pop3 connection error, check your settings")) << messages[0].text;
}

TEST_F(RemoteDialogTest, EmailOptionsListSaveAndTestMailErrorLog) {
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  EmailSetup setup;
  test::RecordingHost host;
  EmailOptionsDialog dialog(setup, host);
  dialog.OnInitDialog();
  for (const char* r : {"b@example.com", "a@example.com", "c@example.com"}) {
    dialog.recipients->setEditText(r);
    dialog.OnAdd();
  }
  EXPECT_EQ(dialog.recipients->itemText(0).toStdString(), "a@example.com");  // kept sorted
  dialog.recipients->setCurrentIndex(2);
  dialog.OnDel();  // the last: the one before it is selected
  EXPECT_EQ(dialog.recipients->count(), 2);
  EXPECT_EQ(dialog.recipients->currentIndex(), 1);
  EXPECT_EQ(setup.recipients, (std::vector<std::string>{"b@example.com", "a@example.com"}));

  dialog.smtpServer->setText(QString::fromStdString(smtp.HostText()));
  dialog.userName->setText("smtpuser");
  dialog.password->setText("bad-secret");
  dialog.fromAddress->setText("tarnwick@example.com");
  std::string shownLog;
  dialog.showErrorLog = [&](const std::string& text) { shownLog = text; };
  answer = ui::Answer::Yes;
  dialog.OnSendTest();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Email SMTP Error");
  EXPECT_NE(messages[0].text.find("message not sent to: "), std::string::npos);
  EXPECT_NE(shownLog.find("535"), std::string::npos) << shownLog;
  EXPECT_EQ(shownLog.find("> AUTH"), std::string::npos);
  EXPECT_EQ(shownLog.find("bad-secret"), std::string::npos);

  dialog.password->setText("secret");
  dialog.OnSendTest();
  EXPECT_EQ(messages.back().text, "Message(s) Sent Successfully.");
  EXPECT_EQ(smtp.Messages().size(), 2u);

  EXPECT_TRUE(dialog.OnSaveClose());
  EmailSetup reloaded;
  ASSERT_EQ(LoadEmailSetupIni(reloaded), 0);
  EXPECT_EQ(reloaded.recipients, (std::vector<std::string>{"a@example.com", "b@example.com"}));
  EXPECT_EQ(reloaded.password, "secret");
}

TEST_F(RemoteDialogTest, ListItemDialogs) {
  HttpListItem web;
  HttpAddressDialog http(web);
  http.address->setText("HTTP://example.com/a.pdf");
  EXPECT_FALSE(http.OnAddExit());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Warning! address must start with http:// or https://");
  http.address->setText("https://example.com/a.pdf");
  http.downloadToDisk->setChecked(true);
  EXPECT_TRUE(http.OnAddExit());
  EXPECT_TRUE(web.downloadToDisk);

  FtpFileEntry entry;
  FtpFileDialog ftp(entry);
  ftp.address->setText("ftp.example.com");
  ftp.remoteFile->setText("/in/a.pdf");
  ftp.login->setText("u");
  ftp.password->setText("p");
  ftp.OnSaveAndAdd();
  EXPECT_FALSE(entry.cancelled);
  EXPECT_EQ(entry.ComposeAddress(), "ftp://u:p@ftp.example.com/in/a.pdf");
}

}  // namespace
}  // namespace tkr::monitor
