/*
 * Tests, deletes and creates the files that release or hold back a folder's pass. The tests only
 * look: they hand back the path of a found trigger in a TriggerRelease, and deleting it is a
 * separate step through ConsumeTrigger. For per-file triggers PendingTriggers keeps the paths in
 * between, until it is told which files go to print. The parameters are parsed anew from the
 * profile at each call, so no options are kept between profiles.
 */
#include "monitor/triggers/trigger_files.h"

#include <fcntl.h>
#include <unistd.h>

#include "monitor/profiles/monitor_profiles.h"
#include "monitor/profiles/packed_options.h"
#include "monitor/remote/source_host.h"
#include "monitor/scripts/environment_paths.h"
#include "platform/core/paths.h"
#include "platform/core/regular_file.h"

namespace tkr::monitor {
namespace {

// A trigger counts only when it is a regular file that can be opened: a
// folder or a FIFO of that name is no trigger, and the test never blocks.
bool TriggerPresent(const std::string& path) {
  int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// With `absolute` set the name is the whole path and the folder plays no part. Otherwise the name
// is joined to the folder, and only the folder has its environment variables expanded.
std::string FolderTriggerPath(const std::string& folder, const std::string& name, int absolute) {
  if (absolute) return paths::ToSlashes(name);
  return paths::Join(paths::ToSlashes(ExpandEnvironmentVariables(folder)), paths::ToSlashes(name));
}

}  // namespace

TriggerOptions ParseTriggerOptions(std::string_view text) {
  TriggerOptions o;
  std::vector<std::string> f = SplitPackedOptions(text);
  // Fields are known by position alone, so each is read only if the text reaches that far. Three
  // fields set the source trigger and leave the destination one off, with its name "copy".
  size_t n = f.size();
  if (n > 0) o.sourceTriggerOn = PackedNumber(f[0]);
  if (n > 1) o.sourceTriggerFile = PackedText(f[1]);
  if (n > 2) o.sourceTriggerAbsolute = PackedNumber(f[2]);
  if (n > 3) o.destTriggerOn = PackedNumber(f[3]);
  if (n > 4) o.destTriggerFile = PackedText(f[4]);
  if (n > 5) o.destTriggerAbsolute = PackedNumber(f[5]);
  if (n > 6) o.fileTriggerOn = PackedNumber(f[6]);
  return o;
}

bool ConsumeTrigger(const TriggerRelease& release) {
  // A release without a trigger has nothing to delete and counts as success.
  if (release.triggerFile.empty()) return true;
  return ::unlink(release.triggerFile.c_str()) == 0;
}

void PendingTriggers::Hold(const std::string& file, const TriggerRelease& release) {
  // A file released because per-file triggering is off carries no path and needs no entry.
  if (release.released && !release.triggerFile.empty()) held_[file] = release.triggerFile;
}

void PendingTriggers::ConsumeFor(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    auto it = held_.find(file);
    // The result is not looked at: a trigger that could not be deleted stays on disk, and its
    // entry is dropped below like the rest.
    if (it != held_.end()) ConsumeTrigger({true, it->second});
  }
  held_.clear();
}

TriggerOptions TriggerFiles::Options(int profile) const {
  return ParseTriggerOptions(profiles_.Get(profile, ProfileKey::MONTRIGGERPARAMS));
}

TriggerRelease TriggerFiles::CheckForTriggerFileTRG(const std::string& file, int profile) {
  if (profiles_.Get(profile, ProfileKey::MONTRIGGERPARAMS).empty()) return {true, {}};
  if (Options(profile).fileTriggerOn == 0) return {true, {}};
  // The suffix follows the full name, extension included: "a.pdf" waits for "a.pdf.TRG", not
  // "a.TRG".
  std::string trigger = file + ".TRG";
  host_.Trace("CheckForTriggerFileTRG: " + trigger + "\r\n");
  if (TriggerPresent(trigger)) {
    host_.Trace("CheckForTriggerFileTRG found! ok to print\r\n");
    // The trigger stays on disk here, since the file may still be passed over later in the scan.
    return {true, trigger};
  }
  host_.Trace("*** CheckForTriggerFileTRG NOT found!\r\n");
  return {false, {}};
}

TriggerRelease TriggerFiles::CheckFolderTrigger(const std::string& folder, int profile) {
  const std::string& params = profiles_.Get(profile, ProfileKey::MONTRIGGERPARAMS);
  TriggerOptions o = Options(profile);
  if (!o.fileTriggerOn && !o.sourceTriggerOn && !o.destTriggerOn) {
    host_.Trace("*** Trigger activated but nothing set, params are: " + params + "\r\n");
    return {true, {}};
  }
  // With only per-file triggers on, the folder itself is not held back; CheckForTriggerFileTRG
  // then decides file by file.
  if (o.fileTriggerOn && !o.sourceTriggerOn && !o.destTriggerOn) return {true, {}};

  if (o.sourceTriggerOn && !o.sourceTriggerFile.empty()) {
    std::string path = FolderTriggerPath(folder, o.sourceTriggerFile, o.sourceTriggerAbsolute);
    if (o.sourceTriggerAbsolute) {
      host_.SetStatusText("Checking for trigger file: " + path);
      host_.Trace("Checking for trigger file: '" + path + "'\r\n");
    } else {
      host_.SetStatusText("Checking for trigger filein folder: " + folder);
      host_.Trace("Checking for trigger file '" + o.sourceTriggerFile + "' in folder: " + folder + "\r\n");
    }
    if (TriggerPresent(path)) {
      host_.SetStatusText("");
      host_.Trace(o.sourceTriggerAbsolute ? std::string("Trigger found!.\r\n")
                                          : "Trigger file: '" + path + "' found!\r\n");
      return {true, path};
    }
    host_.Trace("Checking for trigger file '" + o.sourceTriggerFile + "' in folder: " + folder + " NOT found\r\n");
    host_.SetStatusText("");
  }
  // A source trigger that is on decides alone; one without a name holds the
  // pass back for good.
  if (o.sourceTriggerOn) return {false, {}};

  // The test is the reverse of the source one: a trigger that is present holds the pass, and a
  // missing one releases it. The release carries no path, because there is nothing to delete.
  if (o.destTriggerOn && !o.destTriggerFile.empty()) {
    std::string path = FolderTriggerPath(folder, o.destTriggerFile, o.destTriggerAbsolute);
    if (TriggerPresent(path)) {
      host_.SetStatusText("");
      host_.Trace("Create trigger already present: " + o.destTriggerFile + "\r\n");
      return {false, {}};
    }
    host_.Trace("Checking for trigger dest file '" + o.destTriggerFile + "' NOT found!\r\n");
    return {true, {}};
  }
  // Reached only when the destination trigger is on but has no name, so the pass is held.
  return {false, {}};
}

bool TriggerFiles::CreateFolderTrigger(const std::string& folder, int profile) {
  TriggerOptions o = Options(profile);
  if (!o.destTriggerOn || o.destTriggerFile.empty()) return false;
  std::string path = FolderTriggerPath(folder, o.destTriggerFile, o.destTriggerAbsolute);
  host_.SetStatusText(o.destTriggerAbsolute ? "Creating trigger file: " + o.destTriggerFile
                                            : "Creating trigger file in folder: " + folder);
  // Only a new file: whatever stands at the path (a trigger not yet taken, or
  // a link planted in a folder others may write) is left as it is, and a link
  // is never followed to create or empty a file elsewhere.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  // If something already stands at the path, the open fails and the result is false, just as for
  // any other error.
  bool made = fd >= 0;
  if (made) made = ::close(fd) == 0;
  host_.SetStatusText("");
  return made;
}

}  // namespace tkr::monitor
