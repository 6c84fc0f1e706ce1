#pragma once
// Where the runner's files are and what its settings file says.
#include <string>
#include <string_view>
#include <vector>

#include "service/runner/profile.h"

namespace tkr::service {

struct RunnerPaths {
  std::string ownPath;       // absolute path of the running program file
  std::string settingsPath;  // "TKVNTService.ini" beside it
  std::string logPath;       // "TKVNTService.log" beside it
};

// From the program's own path: a ".xxx" ending is replaced, none is added to.
// An own path of 4 characters or fewer falls back to the names in the
// current folder.
RunnerPaths DerivePaths(const std::string& ownPath);

// Control codes address children 0 to 126; 127 means every child.
inline constexpr int kMaxChildren = 127;

struct RunnerSettings {
  std::string serviceName = "TKVNTService";
  int procCount = 0;  // held to 0..kMaxChildren
  std::string accountName;
  std::string accountPassword;  // plain; never logged
  std::string passwordError;    // why a protected password could not be read
};

// The [Settings] values read at start. The password is unprotected here and
// remembered for the log's mask.
RunnerSettings ReadRunnerSettings(const std::string& settingsPath);
RunnerSettings ReadRunnerSettings(const ProfileFile& profile);

// One child's section, read at each of its starts.
struct ChildSettings {
  std::string commandLine;
  std::string workingDir;
  bool userInterface = false;
  int pauseStartMs = 100;
  int pauseEndMs = 100;
  bool restart = false;
};

std::string ChildSection(int index);  // "Process%d"
ChildSettings ReadChildSettings(const ProfileFile& profile, int index);

// A command-line text split into an argument vector as the system that wrote
// such settings splits it: blanks separate, double quotes group, a backslash
// escapes a quote.
std::vector<std::string> SplitCommandLineText(std::string_view text);

// What the settings file says decides which programs run, and as whom: the
// runner, its settings file and the folders holding them must belong to root
// or (when the runner does not run as root) to the account it runs as, and
// no one else may write them. "" when they may be used, else the reason they
// are refused. A missing settings file is accepted (it starts nothing); a
// settings file that is a symbolic link is refused.
std::string CheckRunnerFilesTrusted(const RunnerPaths& paths);

// The settings file read after that check, at every read: when refused, an
// empty profile and the reason in `refused`.
ProfileFile LoadTrustedProfile(const RunnerPaths& paths, std::string& refused);

}  // namespace tkr::service
