#include "logs/socket_address_list.h"

namespace tkr {

SocketAddressList::SocketAddressList(std::size_t room) : room_(room) { entries_.reserve(room); }

bool SocketAddressList::Add(const std::string& address) {
  if (entries_.size() >= room_) return false;
  entries_.push_back(address);
  return true;
}

}  // namespace tkr
