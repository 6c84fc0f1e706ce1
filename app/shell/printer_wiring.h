#pragma once
// Installs the printer subsystem's operations into the shell's services,
// unless something else (a test) installed its own first: they work on the
// window's own printer record, its separator setup and its option records,
// and trace into the support trace.
namespace tkr {

void InstallPrinterServices();

}  // namespace tkr
