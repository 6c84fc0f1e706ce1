#pragma once
namespace tkr {
class MainDialog;
// "View Printer(s) Jobs": the local queues, their jobs and status.
void InstallPrinterListCommands(MainDialog& window);
}  // namespace tkr
