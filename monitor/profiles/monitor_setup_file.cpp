/*
 * Loads the monitor settings from lines of semicolon-separated text into the settings struct, the
 * profile tables and the editor fields, and writes them back. A save is refused unless readState_
 * says that a load came first. After a load or save the file's bytes and the serialized memory are
 * remembered, and the next save compares both to notice edits made from outside. Passwords are
 * plain in the tables, with their stored form beside them in keptSecrets_, which must move along
 * when profiles are reordered or removed. Copies go through the same load and save with the path
 * switched for the call.
 */
#include "monitor/profiles/monitor_setup_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/settings_folder.h"
#include "core/string_table.h"
#include "platform/core/atomic_file.h"
#include "platform/core/regular_file.h"
#include "platform/secrets/secrets.h"

namespace tkr::monitor {

namespace {

// A line of the file is read as fgets would read it into a 4096-byte buffer.
constexpr std::size_t kLineLimit = settings::kLineLimitLarge;
constexpr int kMonitorWorkersMax = 32;
constexpr int kPrintWorkersMax = 64;

// The line split at ";", empty pieces left out.
std::vector<std::string> Tokens(const std::string& line) {
  // "MONITORPATH;3;" gives two pieces, so its value counts as absent. Where a position matters
  // even when empty, as in schedule lines, the line must be split another way.
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t semi = line.find(';', start);
    std::size_t end = semi == std::string::npos ? line.size() : semi;
    if (end > start) out.push_back(line.substr(start, end - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

// Undoes the blank that Write puts before each semicolon of a schedule line. Tabs are kept.
std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The index into a profile's pair of kept secrets. Write uses -1 to recognise ordinary keys;
// ReadPassword and Kept use the result unchecked, so they must be given a password key.
int PasswordSlot(ProfileKey key) {
  if (key == ProfileKey::MONITORPOP3PASSWORD) return 0;
  if (key == ProfileKey::MONITORFTPPASSWORD) return 1;
  return -1;
}

// The value is bounded while still a long long, before the narrowing to int.
int Clamp(long long value, int low, int high) {
  return static_cast<int>(std::min<long long>(std::max<long long>(value, low), high));
}

// MONITORTHREADS: below 1 means "not set" and reads as 4.
int MonitorThreads(long long value) { return value < 1 ? 4 : Clamp(value, 1, kMonitorWorkersMax); }

// MONPRINTTHREADS: below 1 reads as "8"; a count past the slot table is cut
// to it.
std::string PrintThreads(const std::string& value) {
  // "", "0" and "abc" become "8" and "100" becomes "64"; a count in range keeps its text as it is.
  long long n = ProfileNumber(value);
  if (n < 1) return "8";
  if (n > kPrintWorkersMax) return std::to_string(kPrintWorkersMax);
  return value;
}

// Kept returns a reference, so it needs a lasting object for profiles without a stored password.
const settings::KeptSecret kNothingKept;

// The file's bytes now; empty when there is no file. A file that is there
// but cannot be read (or is no regular file) reads as a text no save wrote,
// so it counts as changed.
std::optional<std::string> DiskBytes(const std::string& path) {
  // Opened once just to tell a missing file from an unreadable one; errno must be read before
  // another call changes it.
  int fd = OpenRegularFile(path);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    // The explicit length keeps the leading zero byte, at which the text would otherwise end at
    // once.
    return std::string("\0unreadable", 11);
  }
  ::close(fd);
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return std::string("\0unreadable", 11);
  return bytes;
}

}  // namespace

MonitorSetupFile::MonitorSetupFile(MonitorSetup& setup, TraceSink trace)
    : setup_(setup), trace_(std::move(trace)) {
  // This overwrites the caller's struct straight away: its initial monitorSecs of 0 becomes 60 and
  // its one monitor thread becomes 4.
  SetMonitorDefaults();
}

void MonitorSetupFile::Trace(const std::string& line) const {
  // Masked here so that callers may trace lines without looking for secrets in them.
  if (trace_) trace_(secrets::MaskSecrets(line));
}

void MonitorSetupFile::AllocMonitorProfiles() {
  profiles_.Alloc();
  keptSecrets_.clear();
  // Empty tables must not be saved over the file, so saving is blocked until a load has gone
  // through.
  readState_ = ReadState::NotRead;
}

void MonitorSetupFile::FreeMonitorProfiles() {
  profiles_.Free();
  keptSecrets_.clear();
  keptSecrets_.shrink_to_fit();
  readState_ = ReadState::NotRead;
}

// Two things are left alone: settingsFile, so that a reload goes to the same file, and the profile
// tables, which AllocMonitorProfiles empties.
void MonitorSetupFile::SetMonitorDefaults() {
  setup_.sound = 1;
  setup_.monitor = 0;
  setup_.monitorSecs = 60;
  setup_.monitorThreads = 4;
  setup_.renameOld = false;
  setup_.dirCopyOld = false;
  setup_.pdfAssociationCheck = 0;
  setup_.scheduler = 0;
  setup_.checkLog = true;
  setup_.lastProfile = -1;
  for (auto& field : setup_.schedule)
    for (auto& entry : field) entry.clear();
  setup_.scheduleCount = 0;
  for (int k = 0; k < kProfileKeyCount; ++k) editor_[k] = ProfileKeyInitial(static_cast<ProfileKey>(k));
  legacyTransferDelay_.clear();
}

const std::string& MonitorSetupFile::SetupFilePath() {
  // The path is stored once resolved, so later calls give the same file.
  if (setup_.settingsFile.empty()) setup_.settingsFile = SettingsFile("setup.ini");
  return setup_.settingsFile;
}

// Returns the number of MONITORPATH lines taken, or -2 when the file could not be read; lastError_
// then has the reason. Call AllocMonitorProfiles before it, since writes to freed tables are
// ignored and old rows would otherwise remain.
int MonitorSetupFile::LoadSetupIni() {
  SetMonitorDefaults();
  const std::string path = SetupFilePath();
  Trace("Loading setup.ini from: " + path + "\r\n");
  // Taken before the read: an edit landing in between shows as a change.
  std::optional<std::string> diskBytes = DiskBytes(path);
  settings::SettingsText text = settings::ReadSettingsFile(path, kLineLimit);
  if (!text.Read()) {
    Trace("can't open setup.ini from: " + path + "\r\n");
    lastError_ = text.error;
    // A file that is not there yet loses nothing when it is written; one
    // that exists but cannot be read must not be replaced by defaults.
    readState_ = text.status == settings::ReadStatus::Missing ? ReadState::Read : ReadState::Unreadable;
    // With "no file" remembered, a save goes through as long as there is still none; a file that
    // appears meanwhile counts as changed.
    if (readState_ == ReadState::Read) RememberInStep(path, std::nullopt);
    return -2;
  }
  int pathLines = 0;
  bool migrate = false;
  for (const std::string& line : text.lines) {
    ReadLine(line, pathLines, migrate);
    if (lineRead_) lineRead_();
  }
  setup_.monitorThreads = MonitorThreads(setup_.monitorThreads);
  editor_[static_cast<int>(ProfileKey::MONPRINTTHREADS)] =
      PrintThreads(editor_[static_cast<int>(ProfileKey::MONPRINTTHREADS)]);
  // This waits for the last line, because lastProfile is final then and a line for a single
  // profile may have withdrawn the request.
  if (migrate) MigrateGlobalLines();
  readState_ = ReadState::Read;
  // The tables must be complete here, as they are serialized for the later comparison.
  RememberInStep(path, std::move(diskBytes));
  lastError_.clear();
  Trace("Loaded setup.ini monitor items: " + std::to_string(pathLines) +
        ", scheduler items: " + std::to_string(setup_.scheduleCount) +
        ", m_scheduler status: " + std::to_string(setup_.scheduler) + " (1 means running)\r\n");
  return pathLines;
}

void MonitorSetupFile::ReadLine(const std::string& line, int& pathLines, bool& migrate) {
  std::vector<std::string> tokens = Tokens(line);
  if (tokens.empty()) return;
  const std::string& key = tokens[0];
  // A key without a value reads as 0.
  auto number = [&] { return tokens.size() > 1 ? ProfileNumber(tokens[1]) : 0; };
  if (auto profileKey = ProfileKeyFromName(key)) {
    // A MONITORPATH line counts even when its path is empty, but not when its profile number is
    // out of range.
    if (ReadProfileLine(*profileKey, tokens, migrate) && *profileKey == ProfileKey::MONITORPATH) ++pathLines;
  } else if (key == "SOUND") {
    setup_.sound = static_cast<int>(number());
  } else if (key == "MONITOR") {
    setup_.monitor = static_cast<int>(number());
  } else if (key == "MONITORSECS") {
    // A number beyond int is held at the limit instead of wrapping: 9999999999 becomes 2147483647.
    setup_.monitorSecs = Clamp(number(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  } else if (key == "MONITORTHREADS") {
    setup_.monitorThreads = MonitorThreads(number());
  } else if (key == "SCHEDULER") {
    // The presence of the line is what counts; a value after the key is not looked at.
    setup_.scheduler = 1;
  } else if (key == "MONITOR_RENAME_OLD") {
    setup_.renameOld = true;
  } else if (key == "MONITOR_DIRCOPY_OLD") {
    setup_.dirCopyOld = true;
  } else if (key == "DONT_CHECK_PDF_ASSOCIATION") {
    setup_.pdfAssociationCheck = 2;
  } else if (key == "TRANSFERDELAY") {
    // One value for all profiles. It can't be spread yet, since more profiles may follow, so
    // migrate asks for that after the last line.
    legacyTransferDelay_ = std::to_string(number());
    editor_[static_cast<int>(ProfileKey::MONTRANSFERDELAY)] = legacyTransferDelay_;
    migrate = true;
  } else if (key == "DONT_CHECK_LOG") {
    // Only read to carry it into every profile's own check-log flag.
    setup_.checkLog = false;
    editor_[static_cast<int>(ProfileKey::MONCHECK_LOG)] = "0";
    migrate = true;
  } else if (key == "SCHEDULE") {
    ReadScheduleLine(line);
  }
}

bool MonitorSetupFile::ReadProfileLine(ProfileKey key, const std::vector<std::string>& tokens, bool& migrate) {
  // Kept as a long long so that a huge number fails the range check instead of wrapping into a
  // valid index.
  const long long p = tokens.size() > 1 ? ProfileNumber(tokens[1]) : 0;
  // A profile number outside the tables belongs to no profile: the line is
  // passed over whole, so it can neither write nor widen the table.
  if (p < 0 || p >= kMaxMonitorProfiles) {
    Trace("setup.ini: a " + tokens[0] + " line names profile " + std::to_string(p) + ", outside 0.." +
          std::to_string(kMaxMonitorProfiles - 1) + "; ignored\r\n");
    return false;
  }
  const int profile = static_cast<int>(p);
  // This takes the profile of the latest line, not the highest seen, and so relies on ascending
  // profiles, the order in which Write puts them.
  setup_.lastProfile = profile;
  const bool hasValue = tokens.size() > 2;
  std::string value = hasValue ? tokens[2] : std::string();
  switch (key) {
    case ProfileKey::MONPRINTTHREADS: value = PrintThreads(value); break;
    case ProfileKey::ADDONSETTINGS:
      // A semicolon inside the value would split the line, so the file holds "INT:" where memory
      // holds "INT;". Write does the reverse.
      if (value.rfind("INT:", 0) == 0) value[3] = ';';
      break;
    case ProfileKey::MONITORDISABLEALLTIMES:
    case ProfileKey::MONITORDISABLETIMEDDISABLE:
    case ProfileKey::MONITORDISABLEREENABLE:
      // Without a value the line leaves the stored text alone instead of blanking it.
      if (!hasValue) return true;
      break;
    case ProfileKey::MONTRANSFERDELAY:
    // A file with values per profile needs no spreading of global ones. A global line further down
    // would ask for it again.
    case ProfileKey::MONCHECK_LOG: migrate = false; break;
    case ProfileKey::MONITORPOP3PASSWORD:
    case ProfileKey::MONITORFTPPASSWORD: ReadPassword(profile, key, value); return true;
    default: break;
  }
  // The editor gets its copy before value is moved away. After a load it shows, for each key, the
  // last value read.
  editor_[static_cast<int>(key)] = value;
  profiles_.Set(profile, key, std::move(value));
  return true;
}

// Keeps the plain password for use and the stored form for writing back. The profile index must
// already be checked, because the kept list is enlarged to hold it.
void MonitorSetupFile::ReadPassword(int profile, ProfileKey key, const std::string& stored) {
  std::string plain = profiles_.Get(profile, key);
  settings::KeptSecret kept;
  std::string error = settings::ReadSecret(SetupFilePath(), stored, plain, kept);
  if (!error.empty()) {
    Trace("setup.ini: the " + std::string(ProfileKeyName(key)) + " of profile " + std::to_string(profile) +
          " cannot be unprotected and is kept as stored: " + error + "\r\n");
  } else if (secrets::IsProtected(stored)) {
    // Unchanged, it is written back as it was read.
    kept = settings::KeptSecret{stored, plain};
  }
  if (static_cast<std::size_t>(profile) >= keptSecrets_.size()) keptSecrets_.resize(profile + 1);
  keptSecrets_[profile][PasswordSlot(key)] = std::move(kept);
  editor_[static_cast<int>(key)] = plain;
  profiles_.Set(profile, key, std::move(plain));
}

void MonitorSetupFile::ReadScheduleLine(const std::string& line) {
  if (setup_.scheduleCount >= kMaxScheduleEntries) {
    Trace("setup.ini: more than " + std::to_string(kMaxScheduleEntries) + " SCHEDULE lines; the rest are ignored\r\n");
    return;
  }
  const auto semicolons = std::count(line.begin(), line.end(), ';');
  // Unlike Tokens this keeps empty pieces, because a piece's position decides its field.
  std::vector<std::string> pieces;
  std::size_t start = line.find(';');
  while (start != std::string::npos) {
    std::size_t next = line.find(';', start + 1);
    pieces.push_back(line.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1));
    start = next;
  }
  // Older files: time, job file, printer, move folder, move type.
  static constexpr int kOldForm[] = {0, 1, 2, 8, 9};
  const int entry = setup_.scheduleCount++;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // More than four semicolons mean the full form, where piece i is field i. "SCHEDULE;a;b;c;d"
    // has four, so d lands in field 8, the move folder. Pieces past the tenth are dropped.
    int field = semicolons > 4 ? static_cast<int>(i) : (i < 5 ? kOldForm[i] : -1);
    if (field < 0 || field >= kScheduleFields) continue;
    setup_.schedule[field][entry] = TrimTrailingBlanks(pieces[i]);
  }
  // The short form has no job path at all, so its entries get this text as well.
  if (setup_.schedule[3][entry].empty()) setup_.schedule[3][entry] = kOptionalJobPath;
}

void MonitorSetupFile::MigrateGlobalLines() {
  // The editor field holds "0" after a DONT_CHECK_LOG line; any other number is reduced to "1".
  const std::string checkLog = ProfileNumber(editor_[static_cast<int>(ProfileKey::MONCHECK_LOG)]) != 0 ? "1" : "0";
  for (int p = 0; p <= setup_.lastProfile; ++p) {
    profiles_.Set(p, ProfileKey::MONTRANSFERDELAY, legacyTransferDelay_);
    profiles_.Set(p, ProfileKey::MONCHECK_LOG, checkLog);
  }
}

const settings::KeptSecret& MonitorSetupFile::Kept(int profile, ProfileKey key) const {
  // The list reaches just as far as the highest profile whose password line was read.
  if (profile < 0 || static_cast<std::size_t>(profile) >= keptSecrets_.size()) return kNothingKept;
  return keptSecrets_[profile][PasswordSlot(key)];
}

void MonitorSetupFile::RememberInStep(const std::string& path, std::optional<std::string> diskBytes) {
  inStepPath_ = path;
  inStepDisk_ = std::move(diskBytes);
  // Serialized with plain passwords, so that a changed password shows up in the comparison. This
  // text is for comparing and must not go to disk.
  inStepMemory_ = Write(true).Bytes();
}

settings::SettingsWriter MonitorSetupFile::Write(bool plainSecrets) const {
  settings::SettingsWriter w;
  w.Int("SOUND", setup_.sound);
  w.Int("MONITOR", setup_.monitor);
  w.Int("MONITORSECS", setup_.monitorSecs);
  w.Int("MONITORTHREADS", MonitorThreads(setup_.monitorThreads));
  w.Flag("MONITOR_RENAME_OLD", setup_.renameOld);
  w.Flag("MONITOR_DIRCOPY_OLD", setup_.dirCopyOld);
  w.Flag("DONT_CHECK_PDF_ASSOCIATION", setup_.pdfAssociationCheck == 2);
  // A lastProfile of -1 writes no profile lines, and a value past the tables is cut to their last
  // row.
  const int last = std::min(setup_.lastProfile, kMaxMonitorProfiles - 1);
  for (int p = 0; p <= last; ++p) {
    for (int k = 0; k < kProfileKeyCount; ++k) {
      const auto key = static_cast<ProfileKey>(k);
      const std::string name = std::string(ProfileKeyName(key)) + ";" + std::to_string(p);
      std::string value = profiles_.Get(p, key);
      if (PasswordSlot(key) >= 0) {
        // The plain form serves the comparison with inStepMemory_; a real save passes the kept
        // stored form along with the password.
        if (plainSecrets) w.Value(name, value);
        else w.Secret(name, value, Kept(p, key));
        continue;
      }
      if (key == ProfileKey::ADDONSETTINGS && value.rfind("INT;", 0) == 0) value[3] = ':';
      w.Value(name, value);
    }
  }
  w.Flag("SCHEDULER", setup_.scheduler != 0);
  // The count indexes fixed arrays, so it is bounded before the loop.
  const int count = std::clamp(setup_.scheduleCount, 0, kMaxScheduleEntries);
  for (int j = 0; j < count; ++j) {
    // Entries without a time are left out, so those behind them move up at the next load.
    if (setup_.schedule[0][j].empty()) continue;
    std::string line = "SCHEDULE;";
    for (int f = 0; f < kScheduleFields; ++f) {
      std::string field = setup_.schedule[f][j];
      // An empty printer is written as two blanks before its semicolon; the reader trims both and
      // gets an empty text again.
      if (f == 2 && field.empty()) field = " ";
      line += field + (f + 1 < kScheduleFields ? " ;" : " ");
    }
    w.Line(line);
  }
  return w;
}

// Returns 0 when written or when there was nothing to write, and -2 when refused or failed, with
// the reason in lastError_.
int MonitorSetupFile::SaveSetupIni() {
  if (settings::SettingsWritesOff()) return 0;
  const std::string path = SetupFilePath();
  const std::string cantOpen = LoadString(str::kSetupCantOpen) + " " + path + " " + LoadString(str::kSetupFileWord) + ".";
  if (readState_ != ReadState::Read || !profiles_.Allocated()) {
    // Writing now would replace the user's monitored folders with what
    // happens to be in memory.
    lastError_ = readState_ == ReadState::Unreadable
                     ? "The monitor settings were not read from their file, so they are not saved over it."
                     : "The monitor settings are not loaded, so they are not saved.";
    Trace("SaveSetupIni: " + path + ": " + lastError_ + "\r\n");
    return -2;
  }
  const bool sameFile = path == inStepPath_;
  // The check applies to the file that was last in step. A copy saved under another path has no
  // earlier state to compare with.
  if (sameFile && DiskBytes(path) != inStepDisk_) {
    // Someone changed the file since it was read: it is newer than the
    // tables, and writing them would undo the change.
    const bool tablesChanged = Write(true).Bytes() != inStepMemory_;
    std::string text = "Monitor settings: " + path + " was changed on disk while the program ran; the newer file is kept";
    if (tablesChanged) text += ", and the changes made in the program since it was read are not saved";
    Trace("SaveSetupIni: " + text + "\r\n");
    if (appLog_) appLog_(secrets::MaskSecrets(text));
    // Nothing from the program would be lost, so keeping the newer file counts as success.
    if (!tablesChanged) {
      lastError_.clear();
      return 0;
    }
    lastError_ = text + ".";
    return -2;
  }
  const settings::SettingsWriter written = Write();
  settings::SaveResult saved = settings::SaveSettingsFile(path, written, cantOpen);
  if (!saved.Ok()) {
    lastError_ = saved.error;
    Trace("SaveSetupIni: " + cantOpen + " " + saved.error + "\r\n");
    return -2;
  }
  // The bytes just written are remembered without reading the file again, so an edit landing right
  // after the save still shows as a change.
  if (sameFile) RememberInStep(path, written.Bytes());
  lastError_.clear();
  return 0;
}

// Holds what a load overwrites, so that a failed LoadCopy can put it all back. A new member that a
// load changes belongs here, in TakeSnapshot at the same position, and in RestoreSnapshot.
struct MonitorSetupFile::Snapshot {
  MonitorSetup setup;
  MonitorProfiles profiles;
  EditorFields editor;
  std::string legacyTransferDelay;
  std::string inStepPath;
  std::optional<std::string> inStepDisk;
  std::string inStepMemory;
  ReadState readState;
  std::string lastError;
  std::vector<std::array<settings::KeptSecret, 2>> keptSecrets;
};

std::shared_ptr<const MonitorSetupFile::Snapshot> MonitorSetupFile::TakeSnapshot() const {
  return std::make_shared<const Snapshot>(Snapshot{setup_, profiles_, editor_, legacyTransferDelay_, inStepPath_,
                                                   inStepDisk_, inStepMemory_, readState_, lastError_,
                                                   keptSecrets_});
}

void MonitorSetupFile::RestoreSnapshot(const Snapshot& s) {
  // setup_ is a reference, so this assigns to the caller's struct, settingsFile included.
  setup_ = s.setup;
  profiles_ = s.profiles;
  editor_ = s.editor;
  legacyTransferDelay_ = s.legacyTransferDelay;
  inStepPath_ = s.inStepPath;
  inStepDisk_ = s.inStepDisk;
  inStepMemory_ = s.inStepMemory;
  readState_ = s.readState;
  lastError_ = s.lastError;
  keptSecrets_ = s.keptSecrets;
}

// order[i] is the old index of the profile that moves to place i: {2, 0, 1} puts profile 2 first.
// The list must name every profile exactly once.
bool MonitorSetupFile::ReorderProfiles(const std::vector<int>& order) {
  const int count = std::min(setup_.lastProfile, kMaxMonitorProfiles - 1) + 1;
  if (static_cast<int>(order.size()) != count) return false;
  std::vector<bool> seen(count, false);
  for (int o : order) {
    // All entries are checked before anything is moved, so a refused order leaves the tables
    // untouched.
    if (o < 0 || o >= count || seen[o]) return false;
    seen[o] = true;
  }
  // Reading from a copy is needed, as rows are overwritten before they have been moved themselves.
  MonitorProfiles old = profiles_;
  auto oldKept = keptSecrets_;
  keptSecrets_.assign(count, {});
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < kProfileKeyCount; ++k) {
      const auto key = static_cast<ProfileKey>(k);
      profiles_.Set(i, key, old.Get(order[i], key));
    }
    // Profiles past the end of the old list had no kept secret and stay with an empty one.
    if (static_cast<std::size_t>(order[i]) < oldKept.size()) keptSecrets_[i] = oldKept[order[i]];
  }
  return true;
}

bool MonitorSetupFile::RemoveProfile(int n) {
  const int last = std::min(setup_.lastProfile, kMaxMonitorProfiles - 1);
  if (n < 0 || n > last) return false;
  for (int j = n; j <= last; ++j) {
    for (int k = 0; k < kProfileKeyCount; ++k) {
      const auto key = static_cast<ProfileKey>(k);
      // Removing profile 1 of 0..3 moves 2 to 1 and 3 to 2, blanks row 3 and leaves lastProfile at
      // 2. The emptied row stays in the table.
      profiles_.Set(j, key, j < last ? profiles_.Get(j + 1, key) : std::string());
    }
  }
  // Erasing one element shifts the kept secrets by the same step as the rows; otherwise a password
  // would be paired with another profile's stored form.
  if (static_cast<std::size_t>(n) < keptSecrets_.size()) keptSecrets_.erase(keptSecrets_.begin() + n);
  setup_.lastProfile = last - 1;
  return true;
}

int MonitorSetupFile::SaveCopyAs(const std::string& path) {
  const std::string previous = setup_.settingsFile;
  setup_.settingsFile = path;
  const int result = SaveSetupIni();
  // Put back whatever the result, so that later saves go to the usual file.
  setup_.settingsFile = previous;
  return result;
}

int MonitorSetupFile::LoadCopy(const std::string& path) {
  const std::shared_ptr<const Snapshot> before = TakeSnapshot();
  const std::string previous = setup_.settingsFile;
  setup_.settingsFile = path;
  // Emptied first, so that no profile of the present settings is mixed with those of the copy.
  AllocMonitorProfiles();
  const int loaded = LoadSetupIni();
  // A missing copy reads as "nothing to lose" for its own file; here it
  // would replace the user's folders with none.
  const bool read = loaded >= 0;
  const std::string error = read ? std::string() : (lastError_.empty() ? "The file cannot be read." : lastError_);
  if (!read) {
    // This also brings back the previous path and the previous lastError_, which is why the new
    // error was copied beforehand and is set again afterwards.
    RestoreSnapshot(*before);
    lastError_ = error;
    return -2;
  }
  setup_.settingsFile = previous;
  // The copy is not the settings file: a later save of "setup.ini" still
  // checks that file against what was last read from it.
  inStepPath_ = before->inStepPath;
  inStepDisk_ = before->inStepDisk;
  // Compared with this older text, the loaded copy counts as a change made in the program.
  inStepMemory_ = before->inStepMemory;
  readState_ = ReadState::Read;
  return loaded;
}

int MonitorSetupFile::CountEnabledProfiles() const {
  int count = 0;
  // A row that was not written reads as empty and so counts as enabled; with no profiles the loop
  // does not run.
  for (int p = 0; p <= std::min(setup_.lastProfile, kMaxMonitorProfiles - 1); ++p)
    if (profiles_.Get(p, ProfileKey::MONDISABLEPROFILE) != "1") ++count;
  return count;
}

}  // namespace tkr::monitor
