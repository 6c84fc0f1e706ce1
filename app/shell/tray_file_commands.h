#pragma once
namespace tkr {
class MainDialog;
// "Load Tray Settings...", "Save Tray Settings As..." and, with the Web Log
// add-on, "Web Log Addon".
void InstallTrayFileCommands(MainDialog& window);
}  // namespace tkr
