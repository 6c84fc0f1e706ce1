#pragma once
// Network logging: under the service with "-FSL" the program is a TCP server,
// and every status text that differs from the one before goes to each
// connected viewer as one line:
//   "YYYY-MM-DD HH:MM:SS TKR 9.07 : " text "\r\n"
// with every secret masked. A status text often holds a file name, and a
// name is anyone's bytes: the text always arrives as one line, its control
// characters written as "\n", "\r", "\t" or "\xHH", and backslash pairs in
// it left as they are (turning them into line ends would let a name forge
// lines of its own). What viewers send is read and thrown away. One network
// thread drives the engine; the lines are sent from the caller's thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "logs/event_socket_engine.h"
#include "logs/peer_allow_list.h"
#include "logs/socket_address_list.h"

namespace tkr {

// What network logging needs of the main window. setStatusText and trace may
// be called from the network thread.
struct NetworkLogHost {
  std::function<void(const std::string&)> setStatusText;
  std::function<void(const std::string&)> trace;  // a debug-trace line, written when the trace is on
  std::function<bool()> windowEnded;              // nothing is sent once the window has ended
  std::function<void()> saveControls;             // the window's controls into its members
  std::function<int()> port;                      // SOCKETPORT
  std::function<std::string()> allowedPeers;      // SOCKETALLOW
};

class NetworkLog {
 public:
  static constexpr std::chrono::seconds kIdleTimeout{300};

  NetworkLog(EventSocketEngine& engine, SocketAddressList& localAddresses, SocketAddressList& connectedPeers,
             NetworkLogHost host);
  ~NetworkLog();
  NetworkLog(const NetworkLog&) = delete;
  NetworkLog& operator=(const NetworkLog&) = delete;

  // How long a silent viewer is kept (300 s unless a test says otherwise).
  void SetIdleTimeout(std::chrono::milliseconds idle) { idleTimeout_ = idle; }

  void OnSocketBtnListen();
  void SendNetworkLogLine(const std::string& text);
  // 1 to go on, 0 after a hard failure (which closed the server). A failure
  // of this one connection (reset, aborted, gone) is not a hard failure: that
  // viewer is dropped and the others still get the line.
  int SendNetworkLogToPeer(int socket, const std::string& line);
  void CloseNetworkLogSockets();
  // True while the network thread runs.
  bool Receiving() const { return receiving_; }

  // The line for a status text at a local time, secrets masked: the bytes
  // that go on the wire.
  static std::string BuildLine(const std::string& text, const std::tm& local);
  // The text with its control characters escaped, so it cannot end the line.
  static std::string OneLineText(const std::string& text);

 private:
  void ReceiveLoop();
  void Status(const std::string& text);
  void Trace(const std::string& line);

  EventSocketEngine& engine_;
  SocketAddressList& localAddresses_;
  SocketAddressList& connectedPeers_;
  NetworkLogHost host_;
  std::chrono::milliseconds idleTimeout_ = kIdleTimeout;
  PeerAllowList allowed_;
  std::string lastText_;
  std::thread thread_;
  std::atomic<bool> receiving_{false};
};

}  // namespace tkr
