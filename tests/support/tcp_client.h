#pragma once
// A plain blocking TCP client on 127.0.0.1 for the network logging tests, and
// a free port to listen on.
#include <chrono>
#include <cstdint>
#include <string>

namespace tkr::test {

// A port nothing listens on right now.
std::uint16_t FreePort();

class TcpClient {
 public:
  TcpClient() = default;
  ~TcpClient() { Close(); }
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;
  TcpClient(TcpClient&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

  // receiveBuffer > 0 makes the socket's receive buffer that small (set
  // before connecting, so the window stays small).
  bool Connect(std::uint16_t port, int receiveBuffer = 0);
  bool Send(const std::string& bytes);
  // Reads until `count` bytes arrived, the peer closed or `limit` passed.
  std::string Read(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Everything that arrives within `quiet` of silence.
  std::string ReadAvailable(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
  // True when the server ended the connection (end of stream or reset)
  // within `limit`; bytes before the end are skipped.
  bool WaitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Closes with a reset instead of an orderly close.
  void Reset();
  void Close();
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace tkr::test
