#pragma once
// Installs the print engine into the shell's services, unless something else
// (a test) installed its own first.
namespace tkr {

void InstallPrintEngineServices();

}  // namespace tkr
