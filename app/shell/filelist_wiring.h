#pragma once
// Installs the list subsystem's operations into the shell's services, unless
// something else (a test) installed its own first.
namespace tkr {

void InstallFileListServices();

}  // namespace tkr
