#pragma once
// The window's processing-parameter commands, on the list and the add-ons
// the window holds.
#include "printengine/methods/processing_commands.h"

namespace tkr {

class MainDialog;

// Registers 32996 and 32998, and routes the list pop-up's 32997 item (whose
// id the add-on menu's eDrawings item shares) to the clipboard copy.
void InstallProcessingCommands(MainDialog& window);

}  // namespace tkr
