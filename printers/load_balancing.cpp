#include "printers/load_balancing.h"

namespace tkr {

std::string ToBalancedPrintersString(const LoadBalancingSetup& setup) {
  std::string out;
  for (const auto& s : setup.slots)
    out += s.printer + " |" + s.settingsFile + " |" + std::to_string(s.queueLimit) + " |";
  out += std::to_string(setup.roundRobin);
  return out;
}

}  // namespace tkr
