#pragma once
// The application's printer: the DEVMODE and DEVNAMES of the system default
// printer, taken from the spooler the first time they are asked for and taken
// afresh only when the default printer (its name or port) has changed since.
// Changes written into a printer's defaults in between do not reach the copy
// kept here; every PrinterSettings setter starts from it.
#include <string>

#include "platform/spooler/spooler.h"

namespace tkr::printers {

class ApplicationPrinter {
 public:
  explicit ApplicationPrinter(spooler::Spooler& spooler) : spooler_(spooler) {}

  // Copies of the blocks; false when there is no default printer.
  bool GetDeviceDefaults(spooler::Block& devMode, spooler::Block& devNames);
  // Drops the kept blocks, so the next request takes them anew.
  void Forget();

  spooler::Spooler& Spooler() { return spooler_; }

 private:
  spooler::Spooler& spooler_;
  std::string name_;
  std::string port_;
  spooler::Block devMode_;
  spooler::Block devNames_;
};

// The blocks a destination's driver makes from its current options (the
// user's defaults included).
void DestinationBlocks(spooler::Spooler& spooler, const std::string& name, spooler::Block& devMode,
                       spooler::Block& devNames, bool isDefault);

// The process's application printer, over the system spooler.
ApplicationPrinter& TheApplicationPrinter();

}  // namespace tkr::printers
