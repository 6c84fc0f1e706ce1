#pragma once
// The five-entry recent-file list of the File menu: the lists the user
// loaded (job, ".jobx" and ".aob" files), the newest first, kept per user in
// the registry under the application's registry key so that the next start
// shows them again. Worker copies of the program have no File menu and
// leave the list alone.
#include <functional>
#include <string>
#include <vector>

namespace tkr {

class MainDialog;

class RecentFileList {
 public:
  static constexpr int kCount = 5;
  // The application registry key's text (the class library's per-user root).
  static constexpr const char* kApplicationKey = "Tarnwick Pro Recent File - Load list";
  // Where the entries are kept ("File1" to "File5").
  static std::string RegistryKey();

  // The entries, newest first; read from the registry at the first use.
  const std::vector<std::string>& Entries();
  // Puts the path first (an entry already there moves up), keeps five and
  // stores the list. Nothing in a worker copy, or for an empty path.
  void Add(const std::string& path);

  // Told after every change (the File menu shows the entries).
  void SetChangedCallback(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  void Load();
  bool loaded_ = false;
  std::vector<std::string> entries_;
  std::function<void()> changed_;
};

// The File menu's entries 57616 to 57620: the list's entries in the place of
// "Recent File" (which shows grayed while the list is empty), each reopening
// its file. The list fills from every load of a list.
inline constexpr int kRecentFileFirst = 57616;
inline constexpr int kRecentFileLast = kRecentFileFirst + RecentFileList::kCount - 1;
void InstallRecentFileCommands(MainDialog& window);

// Brings the File menu's entries up to date with the list (the menu does so
// each time it opens).
void ShowRecentFiles(MainDialog& window);

// Opens a recent entry as the file hand-over does (a ".jobx" file runs its
// sources, an ".aob" file adds its rows, any other file is read as a job file).
void OpenRecentFile(MainDialog& window, const std::string& path);

}  // namespace tkr
