#pragma once
// A fixed-room list of socket addresses (the network logging server's local
// addresses and connected peers).
#include <cstddef>
#include <string>
#include <vector>

namespace tkr {

class SocketAddressList {
 public:
  explicit SocketAddressList(std::size_t room);
  std::size_t Room() const { return room_; }
  std::size_t Size() const { return entries_.size(); }
  // False, and nothing added, when the list is full.
  bool Add(const std::string& address);
  void Clear() { entries_.clear(); }

 private:
  std::size_t room_;
  std::vector<std::string> entries_;
};

}  // namespace tkr
