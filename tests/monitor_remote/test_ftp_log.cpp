// ftp.log and ftp-error.log: their exact layout, the check-log look-up and
// the clear commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "logs/log_append.h"
#include "monitor/remote/ftp_log.h"
#include "tests/support/isolated_env.h"

namespace tkr::monitor {
namespace {

class FtpLogTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    g_NoLogs = 0;
  }
  void TearDown() override { g_NoLogs = 0; }
};

TEST_F(FtpLogTest, LinesHaveTheirFixedWidths) {
  std::string line = FormatFtpLogLine("2026-12-16 07:05:09", 1234, "/t/a.pdf", "c", "m", "host", "/in/a.pdf");
  ASSERT_EQ(line.size(), 694u);
  EXPECT_EQ(line.substr(23, 10), "1234      ");
  EXPECT_EQ(line.substr(34, 8), "/t/a.pdf");
  EXPECT_EQ(line.substr(336, 4), "host");
  EXPECT_EQ(line.substr(437, 9), "/in/a.pdf");
  EXPECT_EQ(line.substr(692), "\r\n");
  std::string err = FormatFtpErrorLogLine("t", 0, "l", "", "", "h", "/r", std::string(150, 'e'));
  ASSERT_EQ(err.size(), 795u);
  EXPECT_EQ(err[692], '\t');
  EXPECT_EQ(err.substr(693, 100), std::string(100, 'e'));
  // A long local path widens its field; the server is cut to 100.
  std::string wide = FormatFtpLogLine("t", 1, std::string(300, 'p'), "", "", std::string(120, 's'), "/r");
  EXPECT_EQ(wide.size(), 694u + 45u);
}

TEST_F(FtpLogTest, AnUnreadableLocalFileStillGetsALine) {
  FtpLogs logs;
  logs.LogFtpError("host", "/in/x.pdf", env().Path("missing.pdf"), "ftp error getting file");
  std::string text = test::ReadFile(env().Settings() + "ftp-error.log");
  ASSERT_EQ(text.size(), 795u);
  EXPECT_EQ(text.substr(23, 10), "0         ");
  EXPECT_EQ(text.substr(290, 22), std::string(22, ' '));
  EXPECT_EQ(text.substr(313, 22), std::string(22, ' '));
  EXPECT_EQ(text.substr(693, 22), "ftp error getting file");
}

TEST_F(FtpLogTest, CheckLogMatchesServerPathAndSize) {
  test::WriteFile(env().Path("got/a.pdf"), "12345");
  FtpLogs logs;
  logs.LogFtpDownload("ftp.example.com", "/in/a.pdf", env().Path("got/a.pdf"));
  std::string hundred(100, 'h'), longer(101, 'h');
  logs.LogFtpDownload(hundred, "/in/a.pdf", env().Path("got/a.pdf"));
  logs.LogFtpDownload(longer, "/in/a.pdf", env().Path("got/a.pdf"));
  struct Case {
    std::string host, path;
    long long size;
    bool found;
  } cases[] = {
      {"ftp.example.com", "/in/a.pdf", 5, true},
      {"ftp.example.com", "/in/a.pdf", 6, false},  // changed size: fetched again
      {"other.example.com", "/in/a.pdf", 5, false},
      {"ftp.example.com", "/in/a.pd", 5, false},  // whole fields only
      {hundred, "/in/a.pdf", 5, true},
      {longer, "/in/a.pdf", 5, false},  // cut to 100: never matches
  };
  for (const Case& c : cases) EXPECT_EQ(logs.IsInFtpLog(c.host, c.path, c.size), c.found) << c.host << c.path;
  FtpLogs elsewhere(env().Path("empty/"));
  EXPECT_FALSE(elsewhere.IsInFtpLog("ftp.example.com", "/in/a.pdf", 5));
}

// ftp.log and ftp-error.log are written like the program's other logs: a log
// that cannot be written (here one whose bytes go to a full device) is given
// up at once, the loss is said once in tkv.log beside it for every line lost,
// and counted for the run's exit code.
TEST_F(FtpLogTest, ALineThatCannotBeWrittenIsGivenUpAtOnceAndSaidOnce) {
  ForgetLostLogLines();
  const std::string folder = env().Settings();
  for (const char* name : {"ftp.log", "ftp-error.log"})
    ASSERT_EQ(::symlink("/dev/full", (folder + name).c_str()), 0) << name;
  FtpLogs logs;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(logs.FTPOnFTPLog0("2026-12-16 07:05:09", 1, "/t/a.pdf", "c", "m", "host", "/in/a.pdf"), -1);
  EXPECT_EQ(logs.FTPOnFTPErrorLog0("2026-12-16 07:05:09", 1, "/t/b.pdf", "c", "m", "host", "/in/b.pdf", "e"), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(LostLogLines(), 2);
  std::string app = test::ReadFile(folder + "tkv.log");
  EXPECT_EQ(std::count(app.begin(), app.end(), '\n'), 1) << app;
  EXPECT_NE(app.find("A log line could not be written to \"" + folder +
                     "ftp.log\" (No space left on device); the logs of this run are not complete."),
            std::string::npos)
      << app;
  ForgetLostLogLines();
}

TEST_F(FtpLogTest, LogsOffWritesNothingAndClearEmpties) {
  FtpLogs logs;
  g_NoLogs = 1;
  logs.LogFtpDownload("h", "/r", "/nothing");
  EXPECT_FALSE(std::filesystem::exists(env().Settings() + "ftp.log"));
  g_NoLogs = 0;
  logs.LogFtpDownload("h", "/r", "/nothing");
  logs.LogFtpError("h", "/r", "/nothing", "e");
  EXPECT_FALSE(test::ReadFile(env().Settings() + "ftp.log").empty());
  EXPECT_TRUE(logs.ClearFtpLog());
  EXPECT_TRUE(logs.ClearFtpErrorLog());
  EXPECT_EQ(test::ReadFile(env().Settings() + "ftp.log"), "");
  EXPECT_EQ(test::ReadFile(env().Settings() + "ftp-error.log"), "");
}

}  // namespace
}  // namespace tkr::monitor
