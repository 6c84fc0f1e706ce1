#pragma once
// The settings folder: where every settings file and log of the program
// lives, chosen once at start-up (settings/settings_folder.h holds the
// choice).
//
// g_SettingsPath is either "" (the working folder) or a folder ending in "/";
// a file's path is the prefix followed by its name.
#include <array>
#include <string>
#include <string_view>

namespace tkr {

// SettingsFolder: "" or a folder ending in "/".
inline std::string g_SettingsPath;

// g_SettingsPath followed by the name.
std::string SettingsFile(std::string_view name);

// One file of the settings set and its name in a copy's target folder.
struct SettingsFileEntry {
  std::string_view source;
  std::string_view target;
};

// The settings set of the main program: 21 files in the order every copy,
// backup, reset and migration walks them.
const std::array<SettingsFileEntry, 21>& SettingsFileList();

// The probe files that tell a settings folder, in test order.
const std::array<std::string_view, 4>& SettingsProbeFiles();

// $XDG_CONFIG_HOME/TarnwickRovadididi/ (else ~/.config/...).
std::string DefaultSettingsFolder();

}  // namespace tkr
