/*
 * Builds the DEVMODE and DEVNAMES blocks of a print destination and caches those of the default
 * printer. GetDeviceDefaults asks the spooler for the current name and port on each call, and goes
 * through DestinationBlocks only when the cache no longer matches.
 */
#include "printers/application_printer.h"

namespace tkr::printers {

void DestinationBlocks(spooler::Spooler& spooler, const std::string& name, spooler::Block& devMode,
                       spooler::Block& devNames, bool isDefault) {
  spooler::Options options = spooler.DestinationOptions(name);
  spooler::SourceChoice source;
  std::string slot, mediaSource;
  for (const auto& [option, value] : options) {
    if (option == "InputSlot") slot = value;
    if (option == "media-source") mediaSource = value;
  }
  // The first bin that matches either option wins; with no match, source keeps its default value.
  for (const spooler::Bin& bin : spooler.Bins(name))
    if ((bin.option == "InputSlot" && bin.value == slot) || (bin.option == "media-source" && bin.value == mediaSource)) {
      source = {bin.number, bin.option, bin.value};
      break;
    }
  devMode = spooler::MakeDevMode(name, options, source);
  devNames = spooler::MakeDevNames("CUPS", name, spooler.PortOf(name), isDefault);
}

bool ApplicationPrinter::GetDeviceDefaults(spooler::Block& devMode, spooler::Block& devNames) {
  std::string name = spooler_.GetDefaultDestination();
  if (name.empty()) {
    // Emptying the cache forces a rebuild even if the same printer becomes the default again. The
    // caller's blocks stay untouched.
    Forget();
    return false;
  }
  std::string port = spooler_.PortOf(name);
  if (devMode_.empty() || name != name_ || port != port_) {
    DestinationBlocks(spooler_, name, devMode_, devNames_, true);
    name_ = name;
    port_ = port;
  }
  devMode = devMode_;
  devNames = devNames_;
  return true;
}

void ApplicationPrinter::Forget() {
  name_.clear();
  port_.clear();
  devMode_.clear();
  devNames_.clear();
}

ApplicationPrinter& TheApplicationPrinter() {
  static ApplicationPrinter printer(spooler::SystemSpooler());
  return printer;
}

}  // namespace tkr::printers
