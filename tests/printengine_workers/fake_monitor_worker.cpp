// Stands in for a monitor worker: records the arguments it was started with
// in $TKR_FAKE_MONITOR_DIR/started-<profile>, waits for
// release-<profile> to appear and ends with the exit code written there,
// reported whole on the worker's exit-code channel.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process/process.h"

int main(int argc, char** argv) {
  tkr::process::AdoptExitCodeChannel();
  const char* dir = std::getenv("TKR_FAKE_MONITOR_DIR");
  if (!dir) return 90;
  std::string profile = "none";
  std::ostringstream args;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("-u", 0) == 0) profile = a.substr(2);
    args << a << '\n';
  }
  const std::string base = std::string(dir) + "/";
  {
    std::ofstream out(base + "started-" + profile + ".tmp");
    out << args.str();
  }
  std::rename((base + "started-" + profile + ".tmp").c_str(), (base + "started-" + profile).c_str());
  for (int i = 0; i < 12000; ++i) {
    std::ifstream release(base + "release-" + profile);
    int code = 0;
    if (release && release >> code) {
      tkr::process::ReportExitCode(code);
      return code & 0xFF;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 91;
}
