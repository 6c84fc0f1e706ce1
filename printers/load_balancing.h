#pragma once
// The Balanced Printers text of a load-balancing setup: the text of a list
// row's Balanced Printers column, of a schedule entry and of a monitor
// profile.
#include <string>

#include "printers/printer_services.h"

namespace tkr {

// "%s |%s |%d |" for each of the ten slots (printer, printer settings file,
// queue limit), then the round-robin flag as "%d".
std::string ToBalancedPrintersString(const LoadBalancingSetup& setup);
// Reads such a text back (split at "|" and line ends, names and files
// trimmed of blanks); slots the text does not reach are left as they are.
void FromBalancedPrintersString(const std::string& text, LoadBalancingSetup& setup);

}  // namespace tkr
