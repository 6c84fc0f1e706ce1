#pragma once
// The separator page setup command of the Options menu and the working copy
// of the separator setup that the print engine reads.
#include <string>

#include "printers/printer_services.h"

class QWidget;

namespace tkr {

class MainDialog;

// The separator page setup dialog on `setup` (1 saved). `ownFile` is the
// window's own setup, which Save / Exit writes to its settings file; a
// monitored folder's separator per file is kept by its profile instead.
int EditSeparatorSetup(QWidget* parent, SeparatorSetup& setup, bool ownFile);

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
