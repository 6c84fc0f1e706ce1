/*
 * Hands back the print system's default destination as the printer name.
 */
#include "monitor/scripts/default_printer.h"

#include "platform/spooler/spooler.h"

namespace tkr::monitor {

std::string GetDefaultPrinterFromDialog(spooler::Spooler& spooler) { return spooler.GetDefaultDestination(); }

}  // namespace tkr::monitor
