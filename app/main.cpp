// The main program, also run as its print and monitor worker copies.
#include "app/commandline/install.h"
#include "app/shell/tarnwick_app.h"

int main(int argc, char** argv) {
  tkr::InstallCommandLine();
  return tkr::RunProgram(argc, argv);
}
