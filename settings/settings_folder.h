#pragma once
// The choice of the settings folder (core/settings_folder.h holds the folder
// and its files), made once at start-up. Without "-V" it is
// $XDG_CONFIG_HOME/TarnwickRovadididi/. When the chosen folder cannot be
// written, the settings move to the private fallback folder "TKRFiles/" in
// the program's folder in the user's data folder (never a shared temporary
// folder, and kept across logouts), and the settings set is copied there.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_folder.h"

namespace tkr {

// "-V" in the command-line tokens (each may keep its trailing blank): "yes:"
// followed by the text after "-V" with every double quote removed and
// trailing blanks cut; the last "-V" wins; "" when there is none.
std::string ReadSettingsFolderOption(const std::vector<std::string>& tokens);

// The private fallback folder ("TKRFiles/" in
// $XDG_DATA_HOME/TarnwickRovadididi/), created 0700. Returns "" and the reason when it is not safe: a symbolic
// link, another user's folder, or writable by others.
std::string FallbackSettingsFolder(std::string& whyRefused);

// True when this process may write (mask 0x40000000, generic write) or read
// the path.
bool HasFolderWriteAccess(const std::string& path, unsigned accessMask = 0x40000000u);

// One entry of the per-user shell-folder table of the registry store
// ("Local AppData", ...); `folder` is left unchanged when there is none.
void GetShellFolder(std::string_view valueName, std::string& folder);

// The choice of the settings folder; the start-up sequence holds one.
class SettingsFolderChoice {
 public:
  // The full start-up rule: from the "-V" option text (as
  // ReadSettingsFolderOption gives it) to the folder to use. Creates a named
  // folder that is missing.
  std::string Choose(const std::string& option);

  // The folder to use given the candidate: the candidate when it is writable,
  // otherwise the fallback folder with the settings set copied into it (from
  // the candidate when it holds a probe file, else from the working folder
  // when that does). When the fallback folder is refused the candidate is
  // kept, and the first log that cannot be opened reports the problem.
  std::string SettingsFilesCopy(const std::string& candidate);

  // The start-up probe of the working folder (its result decides nothing).
  void GetWritePermissionsSituation();

  // The writable folder: the fallback folder once the fallback was taken.
  std::string writableFolder;
};

// The last-settings file, "tkr_location" in the user's data folder
// ($XDG_DATA_HOME/TarnwickRovadididi/), one line "CONFIG;<folder>\r\n".
std::string LastSettingsFilePath();
// The folder kept there, or "" (missing file, no "CONFIG;" line, or a file
// that is a link or belongs to another user, which is never read).
std::string GetLastSettingsPath();
// Writes the last-settings file; does nothing under the service. An empty
// folder stands for the working folder and is written as it.
void SetLastSettingsPath(std::string folder);

// The last-folder fallback of a service process whose monitor settings
// loaded nothing: the settings folder becomes the one kept in the
// last-settings file and, when that is not the working folder, the monitor
// settings are loaded once more through `loadMonitorSettings` (which returns
// how many it loaded). Outside the service nothing changes. Returns what the
// second load gave, else 0.
int LastFolderFallback(const std::function<int()>& loadMonitorSettings);

}  // namespace tkr
