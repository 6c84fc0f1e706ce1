// Saves the monitor settings file again and again, switching between two
// states, until it is killed. Usage: setup_saver FILE
#include <cstdio>

#include "setup_states.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  tkr::MonitorSetup setup;
  setup.settingsFile = argv[1];
  tkr::monitor::MonitorSetupFile file(setup);
  file.AllocMonitorProfiles();
  file.LoadSetupIni();
  for (unsigned n = 0;; ++n) {
    tkr::test::FillSetupState(file, static_cast<int>(n % 2));
    if (file.SaveSetupIni() != 0) {
      std::fprintf(stderr, "save failed: %s\n", file.LastError().c_str());
      return 1;
    }
    if (n == 1) {
      std::printf("saving\n");
      std::fflush(stdout);
    }
  }
}
