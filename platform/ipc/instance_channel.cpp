#include "platform/ipc/instance_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/paths.h"

namespace tkr::ipc {

namespace {

constexpr char kRequestTag[4] = {'T', 'K', 'R', 'I'};
constexpr char kReplyTag[4] = {'T', 'K', 'R', 'R'};
constexpr std::uint32_t kMaxPath = 64 * 1024;
// How long a listener waits for the body of a request that has connected.
constexpr int kServerReadTimeoutMs = 1000;

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads or writes exactly `n` bytes before the deadline on a non-blocking socket.
bool Transfer(int fd, char* buf, std::size_t n, bool writing, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = writing ? ::send(fd, buf + done, n - done, MSG_NOSIGNAL) : ::recv(fd, buf + done, n - done, 0);
    if (r > 0) {
      done += static_cast<std::size_t>(r);
      continue;
    }
    if (r == 0 && !writing) return false;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd p{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    int left = RemainingMs(deadline);
    if (left == 0) return false;
    int pr = ::poll(&p, 1, left);
    if (pr < 0 && errno == EINTR) continue;
    if (pr <= 0) return false;
  }
  return true;
}

bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

template <typename T>
void Put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
T Get(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

constexpr std::size_t kHeaderSize = 4 + 4 + 8 + 8 + 4;

int g_closePipe[2] = {-1, -1};

void OnTerminate(int) {
  int saved = errno;
  char c = 'T';
  if (g_closePipe[1] >= 0) (void)!::write(g_closePipe[1], &c, 1);
  errno = saved;
}

}  // namespace

unsigned RegisteredMessageId(const std::string& name) {
  // Registered window messages live in 0xC000..0xFFFF; the id is a hash of the
  // name, so every process that knows the name knows the id.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return 0xC000u + (h % 0x4000u);
}

unsigned InstanceMessageId() { return RegisteredMessageId(kInstanceMessageName); }

std::string InstanceFolder() {
  std::string folder = paths::PrivateWorkFolder() + "instances";
  std::string why = paths::EnsurePrivateFolder(folder);
  if (!why.empty()) throw std::runtime_error("The instance folder is not safe to use: " + why);
  return folder + "/";
}

std::string SocketPathFor(pid_t pid) { return InstanceFolder() + std::to_string(pid) + ".sock"; }

// ---------------------------------------------------------------- server

InstanceServer::~InstanceServer() { Close(); }

bool InstanceServer::Listen(std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (fd_ >= 0) return true;
  std::string path;
  int fd = -1;
  int rc = -1;
  // A process at its end removes the folder when it is empty: one that goes
  // between making the folder and binding is made again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    try {
      path = SocketPathFor(::getpid());
    } catch (const std::exception& e) {
      return fail(e.what());
    }
    sockaddr_un addr;
    if (!FillAddress(path, addr)) return fail("the socket path is too long: " + path);
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::string("cannot create a socket: ") + std::strerror(errno));
    ::unlink(path.c_str());  // a socket left by an earlier process with our pid
    // The umask is the whole process's: changing it for the bind would give
    // files that other threads make meanwhile the socket's mode. The socket is
    // made in the private 0700 folder, so until the chmod nobody else can reach
    // it, whatever its first mode.
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc == 0 || errno != ENOENT) break;
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) return fail("cannot listen on " + path + ": its folder keeps going away");
  if (rc != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    std::string why = std::string("cannot listen on ") + path + ": " + std::strerror(errno);
    ::close(fd);
    return fail(why);
  }
  fd_ = fd;
  path_ = path;
  return true;
}

void InstanceServer::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
}

void InstanceServer::HandleReadable() {
  while (fd_ >= 0) {
    int conn = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (conn < 0) {
      if (errno == EINTR) continue;
      return;  // EAGAIN: nothing more waiting
    }
    if (!PeerIsUs(conn)) {
      ++refused_;
      ::close(conn);
      continue;
    }
    Serve(conn);
    ::close(conn);
  }
}

void InstanceServer::Serve(int conn) {
  auto deadline = Clock::now() + std::chrono::milliseconds(kServerReadTimeoutMs);
  char head[kHeaderSize];
  if (!Transfer(conn, head, sizeof head, false, deadline)) return;
  if (std::memcmp(head, kRequestTag, 4) != 0) return;
  Message m;
  m.id = Get<std::uint32_t>(head + 4);
  m.wParam = Get<std::int64_t>(head + 8);
  m.lParam = Get<std::int64_t>(head + 16);
  std::uint32_t pathLen = Get<std::uint32_t>(head + 24);
  if (pathLen > kMaxPath) return;
  if (pathLen) {
    m.path.resize(pathLen);
    if (!Transfer(conn, m.path.data(), pathLen, false, deadline)) return;
  }
  std::int64_t result = handler_ ? handler_(m) : 0;
  std::string reply(kReplyTag, 4);
  Put(reply, result);
  Transfer(conn, reply.data(), reply.size(), true,
           Clock::now() + std::chrono::milliseconds(kServerReadTimeoutMs));
}

// ---------------------------------------------------------------- client

namespace {

enum class SendError { None, Dead, Refused, NoAnswer };

std::optional<std::int64_t> SendImpl(const std::string& socketPath, const Message& message, int timeoutMs,
                                     SendError& err) {
  err = SendError::NoAnswer;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  sockaddr_un addr;
  if (!FillAddress(socketPath, addr)) return std::nullopt;
  if (message.path.size() > kMaxPath) return std::nullopt;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (errno == ECONNREFUSED || errno == ENOENT) {
      err = SendError::Dead;
      return std::nullopt;
    }
    if (errno == EACCES || errno == EPERM) {
      err = SendError::Refused;
      return std::nullopt;
    }
    if (errno != EAGAIN && errno != EINPROGRESS) return std::nullopt;
    // The listener's queue is full: wait for room within the time-out.
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, RemainingMs(deadline)) <= 0) return std::nullopt;
    int soerr = 0;
    socklen_t len = sizeof soerr;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
    if (soerr != 0) return std::nullopt;
  }
  if (!PeerIsUs(fd)) {
    err = SendError::Refused;
    return std::nullopt;
  }
  std::string req(kRequestTag, 4);
  Put<std::uint32_t>(req, message.id);
  Put<std::int64_t>(req, message.wParam);
  Put<std::int64_t>(req, message.lParam);
  Put<std::uint32_t>(req, static_cast<std::uint32_t>(message.path.size()));
  req += message.path;
  if (!Transfer(fd, req.data(), req.size(), true, deadline)) return std::nullopt;
  char reply[12];
  if (!Transfer(fd, reply, sizeof reply, false, deadline)) return std::nullopt;
  if (std::memcmp(reply, kReplyTag, 4) != 0) return std::nullopt;
  err = SendError::None;
  return Get<std::int64_t>(reply + 4);
}

}  // namespace

std::optional<std::int64_t> SendTo(const std::string& socketPath, const Message& message, int timeoutMs) {
  SendError err;
  return SendImpl(socketPath, message, timeoutMs, err);
}

std::int64_t Broadcast(const Message& message, int timeoutMs) {
  std::string folder;
  try {
    folder = InstanceFolder();
  } catch (const std::exception&) {
    return 0;
  }
  std::string own = std::to_string(::getpid()) + ".sock";
  std::vector<std::string> sockets;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* de = ::readdir(dir)) {
      std::string name = de->d_name;
      if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".sock") != 0 || name == own) continue;
      sockets.push_back(folder + name);
    }
    ::closedir(dir);
  }
  std::int64_t result = 0;
  bool answeredWithId = false;
  for (const auto& path : sockets) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    SendError err;
    auto answer = SendImpl(path, message, timeoutMs, err);
    if (answer) {
      if (*answer == static_cast<std::int64_t>(message.id)) answeredWithId = true;
      result = *answer;
    } else if (err == SendError::Dead) {
      ::unlink(path.c_str());
    }
  }
  return answeredWithId ? static_cast<std::int64_t>(message.id) : result;
}

// ---------------------------------------------------------------- single instance

SingleInstance::~SingleInstance() { Release(); }

namespace {

// True while `path` still names the file open on `fd` (the last instance to
// leave removes the marker, so a share taken on a removed file is no share).
bool StillNamed(int fd, const std::string& path) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

void SingleInstance::Release() {
  if (fd_ < 0) return;
  // Alone with the marker: no other instance holds a share, so it goes. One
  // that opened it meanwhile finds it gone once it has its share, and makes
  // a new one.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && !path_.empty()) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool SingleInstance::CreateAndTestExisting() {
  if (fd_ >= 0) return false;
  // The lock file of the name "Tarnwick Rovadididi", beside the busy flags
  // and escaped as they are.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path;
    try {
      std::string folder = paths::PrivateWorkFolder() + "locks";
      if (!paths::EnsurePrivateFolder(folder).empty()) return true;
      path = folder + "/Tarnwick%20Rovadididi.lock";
    } catch (const std::exception&) {
      return true;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // the empty folder went away: make it again
      return true;
    }
    bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Hold a share from now on, so that later starts see this one. Another
    // starter may hold the lock exclusively for a moment while it tests.
    for (int i = 0; i < 200; ++i) {
      if (::flock(fd, LOCK_SH | LOCK_NB) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!StillNamed(fd, path)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    path_ = path;
    return !alone;
  }
  return true;
}

// ---------------------------------------------------------------- close request

bool CloseRequest::Install(std::string* error) {
  if (g_closePipe[0] >= 0) return true;
  if (::pipe2(g_closePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (error) *error = std::string("cannot create the close-request pipe: ") + std::strerror(errno);
    g_closePipe[0] = g_closePipe[1] = -1;
    return false;
  }
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  if (::sigaction(SIGTERM, &sa, nullptr) != 0) {
    if (error) *error = std::string("cannot catch SIGTERM: ") + std::strerror(errno);
    return false;
  }
  return true;
}

int CloseRequest::Fd() { return g_closePipe[0]; }

bool CloseRequest::Pending() {
  if (g_closePipe[0] < 0) return false;
  pollfd p{g_closePipe[0], POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool CloseRequest::Consume() {
  if (g_closePipe[0] < 0) return false;
  bool any = false;
  char buf[64];
  ssize_t n;
  while ((n = ::read(g_closePipe[0], buf, sizeof buf)) > 0) any = true;
  return any;
}

}  // namespace tkr::ipc
