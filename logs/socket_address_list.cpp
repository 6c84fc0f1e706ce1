/*
 * Keeps socket and address pairs in the order added, up to a room fixed at construction. Lookups
 * return an empty optional when nothing matches, so address 0 remains a valid value.
 */
#include "logs/socket_address_list.h"

namespace tkr {

SocketAddressList::SocketAddressList(std::size_t room) : room_(room) { pairs_.reserve(room); }

bool SocketAddressList::Add(int socket, std::uint32_t address) {
  // Duplicate sockets are not checked for; with room 2, a third Add returns false whatever its
  // socket.
  if (pairs_.size() >= room_) return false;
  pairs_.push_back({socket, address});
  return true;
}

std::optional<int> SocketAddressList::KeyAt(std::size_t index) const {
  if (index >= pairs_.size()) return std::nullopt;
  return pairs_[index].socket;
}

std::optional<std::uint32_t> SocketAddressList::ValueAt(std::size_t index) const {
  if (index >= pairs_.size()) return std::nullopt;
  return pairs_[index].address;
}

std::optional<std::uint32_t> SocketAddressList::ValueOf(int socket) const {
  for (const Pair& p : pairs_)
    if (p.socket == socket) return p.address;
  return std::nullopt;
}

}  // namespace tkr
