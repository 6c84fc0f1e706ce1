// The ".jobx" file and the mail and FTP source record.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings_folder.h"
#include "monitor/remote/jobx_file.h"
#include "tests/monitor_remote/recording_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"

namespace fs = std::filesystem;

namespace tkr::monitor {
namespace {

// Saves and loads the source record of a .jobx file, tests a mail login and runs a whole file
// against POP3 and FTP servers on loopback. The format has no field names: each line carries the
// prefix FTP or EMAIL, and its place among the lines of that prefix decides which field it fills.
// Writer and reader must therefore agree on the order, including lines for values that are zero.
// The fixture sets the process-wide settings path, since fetched documents land in the Temp folder
// below it.
class JobxTest : public test::IsolatedTest {
 protected:
  void SetUp() override { g_SettingsPath = env().Settings(); }
  std::string File() { return env().Path("a.jobx"); }
};

TEST_F(JobxTest, BlocksAreWrittenOnlyWhenTheirServerIsSet) {
  MonitorPopFtp f;
  // With neither server set, saving still succeeds and leaves an empty file.
  ASSERT_TRUE(SaveJobxParameters(File(), f));
  EXPECT_EQ(test::ReadFile(File()), "");

  f.ftpAddress = "ftps://files.example.com:2121";
  f.ftpLogin = "u";
  f.ftpPassword = "secret";
  f.ftpDirectory = "/in";
  f.ftpThreshold = "3";
  f.keepStructure = 1;
  f.fileType = ".pdf";
  f.sftp = 0;
  f.pemFile = "/k.pem";
  ASSERT_TRUE(SaveJobxParameters(File(), f));
  std::string text = test::ReadFile(File());
  EXPECT_TRUE(text.starts_with("FTP;ftps://files.example.com:2121\r\nFTP;u\r\nFTP;ENC1:")) << text;
  // After the password come folder, threshold and keepStructure, and zeros are written too.
  // Leaving one out would move each later value, such as .pdf and the key file, into the wrong
  // field.
  EXPECT_TRUE(text.ends_with("\r\nFTP;/in\r\nFTP;3\r\nFTP;1\r\nFTP;0\r\nFTP;0\r\nFTP;0\r\nFTP;.pdf\r\nFTP;0\r\nFTP;/k.pem\r\n"))
      << text;
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("EMAIL;"), std::string::npos);

  MonitorPopFtp back;
  // Mail values are filled in before loading to show that a file without EMAIL lines leaves that
  // half of the record as it was.
  back.pop3Server = "kept.example.com";
  back.pop3Active = 1;
  ASSERT_TRUE(LoadJobxParameters(File(), back));
  EXPECT_EQ(back.ftpPassword, "secret");
  EXPECT_EQ(back.ftpAddress, f.ftpAddress);
  EXPECT_EQ(back.keepStructure, 1);
  EXPECT_EQ(back.pemFile, "/k.pem");
  EXPECT_EQ(back.pop3Server, "kept.example.com");  // no EMAIL lines: mail fields unchanged
  EXPECT_EQ(back.pop3Active, 1);
}

TEST_F(JobxTest, ReaderCountsEachPrefixAndSkipsWhatItDoesNotKnow) {
  // The prefixes are mixed to show that each has its own count: login is the second FTP line
  // although an EMAIL line stands before it. Invoice is the eighth EMAIL line and becomes the
  // subject filter; the ninth has no field and is dropped. The first line ends in a bare line
  // feed, which is accepted as well.
  test::WriteFile(File(),
                  "FTP;ftp.example.com\nEMAIL;box@example.com\r\nFTP;login\r\nEMAIL;ssl:pop.example.com:995\r\n"
                  "junk line\r\nEMAIL;mailer\r\nEMAIL;plainpw\r\nEMAIL;5\r\nEMAIL;1\r\nEMAIL;x\r\nEMAIL;Invoice\r\n"
                  "EMAIL;surplus\r\nemail;lower case is another line\r\n");
  MonitorPopFtp f;
  ASSERT_TRUE(LoadJobxParameters(File(), f));
  EXPECT_EQ(f.ftpAddress, "ftp.example.com");
  EXPECT_EQ(f.ftpLogin, "login");
  EXPECT_EQ(f.email, "box@example.com");
  EXPECT_EQ(f.pop3Server, "ssl:pop.example.com:995");
  EXPECT_EQ(f.pop3Password, "plainpw");  // an older plain value is taken as it is
  EXPECT_EQ(f.pop3Threshold, "5");
  EXPECT_EQ(f.printMessage, 1);
  EXPECT_EQ(f.messageText, 0);  // not a number
  EXPECT_EQ(f.subjectFilter, "Invoice");

  MonitorPopFtp untouched;
  untouched.email = "same";
  // A file that cannot be read yields an error text and must not touch the record, so the caller
  // keeps its current values.
  JobxLoad missing = LoadJobxParameters(env().Path("none.jobx"), untouched);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error, "Can't read jobX parameters file.");
  EXPECT_EQ(untouched.email, "same");
}

TEST(SourceRecordTexts, FtpSchemesAndProviderServers) {
  EXPECT_EQ(CleanFtpAddress("ftp://files.example.com"), "files.example.com");
  // The plain ftp scheme is removed wherever it occurs, not just at the start. The ftps and sftp
  // schemes stay because they choose the kind of connection.
  EXPECT_EQ(CleanFtpAddress("ftp://a ftp://b"), "a b");
  EXPECT_EQ(CleanFtpAddress("ftps://files.example.com"), "ftps://files.example.com");
  EXPECT_EQ(CleanFtpAddress("sftp://files.example.com"), "sftp://files.example.com");
  // A known provider given without a port gets TLS from the first byte on 995, while an ordinary
  // host with port 110 stays plain.
  net::MailServer provider = Pop3Server("pop.gmail.com");
  EXPECT_EQ(provider.security, net::Security::kImplicit);
  EXPECT_EQ(provider.port, 995);
  net::MailServer plain = Pop3Server("mail.example.com:110");
  EXPECT_EQ(plain.security, net::Security::kPlain);
  EXPECT_EQ(plain.port, 110);
}

TEST_F(JobxTest, TestConnectionAndOpeningAJobxFileRunBothSources) {
  test::Pop3TestServer pop(env().Path("pop"));
  test::FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(pop.Ready() && ftp.Ready());
  // A mail with a text part and one PDF attachment; the attachment's name, m.pdf, is what should
  // arrive.
  pop.Deliver("From: a@example.com\r\nTo: b@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
              "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
              "--B\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"m.pdf\"\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0x\r\n--B--\r\n");
  test::WriteFile(ftp.Root() + "/in/f.pdf", "%PDF-ftp");

  MonitorPopFtp f;
  f.pop3Server = pop.HostText();
  f.pop3Login = "mailuser";
  f.pop3Password = "wrong";
  std::string error;
  // 2 stands for a refused login and comes with an error text; 0 means the login worked.
  EXPECT_EQ(TestPop3Connection(f, error), 2);
  EXPECT_FALSE(error.empty());
  f.pop3Password = "secret";
  EXPECT_EQ(TestPop3Connection(f, error), 0) << error;

  f.ftpAddress = ftp.HostText();
  f.ftpLogin = "u";
  f.ftpPassword = "secret";
  f.ftpDirectory = "/in";
  // RunJobxFile works from the file, so both sources have to be saved first; the record it is
  // given starts out empty.
  ASSERT_TRUE(SaveJobxParameters(File(), f));
  auto host = std::make_shared<test::RecordingHost>();
  host->monitoring = false;  // a ".jobx" source runs whatever the monitoring switch says
  MonitorPopFtp opened;
  ASSERT_TRUE(RunJobxFile(File(), opened, host));
  std::vector<std::string> files;
  // Both sources deliver into the same Temp folder, so one listing shows whether each of them ran.
  for (const auto& e : fs::directory_iterator(env().Settings() + "Temp")) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"f.pdf", "m.pdf"})) << host->Everything();
  // The fetched mail must be gone from the mailbox, or the next run would deliver it again.
  EXPECT_EQ(pop.MailCount(), 0);
}

}  // namespace
}  // namespace tkr::monitor
