#pragma once
// Installs the print engine into the shell's services, unless something else
// (a test) installed its own first.
namespace tkr {

class MainDialog;
class PrintEngineParts;
struct PrintRunState;

void InstallPrintEngineServices();

// The parts and the run state of the window's print engine, for the other
// subsystems the shell joins to it (the monitor worker slots, the file mover's
// sharing check, the merge option of a monitor run); null when the window's
// print engine is not this program's own.
PrintEngineParts* WindowEngineParts(MainDialog& window);
PrintRunState* WindowPrintRunState(MainDialog& window);

}  // namespace tkr
