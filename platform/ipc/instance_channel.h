#pragma once
// Messages between the running copies of the main program, per user.
//
// Every process of the main program that has its window up listens on a
// Unix-domain socket "<pid>.sock" in the "instances" folder of the user's
// private work folder (0700; the sockets 0600). A message carries an id and two
// numbers (the instance message), or the id 1424 and a path (a file handed to
// the window). The receiver runs the message on its user-interface thread and
// sends back one number. Peers of another user are refused on both sides.
//
// The single-instance test is the lock file of the name "Tarnwick Rovadididi"
// (in the busy flags' "locks" folder), held shared by every interactive
// instance for its whole life: it is tested, never waited on.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tkr::ipc {

// The name under which the instance message is known, and its id (the same in
// every process of the program).
inline constexpr const char* kInstanceMessageName = "Tarnwick Rovadididi";
unsigned InstanceMessageId();

// The id of a message known by name (0xC000..0xFFFF): the same name gives the
// same id in every process.
unsigned RegisteredMessageId(const std::string& name);

// A path handed to the main window.
inline constexpr unsigned kOpenFileMessage = 1424;

// Time-outs of the two broadcasts of a starting process.
inline constexpr int kBringToFrontTimeoutMs = 200;
inline constexpr int kWaitProbeTimeoutMs = 2000;

struct Message {
  unsigned id = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  std::string path;  // message 1424 only
};

// The folder of the instance sockets (created 0700 when missing).
std::string InstanceFolder();
std::string SocketPathFor(pid_t pid);

class InstanceServer {
 public:
  using Handler = std::function<std::int64_t(const Message&)>;

  InstanceServer() = default;
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Starts listening on this process's socket. False with the reason when not.
  bool Listen(std::string* error = nullptr);
  void Close();
  bool Listening() const { return fd_ >= 0; }

  // The listening descriptor: readable when a peer connects. The owner watches
  // it (a QSocketNotifier) and calls HandleReadable on its own thread.
  int Fd() const { return fd_; }
  void HandleReadable();

  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  const std::string& SocketPath() const { return path_; }

  // Connections refused because the peer was another user (for the logs).
  int RefusedPeers() const { return refused_; }

 private:
  void Serve(int conn);

  int fd_ = -1;
  std::string path_;
  Handler handler_;
  int refused_ = 0;
};

// Sends one message to one socket and waits up to `timeoutMs` for the answer.
// Nothing when the socket is dead, belongs to another user, or does not answer
// in time.
std::optional<std::int64_t> SendTo(const std::string& socketPath, const Message& message,
                                   int timeoutMs);

// Sends the message to every other live instance of this user, each with the
// time-out. The result is the message id when at least one instance answered
// with it, else the last answer received, else 0. Sockets of processes that
// have died are removed on the way.
std::int64_t Broadcast(const Message& message, int timeoutMs);

// The single-instance marker, held for the life of the process.
class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes a share of the marker. Returns true when another instance already
  // held it, or when the marker cannot be opened at all (as an access denial
  // counts as "exists").
  bool CreateAndTestExisting();
  // Lets go of the share; the last instance to leave removes the marker file.
  void Release();

 private:
  int fd_ = -1;
  std::string path_;
};

// SIGTERM arrives as the close request: the handler only writes a byte to a
// pipe whose read end the window watches, so the normal close path runs on the
// user-interface thread.
class CloseRequest {
 public:
  // Installs the handler (once per process). False with the reason when not.
  static bool Install(std::string* error = nullptr);
  // The read end of the pipe (-1 before Install).
  static int Fd();
  // Empties the pipe; true when a close request had arrived.
  static bool Consume();
  // True when a close request waits in the pipe (it stays there).
  static bool Pending();
};

}  // namespace tkr::ipc
