// The POP3 source against dovecot on loopback.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings_folder.h"
#include "monitor/remote/pop3_source.h"
#include "tests/monitor_remote/recording_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/other_user.h"

namespace fs = std::filesystem;

namespace tkr::monitor {
namespace {

std::string Percent(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// A mail with a plain body and one attachment per name.
std::string Mail(const std::string& subject, const std::vector<std::string>& names, bool html = false) {
  std::string m = "From: Sender <sender@example.com>\r\nTo: box@example.com\r\nSubject: " + subject +
                  "\r\nDate: Wed, 16 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                  "Content-Type: multipart/mixed; boundary=\"BND\"\r\n\r\n";
  if (html) {
    m += "--BND\r\nContent-Type: multipart/alternative; boundary=\"ALT\"\r\n\r\n"
         "--ALT\r\nContent-Type: text/plain\r\n\r\nplain text\r\n"
         "--ALT\r\nContent-Type: text/html\r\n\r\n<p>html text</p>\r\n--ALT--\r\n";
  } else {
    m += "--BND\r\nContent-Type: text/plain\r\n\r\nthe body\r\n";
  }
  for (const std::string& n : names)
    m += "--BND\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename*=UTF-8''" + Percent(n) +
         "\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0x\r\n";
  return m + "--BND--\r\n";
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

class Pop3SourceTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    fs::create_directories(Target());
  }
  std::string Target() { return env().Path("target"); }
  Pop3SourceSettings Settings(const test::Pop3TestServer& pop) {
    Pop3SourceSettings s;
    s.address = "box@example.com";
    s.server = pop.HostText();
    s.login = "mailuser";
    s.password = "secret";
    s.target = Target();
    return s;
  }
  test::RecordingHost host;
};

TEST_F(Pop3SourceTest, ThresholdFiveOfTwelveLeavesSeven) {
  test::Pop3TestServer pop(env().Path("pop"));
  ASSERT_TRUE(pop.Ready());
  for (int i = 0; i < 12; ++i) pop.Deliver(Mail("mail " + std::to_string(i), {"a" + std::to_string(i) + ".pdf"}));
  Pop3SourceSettings s = Settings(pop);
  s.threshold = 5;
  Pop3Download download(host);
  download.Run(s, false);
  EXPECT_EQ(download.MailsRemoved(), 5);
  EXPECT_EQ(pop.MailCount(), 7) << host.Everything();
  EXPECT_EQ(FilesIn(Target()).size(), 5u);
  EXPECT_EQ(host.EmailLog().size(), 5u);
  EXPECT_EQ(host.Everything().find("secret"), std::string::npos);
}

TEST_F(Pop3SourceTest, SubjectFilterKeepsMailsThatDoNotMatch) {
  test::Pop3TestServer pop(env().Path("pop"));
  ASSERT_TRUE(pop.Ready());
  pop.Deliver(Mail("Invoice 1", {"i1.pdf"}));
  pop.Deliver(Mail("holiday photos", {"p.pdf"}));
  pop.Deliver(Mail("invoice lower case", {"i2.pdf"}));  // the filter is case-sensitive
  Pop3SourceSettings s = Settings(pop);
  s.subjectFilter = "Invoice";
  auto shared = std::make_shared<test::RecordingHost>();
  EXPECT_EQ(RunPop3Download(shared, s, false), SourceRun::kFinished);
  EXPECT_EQ(FilesIn(Target()), std::vector<std::string>{"i1.pdf"});
  EXPECT_EQ(pop.MailCount(), 2);
}

TEST_F(Pop3SourceTest, AttachmentNamesLandAsDistinctFilesInsideTheTarget) {
  test::Pop3TestServer pop(env().Path("pop"));
  ASSERT_TRUE(pop.Ready());
  pop.Deliver(Mail("Names: <x>", {"../../x", "/etc/passwd", "a\\b", "", "same.pdf", "same.pdf", ".hidden"}, true));
  Pop3SourceSettings s = Settings(pop);
  s.saveMessage = true;
  s.saveTextBody = true;
  Pop3Download download(host);
  download.Run(s, false);
  EXPECT_EQ(FilesIn(Target()), (std::vector<std::string>{"!!! Names x.rtf", "!!! Names x.txt", "_hidden", "attachment",
                                                         "b", "passwd", "same-1.pdf", "same.pdf", "x"}))
      << host.Everything();
  EXPECT_FALSE(fs::exists(env().Root() + "/x"));
  std::string body = test::ReadFile(Target() + "/!!! Names x.txt");
  EXPECT_EQ(body.substr(0, body.find("\n\n")),
            "From: Sender <sender@example.com>\nSent: 16/12/2026\nTo: box@example.com\nSubject: Names: <x>");
  EXPECT_NE(body.find("plain text"), std::string::npos);
  EXPECT_EQ(pop.MailCount(), 0);
}

TEST_F(Pop3SourceTest, AnUnwritableTargetKeepsEveryMailAndWritesErrorLines) {
  test::Pop3TestServer pop(env().Path("pop"));
  ASSERT_TRUE(pop.Ready());
  pop.Deliver(Mail("one", {"1.pdf"}));
  pop.Deliver(Mail("two", {"2.pdf"}));
  Pop3SourceSettings s = Settings(pop);
  test::ChownTree(Target());
  fs::permissions(env().Root(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(Target(), fs::perms::owner_read | fs::perms::owner_exec);
  int status = test::RunAsOtherUser([&] {
    test::RecordingHost child;
    Pop3Download download(child);
    download.Run(s, false);
    if (download.MailsRemoved() != 0) return 1;
    if (child.AppLog().size() != 2) return 2;
    if (child.AppLog()[0].find("stays on the server") == std::string::npos) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pop.MailCount(), 2) << pop.Log();
  EXPECT_TRUE(FilesIn(Target()).empty());
}

TEST_F(Pop3SourceTest, AWrongPasswordSavesNothingAndSaysSo) {
  test::Pop3TestServer pop(env().Path("pop"));
  ASSERT_TRUE(pop.Ready());
  pop.Deliver(Mail("one", {"1.pdf"}));
  Pop3SourceSettings s = Settings(pop);
  s.password = "not-it";
  Pop3Download download(host);
  download.Run(s, false);
  EXPECT_EQ(host.Statuses().back(), "Connection failed: box@example.com");
  EXPECT_EQ(pop.MailCount(), 1);
  EXPECT_EQ(host.Everything().find("not-it"), std::string::npos);
}

TEST(MailSubjects, CleanedForFileNames) {
  EXPECT_EQ(CleanSubject("Re: a/b\\c <d> \"e\" f? g* |h\t\x01"), "Re abc d e f g h");
  EXPECT_EQ(CleanSubject(std::string(300, 'x')).size(), 255u);
  EXPECT_EQ(CleanSubject("Gr\xc3\xbc\xc3\x9f" "e"), "Gr\xc3\xbc\xc3\x9f" "e");
}

}  // namespace
}  // namespace tkr::monitor
