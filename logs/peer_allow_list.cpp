/*
 * Turns the setting text into network and mask pairs and tests viewers against them. Parse and
 * Allows both convert addresses to host byte order, so masks and comparisons work on the same
 * form. A peer passes if it lies in at least one range.
 */
#include "logs/peer_allow_list.h"

#include <arpa/inet.h>

#include <charconv>

namespace tkr {

PeerAllowList PeerAllowList::Parse(const std::string& text, std::vector<std::string>* rejected) {
  PeerAllowList list;
  // The default applies only to a text of nothing but separators. If entries exist and all are
  // rejected, the list stays empty and refuses everyone.
  std::string all = text.find_first_not_of(" ,\t") == std::string::npos ? kDefault : text;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find_first_of(" ,\t", start);
    if (end == std::string::npos) end = all.size();
    std::string entry = all.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    std::string address = entry;
    int bits = 32;
    bool ok = true;
    if (std::size_t slash = entry.find('/'); slash != std::string::npos) {
      address = entry.substr(0, slash);
      const char* first = entry.data() + slash + 1;
      const char* last = entry.data() + entry.size();
      auto [ptr, ec] = std::from_chars(first, last, bits);
      // The number must fill the rest of the entry: "/8x", "/" and "/33" are all rejected.
      ok = ec == std::errc() && ptr == last && first != last && bits >= 0 && bits <= 32;
    }
    in_addr a{};
    if (!ok || ::inet_pton(AF_INET, address.c_str(), &a) != 1) {
      if (rejected) rejected->push_back(entry);
      continue;
    }
    std::uint32_t mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
    list.ranges_.push_back({ntohl(a.s_addr) & mask, mask});
  }
  return list;
}

bool PeerAllowList::Allows(std::uint32_t peer) const {
  std::uint32_t host = ntohl(peer);
  for (const Range& r : ranges_)
    if ((host & r.mask) == r.network) return true;
  return false;
}

std::string Ipv4Text(std::uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace tkr
