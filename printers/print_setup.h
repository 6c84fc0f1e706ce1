#pragma once
// The print setup choices the user makes (printer, copies, paper, orientation,
// duplex, colour, paper source) and the blocks they stand for. The dialog
// (print_setup_dialog.h) shows them; this part turns blocks into choices and
// back, without a window.
#include <string>
#include <vector>

#include "platform/spooler/spooler.h"

namespace tkr::printers {

struct PrintSetupSelection {
  std::string printer;
  int copies = 1;
  int paperSize = 9;    // DEVMODE paper size code
  int orientation = 1;  // 1 portrait, 2 landscape
  int duplex = 1;       // 1 simplex, 2 long edge, 3 short edge
  int color = 2;        // 1 monochrome, 2 colour
  int bin = 0;          // bin number, 0 for the printer's own choice
};

// The selection the preset blocks stand for; without blocks, the default
// destination's (or the first destination's) current settings.
PrintSetupSelection SelectionFromBlocks(spooler::Spooler& spooler, const spooler::Block& devMode,
                                        const spooler::Block& devNames);

// The blocks for a selection: the printer's own DEVMODE (from the preset when
// it is for the same printer, so that its other bytes stay) with the chosen
// fields, and its DEVNAMES.
void BlocksFromSelection(spooler::Spooler& spooler, const PrintSetupSelection& selection,
                         const spooler::Block& presetDevMode, spooler::Block& devMode, spooler::Block& devNames);

// The paper sizes the dialog offers: code and the name shown.
struct PaperChoice {
  int code;
  const char* label;
};
const std::vector<PaperChoice>& PaperChoices();

}  // namespace tkr::printers
