/*
 * Runs a small TCP server that copies status texts to connected viewers. OnSocketBtnListen checks
 * that the engine is idle, sets the peer filter, listens and starts the thread running
 * ReceiveLoop, which pumps engine events until a code it does not tolerate. SendNetworkLogLine
 * works on its caller's thread, builds one masked line and offers it to each listed peer. Both
 * sides share the engine, and both shut the server through CloseNetworkLogSockets, which leaves
 * the thread to be joined by the next listen or the destructor.
 */
#include "logs/network_log.h"

#include <cstdio>

#include "core/mode_flags.h"
#include "core/program.h"
#include "logs/socket_codes.h"
#include "platform/secrets/secrets.h"

namespace tkr {

// The engine and both lists are held by reference and must outlive this object, whose destructor
// still uses the engine.
NetworkLog::NetworkLog(EventSocketEngine& engine, SocketAddressList& localAddresses,
                       SocketAddressList& connectedPeers, NetworkLogHost host)
    : engine_(engine), localAddresses_(localAddresses), connectedPeers_(connectedPeers), host_(std::move(host)) {}

NetworkLog::~NetworkLog() {
  // The window is going: its status line is not told.
  engine_.CloseAll();
  // Joining comes after CloseAll because the loop ends only on an engine result; a std::thread
  // destroyed while joinable would terminate the program.
  if (thread_.joinable()) thread_.join();
}

void NetworkLog::Status(const std::string& text) {
  // Each host callback may be left empty, and calling an empty std::function throws, hence the
  // test.
  if (host_.setStatusText) host_.setStatusText(text);
}

void NetworkLog::Trace(const std::string& line) {
  if (host_.trace) host_.trace(line);
}

std::string NetworkLog::OneLineText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Reading the bytes as unsigned keeps UTF-8 bytes of 0x80 and up out of the c < 0x20 test, so
  // they pass unchanged, while 0x1b becomes the four characters \x1b.
  for (unsigned char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string NetworkLog::BuildLine(const std::string& text, const std::tm& local) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // The line end is added after escaping and masking, so it is the one real line break in the
  // result: a text "a", newline, "b" arrives as a\nb on one line.
  return secrets::MaskSecrets(std::string(stamp) + " TKR " + kVersion + " : " + OneLineText(text)) + "\r\n";
}

void NetworkLog::OnSocketBtnListen() {
  Trace("Network logging - OnSocketBtnListen()\r\n");
  // This test must precede the join below: with a server still running, the join would wait for as
  // long as that server lives.
  if (engine_.SocketCount() > 0) {
    Status("Socket already in use!");
    Trace("Network logging - Socket already in use!\r\n");
    return;
  }
  // A network thread left from a server closed earlier ends at its next step
  // (the engine is empty): it must be gone before a new one drives the engine.
  if (thread_.joinable()) thread_.join();
  if (int rc = EventSocketEngine::GetLocalAddresses(localAddresses_); rc != 0)
    Trace("Network logging - Error retrieving Local IP: " + SocketErrorText(rc) + "\r\n");

  std::vector<std::string> rejected;
  // Replaced only after the join, so no earlier network thread is running while the list changes.
  // The setting is read anew at each listen, and a missing callback gives the loopback default.
  allowed_ = PeerAllowList::Parse(host_.allowedPeers ? host_.allowedPeers() : "", &rejected);
  for (const std::string& entry : rejected)
    Trace("Network logging - SOCKETALLOW entry ignored, not an IPv4 address or range: " + entry + "\r\n");
  // Set before Listen, so that the first viewer to connect already meets the filter.
  engine_.SetPeerFilter([this](std::uint32_t peer) {
    if (allowed_.Allows(peer)) return true;
    Trace("Network logging - Refused viewer " + Ipv4Text(peer) + ": not in SOCKETALLOW\r\n");
    return false;
  });

  const int port = host_.port ? host_.port() : 2000;
  int rc;
  std::string error;
  // Checked before the cast to 16 bits, which would wrap: 65537 would quietly listen on port 1.
  // The -1 only marks failure; the message is set here and not looked up.
  if (port < 1 || port > 65535) {
    rc = -1;
    error = "port " + std::to_string(port) + " is not a TCP port (1 to 65535), check SOCKETPORT";
  } else {
    rc = engine_.Listen(0, static_cast<std::uint16_t>(port), EventSocketEngine::kWaitForever, idleTimeout_);
    if (rc != 0) error = SocketErrorText(rc);
  }
  if (rc != 0) {
    Status("Socket Listen Error: " + error);
    Trace("Network logging - Socket Listen Error: " + error + "\r\n");
    Status("Socket Listen on Port Error: " + error);
    Trace("Network logging - Socket Listen on Port Error message: " + error + "\r\n");
    // Closes whatever a failed Listen left open; with no sockets it does nothing and the error
    // stays as the last status.
    CloseNetworkLogSockets();
    return;
  }
  Status("Socket listening on port: " + std::to_string(port));
  Trace("Network logging - Socket listening on port: " + std::to_string(port) + "\r\n");
  // Set before the thread starts: a loop that ended at once would otherwise have its false
  // overwritten by a late true.
  receiving_ = true;
  thread_ = std::thread([this] { ReceiveLoop(); });
}

void NetworkLog::ReceiveLoop() {
  for (;;) {
    SocketEvent event;
    int rc = engine_.ProcessEvents(event);
    // A wait that ran out is normal on a quiet server, so the loop just waits again.
    if (rc == sockcode::kWaitTimeout) continue;
    // What viewers send means nothing to us.
    if ((event.events & netevent::kRead) && event.received) engine_.ConsumeReceived(event.socket);
    // These codes concern a single connection and the server goes on. Others end the loop, among
    // them kNotConnected, the code for an engine without sockets, which is how CloseAll on another
    // thread stops this one.
    if (rc == sockcode::kOk || rc == sockcode::kConnAborted || rc == sockcode::kConnReset ||
        rc == sockcode::kShutdown || rc == sockcode::kConnRefused)
      continue;
    CloseNetworkLogSockets();
    break;
  }
  receiving_ = false;
}

void NetworkLog::SendNetworkLogLine(const std::string& text) {
  if (!g_NetworkLogging || (host_.windowEnded && host_.windowEnded())) return;
  // Only a direct repeat is dropped: A, A, B, A goes out as A, B, A. The text is remembered before
  // the listening test, so it counts even when no server is up.
  if (text == lastText_) return;
  lastText_ = text;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills our own struct, whereas localtime would share a static one between threads.
  localtime_r(&now, &local);
  const std::string line = BuildLine(text, local);
  if (host_.saveControls) host_.saveControls();
  if (engine_.State() == EventSocketEngine::kListeningWithPeers) engine_.GetConnectedPeers(connectedPeers_);
  if (!(engine_.State() & EventSocketEngine::kListening)) return;
  // A false result means the server was closed, so the remaining sockets in the list are no longer
  // usable and the loop stops.
  for (std::size_t i = 0; i < connectedPeers_.Size(); ++i)
    if (!SendNetworkLogToPeer(*connectedPeers_.KeyAt(i), line)) break;
}

int NetworkLog::SendNetworkLogToPeer(int socket, const std::string& line) {
  int rc = engine_.SendTo(socket, line.data(), line.size());
  switch (rc) {
    case sockcode::kOk:
    case sockcode::kIoPending:      // the viewer has not taken the last line yet: it misses this one
    case sockcode::kWouldBlock:     // the rest goes out when the viewer reads again
    case sockcode::kNotConnected:
    case sockcode::kInvalidParameter:  // the viewer left since the peers were listed
    case sockcode::kConnAborted:
    case sockcode::kConnReset:
    case sockcode::kShutdown:
      return 1;
    default:
      break;
  }
  // Any code not listed above is taken as a failure of the whole server, not of one viewer.
  CloseNetworkLogSockets();
  return 0;
}

void NetworkLog::CloseNetworkLogSockets() {
  // Returning early keeps a second close from reporting again. There is no join here, because the
  // network thread itself calls this and cannot join itself.
  if (engine_.SocketCount() == 0) return;
  engine_.CloseAll();
  Status("Socket(s) closed.");
  Trace("Network logging - Socket(s) closed.\r\n");
}

}  // namespace tkr
