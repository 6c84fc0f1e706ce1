/*
 * Runs a listening socket and its clients from one vector of records, with the listener at index
 * 0. ProcessEvents polls all of them plus an eventfd, serves one ready handle per call and then
 * looks for idle clients. Other threads enter through LockAsCaller, which interrupts the poll and
 * makes the network thread stand back until they have the lock. A send that would block leaves its
 * rest in the record, and the network thread sends it when poll reports the socket writable. A
 * client that ends is first marked closed and reported, and its record is removed by the next
 * ProcessEvents.
 */
#include "logs/event_socket_engine.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "logs/socket_codes.h"

namespace tkr {

namespace {

constexpr std::size_t kReceiveBlock = 64 * 1024;

// Holds the engine lock for one operation; Unlock runs on every path.
template <typename F>
struct Unlocker {
  F f;
  ~Unlocker() { f(); }
};
template <typename F>
Unlocker(F) -> Unlocker<F>;

// A client that is refused is reset at once, so it never waits on us.
void CloseAtOnce(int fd) {
  // Lingering switched on with a time of zero makes close send a reset instead of the normal
  // closing exchange.
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(fd);
}

}  // namespace

EventSocketEngine::EventSocketEngine() : receiveBlock_(kReceiveBlock) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

EventSocketEngine::~EventSocketEngine() {
  // The wake descriptor is closed last because LockAsCaller writes to it. No other thread may
  // still be using the engine here.
  if (!records_.empty()) {
    LockAsCaller();
    RemoveAll();
    Unlock();
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// The steady clock keeps idle times right when the system's wall clock is changed.
std::int64_t EventSocketEngine::Now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void EventSocketEngine::SetPeerFilter(std::function<bool(std::uint32_t)> filter) {
  LockAsCaller();
  // Accept calls the filter with the engine lock held, so the filter must not call an engine
  // method that takes the lock.
  peerFilter_ = std::move(filter);
  Unlock();
}

void EventSocketEngine::Wake() {
  std::uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

void EventSocketEngine::LockAsNetworkThread() {
  {
    std::unique_lock gate(gateMutex_);
    // Without this gate the network thread could unlock and lock again before a woken caller got
    // its turn.
    gate_.wait(gate, [this] { return callersWaiting_ == 0; });
  }
  mutex_.lock();
}

void EventSocketEngine::LockAsCaller() {
  {
    std::lock_guard gate(gateMutex_);
    // The count goes up before the wake, so the network thread finds it when it comes round to the
    // gate. A wake written before poll starts is not lost either: the eventfd stays readable and
    // poll returns at once.
    ++callersWaiting_;
  }
  Wake();  // the network thread's wait ends and it lets go of the lock
  mutex_.lock();
  {
    std::lock_guard gate(gateMutex_);
    --callersWaiting_;
  }
  gate_.notify_all();
}

void EventSocketEngine::Unlock() { mutex_.unlock(); }

void EventSocketEngine::Remove(std::size_t index) {
  Record& r = records_[index];
  ::shutdown(r.fd, SHUT_RDWR);
  ::close(r.fd);
  // The last record fills the gap, so removal does not keep the order and any reference or index
  // to the last record goes stale.
  if (index + 1 != records_.size()) records_[index] = std::move(records_.back());
  records_.pop_back();
  count_ = static_cast<unsigned>(records_.size());
  if (records_.empty())
    state_ = kEmpty;
  else if (records_.size() == 1 && (state_ & kListening))
    state_ = kListening;
}

void EventSocketEngine::RemoveAll() {
  // Counting down closes the clients first and the listener at index 0 last.
  for (std::size_t i = records_.size(); i-- > 0;) Remove(i);
  timerDue_.reset();
}

int EventSocketEngine::Listen(std::uint32_t address, std::uint16_t port, std::uint32_t longestWaitMs,
                              std::chrono::milliseconds idleTimeout) {
  LockAsCaller();
  Unlocker unlock{[this] { Unlock(); }};
  if (!records_.empty()) return sockcode::kIsConnected;
  if (wakeFd_ < 0) return sockcode::FromErrno(EMFILE);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return sockcode::FromErrno(errno);
  Record listener;
  listener.fd = fd;
  listener.listener = true;
  // Recorded before bind, so that RemoveAll closes the socket if a later step fails.
  records_.push_back(std::move(listener));
  count_ = 1;
  // A port left in TIME_WAIT by the last run can be taken again; a port that
  // another socket listens on still cannot.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The address is taken in network byte order as it stands, while the port comes in host order
  // and is converted.
  a.sin_addr.s_addr = address;
  a.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
    // The code is saved first because the shutdown and close in RemoveAll can overwrite errno.
    int code = sockcode::FromErrno(errno);
    RemoveAll();
    return code;
  }
  state_ = kListening;
  idleTimeoutMs_ = idleTimeout.count();
  longestWaitMs_ = longestWaitMs;
  return sockcode::kOk;
}

int EventSocketEngine::ProcessEvents(SocketEvent& out) {
  out = SocketEvent{};
  LockAsNetworkThread();
  Unlocker unlock{[this] { Unlock(); }};
  // These clients were reported as closed by the call before. Their descriptors stayed open until
  // now, so the number could not be given to a new socket while the caller dealt with the event.
  // Going down is needed because Remove moves the last record, already checked, into the gap.
  for (std::size_t i = records_.size(); i-- > 0;)
    if (records_[i].closed) Remove(i);
  if (records_.empty()) return sockcode::kNotConnected;

  // Handle 0 is the wake-up (and the idle timer); handle 1 + i is socket i.
  std::vector<pollfd> fds(records_.size() + 1);
  fds[0] = {wakeFd_, POLLIN, 0};
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const Record& r = records_[i];
    short want = POLLIN;
    if (!r.listener) want |= POLLRDHUP;
    // Writability is asked for only while a rest is queued. An idle socket is nearly always
    // writable and would end every poll at once.
    if (!r.listener && !r.shuttingDown && r.restPosition < r.rest.size()) want |= POLLOUT;
    fds[i + 1] = {r.fd, want, 0};
  }
  long long timeout = longestWaitMs_ == kWaitForever ? -1 : static_cast<long long>(longestWaitMs_);
  bool timerLimits = false;
  if (timerDue_) {
    long long left = std::max<long long>(0, *timerDue_ - Now());
    // The nearer limit wins. With a longest wait of 5000 ms and the timer due in 2000 ms, poll
    // waits 2000 ms, and timerLimits keeps that expiry from being reported as kWaitTimeout.
    if (timeout < 0 || left <= timeout) {
      timeout = left;
      timerLimits = true;
    }
  }
  int n;
  do {
    // poll takes an int, so a wait of 3000000000 ms is cut to 2147483647.
    n = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(timeout, INT_MAX)));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return sockcode::FromErrno(errno);

  bool timerFired = timerDue_ && Now() >= *timerDue_;
  int result = sockcode::kOk;
  if (n == 0 && !timerFired && !timerLimits) {
    result = sockcode::kWaitTimeout;
  } else {
    // Round robin from the handle after the last one served, so that a busy
    // client cannot starve the others.
    const unsigned handles = static_cast<unsigned>(fds.size());
    unsigned found = 0;
    for (unsigned step = 1; step <= handles; ++step) {
      // With three handles and cursor_ at 1 the order is 2, 0, 1, so the handle served last comes
      // last. If none is ready, found stays 0 and the call ends as a plain wake-up.
      unsigned k = (cursor_ + step) % handles;
      if (fds[k].revents != 0 || (k == 0 && timerFired)) {
        found = k;
        break;
      }
    }
    cursor_ = found;
    if (found == 0) {
      std::uint64_t count;
      while (::read(wakeFd_, &count, sizeof count) > 0) {
      }
      if (timerFired) timerDue_.reset();
    } else {
      result = HandleSocket(found - 1, fds[found].revents, out);
    }
  }
  // Runs after the handle was served, so bytes that just arrived have already renewed that
  // client's lastActivity.
  if (int idle = IdleCheck(); idle != 0) result = idle;
  return result;
}

int EventSocketEngine::Accept(SocketEvent& out) {
  out.events = netevent::kAccept;
  sockaddr_in a{};
  socklen_t length = sizeof a;
  int fd = ::accept4(records_[0].fd, reinterpret_cast<sockaddr*>(&a), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  out.socket = -1;
  if (fd < 0) {
    // The client may have gone between poll and accept. The result is then success with socket -1,
    // which a caller must tell from a real new client.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return sockcode::kOk;
    return sockcode::FromErrno(errno);
  }
  out.peer = a.sin_addr.s_addr;
  // The listener counts too: with 63 records there are 62 clients and the next one is refused. It
  // is accepted first, since a connection left in the backlog would keep poll reporting the
  // listener.
  if (records_.size() >= kMaxSockets || (peerFilter_ && !peerFilter_(out.peer))) {
    CloseAtOnce(fd);
    return sockcode::kConnRefused;
  }
  Record r;
  r.fd = fd;
  r.peer = out.peer;
  r.lastActivity = Now();
  records_.push_back(std::move(r));
  count_ = static_cast<unsigned>(records_.size());
  if (state_ == kListening) state_ = kListeningWithPeers;
  out.socket = fd;
  return sockcode::kOk;
}

int EventSocketEngine::HandleSocket(std::size_t index, short revents, SocketEvent& out) {
  Record& r = records_[index];
  out.socket = r.fd;
  out.peer = r.peer;
  if (r.listener) return Accept(out);
  // IdleCheck has shut this socket down, which itself makes poll report it. No data is read or
  // sent any more.
  if (r.shuttingDown) {
    // From the shut-down on only the end of the connection counts.
    out.events = netevent::kClose | (r.timedOut ? netevent::kTimedOut : 0);
    r.closed = true;
    return sockcode::kOk;
  }
  bool peerClosed = false;
  if (revents & POLLIN) {
    ssize_t got;
    do {
      // One read per event. Whatever is left makes the next poll report the socket again, so other
      // clients get their turn in between.
      got = ::recv(r.fd, receiveBlock_.data(), receiveBlock_.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
      if (!r.received) r.received = std::make_unique<ByteQueue>(kReceiveBlock);
      r.received->Append(receiveBlock_.data(), static_cast<std::size_t>(got));
      r.lastActivity = Now();
      out.events |= netevent::kRead;
      // The queue is held by pointer, so it keeps its address when the record moves within the
      // vector.
      out.received = r.received.get();
      out.bytesReceived = static_cast<int>(got);
    } else if (got == 0) {
      peerClosed = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      int code = sockcode::FromErrno(errno);
      out.events |= netevent::kRead;
      // Remove leaves r dangling, so the code is taken before it and the method returns right
      // after.
      Remove(index);
      return code;
    }
  }
  if ((revents & POLLOUT) && r.restPosition < r.rest.size()) {
    out.events |= netevent::kWrite;
    while (r.restPosition < r.rest.size()) {
      ssize_t sent = ::send(r.fd, r.rest.data() + r.restPosition, r.rest.size() - r.restPosition, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (sent < 0) {
        int code = sockcode::FromErrno(errno);
        Remove(index);
        return code;
      }
      r.restPosition += static_cast<std::size_t>(sent);
      out.bytesSent += static_cast<int>(sent);
    }
    // An empty rest lets SendTo accept data again and stops the request for POLLOUT.
    if (r.restPosition >= r.rest.size()) {
      r.rest.clear();
      r.rest.shrink_to_fit();
      r.restPosition = 0;
    }
    r.lastActivity = Now();
  }
  // While data can still be read, a hang-up is not acted on. The reads go on until recv returns 0,
  // so the client's last bytes are delivered before kClose.
  if (!peerClosed && !(revents & POLLIN) && (revents & (POLLHUP | POLLERR | POLLRDHUP))) peerClosed = true;
  if (peerClosed) {
    // The pending socket error tells a broken connection, such as a reset, from an orderly end,
    // which gives kOk.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(r.fd, SOL_SOCKET, SO_ERROR, &error, &length);
    out.events |= netevent::kClose;
    r.closed = true;
    return error ? sockcode::FromErrno(error) : sockcode::kOk;
  }
  return sockcode::kOk;
}

int EventSocketEngine::IdleCheck() {
  if (idleTimeoutMs_ <= 0) return sockcode::kOk;
  const std::int64_t now = Now();
  std::optional<std::int64_t> oldest;
  for (Record& r : records_) {
    if (r.listener || r.shuttingDown) continue;
    // A client is dropped up to 100 ms early: with a limit of 60000 ms, 59900 idle is enough. This
    // spares another wake-up for the last few milliseconds.
    if (now - r.lastActivity + 100 >= idleTimeoutMs_) {
      r.timedOut = r.shuttingDown = true;
      ::shutdown(r.fd, SHUT_RDWR);
    } else if (!oldest || r.lastActivity < *oldest) {
      oldest = r.lastActivity;
    }
  }
  if (!oldest) return sockcode::kOk;
  // With a limit of 60000 ms and the quietest client silent for 45000, the check is due in 15000.
  // If the longest wait is shorter, say 10000, no timer is set, because the bounded wait ends
  // sooner and the check runs again then.
  std::int64_t due = std::max<std::int64_t>(0, idleTimeoutMs_ - (now - *oldest));
  if (longestWaitMs_ != kWaitForever && longestWaitMs_ < due) return sockcode::kOk;
  timerDue_ = now + due;
  return sockcode::kOk;
}

int EventSocketEngine::SendTo(int socket, const void* data, std::size_t length) {
  LockAsCaller();
  Unlocker unlock{[this] { Unlock(); }};
  // Bit 1 is set only in kListeningWithPeers.
  if (!(state_ & 1)) return sockcode::kNotConnected;
  auto it = std::find_if(records_.begin(), records_.end(),
                         [socket](const Record& r) { return !r.listener && r.fd == socket; });
  if (it == records_.end()) return sockcode::kInvalidParameter;
  if (it->closed || it->shuttingDown) return sockcode::kShutdown;
  // Renewed before the check, so the client being sent to is not dropped by it.
  it->lastActivity = Now();
  if (int idle = IdleCheck(); idle != 0) return idle;
  // New bytes sent now would overtake the queued ones and garble the stream.
  if (it->restPosition < it->rest.size()) return sockcode::kIoPending;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < length) {
    ssize_t sent = ::send(it->fd, bytes + done, length - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // If 600 of 1000 bytes went out, the last 400 are copied here, so the caller may free its
      // data. The wake in LockAsCaller has ended the current poll, and the next one asks for
      // POLLOUT.
      it->rest.assign(bytes + done, bytes + length);
      it->restPosition = 0;
      return sockcode::kWouldBlock;
    }
    if (sent < 0) {
      int code = sockcode::FromErrno(errno);
      Remove(static_cast<std::size_t>(it - records_.begin()));
      return code;
    }
    done += static_cast<std::size_t>(sent);
  }
  return sockcode::kOk;
}

void EventSocketEngine::ConsumeReceived(int socket) {
  LockAsCaller();
  for (Record& r : records_)
    if (!r.listener && r.fd == socket && r.received) r.received->Consume(r.received->Size());
  Unlock();
}

int EventSocketEngine::CloseAll() {
  // A quick look at the atomic count, without waking the network thread. After a close, that
  // thread's next ProcessEvents returns kNotConnected.
  if (count_ == 0) return sockcode::kNotConnected;
  LockAsCaller();
  RemoveAll();
  Unlock();
  return sockcode::kOk;
}

void EventSocketEngine::GetConnectedPeers(SocketAddressList& peers) {
  peers.Clear();
  LockAsCaller();
  for (const Record& r : records_)
    if (!r.listener && !r.closed && !r.shuttingDown) peers.Add(r.fd, r.peer);
  Unlock();
}

int EventSocketEngine::GetLocalAddresses(SocketAddressList& addresses) {
  addresses.Clear();
  char name[501] = {};
  // The last byte is held back, so the name stays terminated even if it is cut.
  if (::gethostname(name, sizeof name - 1) != 0) return sockcode::FromErrno(errno);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the lookup from returning the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo(name, nullptr, &hints, &found); rc != 0) return sockcode::FromAddressLookup(rc);
  for (addrinfo* a = found; a; a = a->ai_next)
    if (a->ai_family == AF_INET)
      addresses.Add(0, reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return addresses.Size() == 0 ? sockcode::kNetDown : sockcode::kOk;
}

}  // namespace tkr
