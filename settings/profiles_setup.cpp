/*
 * Keeps file profiles and quick jobs in two tables of fixed size, stores each as "KEY;row;value"
 * lines, and edits them through working copies. ReadTable and WriteTable serve both tables, with a
 * field number k that joins each key to its field. An editor's Open copies the titled rows, its
 * fields are checked and stored into that copy, and its Save brings the table up to date before
 * writing the file. A row with an empty title is a free slot, which the lists pass over. Methods
 * that return text give the message to show, or "" when there is nothing to report.
 */
#include "settings/profiles_setup.h"

#include <algorithm>
#include <cstdio>

#include "core/settings_folder.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

// The position of a key is its field number k. It has to agree with the order in ProfileField and
// with the range 2 to 4 that LoadProfiles treats as lists.
constexpr const char* kProfileKeys[6] = {"PFS_PROFILETITLE", "PFS_JOBSLISTFILE", "PFS_FILENAMEMATCH",
                                         "PFS_ACTION",       "PFS_PRINTER",      "PFS_COLOR"};
// The same agreement holds with JobField, and with the range 2 to 5 that LoadQuickJobs treats as
// flags.
constexpr const char* kJobKeys[7] = {"QJS_JOBTITLE",  "QJS_JOBSLISTFILE", "QJS_ADDMENU", "QJS_AUTOPRINTLOAD",
                                     "QJS_ASKCOPIES", "QJS_SENDEMAIL",    "QJS_EMAILTO"};

// Gives a pointer into `p` itself, so a store through it changes the row. `k` is not checked and
// has to be 0 to 5.
std::string* ProfileField(FileProfile& p, int k) {
  std::string* f[6] = {&p.title, &p.jobsListFile, &p.fileNameMatch, &p.action, &p.printer, &p.color};
  return f[k];
}
// The cast only lets the const form share the table above; the result is const again, so nothing
// is written through it.
const std::string& ProfileField(const FileProfile& p, int k) { return *ProfileField(const_cast<FileProfile&>(p), k); }

std::string* JobField(QuickJob& j, int k) {
  std::string* f[7] = {&j.title, &j.jobsListFile, &j.addMenu, &j.autoPrintLoad,
                       &j.askCopies, &j.sendEmail, &j.emailTo};
  return f[k];
}
const std::string& JobField(const QuickJob& j, int k) { return *JobField(const_cast<QuickJob&>(j), k); }

// Reads "KEY;row;value" lines into a table of `rows`, through `field`. Lines
// ending in ";" are skipped (their value stays empty); a row outside the
// table is ignored, so a damaged file never addresses past it.
template <typename Row, std::size_t N, typename Field, typename Store>
int ReadTable(const std::string& path, const char* const (&keys)[N], std::vector<Row>& rows, int& lastIndex,
              Field field, Store store) {
  settings::SettingsText file = settings::ReadSettingsFile(path, settings::kLineLimitLarge);
  // Returns before any row is touched, so the caller's freshly allocated table stays blank.
  if (!file.Read()) return -2;
  for (const std::string& raw : file.lines) {
    if (raw.empty() || raw.back() == ';') continue;
    settings::SettingsLine line = settings::ParseLine(raw);
    int k = 0;
    while (k < static_cast<int>(N) && line.key != keys[k]) ++k;
    // k has run past the last key, so the line belongs to none of this table's fields and is
    // skipped.
    if (k == static_cast<int>(N)) continue;
    // Field 0 after the key is the row and field 1 the value: "QJS_ASKCOPIES;3;1" puts "1" into
    // the askCopies field of row 3. If the same key and row come again, the later line wins.
    int row = line.IntValue(0);
    if (row < 0 || row >= static_cast<int>(rows.size())) continue;
    // Follows the last line stored, not the highest row seen. The two agree when rows come in
    // ascending order, which is how WriteTable puts them out.
    lastIndex = row;
    store(*field(rows[row], k), k, line.Value(1));
  }
  return 0;
}

template <typename Row, std::size_t N, typename Field>
settings::SettingsWriter WriteTable(const char* const (&keys)[N], const std::vector<Row>& rows, int lastIndex,
                                    Field field) {
  settings::SettingsWriter w;
  // `lastIndex` is inclusive, and -1 writes nothing. An index of 2 in the profile table gives
  // three rows of six keys, 18 values in all; free slots in between are written too, so later rows
  // keep their numbers.
  for (int row = 0; row <= lastIndex && row < static_cast<int>(rows.size()); ++row)
    for (std::size_t k = 0; k < N; ++k) w.RowValue(keys[k], row, field(rows[row], static_cast<int>(k)));
  return w;
}

int FlagValue(const std::string& text) { return settings::ToInt(text); }

}  // namespace

std::string IntToString(int value) {
  // The longest int, "-2147483648", takes 11 characters and a terminator, so 16 is enough.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return buffer;
}

// ---------------------------------------------------------------- profiles

std::string ProfilingSetup::FilePath() { return SettingsFile(kFileName); }

void ProfilingSetup::AllocProfiles() {
  rows_.assign(kMaxProfiles, FileProfile{});
  // Index 0 puts the first row in range although it is blank; Find and Listed pass over it because
  // of its empty title.
  lastIndex_ = 0;
}

void ProfilingSetup::FreeProfiles() {
  rows_.assign(kMaxProfiles, FileProfile{});
  // Unlike AllocProfiles, this leaves no row in range: the loops up to lastIndex_ do not run, and
  // FileBytes has no rows to write. The vector keeps its full size, so indexing below kMaxProfiles
  // stays valid.
  lastIndex_ = -1;
}

int ProfilingSetup::LoadProfiles() {
  // Blanks every row first, because ReadTable skips lines without a value: a field that is now
  // empty in the file would otherwise keep its old text.
  AllocProfiles();
  return ReadTable(
      FilePath(), kProfileKeys, rows_, lastIndex_, [](FileProfile& p, int k) { return ProfileField(p, k); },
      [](std::string& to, int k, const std::string& value) {
        // The three lists may come from a file that wrote the separator as
        // the single byte of the old code page.
        to = (k >= 2 && k <= 4) ? settings::AcceptLoneListSeparators(value) : value;
      });
}

std::string ProfilingSetup::FileBytes() const {
  return WriteTable(kProfileKeys, rows_, lastIndex_, [](const FileProfile& p, int k) { return ProfileField(p, k); })
      .Bytes();
}

int ProfilingSetup::SaveProfiles() {
  // Counts as success, and is tested before any text is built or the file is touched.
  if (settings::SettingsWritesOff()) return 0;
  settings::SettingsWriter w =
      WriteTable(kProfileKeys, rows_, lastIndex_, [](const FileProfile& p, int k) { return ProfileField(p, k); });
  return settings::SaveSettingsFile(FilePath(), w, profiletext::kCantOpenProfiles).Ok() ? 0 : -2;
}

void ProfilingSetup::SetRows(const std::vector<FileProfile>& rows) {
  // The whole table is blanked first, so when five rows give way to two, the last three do not
  // linger.
  rows_.assign(kMaxProfiles, FileProfile{});
  // Rows beyond the table's size are dropped without notice, so the editors compare their count
  // with the limit before they add. An empty vector gives n = 0 and a last index of -1.
  const int n = std::min<int>(static_cast<int>(rows.size()), kMaxProfiles);
  std::copy_n(rows.begin(), n, rows_.begin());
  lastIndex_ = n - 1;
}

// Titles are compared exactly, with case, and the first match wins. An empty title finds nothing,
// since it would otherwise match any free slot.
int ProfilingSetup::Find(const std::string& title) const {
  for (int i = 0; i <= lastIndex_ && i < kMaxProfiles; ++i)
    if (!rows_[i].title.empty() && rows_[i].title == title) return i;
  return -1;
}

// Each pair holds the row number in the table, which may have gaps: titles in rows 0 and 2 give 0
// and 2. The pointers lead into rows_, so they must not be used after the table is loaded or set
// again.
std::vector<std::pair<int, const FileProfile*>> ProfilingSetup::Listed() const {
  std::vector<std::pair<int, const FileProfile*>> out;
  for (int i = 0; i <= lastIndex_ && i < kMaxProfiles; ++i)
    if (!rows_[i].title.empty()) out.emplace_back(i, &rows_[i]);
  return out;
}

// ---------------------------------------------------------------- quick jobs

bool QuickJob::AddMenu() const { return FlagValue(addMenu) == 1; }
// A flag is on only when its number is exactly 1; a stored "2" reads as off here, though
// LoadQuickJobs keeps it as "2".
bool QuickJob::AutoPrint() const { return FlagValue(autoPrintLoad) == 1; }
bool QuickJob::AskCopies() const { return FlagValue(askCopies) == 1; }
bool QuickJob::SendEmail() const { return FlagValue(sendEmail) == 1; }

std::string QuickJobsSetup::FilePath() { return SettingsFile(kFileName); }

void QuickJobsSetup::AllocJobs() {
  rows_.assign(kMaxJobs, QuickJob{});
  // As with the profiles, 0 leaves a blank first row in range, while FreeJobs sets -1 for no rows
  // at all.
  lastIndex_ = 0;
}

void QuickJobsSetup::FreeJobs() {
  rows_.assign(kMaxJobs, QuickJob{});
  lastIndex_ = -1;
}

int QuickJobsSetup::LoadQuickJobs() {
  AllocJobs();
  return ReadTable(
      FilePath(), kJobKeys, rows_, lastIndex_, [](QuickJob& j, int k) { return JobField(j, k); },
      [](std::string& to, int k, const std::string& value) {
        // Fields 2 to 5 are the four flags. They are rewritten as plain numbers, so the table
        // holds one form however the file spelled them; titles, paths and addresses are kept as
        // read.
        to = (k >= 2 && k <= 5) ? IntToString(FlagValue(value)) : value;
      });
}

std::string QuickJobsSetup::FileBytes() const {
  return WriteTable(kJobKeys, rows_, lastIndex_, [](const QuickJob& j, int k) { return JobField(j, k); }).Bytes();
}

int QuickJobsSetup::SaveQuickJobs() {
  if (settings::SettingsWritesOff()) return 0;
  settings::SettingsWriter w =
      WriteTable(kJobKeys, rows_, lastIndex_, [](const QuickJob& j, int k) { return JobField(j, k); });
  return settings::SaveSettingsFile(FilePath(), w, profiletext::kCantOpenQuickJobs).Ok() ? 0 : -2;
}

void QuickJobsSetup::SetRows(const std::vector<QuickJob>& rows) {
  // Works as the profiles' SetRows does: blank everything, copy up to kMaxJobs rows, and let an
  // empty vector end at index -1.
  rows_.assign(kMaxJobs, QuickJob{});
  const int n = std::min<int>(static_cast<int>(rows.size()), kMaxJobs);
  std::copy_n(rows.begin(), n, rows_.begin());
  lastIndex_ = n - 1;
}

std::vector<std::pair<int, const QuickJob*>> QuickJobsSetup::Listed() const {
  std::vector<std::pair<int, const QuickJob*>> out;
  for (int i = 0; i <= lastIndex_ && i < kMaxJobs; ++i)
    if (!rows_[i].title.empty()) out.emplace_back(i, &rows_[i]);
  return out;
}

// ---------------------------------------------------------------- typed values

std::string UnstorableValueMessage(const std::string& fieldName, const std::string& value) {
  // A semicolon would end the value early when the line is read back, and a line break would cut
  // the line in two. The length test further down reserves 21 characters for key, row and
  // separators, so a value may have at most kLineLimitLarge - 21.
  if (value.find(';') != std::string::npos)
    return "Sorry semi colons ; are not allowed in the " + fieldName + ".";
  if (value.find_first_of("\r\n") != std::string::npos)
    return "Sorry line breaks are not allowed in the " + fieldName + ".";
  // The longest key, a row of two digits and the separators.
  if (value.size() + std::string("PFS_FILENAMEMATCH;99;").size() > settings::kLineLimitLarge)
    return "The " + fieldName + " is too long to be kept.";
  return {};
}

namespace {

template <typename T>
int MoveRow(std::vector<T>& rows, int row, int by) {
  // -1 means there was nothing to move: a bad row, or fewer than two rows.
  if (rows.size() < 2 || row < 0 || row >= static_cast<int>(rows.size())) return -1;
  const int to = row + by;
  // A move past either end leaves the list alone and returns the row itself, so the selection can
  // stay put. In a list of three, row 2 moved by 1 gives 2, while row 0 moved by 1 gives 1.
  if (to < 0 || to >= static_cast<int>(rows.size())) return row;
  // The two rows change places; with a step larger than 1 the rows between them do not shift.
  std::swap(rows[row], rows[to]);
  return to;
}

template <typename T>
void DeleteRows(std::vector<T>& rows, std::vector<int> which) {
  // Sorted and made unique so the loop can erase from the highest row down. From A, B, C, D the
  // rows {2, 0, 2} remove C and then A, leaving B and D; going upwards, the removal of A would
  // have moved C to row 1.
  std::sort(which.begin(), which.end());
  which.erase(std::unique(which.begin(), which.end()), which.end());
  for (auto it = which.rbegin(); it != which.rend(); ++it)
    if (*it >= 0 && *it < static_cast<int>(rows.size())) rows.erase(rows.begin() + *it);
}

std::vector<std::string> ElementsOf(const std::string& list) {
  // The empty list is one empty element.
  std::vector<std::string> e = settings::SplitListElements(list);
  // Join ends a list with the separator when the last action has an empty field, and the element
  // added here stands for that field. The size test comes first because compare would be given a
  // position before the start of a shorter list.
  if (e.empty() || (!list.empty() && list.size() >= settings::kListSeparator.size() &&
                    list.compare(list.size() - settings::kListSeparator.size(), std::string::npos,
                                 settings::kListSeparator) == 0))
    e.emplace_back();
  return e;
}

std::string Join(const std::vector<ProfileAction>& actions, std::string ProfileAction::*field) {
  std::string out;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    // The separator goes in front of every element but the first, even beside empty ones. An empty
    // field thus keeps its place, and element i of the three joined lists belongs to the same
    // action.
    if (i) out += settings::kListSeparator;
    out += actions[i].*field;
  }
  return out;
}

bool HasBar(const std::string& s) {
  return s.find(settings::kListSeparator) != std::string::npos || s.find('\xA6') != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------- profile editor

ProfileEditor::ProfileEditor(ProfilingSetup& table) : table_(table) {}

void ProfileEditor::Open() {
  profiles_.clear();
  actions_.clear();
  // Copies the profiles and drops their table row numbers. From here on a row is a position in
  // profiles_, and gaps left by free slots are closed.
  for (const auto& [row, p] : table_.Listed()) profiles_.push_back(*p);
  currentColor = ProfilingSetup::kDefaultColor;
  if (!profiles_.empty()) LoadProfile(0);
}

void ProfileEditor::LoadProfile(int row) {
  if (row < 0 || row >= static_cast<int>(profiles_.size())) return;
  const FileProfile& p = profiles_[row];
  title = p.title;
  jobsListFile = p.jobsListFile;
  currentColor = settings::ToInt(p.color);
  actions_.clear();
  std::vector<std::string> m = ElementsOf(p.fileNameMatch), a = ElementsOf(p.action), q = ElementsOf(p.printer);
  // The match list decides how many actions there are. Shorter action or printer lists are filled
  // up with empty text, and extra elements in them are ignored: three matches with one action give
  // three entries, the last two without an action.
  for (std::size_t i = 0; i < m.size(); ++i)
    actions_.push_back({m[i], i < a.size() ? a[i] : std::string(), i < q.size() ? q[i] : std::string()});
  // ElementsOf returns at least one element, so even a profile with an empty match list shows one
  // action, with an empty match.
  if (!actions_.empty()) LoadAction(0);
}

void ProfileEditor::LoadAction(int row) {
  if (row < 0 || row >= static_cast<int>(actions_.size())) return;
  match = actions_[row].match;
  action = actions_[row].action;
  printer = actions_[row].printer;
}

std::string ProfileEditor::AddAction() {
  // A bar inside a field would be read back as two elements and shift every later match against
  // its action and printer. These tests come before the general one below so that their own
  // messages are shown.
  if (HasBar(match)) return profiletext::kBarInMatch;
  if (HasBar(action)) return profiletext::kBarInAction;
  if (match.find(';') != std::string::npos) return profiletext::kSemicolonInMatch;
  if (action.find(';') != std::string::npos) return profiletext::kSemicolonInAction;
  // Either an action or a printer is enough, and an empty match text is accepted.
  if (action.empty() && printer.empty()) return profiletext::kNoActionOrPrinter;
  for (auto [name, value] : {std::pair{"filename match text", &match}, {"action", &action}, {"printer", &printer}})
    if (std::string why = UnstorableValueMessage(name, *value); !why.empty()) return why;
  if (HasBar(printer)) return "Sorry \xC2\xA6 are not allowed in the printer";
  actions_.push_back({match, action, printer});
  return {};
}

void ProfileEditor::JoinActions(FileProfile& p) const {
  // All three lists are built from actions_ in the same order, which is what lets LoadProfile pair
  // them again by position.
  p.fileNameMatch = Join(actions_, &ProfileAction::match);
  p.action = Join(actions_, &ProfileAction::action);
  p.printer = Join(actions_, &ProfileAction::printer);
}

std::string ProfileEditor::AddProfile() {
  if (title.empty()) return profiletext::kNoProfileName;
  if (title.find('"') != std::string::npos) return profiletext::kQuoteInName;
  if (HasBar(title)) return profiletext::kBarInName;
  if (std::string why = UnstorableValueMessage("profile name", title); !why.empty()) return why;
  if (std::string why = UnstorableValueMessage("job list file", jobsListFile); !why.empty()) return why;
  // Titles have to differ because Find returns only the first row with a given title.
  for (const FileProfile& p : profiles_)
    if (p.title == title) return profiletext::kProfileExists;
  if (actions_.empty()) return profiletext::kNoActions;
  // Refused here, since SetRows would otherwise drop the surplus profile silently.
  if (static_cast<int>(profiles_.size()) >= ProfilingSetup::kMaxProfiles) return profiletext::kTableFull;
  FileProfile p{title, jobsListFile, {}, {}, {}, IntToString(currentColor)};
  JoinActions(p);
  // Each element passed this test by itself in AddAction, but the joined list is stored as one
  // line, so several elements that fit singly can be too long together.
  for (auto [name, value] : {std::pair{"filename match list", &p.fileNameMatch}, {"action list", &p.action},
                             {"printer list", &p.printer}})
    if (std::string why = UnstorableValueMessage(name, *value); !why.empty()) return why;
  profiles_.push_back(p);
  RebuildTable();
  return {};
}

std::string ProfileEditor::UpdateProfile(int row) {
  // A row outside the list changes nothing and returns the same empty text as a successful update,
  // so the caller has to know that a row is selected.
  if (row < 0 || row >= static_cast<int>(profiles_.size())) return {};
  // The name is checked as Add checks it: an empty one would make the row a
  // free slot that the next load skips, and the profile would be lost.
  if (title.empty()) return profiletext::kNoProfileName;
  if (title.find('"') != std::string::npos) return profiletext::kQuoteInName;
  if (HasBar(title)) return profiletext::kBarInName;
  if (std::string why = UnstorableValueMessage("profile name", title); !why.empty()) return why;
  if (std::string why = UnstorableValueMessage("job list file", jobsListFile); !why.empty()) return why;
  FileProfile p{title, jobsListFile, {}, {}, {}, IntToString(currentColor)};
  JoinActions(p);
  // Replaces the whole profile, actions included, with what the editor's fields hold now. Only the
  // working copy changes here.
  profiles_[row] = p;
  return {};
}

std::string ProfileEditor::UpdateAction(int row) {
  if (row < 0 || row >= static_cast<int>(actions_.size())) return {};
  for (auto [name, value] : {std::pair{"filename match text", &match}, {"action", &action}, {"printer", &printer}})
    if (std::string why = UnstorableValueMessage(name, *value); !why.empty()) return why;
  if (HasBar(match)) return profiletext::kBarInMatch;
  if (HasBar(action)) return profiletext::kBarInAction;
  // Changes only the list being edited. The profile takes it over when AddProfile or UpdateProfile
  // joins the actions, and loading another profile before that discards it.
  actions_[row] = {match, action, printer};
  return {};
}

void ProfileEditor::DeleteProfiles(std::vector<int> rows) {
  DeleteRows(profiles_, std::move(rows));
  RebuildTable();
}

// As with UpdateAction, the profile itself keeps its old lists until it is updated.
void ProfileEditor::DeleteActions(std::vector<int> rows) { DeleteRows(actions_, std::move(rows)); }

int ProfileEditor::MoveProfile(int row, int by) {
  // The position is returned as MoveRow gives it, so the caller can move its selection along, or
  // see from -1 that nothing could move.
  int at = MoveRow(profiles_, row, by);
  RebuildTable();
  return at;
}

int ProfileEditor::MoveAction(int row, int by) { return MoveRow(actions_, row, by); }

int ProfileEditor::Save() {
  // UpdateProfile does not refresh the table itself, so it is done here before the file is
  // written.
  RebuildTable();
  return table_.SaveProfiles();
}

// ---------------------------------------------------------------- quick job editor

QuickJobEditor::QuickJobEditor(QuickJobsSetup& table) : table_(table) {}

void QuickJobEditor::Open() {
  jobs_.clear();
  // Takes copies, as the profile editor does, so changing a job leaves the table alone until
  // SetRows is called.
  for (const auto& [row, j] : table_.Listed()) jobs_.push_back(*j);
  if (!jobs_.empty()) LoadJob(0);
}

void QuickJobEditor::LoadJob(int row) {
  if (row < 0 || row >= static_cast<int>(jobs_.size())) return;
  const QuickJob& j = jobs_[row];
  title = j.title;
  jobsListFile = j.jobsListFile;
  emailTo = j.emailTo;
  // The flags are edited as numbers and become text again in Values.
  addMenu = FlagValue(j.addMenu);
  autoPrint = FlagValue(j.autoPrintLoad);
  askCopies = FlagValue(j.askCopies);
  sendEmail = FlagValue(j.sendEmail);
}

QuickJob QuickJobEditor::Values() const {
  // The values are matched by position, so their order has to follow the order of QuickJob's
  // fields; all but the last two flags and the address could change places without the compiler
  // noticing.
  return {title,
          jobsListFile,
          IntToString(addMenu),
          IntToString(autoPrint),
          IntToString(askCopies),
          IntToString(sendEmail),
          emailTo};
}

// Shared by Add and Update so both refuse the same values. The flags are not tested, since
// IntToString can only give digits and a sign.
std::string QuickJobEditor::Check() const {
  if (title.empty()) return profiletext::kNoJobTitle;
  for (auto [name, value] :
       {std::pair{"job title", &title}, {"job list file", &jobsListFile}, {"e-mail address", &emailTo}})
    if (std::string why = UnstorableValueMessage(name, *value); !why.empty()) return why;
  return {};
}

std::string QuickJobEditor::Add() {
  if (std::string why = Check(); !why.empty()) return why;
  if (static_cast<int>(jobs_.size()) >= QuickJobsSetup::kMaxJobs) return profiletext::kTableFull;
  jobs_.push_back(Values());
  // Passes the whole working list on, so the table has the new job before anything is saved to the
  // file.
  table_.SetRows(jobs_);
  return {};
}

std::string QuickJobEditor::Update(int row) {
  if (row < 0 || row >= static_cast<int>(jobs_.size())) return {};
  // An empty title would turn the job into a free slot that no menu shows.
  if (std::string why = Check(); !why.empty()) return why;
  // Changes the working copy alone; the table receives it at the next Add, Delete, Move or Save,
  // each of which calls SetRows.
  jobs_[row] = Values();
  return {};
}

void QuickJobEditor::Delete(std::vector<int> rows) {
  DeleteRows(jobs_, std::move(rows));
  table_.SetRows(jobs_);
}

int QuickJobEditor::Move(int row, int by) {
  int at = MoveRow(jobs_, row, by);
  // Called even when nothing moved, which also hands over any job changed by Update since the last
  // call.
  table_.SetRows(jobs_);
  return at;
}

int QuickJobEditor::Save() {
  // Needed before writing because SaveQuickJobs writes the table's rows, not jobs_.
  table_.SetRows(jobs_);
  return table_.SaveQuickJobs();
}

}  // namespace tkr
