#pragma once
// The window's add-on commands: the "Batch File" submenu of "Addons"
// (add-on job parameter files), Addon Setup, Clear and Copy of the list's
// pop-up menu, and each type's Select All and Clear All.
#include "printengine/methods/addon_setup.h"

namespace tkr {

class MainDialog;

// The add-on setup commands on the window's list and bridges.
AddonSetup WindowAddonSetup(MainDialog& window);

void InstallAddonCommands(MainDialog& window);

}  // namespace tkr
