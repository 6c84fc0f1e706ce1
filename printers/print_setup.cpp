/*
 * Translates between DEVMODE and DEVNAMES blocks and the plain choices of the print setup. Reading
 * falls back to a destination the spooler knows and brings odd field values into range. Writing
 * starts from a full DEVMODE for the printer and lays the choices over it, so settings the dialog
 * does not show are carried along.
 */
#include "printers/print_setup.h"

#include <algorithm>

#include "printers/application_printer.h"

namespace tkr::printers {

using spooler::Block;

// Built once on first use, so the reference stays valid. The dialog lists the papers in this
// order.
const std::vector<PaperChoice>& PaperChoices() {
  static const std::vector<PaperChoice> kPapers = {
      {9, "A4"},     {8, "A3"},    {11, "A5"},       {70, "A6"},      {1, "Letter"},   {5, "Legal"},
      {3, "Ledger"}, {7, "Executive"}, {13, "B5 (JIS)"}, {20, "Envelope #10"}, {27, "Envelope DL"}, {28, "Envelope C5"}};
  return kPapers;
}

// Works on copies, so the caller's blocks stay as they are. The name comes from DEVNAMES first, as
// a DEVMODE has room for only 31 characters of it.
PrintSetupSelection SelectionFromBlocks(spooler::Spooler& spooler, const Block& devMode, const Block& devNames) {
  PrintSetupSelection s;
  Block mode = devMode, names = devNames;
  std::string printer = spooler::DevNamesDevice(names);
  if (printer.empty()) printer = spooler::DevModeDeviceName(mode);
  // An empty DEVMODE leads to the default destination even when DEVNAMES names a printer. Both
  // blocks are then refilled, so that the fields read below belong to the printer chosen here.
  if (mode.empty() || !spooler.PrinterExists(printer)) {
    printer = spooler.GetDefaultDestination();
    if (printer.empty()) {
      auto dests = spooler.ListDestinations();
      if (!dests.empty()) printer = dests.front().name;
    }
    // With no destination at all the selection keeps its defaults and an empty printer name, which
    // callers must expect.
    if (printer.empty()) return s;
    DestinationBlocks(spooler, printer, mode, names, false);
  }
  s.printer = printer;
  // Values outside the dialog's choices are brought into range: 0 copies becomes 1, duplex 0
  // becomes 1 and 7 becomes 3, any orientation but 2 is portrait, and any colour but 1 is colour.
  s.copies = std::max(1, spooler::DevModeField(mode, spooler::kDmCopies));
  s.paperSize = spooler::DevModeField(mode, spooler::kDmPaperSize);
  s.orientation = spooler::DevModeField(mode, spooler::kDmOrientation) == 2 ? 2 : 1;
  s.duplex = std::clamp(spooler::DevModeField(mode, spooler::kDmDuplex), 1, 3);
  s.color = spooler::DevModeField(mode, spooler::kDmColor) == 1 ? 1 : 2;
  s.bin = spooler::DevModeField(mode, spooler::kDmDefaultSource);
  return s;
}

void BlocksFromSelection(spooler::Spooler& spooler, const PrintSetupSelection& s, const Block& presetDevMode,
                         Block& devMode, Block& devNames) {
  Block ownNames;
  // The DEVMODE name is compared with the first 31 characters of the printer's name; a
  // 40-character name would never match in full.
  if (!presetDevMode.empty() && spooler::DevModeDeviceName(presetDevMode) == s.printer.substr(0, 31)) {
    devMode = presetDevMode;
  } else {
    // The names from this call are dropped, since devNames is built below for both branches.
    DestinationBlocks(spooler, s.printer, devMode, ownNames, false);
  }
  devNames = spooler::MakeDevNames("CUPS", s.printer, spooler.PortOf(s.printer), false);
  // The dialog sets these fields, so the DEVMODE names them.
  spooler::WriteU32(devMode, spooler::kDmFields,
                    spooler::ReadU32(devMode, spooler::kDmFields) | spooler::kDmFieldCopies | spooler::kDmFieldPaperSize |
                        spooler::kDmFieldOrientation | spooler::kDmFieldDuplex | spooler::kDmFieldColor |
                        spooler::kDmFieldDefaultSource);
  spooler::SetDevModeField(devMode, spooler::kDmCopies, s.copies);
  spooler::SetDevModeField(devMode, spooler::kDmPaperSize, s.paperSize);
  spooler::SetDevModeField(devMode, spooler::kDmOrientation, s.orientation);
  spooler::SetDevModeField(devMode, spooler::kDmDuplex, s.duplex);
  spooler::SetDevModeField(devMode, spooler::kDmColor, s.color);
  // A bin of 0, or one the printer does not list, leaves the default source, which still has to be
  // written to replace the one in the preset.
  spooler::SourceChoice source;
  for (const spooler::Bin& bin : spooler.Bins(s.printer))
    if (bin.number == s.bin) source = {bin.number, bin.option, bin.value};
  spooler::SetDevModeSource(devMode, source);
}

}  // namespace tkr::printers
