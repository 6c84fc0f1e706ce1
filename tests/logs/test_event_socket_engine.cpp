// The event socket engine over real TCP connections on 127.0.0.1, driven by
// its own network thread as network logging drives it.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "logs/byte_queue.h"
#include "logs/event_socket_engine.h"
#include "logs/socket_codes.h"
#include "tests/support/tcp_client.h"
#include "tests/support/wait_until.h"

namespace tkr {
namespace {

using namespace std::chrono_literals;
using test::TcpClient;
using test::WaitUntil;

// One return of ProcessEvents as the network thread saw it, kept so that a test can look for it
// later.
struct Seen {
  int result;
  unsigned events;
  std::uint32_t peer;
};

// Runs the engine as its users do: one thread loops in ProcessEvents while the test thread sends,
// counts and closes. A test calls Start first, then Accepted for each client, and finds the
// engine's socket numbers with PeerSocket.
class Engine : public ::testing::Test {
 protected:
  void Start(std::chrono::milliseconds idle = 0ms) {
    port_ = test::FreePort();
    // A failed assertion returns from Start alone, before the thread exists, which is why TearDown
    // asks joinable() first.
    ASSERT_EQ(engine_.Listen(0, port_, EventSocketEngine::kWaitForever, idle), 0);
    thread_ = std::thread([this] {
      for (;;) {
        SocketEvent e;
        int rc = engine_.ProcessEvents(e);
        if (e.received) engine_.ConsumeReceived(e.socket);
        {
          // The lock covers just the push, so the thread never waits for network events while
          // SawResult needs the list.
          std::lock_guard lock(seenMutex_);
          seen_.push_back({rc, e.events, e.peer});
        }
        // kNotConnected means the engine has no socket left, the state after CloseAll, and is the
        // loop's one way out. It is recorded before the break like any other result.
        if (rc == sockcode::kNotConnected) break;
      }
    });
  }
  void TearDown() override {
    // CloseAll has to come before join: the thread may be in a wait without limit, and closing is
    // what brings it back.
    engine_.CloseAll();
    if (thread_.joinable()) thread_.join();
  }
  // Connects and waits until the engine holds the client.
  TcpClient Accepted(int receiveBuffer = 0) {
    // The count is taken before connecting and includes the listening socket. Waiting for one more
    // makes clients enter the table in the order of the calls, which the fixed indexes given to
    // PeerSocket rely on.
    unsigned before = engine_.SocketCount();
    TcpClient c;
    EXPECT_TRUE(c.Connect(port_, receiveBuffer));
    EXPECT_TRUE(WaitUntil([&] { return engine_.SocketCount() == before + 1; }));
    return c;
  }
  // The index counts clients only, without the listening socket. -1 stands for no client at that
  // index.
  int PeerSocket(std::size_t index) {
    SocketAddressList peers(64);
    engine_.GetConnectedPeers(peers);
    return peers.KeyAt(index).value_or(-1);
  }
  // Searches all results since Start, so an old match counts too. Every bit in events must be set
  // in the one record; 0 accepts any events.
  bool SawResult(int rc, unsigned events = 0) {
    std::lock_guard lock(seenMutex_);
    for (const Seen& s : seen_)
      if (s.result == rc && (s.events & events) == events) return true;
    return false;
  }

  EventSocketEngine engine_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex seenMutex_;
  // Written by the network thread and read by the test, so seenMutex_ must be held for either.
  std::vector<Seen> seen_;
};

TEST(ByteQueue, GrowsToTwiceItsCapacityOrWhatIsNeededAndConsumesFromTheFront) {
  // Growth takes the larger of twice the capacity and the need: 3 + 2 = 5 bytes fit in 8, while 5
  // + 20 = 25 is more than 16 and gives exactly 25.
  ByteQueue q(4);
  q.Append("abc", 3);
  EXPECT_EQ(q.Capacity(), 4u);
  q.Append("de", 2);  // twice the capacity is enough
  EXPECT_EQ(q.Capacity(), 8u);
  q.Append("0123456789abcdefghij", 20);  // more than twice: what is needed
  EXPECT_EQ(q.Capacity(), 25u);
  q.Consume(2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(q.Data()), q.Size()), "cde0123456789abcdefghij");
  q.Consume(100);  // more than it holds empties it
  EXPECT_EQ(q.Size(), 0u);
}

TEST(SocketErrorText, NamesTheCodeWithTheSystemsExplanation) {
  EXPECT_EQ(SocketErrorText(10054), "WSAECONNRESET: Connection reset by peer");
  EXPECT_EQ(SocketErrorText(10048), "WSAEADDRINUSE: Address already in use");
  EXPECT_EQ(SocketErrorText(10091), "WSASYSNOTREADY: The network is not ready");
  EXPECT_EQ(SocketErrorText(42), "Code 42: the system has no explanation for this error");
  // Linux errno values are turned into the Winsock numbers the engine reports, so its callers
  // compare one set of codes.
  EXPECT_EQ(sockcode::FromErrno(ECONNRESET), 10054);
  EXPECT_EQ(sockcode::FromErrno(EAGAIN), 10035);
}

TEST(EngineWithoutSockets, RefusesEveryOperation) {
  EventSocketEngine engine;
  SocketEvent e;
  EXPECT_EQ(engine.CloseAll(), sockcode::kNotConnected);
  EXPECT_EQ(engine.ProcessEvents(e), sockcode::kNotConnected);
  // Without sockets the engine answers kNotConnected whatever socket number is given.
  EXPECT_EQ(engine.SendTo(3, "x", 1), sockcode::kNotConnected);
  EXPECT_EQ(engine.State(), EventSocketEngine::kEmpty);

  std::uint16_t port = test::FreePort();
  ASSERT_EQ(engine.Listen(0, port, 100, 0ms), 0);
  EXPECT_EQ(engine.State(), EventSocketEngine::kListening);
  EXPECT_EQ(engine.Listen(0, port, 100, 0ms), sockcode::kIsConnected);  // already has its socket
  EXPECT_EQ(engine.SendTo(3, "x", 1), sockcode::kNotConnected);  // only the listening socket
  // The calls above woke the network side: it may come back at once; after
  // that a bounded wait with nothing to do runs out.
  int rc = 0;
  for (int i = 0; i < 5 && rc == 0; ++i) rc = engine.ProcessEvents(e);
  EXPECT_EQ(rc, sockcode::kWaitTimeout);
  EXPECT_EQ(engine.CloseAll(), 0);
  EXPECT_EQ(engine.State(), EventSocketEngine::kEmpty);
  EXPECT_EQ(engine.SocketCount(), 0u);
}

TEST(EngineWithoutSockets, APortInUseFailsAndLeavesNoSocket) {
  EventSocketEngine first, second;
  std::uint16_t port = test::FreePort();
  ASSERT_EQ(first.Listen(0, port, 100, 0ms), 0);
  EXPECT_EQ(second.Listen(0, port, 100, 0ms), 10048);
  // The failed Listen must also drop the socket it had begun with, or the engine would answer
  // later calls as if it were connected.
  EXPECT_EQ(second.SocketCount(), 0u);
  EXPECT_EQ(second.State(), EventSocketEngine::kEmpty);
}

TEST_F(Engine, TakesSixtyTwoClientsRefusesTheNextAndTakesOneAgainWhenOneLeaves) {
  Start();
  std::vector<TcpClient> clients;
  for (int i = 0; i < 62; ++i) clients.push_back(Accepted());
  // 62 clients and the listening socket make 63.
  EXPECT_EQ(engine_.SocketCount(), 63u);
  EXPECT_EQ(engine_.State(), EventSocketEngine::kListeningWithPeers);

  TcpClient refused;
  ASSERT_TRUE(refused.Connect(port_));  // the handshake completes, then the engine drops it
  EXPECT_TRUE(refused.WaitForEnd());
  EXPECT_TRUE(WaitUntil([&] { return SawResult(sockcode::kConnRefused, netevent::kAccept); }));
  EXPECT_EQ(engine_.SocketCount(), 63u);

  clients.front().Close();
  // The engine has to notice the departure before the next connection, which would otherwise meet
  // a full table and be refused.
  ASSERT_TRUE(WaitUntil([&] { return engine_.SocketCount() == 62; }));
  TcpClient again = Accepted();
  // Index 61 is the last of 62 clients, so the gap left by the first one has closed.
  int socket = PeerSocket(61);
  ASSERT_EQ(engine_.SendTo(socket, "hello", 5), 0);
  EXPECT_EQ(again.Read(5), "hello");  // the newest client is the last in the table
}

TEST_F(Engine, AClientThatStopsReadingKeepsItsRestAndDoesNotStallTheOthers) {
  Start();
  // A small receive buffer fills soon once the client stops reading, which makes the engine's
  // sends block early.
  TcpClient slow = Accepted(4096);
  TcpClient fast = Accepted();
  int slowSocket = PeerSocket(0), fastSocket = PeerSocket(1);
  std::string chunk(64 * 1024, 'x');
  int rc = 0;
  std::size_t queued = 0;
  // At most 200 chunks of 64 KiB, 12.5 MiB, are offered; the loop ends at the first result other
  // than 0.
  for (int i = 0; i < 200 && rc == 0; ++i) {
    rc = engine_.SendTo(slowSocket, chunk.data(), chunk.size());
    // The chunk that got kWouldBlock counts as well, because the engine keeps its unsent part and
    // sends it later.
    queued += chunk.size();
  }
  ASSERT_EQ(rc, sockcode::kWouldBlock);  // the rest waits for the client
  EXPECT_EQ(engine_.SendTo(slowSocket, "lost", 4), sockcode::kIoPending);  // dropped while a rest waits
  ASSERT_EQ(engine_.SendTo(fastSocket, "line\r\n", 6), 0);
  EXPECT_EQ(fast.Read(6), "line\r\n");

  // Once the client reads again the rest goes out, and nothing after it.
  std::string got = slow.Read(queued, 60s);
  EXPECT_EQ(got.size(), queued);
  EXPECT_EQ(got.find("lost"), std::string::npos);
  // The write event marks the rest as gone. A send before it could still be answered with
  // kIoPending and be dropped.
  EXPECT_TRUE(WaitUntil([&] { return SawResult(0, netevent::kWrite); }));
  EXPECT_EQ(engine_.SendTo(slowSocket, "next", 4), 0);
  EXPECT_EQ(slow.Read(4), "next");
}

TEST_F(Engine, AResetClientIsRemovedAndTheOthersStillReceive) {
  Start();
  TcpClient gone = Accepted();
  TcpClient stays = Accepted();
  // Looked up while both clients are there: after the first leaves, index 1 no longer exists, but
  // the socket number stays good.
  int stayingSocket = PeerSocket(1);
  ASSERT_TRUE(gone.Send("hi"));  // what clients send is taken in and thrown away
  gone.Reset();
  ASSERT_TRUE(WaitUntil([&] { return engine_.SocketCount() == 2; }));
  EXPECT_EQ(engine_.State(), EventSocketEngine::kListeningWithPeers);
  ASSERT_EQ(engine_.SendTo(stayingSocket, "still\r\n", 7), 0);
  EXPECT_EQ(stays.Read(7), "still\r\n");
  stays.Close();
  ASSERT_TRUE(WaitUntil([&] { return engine_.SocketCount() == 1; }));
  EXPECT_EQ(engine_.State(), EventSocketEngine::kListening);
}

TEST_F(Engine, AnIdleClientIsShutDownAndItsCloseCarriesTheTimeOutMark) {
  Start(400ms);
  TcpClient idle = Accepted();
  TcpClient busy = Accepted();
  int busySocket = PeerSocket(1);
  // The busy client is sent to more often than the idle time-out.
  std::atomic<bool> stop{false};
  // A send each 50 ms against a limit of 400 ms gives the busy client about eight sends per idle
  // period.
  std::thread sender([&] {
    while (!stop) {
      engine_.SendTo(busySocket, ".", 1);
      std::this_thread::sleep_for(50ms);
    }
  });
  // These checks are EXPECT and not ASSERT: an early return would destroy a sender thread still
  // joinable, and that ends the whole program.
  EXPECT_TRUE(idle.WaitForEnd());
  EXPECT_TRUE(WaitUntil([&] { return SawResult(0, netevent::kClose | netevent::kTimedOut); }));
  EXPECT_TRUE(WaitUntil([&] { return engine_.SocketCount() == 2; }));
  stop = true;
  sender.join();
  EXPECT_FALSE(busy.ReadAvailable(50ms).empty());
  SocketAddressList peers(64);
  engine_.GetConnectedPeers(peers);
  ASSERT_EQ(peers.Size(), 1u);
  EXPECT_EQ(peers.KeyAt(0), busySocket);
  EXPECT_EQ(peers.ValueAt(0), htonl(INADDR_LOOPBACK));
}

TEST_F(Engine, APeerTheFilterRefusesIsClosedAtOnceAndReportedWithItsAddress) {
  // The filter returns true for a peer to admit, so this one turns away loopback, where the test's
  // client comes from. It is set before Start, while no network thread can be reading it.
  engine_.SetPeerFilter([](std::uint32_t peer) { return peer != htonl(INADDR_LOOPBACK); });
  Start();
  TcpClient refused;
  ASSERT_TRUE(refused.Connect(port_));
  EXPECT_TRUE(refused.WaitForEnd());
  ASSERT_TRUE(WaitUntil([&] { return SawResult(sockcode::kConnRefused, netevent::kAccept); }));
  std::lock_guard lock(seenMutex_);
  for (const Seen& s : seen_) {
    if (s.result == sockcode::kConnRefused) EXPECT_EQ(s.peer, htonl(INADDR_LOOPBACK));
  }
  EXPECT_EQ(engine_.SocketCount(), 1u);
}

}  // namespace
}  // namespace tkr
