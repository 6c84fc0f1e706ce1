#pragma once
// The settings files as one set: a dated zip backup, a restore from such an
// archive, a reset to the installed defaults and the copy of another
// installation's set. No widgets here; the commands around them are in
// app/shell/settings_set_window.h and settings/dialogs/settings_set_dialogs.h.
//
// A restore is all or nothing. The archive is checked and unpacked whole into
// a private folder below the settings folder's "Temp" first: only the bare
// names of the set, regular files, each once, within a size cap, every CRC
// right. Only then are the files renamed into place, the old ones kept aside
// and put back should a rename fail. A name in the folder that is a link is
// replaced as a name; what it points at is never written.
//
// Every program that uses a settings folder holds it shared for its life;
// restore, reset and migration need it alone.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tkr {

class ZipArchiveWriter;

// Where the set's files are.
struct SettingsSetPaths {
  std::string settingsFolder;  // "" (the working folder) or ending in "/"
  // Beside the service runner: where TKVNTService.ini lives ("" or ending in "/").
  std::string serviceFolder;
  // The program's own defaults, for the reset ("Backup/" beside the program).
  std::string defaultsFolder;

  // The settings folder in use, the program's folder and its "Backup/".
  static SettingsSetPaths Current();
  // The path of a file of the set (TKVNTService.ini beside the runner).
  std::string PathOf(const std::string& name) const;
};

// Takes the process's shared hold of the settings folder (a second call with
// another folder moves it). False when the hold file cannot be made.
bool HoldSettingsFolder(const std::string& folder);

// The settings folder held alone while it lives, when no other process of
// the program uses it; the shared hold comes back at its end.
class SettingsFolderAlone {
 public:
  explicit SettingsFolderAlone(const std::string& folder);
  ~SettingsFolderAlone();
  SettingsFolderAlone(const SettingsFolderAlone&) = delete;
  SettingsFolderAlone& operator=(const SettingsFolderAlone&) = delete;
  bool Acquired() const { return acquired_; }
  // The refusal in the program's words.
  static std::string BusyText();

 private:
  int fd_ = -1;
  bool own_ = false;  // a descriptor of its own, not the process's hold
  bool acquired_ = false;
};

// Adds one file as an entry named `entryName` (deflated, level 9, the file's
// time and attributes); false when the file cannot be opened or read.
bool AddFileToZip(ZipArchiveWriter& zip, const std::string& path, const std::string& entryName);

struct BackupResult {
  std::string archive;              // the archive written
  std::vector<std::string> files;   // the entries, in order
  std::string error;                // why nothing was written; "" on success
};
// "Backup/TKR_Settings_YYYY-MM-DD HH.MM.zip" in the settings folder, 0600,
// written whole under a temporary name and renamed over an older archive of
// that name.
BackupResult BackupSettingsSet(const SettingsSetPaths& paths, const std::tm& localNow);

inline constexpr std::uint64_t kRestoreSizeCap = 64ull << 20;

struct RestoreResult {
  std::vector<std::string> restored;  // the names put in place
  std::vector<std::string> skipped;   // names left out (and why, after ": ")
  std::string error;                  // why nothing was restored; "" on success
};
RestoreResult RestoreSettingsSet(const std::string& archive, const SettingsSetPaths& paths,
                                 std::uint64_t sizeCap = kRestoreSizeCap);

// The reset lists, in their order.
const std::vector<std::string>& ResetDeletedFiles();
const std::vector<std::string>& ResetRestoredFiles();
// Deletes the set (and "errorlog.log" and "error.log") from the settings
// folder and copies the defaults in; missing defaults are skipped. Returns
// the names copied.
std::vector<std::string> ResetSettingsSet(const SettingsSetPaths& paths);

// The logs a migration copies when asked, in order.
const std::vector<std::string>& MigrationLogs();
// Copies the set (source names to target names) and the logs when asked from
// one folder to another, each file replaced whole; missing ones skipped.
// Returns the names written.
std::vector<std::string> CopySettingsFiles(const std::string& from, const std::string& to, bool includeLogs);

// Replaces `to` with a copy of `from` (0600 unless `mode`), written under a
// temporary name and renamed; a link at `to` is replaced, never followed.
bool CopyFileReplacing(const std::string& from, const std::string& to, std::string* error = nullptr);

}  // namespace tkr
