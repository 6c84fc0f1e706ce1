#pragma once
// A fixed-room list of (socket, IPv4 address) pairs: the network logging
// server's local addresses (socket 0) and its connected peers. Addresses are
// in network byte order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tkr {

class SocketAddressList {
 public:
  explicit SocketAddressList(std::size_t room);
  std::size_t Room() const { return room_; }
  std::size_t Size() const { return pairs_.size(); }
  // False, and nothing added, when the list is full.
  bool Add(int socket, std::uint32_t address);
  void Clear() { pairs_.clear(); }
  std::optional<int> KeyAt(std::size_t index) const;
  std::optional<std::uint32_t> ValueAt(std::size_t index) const;
  // The address of the first pair with this socket.
  std::optional<std::uint32_t> ValueOf(int socket) const;

 private:
  struct Pair {
    int socket;
    std::uint32_t address;
  };
  std::size_t room_;
  std::vector<Pair> pairs_;
};

}  // namespace tkr
