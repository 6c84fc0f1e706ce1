/*
 * Moves printer settings between three places: the application printer's defaults, the two blocks
 * held here, and the spooler's stored defaults for a destination. The single-field setters and
 * readers first replace the held blocks with the application printer's, so they work from its
 * present state rather than from earlier unsaved edits. Changes then go out through WriteDefaults,
 * which ends by making the application printer forget what it had, so the next fetch sees them.
 * The printer name is tracked beside the blocks and may name another printer after a switch of the
 * default.
 */
#include "printers/printer_settings_object.h"

#include <thread>

#include "platform/ui/message_pump.h"

namespace tkr::printers {

using spooler::Block;

PrinterSettingsObject::PrinterSettingsObject() : PrinterSettingsObject(TheApplicationPrinter()) {}

// Both references are kept, so the application printer and its spooler must outlive this object.
PrinterSettingsObject::PrinterSettingsObject(ApplicationPrinter& application)
    : application_(application), spooler_(application.Spooler()) {
  // The pause and pump hooks start with working defaults, while trace stays empty; an emptied hook
  // is simply skipped.
  pause = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
  pumpOne = [] { ui::PumpMessages(); };
}

// Works out the name from the held blocks and stores it as well as returning it, so a call can
// undo a name set elsewhere. The DEVNAMES device wins, then a long default name, then the
// DEVMODE's own field.
std::string PrinterSettingsObject::DevmodePrinterName() {
  Trace("DevmodePrinterName()");
  if (devMode_.empty()) {
    printerName_ = kNotSet;
  } else {
    printerName_ = spooler::DevModeDeviceName(devMode_);
    // A default printer name too long for the DEVMODE's field is taken whole.
    std::string fullDefault = spooler_.GetDefaultDestination();
    // The DEVMODE name field has 32 characters including the terminator, so 31 is the longest name
    // it can hold whole.
    if (fullDefault.size() > 31) printerName_ = fullDefault;
    if (!devNames_.empty()) {
      std::string device = spooler::DevNamesDevice(devNames_);
      if (!device.empty()) printerName_ = device.substr(0, 255);
    }
  }
  Trace("DevmodePrinterName() OK: " + printerName_);
  return printerName_;
}

bool PrinterSettingsObject::TakeApplicationPrinter() {
  // Fetched into locals so that a failed fetch leaves the held pair untouched, and both blocks
  // change together.
  Block devMode, devNames;
  if (!application_.GetDeviceDefaults(devMode, devNames)) return false;
  devNames_ = std::move(devNames);
  devMode_ = std::move(devMode);
  return true;
}

void PrinterSettingsObject::CopyDefaultMfcPrinter() {
  if (noDefault) {
    Trace("CopyDefaultMfcPrinter2() no default set");
    return;
  }
  Trace("CopyDefaultMfcPrinter()");
  try {
    if (TakeApplicationPrinter()) {
      Trace("GetPrinterDeviceDefaults() OK");
      DevmodePrinterName();
    }
  } catch (const std::exception& e) {
    // Only standard exceptions stop here; anything else thrown passes up to
    // CopyDefaultMfcPrinter2, which swallows it.
    Trace(std::string("CopyDefaultMfcPrinter() FAILED, ABORTED BY PRINTER: ") + e.what());
  }
  Trace("CopyDefaultMfcPrinter() OK");
}

void PrinterSettingsObject::CopyDefaultMfcPrinter2() {
  try {
    CopyDefaultMfcPrinter();
  } catch (...) {
    Trace("CopyDefaultMfcPrinter2() FAILED, ABORTED BY PRINTER DRIVER");
  }
}

// Returns true when the destination ends up as wanted, including when nothing had to be written,
// and false for an empty block, an empty name or a refused write.
bool PrinterSettingsObject::WriteDefaults(const std::string& name, const Block& devMode) {
  if (devMode.empty() || name.empty()) return false;
  // What was written is the destination's from now on: the next setting
  // starts from it, so a later setter does not undo an earlier one.
  struct Refresh {
    // Done in a destructor so that each later return, a refused write included, drops the
    // application printer's old state.
    ApplicationPrinter& app;
    ~Refresh() { app.Forget(); }
  } refresh{application_};
  // Only what differs from the destination's present settings is written:
  // what the program did not change (a paper it has no code for, options
  // the user set elsewhere) stays as it was, and a value the destination
  // shows anyway is not pinned into the user's options.
  const spooler::Options wanted = spooler::DevModeToOptions(devMode);
  // A change with an empty value removes the user's own option, which uncovers the server's value.
  // Say the user has 3 copies, 1 is wanted and the removal uncovers 5: round 0 removes the 3,
  // round 1 still finds a difference and writes 1 by name. Without a removal, round 0 is the last.
  for (int round = 0; round < 2; ++round) {
    Block current, names;
    DestinationBlocks(spooler_, name, current, names, false);
    spooler::Options changes = spooler::DevModeChanges(devMode, current);
    if (round == 1) {
      // Dropping the user's value left the server's, which differs: name it.
      spooler::Options named;
      // Only options reported again with an empty value are kept, each paired with its wanted
      // value; other differences were already written in round 0.
      for (const auto& [option, value] : changes)
        for (const auto& [o, v] : wanted)
          if (value.empty() && o == option) named.emplace_back(o, v);
      changes = std::move(named);
    }
    if (changes.empty()) return true;
    if (!spooler_.WriteDestinationDefaults(name, changes)) return false;
    bool dropped = false;
    for (const auto& change : changes) dropped = dropped || change.second.empty();
    if (!dropped) return true;
  }
  return true;
}

// On Cancel the held blocks stay and the status becomes cancelled, but the defaults are still
// written from the blocks the chooser returned. A failed switch of the default shows only in
// Status(), since the return value is the printer name.
std::string PrinterSettingsObject::ChoosePrinter(const PrinterChooser& chooser, bool makeDefault) {
  PrinterChoice choice = chooser(devMode_, devNames_);
  if (choice.ok) {
    devMode_ = choice.devMode;
    devNames_ = choice.devNames;
  } else {
    status_ = kStatusCancelled;
  }
  std::string device = spooler::DevNamesDevice(choice.devNames);
  if (device.empty()) device = spooler::DevModeDeviceName(choice.devMode);
  if (!choice.devMode.empty() && spooler_.PrinterExists(device)) {
    Trace("Printer settings, Copies: " + std::to_string(spooler::DevModeField(choice.devMode, spooler::kDmCopies)));
    WriteDefaults(device, choice.devMode);
  }
  Trace("call DPSetDefaultPrinter: " + device + ", setDefault: " + std::to_string(makeDefault ? 1 : 0) +
        ", ok: " + std::to_string(choice.ok ? 1 : 0));
  if (makeDefault && choice.ok) SetDefaultPrinter(device);
  return DevmodePrinterName();
}

int PrinterSettingsObject::SetDefaultPrinter(const std::string& given) {
  std::string name = given;
  if (name.find(".printer") != std::string::npos) {
    // Cuts at the last dot, so "Office.printer" becomes "Office".
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  }
  // Records the name asked for, even when the switch below fails.
  defaultPrinterName_ = name;
  status_ = kStatusReady;
  if (name.empty()) {
    status_ = kStatusDefaultFailed;
    return 1;
  }
  // Switching to the printer that is the default already changes nothing and
  // waits for nothing. Once CUPS has answered the switch is in force, so the
  // only wait is the one the user asked for (PRINTCHANGEDELAYALLOWANCE), for
  // slow programs started next.
  std::string before = spooler_.GetDefaultDestination();
  if (before != name) {
    if (!spooler_.SetDefaultDestination(name)) {
      status_ = kStatusDefaultFailed;
      Trace("Error setting the default printer: " + name);
      return 1;
    }
    // The default is read back because an accepted request alone is not taken as proof of the
    // switch.
    std::string now = spooler_.GetDefaultDestination();
    if (now != name) {
      status_ = kStatusDefaultFailed;
      Trace("Error setting the default printer: " + name + ", the default printer is still '" + now + "'");
      return 1;
    }
    // With extraWait at 5 this makes five pauses of 100 ms, half a second in all, handling
    // messages after each one.
    for (int i = 0; i < extraWait; ++i) {
      if (pause) pause(std::chrono::milliseconds(100));
      PumpMessages();
    }
  }
  // Only the name moves to the new printer; the held blocks may still describe the previous one.
  printerName_ = name;
  Trace("SetDefaultPrinter worked OK - " + name);
  if (trace) {
    // DevmodePrinterName overwrites the name from the blocks, so it is put back; otherwise turning
    // tracing on would change the result.
    std::string kept = printerName_;
    Trace("check DevmodePrinterName(): " + DevmodePrinterName());
    printerName_ = kept;
  }
  return 0;
}

std::string PrinterSettingsObject::GetDefaultPrinterName() { return spooler_.GetDefaultDestination(); }

// Returns 1 whether or not anything was written; an unknown printer is skipped.
int PrinterSettingsObject::ApplyDevModeToPrinter(const std::string& name) {
  if (spooler_.PrinterExists(name)) WriteDefaults(name, devMode_);
  return 1;
}

// Starts from the application printer's defaults on each call, so changes add up through the
// destination: SetCopies(2) followed by another setter refetches blocks that already carry the 2
// copies.
int PrinterSettingsObject::ChangeField(spooler::DevModeOffset field, int value) {
  // Without a printer, or when the destination refuses the option, the value
  // is not in force: the caller hears so (1).
  if (!TakeApplicationPrinter()) return 1;
  if (!devMode_.empty()) {
    printerName_ = spooler::DevModeDeviceName(devMode_);
    spooler::SetDevModeField(devMode_, field, value);
  } else {
    printerName_ = kNotSet;
  }
  DevmodePrinterName();
  bool written = !devMode_.empty() && spooler_.PrinterExists(printerName_) && WriteDefaults(printerName_, devMode_);
  PumpMessages();
  return written ? 0 : 1;
}

int PrinterSettingsObject::SetCopies(int value) { return ChangeField(spooler::kDmCopies, value); }
int PrinterSettingsObject::SetDuplex(int value) { return ChangeField(spooler::kDmDuplex, value); }
int PrinterSettingsObject::SetPaperSize(int value) { return ChangeField(spooler::kDmPaperSize, value); }
int PrinterSettingsObject::SetPaperColor(int value) { return ChangeField(spooler::kDmColor, value); }
int PrinterSettingsObject::SetPaperScale(int value) { return ChangeField(spooler::kDmScale, value); }

// The remembered orientation starts at 1, so a 9 without an earlier 8 sets 1. Remembering writes
// nothing to the printer.
int PrinterSettingsObject::SetPaperOrientation(int value) {
  if (value == 8) {
    rememberedOrientation_ = GetPaperOrientation();
    return 0;
  }
  return ChangeField(spooler::kDmOrientation, value == 9 ? rememberedOrientation_ : value);
}

int PrinterSettingsObject::SetTrayByName(const std::string& tray) {
  // The tray is looked up against local copies, so the held blocks are replaced only once the bin
  // is known to exist.
  Block devMode, devNames;
  if (!application_.GetDeviceDefaults(devMode, devNames)) return -1;
  // A bin the printer does not have changes nothing, neither here nor in the
  // printer's defaults (an earlier tray choice stays in force).
  std::string device = spooler::DevNamesDevice(devNames);
  if (device.empty()) device = spooler::DevModeDeviceName(devMode);
  int bin = devMode.empty() ? 0 : FindTrayByName(device, devMode, tray);
  if (bin <= 0) return 0;
  devMode_ = std::move(devMode);
  devNames_ = std::move(devNames);
  printerName_ = spooler::DevModeDeviceName(devMode_);
  DevmodePrinterName();
  // The lookup gave only a number, so the bins are walked again for the option and value that the
  // spooler needs with it.
  for (const spooler::Bin& b : spooler_.Bins(printerName_))
    if (b.number == bin) spooler::SetDevModeSource(devMode_, {b.number, b.option, b.value});
  ApplyDevModeToPrinter(printerName_);
  PumpMessages();
  return 1;
}

// Reading also replaces the held blocks and the printer name with the application printer's; -1
// means there was no printer or no DEVMODE to read.
int PrinterSettingsObject::ReadField(spooler::DevModeOffset field) {
  if (!TakeApplicationPrinter()) return -1;
  if (devMode_.empty()) {
    printerName_ = kNotSet;
    return -1;
  }
  printerName_ = spooler::DevModeDeviceName(devMode_);
  return spooler::DevModeField(devMode_, field);
}

int PrinterSettingsObject::GetPaperOrientation() { return ReadField(spooler::kDmOrientation); }
int PrinterSettingsObject::GetPaperSize() { return ReadField(spooler::kDmPaperSize); }
int PrinterSettingsObject::GetPaperSource() { return ReadField(spooler::kDmDefaultSource); }

// Names are cut to 24 characters, and FindTrayByName compares the same cut form, so a name
// obtained here finds its bin again. A longer tray name given there matches nothing, and of bins
// with equal cut names the first one wins.
std::string PrinterSettingsObject::GetBinName(const std::string& device, const Block& devMode) {
  int source = spooler::DevModeField(devMode, spooler::kDmDefaultSource);
  for (const spooler::Bin& bin : spooler_.Bins(device))
    if (bin.number == source) return bin.name.substr(0, 24);
  return "Unknown";
}

int PrinterSettingsObject::FindTrayByName(const std::string& device, const Block& devMode, const std::string& tray) {
  for (const spooler::Bin& bin : spooler_.Bins(device))
    if (bin.name.substr(0, 24) == tray) return bin.number;
  return 0;
}

// The bin number comes from the held DEVMODE while the bin list comes from `device`, so the two
// should describe the same printer.
std::string PrinterSettingsObject::GetTrayName(const std::string& device) {
  trayName_ = devMode_.empty() ? "Unknown" : GetBinName(device, devMode_);
  return trayName_;
}

std::string PrinterSettingsObject::GetPrinterPort(const std::string& name) { return spooler_.PortOf(name); }

bool PrinterSettingsObject::PrinterExists(const std::string& name) { return spooler_.PrinterExists(name); }

// Returns the previous path, so a caller can restore it.
std::string PrinterSettingsObject::SetSettingsFileName(const std::string& path) {
  std::string previous = settingsFile_;
  settingsFile_ = path;
  return previous;
}

void PrinterSettingsObject::PumpMessages() {
  if (pumpOne) pumpOne();
}

}  // namespace tkr::printers
