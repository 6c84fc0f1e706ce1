#pragma once
// The monitor settings file ("setup.ini", and every ".mon" copy of it): the
// monitor-wide settings, the profile tables and the schedule entries of the
// main window's MonitorSetup record.
//
// The file is plain text, one "\r\n"-ended line per value:
//   SOUND;1  MONITOR;0  MONITORSECS;60  MONITORTHREADS;4
//   MONITOR_RENAME_OLD / MONITOR_DIRCOPY_OLD / DONT_CHECK_PDF_ASSOCIATION (present = on)
//   KEY;profile;value   70 lines per profile, in key order
//   SCHEDULER           (present = the scheduler runs)
//   SCHEDULE;time ;job ;printer ;... ;move type    (every field followed by a blank)
// Older files carry a four-";" SCHEDULE form and the global TRANSFERDELAY and
// DONT_CHECK_LOG lines, which are spread into every profile when read.
//
// Passwords are written protected; a plain one from an older file is read as
// it is and protected at the next save. A save replaces the file atomically,
// and a file that could not be read is never saved over. Nor is a file that
// changed on disk since it was read (a user's hand edit while the program
// runs): the newer file is kept, and when the tables changed too, the save
// fails and says so in the application log.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "monitor/monitor_services.h"
#include "monitor/profiles/monitor_profiles.h"
#include "settings/settings_file.h"

namespace tkr::monitor {

inline constexpr int kScheduleFields = 10;
// What an empty Job Path of a schedule entry reads as.
inline constexpr const char* kOptionalJobPath = "(optional if files don't have full path)";

class MonitorSetupFile {
 public:
  using TraceSink = std::function<void(const std::string&)>;
  using AppLogSink = std::function<void(const std::string&)>;
  using EditorFields = std::array<std::string, kProfileKeyCount>;

  // `trace` gets the load and save trace lines (it decides whether the debug
  // trace is on); no line ever holds a password.
  explicit MonitorSetupFile(MonitorSetup& setup, TraceSink trace = {});

  MonitorSetup& Setup() { return setup_; }
  MonitorProfiles& Profiles() { return profiles_; }
  const MonitorProfiles& Profiles() const { return profiles_; }

  // Empty profile tables (a second call replaces them), and their release.
  void AllocMonitorProfiles();
  void FreeMonitorProfiles();

  // The monitor-wide settings and the editor fields at their initial values,
  // no profile, an empty schedule. The profile tables are left as they are.
  void SetMonitorDefaults();

  // The file Load and Save use: MonitorSetup::settingsFile, which an empty
  // value turns into "setup.ini" in the settings folder.
  const std::string& SetupFilePath();

  // The number of MONITORPATH lines read, or -2 when the file cannot be read
  // (the defaults and the tables are then as SetMonitorDefaults and the
  // caller left them).
  int LoadSetupIni();

  // 0 when written or when settings writes are off; -2 when it could not be
  // written (the old file is left as it was), including when the profiles
  // were never read from their file or that file could not be read.
  int SaveSetupIni();

  // Profiles 0..lastProfile whose MONDISABLEPROFILE is not "1".
  int CountEnabledProfiles() const;

  // The dialog's editor fields: the last value read for each key.
  const EditorFields& Editor() const { return editor_; }
  EditorFields& Editor() { return editor_; }

  // Where a save that keeps a file changed on disk says so (tkv.log).
  void SetAppLog(AppLogSink appLog) { appLog_ = std::move(appLog); }

  // Called after every line read, so the dialog can refresh the option forms
  // it builds from the editor fields.
  void SetLineReadHook(std::function<void()> hook) { lineRead_ = std::move(hook); }

  // Why the last load or save failed, in the program's words.
  const std::string& LastError() const { return lastError_; }

  // ----- for the Directory Monitoring dialog
  // Everything the dialog can change: the monitor-wide settings, the
  // schedule, the tables, the editor and the stored passwords kept by
  // profile. Restoring one puts all of it back as it was.
  struct Snapshot;
  std::shared_ptr<const Snapshot> TakeSnapshot() const;
  void RestoreSnapshot(const Snapshot& snapshot);

  // Reorders profiles 0..lastProfile: new profile i is old profile order[i].
  // Every field moves, and so do the stored passwords kept for the profile.
  // False (nothing changed) unless order is a permutation of 0..lastProfile.
  bool ReorderProfiles(const std::vector<int>& order);
  // Removes profile n; the later profiles take the next lower numbers with
  // their kept passwords, and the last slot is emptied.
  bool RemoveProfile(int n);

  // A ".mon" copy: written from the tables, or read into fresh tables. The
  // settings file path is set back afterwards. A load that fails leaves
  // everything as it was before; the save never touches "setup.ini".
  int SaveCopyAs(const std::string& path);
  int LoadCopy(const std::string& path);

 private:
  enum class ReadState { NotRead, Read, Unreadable };

  void ReadLine(const std::string& line, int& pathLines, bool& migrate);
  // False when the line names no profile of the tables.
  bool ReadProfileLine(ProfileKey key, const std::vector<std::string>& tokens, bool& migrate);
  void ReadScheduleLine(const std::string& line);
  void ReadPassword(int profile, ProfileKey key, const std::string& stored);
  void MigrateGlobalLines();
  // `plainSecrets`: passwords as they are in memory, for comparing two
  // states only (a protected form differs at every write); never saved.
  settings::SettingsWriter Write(bool plainSecrets = false) const;
  // What the file and the tables held when they last matched.
  void RememberInStep(const std::string& path, std::optional<std::string> diskBytes);
  const settings::KeptSecret& Kept(int profile, ProfileKey key) const;
  void Trace(const std::string& line) const;

  MonitorSetup& setup_;
  TraceSink trace_;
  MonitorProfiles profiles_;
  EditorFields editor_;
  std::string legacyTransferDelay_;  // an older file's global TRANSFERDELAY
  std::function<void()> lineRead_;
  AppLogSink appLog_;
  // The file as last read or written, and the tables' state then, to tell a
  // file changed on disk and tables changed in memory since.
  std::string inStepPath_;
  std::optional<std::string> inStepDisk_;  // empty: the file did not exist
  std::string inStepMemory_;
  // Whether the tables hold what their file says (a missing file counts:
  // there is nothing to lose by writing it).
  ReadState readState_ = ReadState::NotRead;
  std::string lastError_;
  // Stored password texts kept as read, per profile: written back unchanged
  // while the password is what it was (an undecryptable one, or a protected
  // one nobody changed, which keeps a saved file byte-identical).
  std::vector<std::array<settings::KeptSecret, 2>> keptSecrets_;
};

}  // namespace tkr::monitor
