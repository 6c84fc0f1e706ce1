#pragma once
// The small TCP engine under network logging: one listening IPv4 socket and
// the clients it accepts. One network thread drives it with ProcessEvents;
// any other thread sends (SendTo), closes everything (CloseAll) or lists the
// connected peers. Every operation holds the engine lock; the network thread
// holds it through its whole wait, and another thread that wants it wakes the
// wait and is let in before the network thread takes the lock again.
//
// Results are the codes of logs/socket_codes.h, 0 for success.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <atomic>
#include <optional>
#include <vector>

#include "logs/byte_queue.h"
#include "logs/socket_address_list.h"

namespace tkr {

// Network-event bits as ProcessEvents reports them.
namespace netevent {
inline constexpr unsigned kRead = 0x1;
inline constexpr unsigned kWrite = 0x2;
inline constexpr unsigned kAccept = 0x8;
inline constexpr unsigned kClose = 0x20;
inline constexpr unsigned kTimedOut = 0x100000;  // the engine dropped an idle client
}  // namespace netevent

// What one ProcessEvents found.
struct SocketEvent {
  unsigned events = 0;
  std::uint32_t peer = 0;         // IPv4, network byte order
  int socket = -1;
  ByteQueue* received = nullptr;  // the socket's receive queue after a read
  int bytesReceived = 0;
  int bytesSent = 0;
};

class EventSocketEngine {
 public:
  static constexpr unsigned kMaxSockets = 63;  // the listening socket and 62 clients
  static constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;
  // Engine states.
  static constexpr int kEmpty = 0;
  static constexpr int kListening = 2;
  static constexpr int kListeningWithPeers = 3;

  EventSocketEngine();
  ~EventSocketEngine();
  EventSocketEngine(const EventSocketEngine&) = delete;
  EventSocketEngine& operator=(const EventSocketEngine&) = delete;

  // Listens on the address and port (backlog 64). longestWaitMs bounds one
  // event wait (kWaitForever: no bound); a client idle for idleTimeout is
  // shut down (zero: never). 10056 when the engine already has sockets; any
  // failure closes every socket.
  int Listen(std::uint32_t address, std::uint16_t port, std::uint32_t longestWaitMs,
             std::chrono::milliseconds idleTimeout);
  // One step of the network thread. 1460 when a bounded wait ran out, 10057
  // with no socket left; 10061 for a refused client.
  int ProcessEvents(SocketEvent& out);
  // 0 sent; 10035 part of it queued; 997 an earlier rest is still queued (this
  // data is dropped); 10057 no peer; 87 no such socket; 10058 shutting down.
  int SendTo(int socket, const void* data, std::size_t length);
  // Throws away what the socket received (the queue ProcessEvents reported
  // is valid only until the next engine call).
  void ConsumeReceived(int socket);
  // 10057 when there is no socket.
  int CloseAll();
  void GetConnectedPeers(SocketAddressList& peers);
  // (0, address) for every IPv4 address of this host's name.
  static int GetLocalAddresses(SocketAddressList& addresses);

  unsigned SocketCount() const { return count_.load(); }
  int State() const { return state_.load(); }

  // Asked for every client before it is taken in (after the client limit);
  // false closes it at once, and ProcessEvents reports it as refused with its
  // address.
  void SetPeerFilter(std::function<bool(std::uint32_t peer)> filter);

 private:
  struct Record {
    int fd = -1;
    bool listener = false;
    std::uint32_t peer = 0;
    std::vector<unsigned char> rest;  // the part of a send that did not go out
    std::size_t restPosition = 0;
    std::int64_t lastActivity = 0;
    bool closed = false;
    bool timedOut = false;
    bool shuttingDown = false;
    std::unique_ptr<ByteQueue> received;
  };

  static std::int64_t Now();
  void LockAsNetworkThread();
  void LockAsCaller();
  void Unlock();
  void Remove(std::size_t index);
  void RemoveAll();
  int IdleCheck();
  int Accept(SocketEvent& out);
  int HandleSocket(std::size_t index, short revents, SocketEvent& out);
  void Wake();

  std::mutex mutex_;
  std::mutex gateMutex_;
  std::condition_variable gate_;
  int callersWaiting_ = 0;
  int wakeFd_ = -1;
  std::optional<std::int64_t> timerDue_;
  std::vector<Record> records_;
  std::atomic<unsigned> count_{0};
  std::atomic<int> state_{kEmpty};
  unsigned cursor_ = 0;
  std::int64_t idleTimeoutMs_ = 0;
  std::uint32_t longestWaitMs_ = 0;
  std::vector<unsigned char> receiveBlock_;
  std::function<bool(std::uint32_t)> peerFilter_;
};

}  // namespace tkr
