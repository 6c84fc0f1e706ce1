#include "printers/load_balancing.h"

#include <cstdlib>
#include <vector>

namespace tkr {

std::string ToBalancedPrintersString(const LoadBalancingSetup& setup) {
  std::string out;
  for (const auto& s : setup.slots)
    out += s.printer + " |" + s.settingsFile + " |" + std::to_string(s.queueLimit) + " |";
  out += std::to_string(setup.roundRobin);
  return out;
}

void FromBalancedPrintersString(const std::string& text, LoadBalancingSetup& setup) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '|' || c == '\r' || c == '\n') {
      if (c == '|' || !part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  const auto trim = [](const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(" \t") - a + 1);
  };
  std::size_t i = 0;
  for (auto& slot : setup.slots) {
    if (i + 2 >= parts.size()) return;
    slot.printer = trim(parts[i]);
    slot.settingsFile = trim(parts[i + 1]);
    slot.queueLimit = std::atoi(parts[i + 2].c_str());
    i += 3;
  }
  if (i < parts.size()) setup.roundRobin = std::atoi(parts[i].c_str());
}

}  // namespace tkr
