#pragma once
// One monitor pass over one monitored folder: whether the profile may run
// now, its script and trigger, the scan of its folder, the order and limits
// of what was found, the profile's printer made the default, and the print
// run. The pass stops the monitor tick when it begins and starts it again at
// its end, so passes never overlap and the interval counts from the end of a
// pass.
#include <string>

#include "monitor/monitor_services.h"
#include "monitor/pass/monitor_pass_host.h"
#include "monitor/profiles/monitor_profiles.h"

namespace tkr::monitor {

// What a pass leaves for the print run and for the next pass.
struct MonitorRunState {
  int CurrentMonitorProfile = 0;
  std::string MonitorCommandLine;  // prints with this instead of the print verb when not empty
  bool PrintAsOnePdf = false;
  int g_multiThreadingDisableTemporary = 0;  // 1: the default printer was switched for this run
  int LastSeparatorProfile = -1;   // the profile the last separator before a batch was printed for
  std::string RunBalancedPrinters;
};

inline constexpr long long kUnlimitedFiles = 9999999;
inline constexpr int kDefaultPrinterTries = 10;

// The monitor tick may be started again: not a configuration-only run,
// monitoring on, and neither a print worker nor a monitor worker.
bool MonitorRearmAllowed(const MonitorSetup& setup);

class MonitorPass {
 public:
  MonitorPass(MonitorPassHost& host, const MonitorProfiles& profiles, const MonitorSetup& setup,
              MonitorRunState& state)
      : host_(host), profiles_(profiles), setup_(setup), state_(state) {}

  void CheckForNewFilesInDir(int profile);

 private:
  enum class Outcome { kEnd, kReturn };
  Outcome Run(int profile);
  const std::string& Value(ProfileKey key) const { return profiles_.Get(profile_, key); }
  long long Number(ProfileKey key) const { return profiles_.Number(profile_, key); }
  bool Is1(ProfileKey key) const { return Value(key) == "1"; }
  bool Stopped();
  void Rearm();
  bool InsideDisableWindow();
  void CutToLimit(long long limit);
  // Makes the profile's printer the default; when it is not installed the
  // rows are deleted, so that its files stay in the folder.
  void MakePrinterDefault(const std::string& printer);
  void Trace(const std::string& line) { host_.Trace(line + "\r\n"); }
  void Status(const std::string& text) { host_.SetStatusText(text); }

  MonitorPassHost& host_;
  const MonitorProfiles& profiles_;
  const MonitorSetup& setup_;
  MonitorRunState& state_;
  int profile_ = 0;
};

}  // namespace tkr::monitor
