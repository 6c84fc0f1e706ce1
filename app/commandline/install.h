#pragma once
// Installs the command-line interpreter and the file hand-over into the
// shell's services (app/shell/services.h), unless something else (a test)
// installed its own first.
namespace tkr {

void InstallCommandLine();

}  // namespace tkr
