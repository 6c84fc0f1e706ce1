#pragma once
// The e-mail and mailbox add-on step joined to the window: its modules, its
// list and its message box.
#include "printengine/methods/method_steps.h"
#include "printengine/run_state.h"

namespace tkr {

class MainDialog;

// Runs the EML, MSG or PST step for the row in the window's list; the
// modules are called through the print run's own steps.
void RunEmailAddonStep(MainDialog& dialog, PrintMethodSteps& modules, PrintRunState& run, AddonType type, int row);

}  // namespace tkr
