#pragma once
// The settings records and dialogs of the Options menu that the main window
// holds, and their commands.
namespace tkr {
class MainDialog;
void InstallSetupCommands(MainDialog& window);
}  // namespace tkr
