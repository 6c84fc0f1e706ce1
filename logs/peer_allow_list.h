#pragma once
// Which network log viewers may connect: IPv4 addresses and address ranges
// from the general setting SOCKETALLOW. Anyone else is refused, so that a
// service's status texts stay on the machines the administrator named.
#include <cstdint>
#include <string>
#include <vector>

namespace tkr {

class PeerAllowList {
 public:
  // The loopback addresses: what an empty setting allows.
  static constexpr const char* kDefault = "127.0.0.0/8";

  // Entries separated by "," or blanks, each "a.b.c.d" or "a.b.c.d/bits".
  // An empty text allows the loopback addresses only. Entries that cannot be
  // read allow nothing and are listed in `rejected`.
  static PeerAllowList Parse(const std::string& text, std::vector<std::string>* rejected = nullptr);

  // The address in network byte order.
  bool Allows(std::uint32_t peer) const;

 private:
  struct Range {
    std::uint32_t network;  // host byte order
    std::uint32_t mask;
  };
  std::vector<Range> ranges_;
};

// "a.b.c.d" of an address in network byte order.
std::string Ipv4Text(std::uint32_t address);

}  // namespace tkr
