#pragma once
// Two complete monitor setups that differ everywhere in their profiles, used
// by the test and by the program that saves them in a loop while it is
// killed: whatever the kill hits, the file must be one of them, whole.
#include <string>

#include "monitor/profiles/monitor_setup_file.h"

namespace tkr::test {

// Fills tables that were allocated and read (or found missing) before.
inline void FillSetupState(monitor::MonitorSetupFile& file, int state) {
  using monitor::ProfileKey;
  file.SetMonitorDefaults();
  MonitorSetup& s = file.Setup();
  s.monitorSecs = 30 + state;
  s.lastProfile = 399;
  const std::string filler(120, state ? 'b' : 'a');
  for (int p = 0; p <= s.lastProfile; ++p) {
    file.Profiles().Set(p, ProfileKey::MONITORPATH, "/srv/in/" + std::to_string(p) + "/" + filler);
    file.Profiles().Set(p, ProfileKey::MONMOVETODIR, "/srv/out/" + std::to_string(state) + filler);
  }
}

}  // namespace tkr::test
