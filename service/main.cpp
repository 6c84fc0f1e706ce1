// TKVNTService: keeps the main program running unattended under systemd.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "service/runner/runner.h"

// Finds the program file through /proc/self/exe, because the settings and log paths are derived
// from that path; argv[0] stands in when the link cannot be read.
int main(int argc, char** argv) {
  char own[PATH_MAX];
  ssize_t len = ::readlink("/proc/self/exe", own, sizeof own - 1);
  std::string ownPath = len > 0 ? std::string(own, static_cast<std::size_t>(len)) : std::string(argc > 0 ? argv[0] : "");
  std::vector<std::string> args(argv + 1, argv + argc);
  return tkr::service::RunRunner(ownPath, args);
}
