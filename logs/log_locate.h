#pragma once
// Finding a logged file that a monitor profile has moved since it printed.
#include <string>

namespace tkr {

// %NAME% references replaced by the environment's values (unknown ones kept).
std::string ExpandPercentVariables(const std::string& text);

// Looks through setup.ini in `settingsFolder`: for each profile whose
// monitored folder holds `path` (compared by whole path components), its
// move-to folder and then its on-error folder are tried for the file's name.
// "" when the file is in neither, or setup.ini cannot be read.
std::string LocateMovedFile(const std::string& settingsFolder, const std::string& path);

}  // namespace tkr
