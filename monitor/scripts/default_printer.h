#pragma once
#include <string>

namespace tkr::spooler {
class Spooler;
}

namespace tkr::monitor {

// The name of the system's default printer (the user's default print
// destination), or an empty text when there is none or the print server
// cannot be asked.
std::string GetDefaultPrinterFromDialog(spooler::Spooler& spooler);

}  // namespace tkr::monitor
