#pragma once
// Installs the list subsystem's operations into the shell's services, unless
// something else (a test) installed its own first.
namespace tkr {

void InstallFileListServices();

class MainDialog;
// The "Window" menu of the main window: "Refresh ALL".
void InstallWindowMenu(MainDialog& window);

}  // namespace tkr
