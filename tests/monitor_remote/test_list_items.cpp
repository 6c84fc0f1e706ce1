// Web, FTP and SFTP addresses in the main list, downloaded against servers on
// loopback.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <thread>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "monitor/remote/ftp_item.h"
#include "monitor/remote/item_passwords.h"
#include "monitor/remote/http_item.h"
#include "platform/ui/message_pump.h"
#include "tests/monitor_remote/recording_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace tkr::monitor {
namespace {

// A host whose pump runs the Qt event loop, as the main window's does.
class WindowHost : public test::RecordingHost {
 public:
  void PumpMessages() override {
    test::RecordingHost::PumpMessages();
    ui::PumpMessages();
  }
};

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class ListItemTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    g_bStop = false;
  }
  void TearDown() override { g_bStop = false; }
  std::string Temp() { return env().Settings() + "Temp"; }
  WindowHost host;
};

TEST_F(ListItemTest, HttpNamesCodesAndTheAddressCheck) {
  test::HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  test::WriteFile(web.Docs() + "/a.pdf", "%PDF-web");
  HttpListItem item;
  std::string path = item.DownloadHttpFile(web.Url("/a.pdf?x=1&y=2"), host);
  EXPECT_EQ(path, Temp() + "/a.pdf_x=1&y=2");
  EXPECT_EQ(test::ReadFile(path), "%PDF-web");
  EXPECT_EQ(item.lastDownloadCode, 200);

  item.extension = ".html";
  EXPECT_EQ(item.DownloadHttpFile(web.Url("/moved"), host), "");
  EXPECT_EQ(item.lastDownloadCode, 301);
  EXPECT_EQ(item.DownloadHttpFile(web.Url("/missing.pdf"), host), "");
  EXPECT_EQ(item.lastDownloadCode, 404);
  EXPECT_EQ(FilesIn(Temp()), std::vector<std::string>{"a.pdf_x=1&y=2"});
  EXPECT_EQ(item.LocalName("http://h/docs/"), ".html");

  for (const char* bad : {"HTTP://h/a.pdf", "ftp://h/a.pdf", "h/a.pdf"}) EXPECT_FALSE(HttpListItem::AddressAccepted(bad));
  EXPECT_TRUE(HttpListItem::AddressAccepted("https://h/a.pdf"));
}

TEST_F(ListItemTest, HttpKeepsTheWindowRunningAndStopLeavesNoFile) {
  test::HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  HttpListItem item;
  std::string path = item.DownloadHttpFile(web.Url("/slow"), host);
  EXPECT_EQ(fs::file_size(path), 200u * 1024u);
  EXPECT_GE(ticks, 5);  // the window's timers ran during the download

  // A stop request mid-body: no file, neither whole nor partial.
  fs::remove(path);
  QTimer::singleShot(300, [this] { host.stop = true; });
  EXPECT_EQ(item.DownloadHttpFile(web.Url("/slow"), host), "");
  EXPECT_EQ(item.lastDownloadCode, 0);
  EXPECT_TRUE(FilesIn(Temp()).empty());
}

TEST(FtpItemAddresses, SplitIntoTheirParts) {
  struct Case {
    std::string address;
    bool sftp;
    std::string key, login, password, host, remote;
  } cases[] = {
      {"ftp://files.example.com/docs/a.pdf", false, "", "", "", "files.example.com", "/docs/a.pdf"},
      {"ftp://u:secret@files.example.com/docs/a.pdf", false, "", "u", "secret", "files.example.com", "/docs/a.pdf"},
      {"sftp://pem:/keys/id.pem;me:pw@host/in/a.pdf", true, "/keys/id.pem", "me", "pw", "host", "/in/a.pdf"},
      {"ftp://u@host:2121/a.pdf", false, "", "u", "", "host:2121", "/a.pdf"},
      {"ftp://u:p:w@host/a.pdf", false, "", "u", "p:w", "host", "/a.pdf"},
      {"ftp://hostonly", false, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    FtpItemAddress a = ParseFtpItemAddress(c.address);
    EXPECT_EQ(a.sftp, c.sftp) << c.address;
    EXPECT_EQ(a.keyFile, c.key) << c.address;
    EXPECT_EQ(a.login, c.login) << c.address;
    EXPECT_EQ(a.password, c.password) << c.address;
    EXPECT_EQ(a.host, c.host) << c.address;
    EXPECT_EQ(a.remotePath, c.remote) << c.address;
  }
  EXPECT_EQ(MaskedItemAddress("ftp://u:secret@h/a.pdf").find("secret"), std::string::npos);
  FtpFileEntry entry;
  entry.address = "ftp://h";
  entry.login = "u";
  entry.password = "p";
  entry.remoteFile = "docs/a.pdf";
  EXPECT_EQ(entry.ComposeAddress(), "ftp://u:p@h/docs/a.pdf");
  entry.useSftp = 1;
  entry.keyFile = "/k.pem";
  EXPECT_EQ(entry.ComposeAddress(), "sftp://pem:/k.pem;u:p@h/docs/a.pdf");
}

TEST_F(ListItemTest, ARowWithoutPasswordTakesTheStoredOne) {
  struct Case {
    bool sftp;
    const char *server, *login, *key, *path, *address;
  };
  const Case cases[] = {
      {false, "h:21", "u", "", "/docs/a.pdf", "ftp://u@h:21/docs/a.pdf"},
      {false, "ftp://h/", "", "", "//docs//a.pdf", "ftp://h/docs/a.pdf"},
      {false, "h", "me@work:x", "", "a b.pdf", "ftp://me%40work%3Ax@h/a b.pdf"},
      {true, "h", "u", "/k.pem", "docs/a.pdf", "sftp://pem:/k.pem;u@h/docs/a.pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ItemAddressWithoutPassword(c.sftp, c.server, c.login, c.key, c.path), c.address) << c.address;
  EXPECT_EQ(PercentDecode("me%40work%3Ax"), "me@work:x");

  test::FtpTestServer ftp(env().Path("ftp"), test::FtpTestServer::Mode::kNormal, "u@x", "s3cret;:@");
  ASSERT_TRUE(ftp.Ready());
  test::WriteFile(ftp.Root() + "/docs/a.pdf", "%PDF-ftp");
  const std::string address = ItemAddressWithoutPassword(false, ftp.HostText(), "u@x", "", "/docs/a.pdf");
  EXPECT_EQ(address.find("s3cret"), std::string::npos);
  FtpFileEntry entry;
  entry.DownloadFile(address, host);  // nothing stored: the login is refused
  EXPECT_NE(entry.downloadError, "");
  std::string why;
  ASSERT_TRUE(StoreItemPassword(false, "u@x", ftp.HostText(), "s3cret;:@", &why)) << why;
  entry.DownloadFile(address, host);
  EXPECT_EQ(entry.downloadError, "");
  EXPECT_EQ(test::ReadFile(entry.downloadedFile), "%PDF-ftp");
  EXPECT_EQ(test::ReadFile(std::getenv("TARNWICK_REGISTRY")).find("s3cret"), std::string::npos);
  EXPECT_EQ(host.Everything().find("s3cret"), std::string::npos);
}

TEST_F(ListItemTest, FtpItemDownloadsAndNamesItsFailures) {
  test::FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  test::WriteFile(ftp.Root() + "/docs/a.pdf", "%PDF-ftp");
  FtpFileEntry entry;
  std::string base = "ftp://u:secret@" + ftp.HostText();
  entry.DownloadFile(base + "/docs/a.pdf", host);
  EXPECT_EQ(entry.downloadError, "");
  EXPECT_EQ(entry.downloadedFile, Temp() + "/a.pdf");
  EXPECT_EQ(test::ReadFile(entry.downloadedFile), "%PDF-ftp");

  entry.DownloadFile(base + "/docs/none.pdf", host);
  EXPECT_EQ(entry.downloadError, "The File specified could not be found. Check your spelling and try again!!");
  EXPECT_EQ(entry.downloadedFile, "");
  entry.DownloadFile("ftp://u:secret@127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/a.pdf", host);
  EXPECT_TRUE(entry.downloadError.starts_with("Could not connect to ftp server!!")) << entry.downloadError;

  std::string logs = test::ReadFile(env().Settings() + "ftp.log") + test::ReadFile(env().Settings() + "ftp-error.log");
  EXPECT_NE(logs.find("The File specified could not be found"), std::string::npos);
  EXPECT_NE(logs.find("Could not connect to ftp server"), std::string::npos);
  EXPECT_EQ((logs + host.Everything() + entry.downloadError).find("secret"), std::string::npos);
}

TEST_F(ListItemTest, StopMidTransferLeavesNoFileUnderItsName) {
  test::FtpTestServer ftp(env().Path("ftp"), test::FtpTestServer::Mode::kThrottled);
  ASSERT_TRUE(ftp.Ready());
  test::WriteFile(ftp.Root() + "/big.pdf", std::string(1024 * 1024, 'x'));
  std::thread stopper([&] {
    // The file is written without a name until it is whole: the pumping
    // says the transfer (20 kB a second) is under way.
    test::WaitUntil([&] { return host.pumps.load() > 0; }, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    host.stop = true;
  });
  FtpFileEntry entry;
  entry.DownloadFile("ftp://u:secret@" + ftp.HostText() + "/big.pdf", host);
  stopper.join();
  EXPECT_FALSE(entry.downloadError.empty());
  EXPECT_EQ(entry.downloadedFile, "");
  for (const std::string& f : FilesIn(Temp())) EXPECT_TRUE(f.starts_with(".")) << f;
  EXPECT_GT(host.pumps.load(), 0);
  EXPECT_FALSE(FtpEntryBusy());
}

TEST_F(ListItemTest, SftpItemChecksTheHostKeyAndTakesPathsFromTheLoginFolder) {
  test::SshTestServer ssh(env().Path("ssh"));
  ASSERT_TRUE(ssh.Ready());
  test::WriteFile(ssh.Files() + "/in/a.pdf", "%PDF-sftp");
  // SFTP item paths are relative to the login folder.
  std::string relative = fs::relative(ssh.Files() + "/in/a.pdf", ssh.LoginFolder()).string();
  std::string address = "sftp://pem:" + ssh.ClientKey() + ";" + ssh.User() + ":x@" + ssh.HostText() + "/" + relative;
  FtpFileEntry entry;
  entry.DownloadFile(address, host);
  EXPECT_TRUE(entry.downloadError.starts_with("SFTP Connect error: ")) << entry.downloadError;
  EXPECT_NE(entry.downloadError.find("is not known"), std::string::npos);
  EXPECT_NE(test::ReadFile(env().Settings() + "ftp-error.log").find("unknown SSH host key SHA256:"), std::string::npos);
  test::WriteFile(env().Settings() + "known_hosts", ssh.KnownHostsLine());
  entry.DownloadFile(address, host);
  EXPECT_EQ(entry.downloadError, "");
  EXPECT_EQ(test::ReadFile(entry.downloadedFile), "%PDF-sftp");
  entry.DownloadFile("sftp://" + ssh.User() + ":wrong@" + ssh.HostText() + "/" + relative, host);
  EXPECT_EQ(entry.downloadError, "SFTP Login/Password error");
}

}  // namespace
}  // namespace tkr::monitor
