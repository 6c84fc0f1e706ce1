#pragma once
// Runs an outside program for a test: argument vector (no shell), text on
// standard input, standard output and error collected, bounded in time.
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace tkr::test {

struct ProgramOptions {
  std::string input;                     // written to standard input, which is then closed
  std::vector<std::string> environment;  // "NAME=value" entries; empty: this process's
  bool mergeErrors = false;              // standard error goes into `out` as well
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

struct ProgramRun {
  bool started = false;
  bool timedOut = false;  // ended (SIGKILL) at the time limit
  int exitCode = -1;      // -1 when it did not exit normally
  std::string out;        // standard output (and error, when merged)
  std::string err;        // standard error, or why the program could not start
};

// argv[0] without a "/" is looked up on PATH.
ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// The descriptors above standard error that a child started right now would
// inherit, as "N -> target" (from the child's own /proc/self/fd listing, less
// the listing's own descriptor). The child is started the way any library
// would start one (posix_spawn, nothing closed), so what it lists is what this
// process leaves open across exec.
std::set<std::string> InheritedDescriptors();

// The same entries picked from the output of "ls -l /proc/self/fd".
std::set<std::string> DescriptorsInListing(const std::string& listing);

}  // namespace tkr::test
