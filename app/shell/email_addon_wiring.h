#pragma once
// The e-mail and mailbox add-on step joined to the window: its modules, its
// list and its message box.
#include <string>

#include "printengine/methods/method_steps.h"
#include "printengine/run_state.h"

namespace tkr {

class MainDialog;

// The name of a process's own folder for unpacked mail ("mail.<pid>") in the
// private work folder.
std::string MailFolderName(long pid);

// Runs the EML, MSG or PST step for the row in the window's list; the
// modules are called through the print run's own steps.
void RunEmailAddonStep(MainDialog& dialog, PrintMethodSteps& modules, PrintRunState& run, AddonType type, int row);

}  // namespace tkr
