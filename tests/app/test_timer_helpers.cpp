// The timer helpers: the message pump, the file tests, the reload marker and
// the word-processor hang check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <cctype>

#include "core/mode_flags.h"
#include "app/shell/timer_helpers.h"
#include "settings/settings_folder.h"
#include "logs/log_append.h"
#include "tests/app/fake_main_loop.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

using namespace tkr;
using namespace tkr::timer_id;
namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::string>;

class TimerHelpers : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    g_ConfigOnlyMode = 0;
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
  }
  void TearDown() override { g_SettingsPath.clear(); }
  std::string HangLog() { return env().Settings() + kHangLogName; }

  test::FakeWindow window_;
  test::FakeSubsystems fake_;
  TimerDispatch dispatch_{fake_, window_.View()};
};

TEST_F(TimerHelpers, PumpMessagesRunsWhatIsPendingAndNeverWaits) {
  int ran = 0;
  QTimer::singleShot(0, [&] { ++ran; });
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { ++ran; }, Qt::QueuedConnection);
  PumpMessages();
  EXPECT_EQ(ran, 2);

  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) PumpMessages();  // nothing pending
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(TimerHelpers, FileTests) {
  test::WriteFile(env().Path("plain.doc"), "x");
  fs::create_directories(env().Path("folder"));
  ASSERT_EQ(::mkfifo(env().Path("pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool exists;
    bool isFile;
  };
  const std::vector<Case> cases = {
      {env().Path("plain.doc"), true, true},
      {env().Path("missing.doc"), false, false},
      {env().Path("folder"), false, false},
      {env().Path("pipe"), true, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
    EXPECT_EQ(isItAFile(c.path), c.isFile) << c.path;
  }
}

TEST_F(TimerHelpers, AFileThisProcessMayNotReadCountsAsMissing) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to run a step as another user";
  test::WriteFile(env().Path("locked/secret.doc"), "x");
  ::chmod(env().Path("locked/secret.doc").c_str(), 0600);
  std::string path = env().Path("locked/secret.doc");
  ::chmod(env().Root().c_str(), 0755);
  ::chmod(env().Path("locked").c_str(), 0755);
  int status = test::RunAsOtherUser([&] { return (FileExists(path) ? 1 : 0) + (isItAFile(path) ? 2 : 0); });
  EXPECT_EQ(status, 0);
}

TEST_F(TimerHelpers, TheReloadMarkerIsTakenOnce) {
  EXPECT_FALSE(CheckReloadMarker(fake_));
  EXPECT_EQ(fake_.calls, Calls{});

  test::WriteFile(env().Settings() + "reload", "");
  EXPECT_TRUE(CheckReloadMarker(fake_));
  EXPECT_EQ(fake_.calls, Calls{"applog Reload found"});
  EXPECT_FALSE(fs::exists(env().Settings() + "reload"));
  EXPECT_FALSE(CheckReloadMarker(fake_));

  // A folder of that name is no marker.
  fs::create_directories(env().Settings() + "reload");
  EXPECT_FALSE(CheckReloadMarker(fake_));
}

// ---------------------------------------------------------------- hang check

class HangCheck : public TimerHelpers {
 protected:
  void SetUp() override {
    TimerHelpers::SetUp();
    doc_ = env().Path("in/report.doc");
    test::WriteFile(doc_, "document");
    window_.currentFile = doc_;
    window_.currentExt = "doc";
    window_.currentMonitorProfile = 3;
    window_.general.onErrorHangPrintOneMoreTime = 1;
    window_.monitor.monitor = 1;
    window_.monitor.monitorSecs = 15;
    fake_.closeApp = 999;
    dispatch_.SetTimer(kWordHang, 120000);
    dispatch_.SetTimer(kMonitorTick, 15000);
  }
  Calls Check() {
    fake_.calls.clear();
    WordHangCheck(dispatch_);
    return fake_.calls;
  }
  std::string doc_;
};

TEST_F(HangCheck, OnlyWordProcessorFilesAreWatched) {
  for (const char* ext : {"txt", "rtf", "pdf", ""}) {
    window_.currentExt = ext;
    EXPECT_EQ(Check(), Calls{}) << ext;
    EXPECT_TRUE(dispatch_.TimerRunning(kWordHang)) << ext;
  }
  // Capitals are the same extension.
  window_.currentExt = "DOCX";
  fake_.closeApp = 0;
  EXPECT_EQ(Check(), Calls{"CloseHungWordProcessor"});
  EXPECT_FALSE(dispatch_.TimerRunning(kWordHang));
}

TEST_F(HangCheck, WithoutTheCloseAppAddOnTheTimerJustStops) {
  fake_.closeApp.reset();
  EXPECT_EQ(Check(), Calls{"CloseHungWordProcessor"});
  EXPECT_FALSE(dispatch_.TimerRunning(kWordHang));
  EXPECT_FALSE(fs::exists(HangLog()));
}

TEST_F(HangCheck, AHangWithNoCurrentFileLogsNothing) {
  window_.currentFile.clear();
  EXPECT_EQ(Check(), Calls{"CloseHungWordProcessor"});
  EXPECT_FALSE(dispatch_.TimerRunning(kWordHang));
  EXPECT_FALSE(fs::exists(HangLog()));
}

TEST_F(HangCheck, TheFirstHangOfAFilePutsItBackOnce) {
  const Calls putBack = {
      "CloseHungWordProcessor",
      "network Detected Hang! Killed process for: " + doc_,
      "network Detected Hang! Reload file in: " + doc_,
      "InsertItemsIntoList " + doc_ + " 1 moveTo=/done3 from=/watch3",
      "OnButtonPrintFromMon 3",
  };
  EXPECT_EQ(Check(), putBack);
  EXPECT_EQ(window_.monitorBalancedPrinters, "balanced3");
  EXPECT_TRUE(dispatch_.TimerRunning(kWordHang));
  EXPECT_EQ(dispatch_.TimerPeriod(kMonitorTick), 15000);  // started again after the put-back
  EXPECT_EQ(dispatch_.TimerPeriod(kMonitorCountdown), 1000);

  std::string log = test::ReadFile(HangLog());
  // "yyyy-mm-dd hh:mm:ss" padded to 22, the program padded to 20, 999, the path.
  ASSERT_EQ(log.size(), 48 + doc_.size() + 3) << log;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(log[i]))) << log;
  EXPECT_EQ(log.substr(4, 1) + log.substr(7, 1) + log.substr(10, 1) + log.substr(13, 1) + log.substr(16, 1), "-- ::");
  EXPECT_EQ(log.substr(19), "   \tWINWORD.EXE         \t999\t" + doc_ + "\r\r\n");
  EXPECT_EQ(log.substr(48, doc_.size()), doc_);

  // The second hang of the same file finds two lines: it only stops the timer.
  EXPECT_EQ(Check(), (Calls{"CloseHungWordProcessor", "network Detected Hang! Killed process for: " + doc_}));
  EXPECT_FALSE(dispatch_.TimerRunning(kWordHang));
  EXPECT_EQ(CountHangLines(HangLog(), doc_), 2);
}

TEST_F(HangCheck, AMovedFileIsPutBackFromWhereItWent) {
  std::string moved = env().Path("done/report.doc");
  fs::create_directories(env().Path("done"));
  fs::rename(doc_, moved);
  window_.lastMoveTarget = moved;
  EXPECT_EQ(Check(), (Calls{"CloseHungWordProcessor", "network Detected Hang! Killed process for: " + doc_,
                            "InsertItemsIntoList " + moved + " 1 moveTo=/done3 from=/watch3",
                            "OnButtonPrintFromMon 3", "ForgetCurrentRowFile"}));
  EXPECT_EQ(window_.currentFile, "");
  EXPECT_EQ(window_.lastMoveTarget, "");
  EXPECT_TRUE(dispatch_.TimerRunning(kWordHang));
}

TEST_F(HangCheck, WithoutTheRetryOptionTheHangIsOnlyLogged) {
  window_.general.onErrorHangPrintOneMoreTime = 0;
  EXPECT_EQ(Check(), (Calls{"CloseHungWordProcessor", "network Detected Hang! Killed process for: " + doc_}));
  EXPECT_FALSE(dispatch_.TimerRunning(kWordHang));
  EXPECT_EQ(CountHangLines(HangLog(), doc_), 1);
}

// processhangs.log is written like the program's other logs: a line that
// cannot be written (the log's place holds a folder) is said once in tkv.log
// for every line lost, and counted for the run's exit code.
TEST_F(HangCheck, AHangLineThatCannotBeWrittenIsSaidOnceAndCounted) {
  ForgetLostLogLines();
  window_.general.onErrorHangPrintOneMoreTime = 0;
  fs::create_directories(HangLog());
  Check();
  Check();
  EXPECT_EQ(LostLogLines(), 2);
  const std::string app = test::ReadFile(env().Settings() + "tkv.log");
  EXPECT_EQ(std::count(app.begin(), app.end(), '\n'), 1) << app;
  EXPECT_NE(app.find("A log line could not be written to \"" + HangLog() + "\" (Is a directory)"), std::string::npos)
      << app;
  ForgetLostLogLines();
}

TEST_F(HangCheck, AWorkerPutsBackButLeavesTheMonitorTimerAlone) {
  g_MonitorWorkerMode = 1;
  dispatch_.KillTimer(kMonitorTick);
  Check();
  g_MonitorWorkerMode = 0;
  EXPECT_TRUE(dispatch_.TimerRunning(kWordHang));
  EXPECT_FALSE(dispatch_.TimerRunning(kMonitorTick));
}

TEST_F(HangCheck, HangLinesAreCountedByTheWholePath) {
  test::WriteFile(HangLog(), FormatHangLine(0, doc_) + FormatHangLine(0, doc_ + "x") + FormatHangLine(0, "/other"));
  EXPECT_EQ(CountHangLines(HangLog(), doc_), 1);
  EXPECT_EQ(CountHangLines(HangLog(), doc_ + "x"), 1);
  EXPECT_EQ(CountHangLines(env().Path("missing.log"), doc_), 0);
  // An address's password never reaches the hang log.
  EXPECT_EQ(FormatHangLine(0, "DL;ftp://bob:pw@host/a.doc").substr(48), "DL;ftp://bob:********@host/a.doc\r\r\n");
}

}  // namespace
