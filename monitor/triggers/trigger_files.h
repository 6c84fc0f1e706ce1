#pragma once
// Trigger files that hold a monitored folder back until another program says
// its files are complete:
//  - per-file: "name.TRG" beside a file releases that file;
//  - source trigger ("print" by default): releases the folder's pass;
//  - destination trigger ("copy" by default): made empty after each monitor
//    print run; while it still exists, a profile that uses only it prints
//    nothing.
// A per-file trigger is deleted only once its file has been accepted for
// printing: a file the scan passes over later on (still being written,
// content not matched, rows dropped by a threshold or a dual scan) keeps its
// trigger and is taken with it at a later pass. A source trigger is used up
// by the pass it released, whether or not that pass found files.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tkr::monitor {

class MonitorProfiles;
class SourceHost;

// The trigger parameters of a profile (its MONTRIGGERPARAMS text).
struct TriggerOptions {
  int sourceTriggerOn = 0;
  std::string sourceTriggerFile = "print";  // a name in the folder, or an absolute path
  int sourceTriggerAbsolute = 0;
  int destTriggerOn = 0;
  std::string destTriggerFile = "copy";
  int destTriggerAbsolute = 0;
  int fileTriggerOn = 0;  // a file is taken only beside its "<file>.TRG"
};

// Fields missing from the text keep their defaults, so that one profile's
// values never carry over to another.
TriggerOptions ParseTriggerOptions(std::string_view text);

// The answer of a trigger test.
struct TriggerRelease {
  bool released = false;    // the file may be listed, or the pass may go on
  std::string triggerFile;  // the trigger to delete on acceptance; empty when none
};

// Deletes the trigger of a release. A trigger that cannot be deleted stays
// for the next pass (another process may have taken it first); false then.
bool ConsumeTrigger(const TriggerRelease& release);

// The per-file triggers of the files a scan accepted, until the pass knows
// which of them go to print.
class PendingTriggers {
 public:
  void Hold(const std::string& file, const TriggerRelease& release);
  // Deletes the triggers of these files (the rows handed to the print run)
  // and forgets every other one, whose trigger stays on disk.
  void ConsumeFor(const std::vector<std::string>& files);
  void Forget() { held_.clear(); }
  bool Empty() const { return held_.empty(); }

 private:
  std::map<std::string, std::string> held_;  // file -> trigger
};

// The trigger tests of one process; each reads the parameters of the profile
// it is asked about.
class TriggerFiles {
 public:
  TriggerFiles(const MonitorProfiles& profiles, SourceHost& host) : profiles_(profiles), host_(host) {}

  // For every file the scan found that passed the file-type test: released
  // when per-file triggering is off or "<file>.TRG" exists.
  TriggerRelease CheckForTriggerFileTRG(const std::string& file, int profile);

  // Before the scan, when the profile's MONTRIGGER is "1" (`folder`: the
  // monitored folder as scanned): released when the pass may go on. A found
  // source trigger is handed back to be consumed once the pass has scanned.
  TriggerRelease CheckFolderTrigger(const std::string& folder, int profile);

  // After the print run, when MONTRIGGER is "1": creates the destination
  // trigger empty; true when it was created.
  bool CreateFolderTrigger(const std::string& folder, int profile);

 private:
  TriggerOptions Options(int profile) const;

  const MonitorProfiles& profiles_;
  SourceHost& host_;
};

}  // namespace tkr::monitor
