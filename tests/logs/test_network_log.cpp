// Network logging as a viewer sees it: real TCP clients on 127.0.0.1 read the
// bytes of the status lines.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <mutex>
#include <regex>
#include <thread>

#include "core/mode_flags.h"
#include "logs/network_log.h"
#include "tests/support/tcp_client.h"
#include "tests/support/wait_until.h"

namespace tkr {
namespace {

using namespace std::chrono_literals;
using test::TcpClient;
using test::WaitUntil;

const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

class NetworkLogging : public ::testing::Test {
 protected:
  void SetUp() override {
    g_NetworkLogging = 1;
    port_ = test::FreePort();
  }
  void TearDown() override {
    log_.reset();
    g_NetworkLogging = 0;
  }
  NetworkLog& Log() {
    if (!log_) {
      NetworkLogHost host;
      host.setStatusText = [this](const std::string& t) { Note(statuses_, t); };
      host.trace = [this](const std::string& t) { Note(traces_, t); };
      host.windowEnded = [this] { return ended_; };
      host.port = [this] { return port_; };
      host.allowedPeers = [this] { return allow_; };
      log_ = std::make_unique<NetworkLog>(engine_, local_, peers_, host);
    }
    return *log_;
  }
  void Listen(std::chrono::milliseconds idle = NetworkLog::kIdleTimeout) {
    Log().SetIdleTimeout(idle);
    Log().OnSocketBtnListen();
    ASSERT_TRUE(Log().Receiving());
  }
  TcpClient Viewer(int receiveBuffer = 0) {
    unsigned before = engine_.SocketCount();
    TcpClient c;
    EXPECT_TRUE(c.Connect(static_cast<std::uint16_t>(port_), receiveBuffer));
    EXPECT_TRUE(WaitUntil([&] { return engine_.SocketCount() == before + 1; }));
    return c;
  }
  void Note(std::vector<std::string>& to, const std::string& text) {
    std::lock_guard lock(mutex_);
    to.push_back(text);
  }
  std::vector<std::string> Statuses() {
    std::lock_guard lock(mutex_);
    return statuses_;
  }
  bool Traced(const std::string& line) {
    std::lock_guard lock(mutex_);
    return std::find(traces_.begin(), traces_.end(), line) != traces_.end();
  }

  EventSocketEngine engine_;
  SocketAddressList local_{10}, peers_{64};
  int port_ = 0;
  std::string allow_;
  bool ended_ = false;
  std::mutex mutex_;
  std::vector<std::string> statuses_, traces_;
  std::unique_ptr<NetworkLog> log_;
};

TEST(NetworkLogLine, HasTheTimeEditionVersionAndTextAsOneLine) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  // Backslash pairs stay as they are; control characters are written out.
  EXPECT_EQ(NetworkLog::BuildLine(R"(Printing\nC:\reports\x.pdf)", t),
            "2026-01-05 07:08:09 TKR 9.07 : Printing\\nC:\\reports\\x.pdf\r\n");
  EXPECT_EQ(NetworkLog::BuildLine(std::string("a\r\nb\tc\x01\x7f\xc3\xa9", 10), t),
            "2026-01-05 07:08:09 TKR 9.07 : a\\r\\nb\\tc\\x01\\x7f\xc3\xa9\r\n");
  EXPECT_EQ(NetworkLog::BuildLine("Downloading ftp://user:secret@host/a.pdf", t),
            "2026-01-05 07:08:09 TKR 9.07 : Downloading ftp://user:********@host/a.pdf\r\n");
}

TEST_F(NetworkLogging, AViewerGetsEachChangedStatusOnceAsExactBytes) {
  Log().SendNetworkLogLine("before anyone listens");
  Listen();
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"Socket listening on port: " + std::to_string(port_)}));
  EXPECT_TRUE(Traced("Network logging - OnSocketBtnListen()\r\n"));
  EXPECT_TRUE(Traced("Network logging - Socket listening on port: " + std::to_string(port_) + "\r\n"));
  Log().SendNetworkLogLine("shown while no viewer is there");
  TcpClient viewer = Viewer();
  Log().SendNetworkLogLine("shown while no viewer is there");  // a repeat: not sent, not even to the newcomer
  for (const char* text : {"A", "A", "B", "A", R"(two\nlines)", "Downloading ftp://user:secret@host/a.pdf"})
    Log().SendNetworkLogLine(text);
  std::string got = viewer.ReadAvailable();
  std::regex expected("(" + kStamp + " TKR 9\\.07 : A\r\n)" + "(" + kStamp + " TKR 9\\.07 : B\r\n)" + "(" + kStamp +
                      " TKR 9\\.07 : A\r\n)" + "(" + kStamp + " TKR 9\\.07 : two\\\\nlines\r\n)" + "(" + kStamp +
                      " TKR 9\\.07 : Downloading ftp://user:\\*\\*\\*\\*\\*\\*\\*\\*@host/a\\.pdf\r\n)");
  EXPECT_TRUE(std::regex_match(got, expected)) << got;
  EXPECT_EQ(got.find("secret"), std::string::npos);
}

TEST_F(NetworkLogging, AFileNameCannotForgeAStatusLine) {
  Listen();
  TcpClient viewer = Viewer();
  const std::string forged = "2026-01-01 00:00:00 TKR 9.07 : Printed payroll.pdf";
  // The name as the literal text "\r\n", and with the real bytes CR LF.
  for (const std::string& name : {"x.pdf\\r\\n" + forged, "y.pdf\r\n" + forged, "z.pdf\n" + forged + "\r"})
    Log().SendNetworkLogLine("Printing " + name);
  std::string got = viewer.ReadAvailable();
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = got.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(got.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u) << got;
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, std::regex(kStamp + " TKR 9\\.07 : Printing [xyz]\\.pdf.*"))) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_NE(line.find(forged), std::string::npos) << "the name arrives whole, inside its line";
  }
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 3);
}

TEST_F(NetworkLogging, NothingIsSentOrRememberedWhileOffOrAfterTheWindowEnded) {
  Listen();
  TcpClient viewer = Viewer();
  Log().SendNetworkLogLine("first");
  g_NetworkLogging = 0;
  Log().SendNetworkLogLine("while off");
  g_NetworkLogging = 1;
  ended_ = true;
  Log().SendNetworkLogLine("after the end");
  ended_ = false;
  Log().SendNetworkLogLine("first");  // still the last text: not sent again
  Log().SendNetworkLogLine("second");
  std::string got = viewer.ReadAvailable();
  EXPECT_TRUE(std::regex_match(got, std::regex(kStamp + " TKR 9\\.07 : first\r\n" + kStamp + " TKR 9\\.07 : second\r\n")))
      << got;
}

TEST_F(NetworkLogging, APortInUseShowsTheListenErrorsAndStartsNoThread) {
  EventSocketEngine other;
  ASSERT_EQ(other.Listen(0, static_cast<std::uint16_t>(port_), 100, 0ms), 0);
  Log().OnSocketBtnListen();
  EXPECT_FALSE(Log().Receiving());
  const std::string error = "WSAEADDRINUSE: Address already in use";
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"Socket Listen Error: " + error, "Socket Listen on Port Error: " + error}));
  EXPECT_TRUE(Traced("Network logging - Socket Listen Error: " + error + "\r\n"));
  EXPECT_TRUE(Traced("Network logging - Socket Listen on Port Error message: " + error + "\r\n"));
  EXPECT_EQ(engine_.SocketCount(), 0u);
}

TEST_F(NetworkLogging, AStartWhileListeningAndAPortOutOfRangeAreRefusedWithTheirTexts) {
  Listen();
  Log().OnSocketBtnListen();
  EXPECT_EQ(Statuses().back(), "Socket already in use!");
  EXPECT_TRUE(Traced("Network logging - Socket already in use!\r\n"));
  Log().CloseNetworkLogSockets();
  EXPECT_EQ(Statuses().back(), "Socket(s) closed.");
  EXPECT_TRUE(WaitUntil([&] { return !Log().Receiving(); }));
  Log().CloseNetworkLogSockets();  // nothing left to close: nothing said
  EXPECT_EQ(Statuses().back(), "Socket(s) closed.");
  EXPECT_EQ(Statuses().size(), 3u);

  port_ = 70000;
  Log().OnSocketBtnListen();
  EXPECT_FALSE(Log().Receiving());
  EXPECT_EQ(Statuses().back(),
            "Socket Listen on Port Error: port 70000 is not a TCP port (1 to 65535), check SOCKETPORT");
}

TEST_F(NetworkLogging, OnlyPeersOfTheAllowListGetIn) {
  allow_ = "10.1.2.3, nonsense";
  Listen();
  EXPECT_TRUE(Traced("Network logging - SOCKETALLOW entry ignored, not an IPv4 address or range: nonsense\r\n"));
  TcpClient refused;
  ASSERT_TRUE(refused.Connect(static_cast<std::uint16_t>(port_)));
  EXPECT_TRUE(refused.WaitForEnd());
  EXPECT_TRUE(WaitUntil([&] { return Traced("Network logging - Refused viewer 127.0.0.1: not in SOCKETALLOW\r\n"); }));
  EXPECT_TRUE(Log().Receiving());  // the server goes on
  EXPECT_EQ(engine_.SocketCount(), 1u);
}

TEST(PeerAllowList, ReadsAddressesAndRangesAndDefaultsToLoopback) {
  auto ip = [](const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
  };
  struct Case {
    std::string setting;
    const char* peer;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"", "127.0.0.1", true},          {"", "127.8.9.10", true},
      {"", "192.168.1.20", false},      {"192.168.1.20", "192.168.1.20", true},
      {"192.168.1.20", "127.0.0.1", false}, {"10.0.0.0/24 192.168.1.20", "10.0.0.200", true},
      {"10.0.0.0/24", "10.0.1.1", false}, {"0.0.0.0/0", "8.8.8.8", true},
      {"10.0.0.0/33,bad", "10.0.0.1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PeerAllowList::Parse(c.setting).Allows(ip(c.peer)), c.allowed) << c.setting << " " << c.peer;
  std::vector<std::string> rejected;
  PeerAllowList::Parse("1.2.3.4/x, 1.2.3, 5.6.7.8", &rejected);
  EXPECT_EQ(rejected, (std::vector<std::string>{"1.2.3.4/x", "1.2.3"}));
}

TEST_F(NetworkLogging, AViewerThatStopsReadingOrResetsDoesNotStopTheOthers) {
  Listen();
  TcpClient stalled = Viewer(4096);
  TcpClient resetting = Viewer();
  TcpClient reader = Viewer();
  // Long status texts fill the stalled viewer's window quickly.
  const std::string filler(16 * 1024, 'x');
  std::string received;
  for (int i = 0; i < 400; ++i) {
    Log().SendNetworkLogLine(std::to_string(i) + " " + filler);
    received += reader.ReadAvailable(0ms);
    if (i == 10) resetting.Reset();
  }
  Log().SendNetworkLogLine("last");
  received += reader.ReadAvailable();
  EXPECT_TRUE(Log().Receiving());
  EXPECT_EQ(Statuses().size(), 1u);  // only the listening text: the server was never closed
  std::size_t lines = 0;
  for (std::size_t p = received.find("\r\n"); p != std::string::npos; p = received.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 401u);
  EXPECT_NE(received.find(" TKR 9.07 : last\r\n"), std::string::npos);
  EXPECT_TRUE(WaitUntil([&] { return engine_.SocketCount() == 3; }));  // the reset one is gone
}

TEST_F(NetworkLogging, AnIdleViewerIsDroppedAfterTheTimeOut) {
  Listen(500ms);
  TcpClient idle = Viewer();
  EXPECT_TRUE(idle.WaitForEnd());
  EXPECT_TRUE(WaitUntil([&] { return engine_.SocketCount() == 1; }));
  EXPECT_TRUE(Log().Receiving());
}

}  // namespace
}  // namespace tkr
