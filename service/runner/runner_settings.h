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

// The settings file may be changed by nobody but its owner: "" when it may be
// used, else the reason it is refused. A missing file is accepted (no children).
std::string CheckSettingsFileSafe(const std::string& settingsPath);

}  // namespace tkr::service
