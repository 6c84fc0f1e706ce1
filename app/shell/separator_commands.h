#pragma once
// The separator page setup command of the Options menu and the working copy
// of the separator setup that the print engine reads.
#include <string>

#include "printers/printer_services.h"

namespace tkr {

class MainDialog;

// "&Separator Page Setup..." (32786), behind the settings lock's separator area.
void InstallSeparatorCommands(MainDialog& window);
void OnSeparatorPageSetup(MainDialog& window);

// The working copy for a row: the loaded setup (its don't-ask flag aside,
// which the working copy keeps), overridden by the row's "Separator Options
// (monitor)" text only while the directory monitor runs.
SeparatorSetup WorkingSeparatorSetup(const SeparatorSetup& loaded, const SeparatorSetup& working, bool monitoring,
                                     const std::string& rowText);
// The same on the window's two setups; an empty text puts the loaded setup back.
void ApplySeparatorOptions(MainDialog& window, const std::string& rowText);

}  // namespace tkr
