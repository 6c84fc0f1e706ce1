// Downloads that never end: an FTP file, a web document and a mail that
// their servers (real ones, on loopback) send without end stop at the
// download limit, fail with its text, leave nothing behind, and keep this
// process's memory bounded while they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/settings_folder.h"
#include "monitor/remote/ftp_item.h"
#include "monitor/remote/ftp_source.h"
#include "monitor/remote/http_item.h"
#include "monitor/remote/local_names.h"
#include "monitor/remote/pop3_source.h"
#include "tests/monitor_remote/recording_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"

namespace fs = std::filesystem;

namespace tkr::monitor {
namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

struct Watched {
  double seconds = 0;
  long growthKb = 0;     // the highest resident size seen, above the start
  bool peerEnded = false;  // the watch had to end the peer
};

// Runs `work` and watches it: when it has not ended after `limitSeconds`, or
// this process grew by more than `boundKb`, the peer is ended (`endPeer`),
// so that a client without a limit fails the test instead of filling the
// machine.
Watched RunWatched(const std::function<void()>& work, const std::function<void()>& endPeer,
                   long boundKb = 96 * 1024, int limitSeconds = 15) {
  Watched w;
  const long start = ResidentKb();
  const auto began = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    w.growthKb = std::max(w.growthKb, ResidentKb() - start);
    const bool late = std::chrono::steady_clock::now() - began > std::chrono::seconds(limitSeconds);
    if (!w.peerEnded && (late || w.growthKb > boundKb)) {
      w.peerEnded = true;
      endPeer();
    }
  }
  worker.join();
  w.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return w;
}

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> out;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char* kLimitText = "larger than the download limit of 1 MB";

class DownloadLimitTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    fs::create_directories(Target());
    SetDownloadLimitMb(1);
  }
  void TearDown() override { SetDownloadLimitMb(0); }
  std::string Target() { return env().Path("target"); }
  test::RecordingHost host;
};

TEST_F(DownloadLimitTest, LimitIsASettingWithABuiltInDefault) {
  SetDownloadLimitMb(0);
  EXPECT_EQ(DownloadLimitBytes(), kDefaultDownloadLimitMb * 1024 * 1024);
  SetDownloadLimitMb(-5);
  EXPECT_EQ(DownloadLimitBytes(), kDefaultDownloadLimitMb * 1024 * 1024);
  SetDownloadLimitMb(3);
  EXPECT_EQ(DownloadLimitBytes(), 3u * 1024 * 1024);
  EXPECT_EQ(DownloadTooLargeText(), "larger than the download limit of 3 MB (MAXDOWNLOADMB)");
}

TEST_F(DownloadLimitTest, EndlessFtpFileEndsAtTheLimitAndIsLogged) {
  test::FtpTestServer ftp(env().Path("ftp"), test::FtpTestServer::Mode::kEndless);
  ASSERT_TRUE(ftp.Ready());
  test::WriteFile(ftp.Root() + "/in/endless.pdf", "x");
  test::WriteFile(ftp.Root() + "/in/small.pdf", "%PDF-1.4 small");
  FtpSourceSettings s;
  s.host = ftp.HostText();
  s.login = "u";
  s.password = "secret";
  s.remoteFolder = "/in";
  s.target = Target();
  FtpLogs logs;
  FtpSourceScan scan(host, logs);
  Watched w = RunWatched([&] { scan.Run(s); }, [&] { ftp.Kill(); });
  EXPECT_FALSE(w.peerEnded) << "the transfer did not end by itself: " << w.seconds << " s, " << w.growthKb << " kB";
  EXPECT_LT(w.growthKb, 64 * 1024);
  // The endless file failed with the limit's text; the next file still came.
  EXPECT_EQ(EntriesOf(Target()), std::vector<std::string>{"small.pdf"}) << host.Everything();
  std::string errors = test::ReadFile(env().Settings() + "ftp-error.log");
  EXPECT_TRUE(Holds(errors, "/in/endless.pdf")) << errors;
  EXPECT_TRUE(Holds(errors, kLimitText)) << errors;
  EXPECT_TRUE(Holds(host.Everything(), kLimitText));

  // The same file as a list item.
  FtpFileEntry entry;
  Watched item = RunWatched([&] { entry.DownloadFile("ftp://u:secret@" + ftp.HostText() + "/in/endless.pdf", host); },
                            [&] { ftp.Kill(); });
  EXPECT_FALSE(item.peerEnded) << item.seconds << " s, " << item.growthKb << " kB";
  EXPECT_LT(item.growthKb, 64 * 1024);
  EXPECT_EQ(entry.downloadedFile, "");
  EXPECT_TRUE(Holds(entry.downloadError, kLimitText)) << entry.downloadError;
  EXPECT_EQ(EntriesOf(SettingsFile("Temp")), std::vector<std::string>{});
}

TEST_F(DownloadLimitTest, EndlessWebDocumentAndEndlessErrorPageEnd) {
  test::HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  const std::string temp = SettingsFile("Temp");
  struct Case {
    const char* path;
    long code;            // lastDownloadCode
    const char* because;  // in lastError
  } const cases[] = {
      {"/endless", 63 /* CURLE_FILESIZE_EXCEEDED */, kLimitText},
      // An error page is not read at all: its status says enough.
      {"/endless-404", 404, "answered 404"},
  };
  for (const Case& c : cases) {
    HttpListItem item;
    item.maxRetries = 1;
    std::string path = "unset";
    Watched w = RunWatched([&] { path = item.DownloadHttpFile(web.Url(c.path), host); }, [&] { web.Kill(); });
    EXPECT_FALSE(w.peerEnded) << c.path << ": " << w.seconds << " s, " << w.growthKb << " kB";
    EXPECT_LT(w.growthKb, 64 * 1024) << c.path;
    EXPECT_EQ(path, "") << c.path;
    EXPECT_EQ(item.lastDownloadCode, c.code) << c.path;
    EXPECT_TRUE(Holds(item.lastError, c.because)) << c.path << ": " << item.lastError;
    EXPECT_EQ(EntriesOf(temp), std::vector<std::string>{}) << c.path;
  }
}

TEST_F(DownloadLimitTest, EndlessMailIsCutAndAnnouncedLargeMailIsNotFetched) {
  struct Case {
    const char* name;
    unsigned long long listed;  // the size LIST gives mail 1
    bool secondMailSaved;       // after mail 1, in the same pass
  } const cases[] = {
      // The server lies about the size: the transfer is cut at the limit,
      // and with it the session.
      {"lying", 100, false},
      // The server says the mail is large: it is never fetched, and the
      // next mail is.
      {"announced", 5ull << 30, true},
  };
  for (const Case& c : cases) {
    test::EndlessPop3Server pop(env().Path(std::string("pop-") + c.name), c.listed);
    ASSERT_TRUE(pop.Ready());
    const std::string target = Target() + "/" + c.name;
    fs::create_directories(target);
    Pop3SourceSettings s;
    s.address = "box@example.com";
    s.server = pop.HostText();
    s.login = "mailuser";
    s.password = "secret";
    s.target = target;
    test::RecordingHost mailHost;
    Pop3Download download(mailHost);
    Watched w = RunWatched([&] { download.Run(s, false); }, [&] { pop.Kill(); });
    EXPECT_FALSE(w.peerEnded) << c.name << ": " << w.seconds << " s, " << w.growthKb << " kB";
    EXPECT_LT(w.growthKb, 64 * 1024) << c.name;
    const std::string commands = pop.Log();
    EXPECT_EQ(Holds(commands, "RETR 1"), c.listed <= 1024 * 1024) << c.name << commands;
    EXPECT_FALSE(Holds(commands, "DELE 1")) << c.name;  // mail 1 stays on the server
    EXPECT_EQ(EntriesOf(target), c.secondMailSaved ? std::vector<std::string>{"small.pdf"}
                                                   : std::vector<std::string>{})
        << c.name << "\n" << mailHost.Everything();
    ASSERT_EQ(mailHost.AppLog().size(), 1u) << c.name << "\n" << mailHost.Everything();
    EXPECT_TRUE(Holds(mailHost.AppLog()[0], "POP3 mail 1 of box@example.com was not fetched: it is"));
    EXPECT_TRUE(Holds(mailHost.AppLog()[0], kLimitText)) << mailHost.AppLog()[0];
    EXPECT_EQ(EntriesOf(SettingsFile("Temp")), std::vector<std::string>{}) << c.name;
  }
}

}  // namespace
}  // namespace tkr::monitor
