// Network logging in the running program: "-FSL" started with its own
// settings folder listens on its SOCKETPORT, and a viewer on 127.0.0.1 gets
// the status lines, secrets masked, up to "Closing Application".
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/app/probe_support.h"
#include "tests/support/isolated_env.h"
#include "tests/support/tcp_client.h"

using tkr::process::Child;
using tkr::process::State;
using namespace tkr::test;

namespace {

const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

// True once the program has taken the connection from `serverPort` to
// `clientPort` off its listen queue: until then the kernel's socket has no
// inode in /proc/net/tcp.
bool Accepted(int serverPort, int clientPort) {
  char local[16], remote[16];
  std::snprintf(local, sizeof local, ":%04X", serverPort);
  std::snprintf(remote, sizeof remote, ":%04X", clientPort);
  std::ifstream in("/proc/net/tcp");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, l, r, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> l >> r >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (l.size() > 5 && r.size() > 5 && l.substr(l.size() - 5) == local && r.substr(r.size() - 5) == remote)
      return inode != "0";
  }
  return false;
}

int LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

class NetworkLogEntry : public IsolatedTest {
 protected:
  // Starts `program` with "-FSL" and a settings folder whose SOCKETPORT is
  // free, and connects a viewer as soon as the program listens.
  void StartAndConnect(const std::string& program, const std::string& action) {
    settings_ = env().Path("settings");
    port_ = FreePort();
    WriteFile(settings_ + "/general_setup.ini", "SOCKETPORT;" + std::to_string(port_) + "\r\n");
    ProbeOptions o;
    o.executable = program;
    o.argv = {program, "-FSL", "-V" + settings_};
    o.out = env().Path("probe.txt");
    o.action = action;
    ASSERT_TRUE(StartProbe(child_, o));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!viewer_.Connect(static_cast<std::uint16_t>(port_))) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the program never listened on " << port_;
      ASSERT_EQ(child_.Poll().state, State::Running);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Lines sent before the program took the viewer in are not for it.
    int clientPort = LocalPort(viewer_.Fd());
    while (!Accepted(port_, clientPort)) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the program never took the viewer in";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Ends the program the way the service runner does and returns all the
  // viewer got.
  std::string StopAndRead() {
    ::kill(child_.Pid(), SIGTERM);
    std::string got = viewer_.Read(1 << 20, std::chrono::seconds(60));
    auto s = WaitWithin(child_, 60);
    EXPECT_EQ(s.state, State::Exited) << s.detail;
    return got;
  }

  std::string settings_;
  int port_ = 0;
  Child child_;
  TcpClient viewer_;
};

TEST_F(NetworkLogEntry, TheProgramUnderTheServiceSendsItsClosingLineToAViewer) {
  StartAndConnect(BinaryDir() + "/bin/TarnwickRovadididi", "");
  std::string got = StopAndRead();
  EXPECT_TRUE(std::regex_match(got, std::regex(kStamp + " TKR 9\\.07 : Closing Application\r\n"))) << got;
}

TEST_F(NetworkLogEntry, AStatusLineArrivesWithItsPasswordMasked) {
  StartAndConnect(ProbeProgram(), "netlog:Downloading ftp://user:secret@host/in/a.pdf");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (IndexOf(ReadLines(env().Path("probe.txt")), "netlog sent") < 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), end);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string got = StopAndRead();
  EXPECT_TRUE(std::regex_match(got, std::regex(kStamp + " TKR 9\\.07 : Downloading ftp://user:\\*{8}@host/in/a\\.pdf\r\n" +
                                               kStamp + " TKR 9\\.07 : Closing Application\r\n")))
      << got;
  EXPECT_EQ(got.find("secret"), std::string::npos);
}

}  // namespace
