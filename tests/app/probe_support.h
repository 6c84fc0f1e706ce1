#pragma once
// Starting the test copy of the main program (tkr_shell_probe) and reading
// what it wrote.
#include <string>
#include <vector>

#include "platform/process/process.h"

namespace tkr::test {

std::string ProbeProgram();  // the built probe in the bin folder

struct ProbeOptions {
  std::string executable;          // default ProbeProgram()
  std::vector<std::string> argv;   // argv[0] included
  std::string out;                 // TKR_PROBE_OUT
  std::string action;              // TKR_PROBE_ACTION
  std::string answer = "no";       // TKR_PROBE_ANSWER
  bool handover = false;           // TKR_PROBE_HANDOVER=1
  bool realHandover = false;       // TKR_PROBE_HANDOVER=real
  bool subsystems = false;         // TKR_PROBE_SUBSYSTEMS
  bool worker = false;             // TKR_PROBE_WORKER
  std::string workingFolder;
  std::vector<std::string> environment;  // NAME=value, over the inherited ones
};

bool StartProbe(process::Child& child, const ProbeOptions& options);

// Waits up to `seconds`; a child still running then is ended and the test fails.
process::Status WaitWithin(process::Child& child, int seconds);

std::vector<std::string> ReadLines(const std::string& path);
// The first line that begins with `prefix` ("" when none).
std::string LineStarting(const std::vector<std::string>& lines, const std::string& prefix);
int IndexOf(const std::vector<std::string>& lines, const std::string& line);  // -1 when absent
int CountStarting(const std::vector<std::string>& lines, const std::string& prefix);

// Waits until the probe with this pid listens on its instance socket.
bool WaitForInstanceSocket(pid_t pid, int seconds);

// Copies (or hard-links) the probe into `folder` and returns its path there:
// the probe then takes `folder` as its install folder.
std::string InstallProbeCopy(const std::string& folder, const std::string& name = "TarnwickRovadididi");

}  // namespace tkr::test
