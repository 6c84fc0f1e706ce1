/*
 * Holds the logic behind editing the list of monitored folders: one row is loaded into an editor
 * record, changed, checked and stored back. ShowProfile fills the editor from a row, Add and
 * Update validate it and copy it to the list, and CheckUnsaved compares the two before the editor
 * is reused. takeValues runs before the editor's fields are read and showValues after they change,
 * while check states live apart from the texts until they are written into them. Open takes a
 * snapshot that Cancel restores and a successful SaveAndExit drops. Row changes set
 * profilesChanged.
 */
#include "monitor/setup/monitor_setup_rules.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "core/program.h"
#include "core/message_box.h"
#include "monitor/scripts/environment_paths.h"

namespace tkr::monitor {

namespace {

using K = ProfileKey;

// The position here is the column number that Cell and Sort take, while the key says which value
// the column shows; ColumnOf goes from key to position. The titles also name the field in
// EditorProblem's message. Both password columns have width 0, and Cell gives no text for them.
constexpr std::array<ProfileColumn, kProfileKeyCount> kColumns{{
    {"Directory", 285, K::MONITORPATH},
    {"Printer", 150, K::PRINTER},
    {"Move To dir after printed", 250, K::MONMOVETODIR},
    {"Sort on", 200, K::SORTON},
    {"File type", 100, K::MONFILETYPE},
    {"PRS file", 250, K::PRSFILENAME},
    {"Threshold", 80, K::THRESHOLD},
    {"Include sub directories", 80, K::INCLUDESUBDIRS},
    {"Addon settings", 150, K::ADDONSETTINGS},
    {"File content", 150, K::MONFILECONTENT},
    {"Move folder root", 100, K::MONKEEPFOLDERSTRUCTURE},
    {"Processing settings", 150, K::PROCESSINGSETTINGS},
    {"Trigger monitoring", 60, K::MONTRIGGER},
    {"Load balancing", 60, K::MONBALANCING},
    {"Balanced printers", 250, K::MONBALANCEDPRINTERS},
    {"Priority", 40, K::PRIORITY},
    {"Send direct to printer", 150, K::MONPRINTERDIRECT},
    {"Trigger parameters", 150, K::MONTRIGGERPARAMS},
    {"Limit printer", 70, K::LIMITPRINTER},
    {"DOS script", 50, K::MONDOSEXE},
    {"DOS script to run before/after folder scan", 250, K::DOSEXEPARAMS},
    {"Transfer delay", 70, K::MONTRANSFERDELAY},
    {"Check log", 70, K::MONCHECK_LOG},
    {"Separator", 50, K::MONPRINTSEP},
    {"Separator setup", 250, K::PRINTSEPPARAMS},
    {"Move to directory on error", 250, K::MONMOVETODIRERROR},
    {"No Separator", 60, K::MONNOSEPARATOR},
    {"Pop3 Monitoring", 60, K::MONITORPOP3ACTIVATE},
    {"Pop3 Email", 60, K::MONITORPOP3EMAIL},
    {"Pop3 Login", 60, K::MONITORPOP3LOGIN},
    {"Pop3 Password", 0, K::MONITORPOP3PASSWORD},
    {"Pop3 Server", 60, K::MONITORPOP3SERVER},
    {"Process KB", 60, K::PROCESSKB},
    {"Pop3 Threshold", 60, K::MONITORPOP3THRESHOLD},
    {"FTP Monitoring", 60, K::MONITORFTPACTIVATE},
    {"FTP Login", 60, K::MONITORFTPLOGIN},
    {"FTP Password", 0, K::MONITORFTPPASSWORD},
    {"FTP Dir", 200, K::MONITORFTPDIR},
    {"FTP IP", 80, K::MONITORFTPIP},
    {"FTP Threshold", 60, K::MONITORFTPTHRESHOLD},
    {"FTP Keep Folder Structure", 60, K::MONITORFTPKEEPFOLDERSTRUCTURE},
    {"FTP Subfolders", 60, K::MONITORFTPSUBFOLDERS},
    {"FTP Check Log", 60, K::MONITORFTPCHECKLOG},
    {"FTP Remove File", 60, K::MONITORFTPREMOVEFILE},
    {"Pop3 Message", 60, K::MONITORPOP3MSG},
    {"Disable Profile", 60, K::MONDISABLEPROFILE},
    {"Append PDF's", 60, K::MONQUIREBIND},
    {"Filename Profiling", 80, K::MONFILENAMEPROFILING},
    {"Disable All Times", 60, K::MONITORDISABLEALLTIMES},
    {"Timed Disable", 60, K::MONITORDISABLETIMEDDISABLE},
    {"Re-enable", 60, K::MONITORDISABLEREENABLE},
    {"From Time 1", 60, K::MONITORDISABLESTARTTIME1},
    {"To Time 1", 60, K::MONITORDISABLEENDTIME1},
    {"From Time 2", 60, K::MONITORDISABLESTARTTIME2},
    {"To Time 2", 60, K::MONITORDISABLEENDTIME2},
    {"From Time 3", 60, K::MONITORDISABLESTARTTIME3},
    {"To Time 3", 60, K::MONITORDISABLEENDTIME3},
    {"Command Line", 140, K::MONITORCOMMANDLINE},
    {"Extra Options Replication File", 160, K::MONITOREXTRAOPTIONSREPLICATIONFILEMON},
    {"Pop3 Message Text", 60, K::MONITORPOP3MSGTEXT},
    {"SFTP", 50, K::MONITORFTPSFTP},
    {"SFTP PEM File", 90, K::MONITORFTPPEMFILE},
    {"Zip/Rar/7z Options", 120, K::MONITORZIPOPTIONS},
    {"Color/BW Options", 120, K::MONITORCOLORBWOPTIONS},
    {"Print Threads", 60, K::MONPRINTTHREADS},
    {"Repeat Copies", 40, K::REPEATCOPIES},
    {"Separator Per File", 90, K::MONPRINTSEPPERFILE},
    {"Dual Scan Secs", 120, K::DUALSCANSECS},
    {"PDF Print Settings", 120, K::PDFPRINTSETTINGS},
    {"Pop3 Email Subject", 100, K::MONITORPOP3SUBJECT},
}};

// The flags whose state is kept in checks_ beside their text. ShowProfile sets the states from the
// texts, and EditorDiffers compares them with the stored row.
constexpr K kCheckedFlags[] = {K::INCLUDESUBDIRS, K::MONKEEPFOLDERSTRUCTURE, K::MONTRIGGER, K::MONQUIREBIND,
                               K::MONBALANCING,   K::MONPRINTERDIRECT,       K::MONDOSEXE,  K::MONCHECK_LOG,
                               K::MONDISABLEPROFILE, K::MONPRINTSEP};
// EditorDiffers pairs these by index with disableAll, disableTimed and disableReenable, so the
// order must stay.
constexpr K kDisableFlags[] = {K::MONITORDISABLEALLTIMES, K::MONITORDISABLETIMEDDISABLE, K::MONITORDISABLEREENABLE};

bool IsPassword(K key) { return key == K::MONITORPOP3PASSWORD || key == K::MONITORFTPPASSWORD; }

void Box(const std::string& text, const std::string& caption = ProgramCaption(), ui::Icon icon = ui::Icon::None) {
  ui::ShowMessage(ui::MessageRequest{text, caption, ui::Buttons::Ok, icon});
}
// Only a Yes gives true; whatever else ShowMessage returns counts as a refusal.
bool Ask(const std::string& text, const std::string& caption) {
  return ui::ShowMessage(ui::MessageRequest{text, caption, ui::Buttons::YesNo, ui::Icon::Question}, ui::Answer::No) ==
         ui::Answer::Yes;
}

std::string Decimal(int n) { return std::to_string(n); }

// These words can stand in a move-to field in place of a folder, so CreateMonitoredFolders must
// not make directories of them.
bool IsDeleteMarker(const std::string& text) {
  return text == "tkrdelete" || text == "tkrdelete+job" || text == "tkrjobdelete" || text == "tkrjobdelete+recycle";
}

}  // namespace

const std::array<ProfileColumn, kProfileKeyCount>& ProfileColumns() { return kColumns; }

// A linear search, since a column's position need not equal its key's number; -1 when no column
// shows the key.
int ColumnOf(ProfileKey key) {
  for (int c = 0; c < kProfileKeyCount; ++c)
    if (kColumns[c].key == key) return c;
  return -1;
}

bool MonitorSetupRules::HasCheck(ProfileKey key) {
  return std::find(std::begin(kCheckedFlags), std::end(kCheckedFlags), key) != std::end(kCheckedFlags);
}

// The hook captures this object, so file_ must outlive it and the hook must go before the object
// does.
MonitorSetupRules::MonitorSetupRules(MonitorSetupFile& file) : file_(file) {
  file_.SetLineReadHook([this] { ReadOptionTexts(); });
}

// Clears the hook, which would otherwise call into a destroyed object on the next line read.
MonitorSetupRules::~MonitorSetupRules() { file_.SetLineReadHook({}); }

void MonitorSetupRules::ReadOptionTexts() {
  // Only a text that changed since the last line is read again: a file of
  // many profiles would otherwise split the same texts on every line.
  const std::string& b = Field(K::MONBALANCEDPRINTERS);
  // The new text is remembered in the same call that parses it. An empty text is not parsed, so
  // the options stay as they were; the same holds for the two texts below.
  if (!b.empty() && b != lastOptionTexts_[0]) ReadBalancing(lastOptionTexts_[0] = b, balancing);
  const std::string& t = Field(K::MONTRIGGERPARAMS);
  if (!t.empty() && t != lastOptionTexts_[1]) ReadTrigger(lastOptionTexts_[1] = t, trigger);
  const std::string& s = Field(K::DOSEXEPARAMS);
  if (!s.empty() && s != lastOptionTexts_[2]) ReadScripts(lastOptionTexts_[2] = s, scripts);
}

// lastProfile is an index, not a count: -1 gives 0 rows and 4 gives 5. The clamp keeps the result
// between 0 and kMaxMonitorProfiles even when the stored number lies outside.
int MonitorSetupRules::RowCount() const {
  return std::clamp(file_.Setup().lastProfile, -1, kMaxMonitorProfiles - 1) + 1;
}

// Passwords come back empty like an unknown column, so neither the list nor a sort reveals them.
std::string MonitorSetupRules::Cell(int row, int column) const {
  if (column < 0 || column >= kProfileKeyCount || IsPassword(kColumns[column].key)) return {};
  return file_.Profiles().Get(row, kColumns[column].key);
}

// The first match wins, so the order is a ranking: a disabled profile that also has Pop3 active
// gets the colour for disabled.
RowColour MonitorSetupRules::Colour(int p) const {
  const MonitorProfiles& t = file_.Profiles();
  if (t.Get(p, K::MONITORDISABLETIMEDDISABLE) == "1") return {249, 143, 5};
  if (t.Get(p, K::MONDISABLEPROFILE) == "1") return {230, 83, 68};
  if (t.Get(p, K::MONITORPOP3ACTIVATE) == "1") return {243, 245, 90};
  if (t.Get(p, K::MONITORFTPACTIVATE) == "1") return {206, 249, 144};
  return {};
}

void MonitorSetupRules::Open() {
  // Taken before Fill, which may already change lastProfile, so that Cancel can go back to the
  // state before opening.
  opening_ = file_.TakeSnapshot();
  Fill();
}

void MonitorSetupRules::Fill() {
  MonitorSetup& s = Setup();
  // A single row without a folder is an empty list, not a profile; -1 makes RowCount return 0.
  if (s.lastProfile == 0 && Profiles().Get(0, K::MONITORPATH).empty()) s.lastProfile = -1;
  merge = {};
  // The one stored number stands for two choices: 2 sets perSubfolder, 1 sets append, and other
  // values leave both at 0. Add turns the pair back into the number.
  if (Check(K::MONQUIREBIND) == 2) merge.perSubfolder = 1;
  if (Check(K::MONQUIREBIND) == 1) merge.append = 1;
  sortAscending = true;
}

// ---------------------------------------------------------------- add and update

bool MonitorSetupRules::RootFolderTest() {
  // Keeping the folder structure needs folders to move to. If either one is empty or holds
  // "tkrdelete", both the check state and its text go to 0; the result tells whether that
  // happened.
  bool changed = false;
  for (K folder : {K::MONMOVETODIR, K::MONMOVETODIRERROR}) {
    if (Check(K::MONKEEPFOLDERSTRUCTURE) && (Field(folder).empty() || Field(folder) == "tkrdelete")) {
      Check(K::MONKEEPFOLDERSTRUCTURE) = 0;
      Field(K::MONKEEPFOLDERSTRUCTURE) = "0";
      changed = true;
    }
  }
  if (changed) showValues();
  return changed;
}

void MonitorSetupRules::FileTypeWildcards() {
  std::string& type = Field(K::MONFILETYPE);
  // A type that starts with "{" is a regular expression, where "*" has a meaning, so it is left
  // alone. Otherwise "*.pdf" becomes ".pdf".
  if (type.find('*') == std::string::npos || type.rfind('{', 0) == 0) return;
  takeValues();
  Box("Wildcards not required in file type, it will be automatically removed, try regular expressions e.g. "
      "{([a-z0-9]*).pdf}");
  std::erase(Field(K::MONFILETYPE), '*');
  showValues();
}

void MonitorSetupRules::BalancedPrinters() {
  // Balancing needs names in the first two places. With fewer, the packed text is emptied and the
  // check state cleared, which is why Add calls this before it writes the check states into the
  // fields.
  if (Check(K::MONBALANCING) && !balancing.printers[0].name.empty() && !balancing.printers[1].name.empty()) {
    Field(K::MONBALANCEDPRINTERS) = PackBalancing(balancing);
  } else {
    Field(K::MONBALANCEDPRINTERS).clear();
    Check(K::MONBALANCING) = 0;
  }
}

// Looks through the whole editor and returns the first problem, or an empty text. Add and Update
// call it before StoreEditor, so a bad value never leaves a row half written.
std::string MonitorSetupRules::EditorProblem() const {
  for (const ProfileColumn& c : kColumns) {
    const std::string& value = file_.Editor()[static_cast<int>(c.key)];
    std::string problem = ProfileValueProblem(c.title, value);
    if (!problem.empty()) return problem + " Nothing was stored.";
  }
  return {};
}

// Overwrites every value of row n. It checks nothing itself: the caller has to have a valid row
// number and an empty EditorProblem.
void MonitorSetupRules::StoreEditor(int n) {
  for (int k = 0; k < kProfileKeyCount; ++k) Profiles().Set(n, static_cast<K>(k), file_.Editor()[k]);
}

bool MonitorSetupRules::Add() {
  // No row is selected while a new one is being made, and a refused Add leaves it that way.
  selected = -1;
  takeValues();
  showValues();
  // Defaults come before the range checks: a priority that reads as 0 becomes "1", and a thread
  // count below 1 becomes "8".
  if (ProfileNumber(Field(K::PRIORITY)) == 0) Field(K::PRIORITY) = "1";
  if (ProfileNumber(Field(K::MONPRINTTHREADS)) < 1) Field(K::MONPRINTTHREADS) = "8";
  showValues();
  if (ProfileNumber(Field(K::PRIORITY)) > 99) {
    Box("Priority must be between 1 and 99, 1 been the lowest and 99 been the highest");
    return false;
  }
  RootFolderTest();
  if (ProfileNumber(Field(K::MONTRANSFERDELAY)) > 10) {
    Box("Please change transfer check delay to range 0-10", "Warning", ui::Icon::Warning);
    return false;
  }
  if (Field(K::MONITORPATH).empty()) {
    Box("Monitor Directory Path Empty", "Error", ui::Icon::Error);
    return false;
  }
  if (Field(K::PRINTER).empty()) {
    Box("Please choose a printer", "Error", ui::Icon::Error);
    return false;
  }
  // Unlike the folder and the printer, this field may stay empty if the user agrees.
  if (Field(K::MONMOVETODIR).empty() &&
      !Ask("Please choose a directory to moveto after the document has been printed\nIf you do not specify one then "
           "the document will be left as is.\n\nIgnore & Add to list anyway ?",
           "Warning"))
    return false;
  // Tested before lastProfile grows. Beyond the maximum, RowCount would be clamped and the new row
  // would not be counted.
  if (RowCount() >= kMaxMonitorProfiles) {
    Box("The list already holds " + std::to_string(kMaxMonitorProfiles) +
            " monitored folders, the most it can hold; nothing was added.",
        "Error", ui::Icon::Error);
    return false;
  }
  FileTypeWildcards();
  BalancedPrinters();
  // Encodes the merge choice for storing: 1 with perSubfolder set becomes 2, the value Fill and
  // ShowProfile decode.
  if (Check(K::MONQUIREBIND) == 1 && merge.perSubfolder) Check(K::MONQUIREBIND) = 2;
  // EditorProblem and StoreEditor see only the texts, so the states have to be written into them
  // before either runs.
  for (K flag : {K::MONQUIREBIND, K::MONBALANCING, K::MONPRINTERDIRECT, K::MONCHECK_LOG, K::MONDISABLEPROFILE})
    Field(flag) = Decimal(Check(flag));
  Field(K::MONITORDISABLEALLTIMES) = Decimal(disableAll);
  Field(K::MONITORDISABLETIMEDDISABLE) = Decimal(disableTimed);
  Field(K::MONITORDISABLEREENABLE) = Decimal(disableReenable);
  // The last point at which Add can refuse: lastProfile has not moved yet, so the list is still
  // unchanged.
  if (std::string problem = EditorProblem(); !problem.empty()) {
    showValues();
    Box(problem, "Error", ui::Icon::Error);
    return false;
  }
  // Raised first, then used as the row: from -1, an empty list, the new profile becomes row 0.
  const int n = ++Setup().lastProfile;
  StoreEditor(n);
  Setup().profilesChanged = true;
  showValues();
  selected = n;
  return true;
}

// Runs the editor through defaults and checks much like Add, but writes to an existing row and
// asks for no confirmation. It returns false, with the row untouched, when a check fails or the
// target does not exist.
bool MonitorSetupRules::Update(int target) {
  takeValues();
  if (ProfileNumber(Field(K::PRIORITY)) == 0) {
    Field(K::PRIORITY) = "1";
    showValues();
  }
  if (ProfileNumber(Field(K::PRIORITY)) > 99) {
    Box("Priority must between 1 and 99, 1 been the lowest and 99 been the highest");
    return false;
  }
  RootFolderTest();
  // CheckUnsaved passes -1 when no row is selected in the list; such a call ends here without
  // storing.
  if (target < 0 || target >= RowCount()) return false;
  takeValues();
  showValues();
  FileTypeWildcards();
  BalancedPrinters();
  for (K flag : {K::MONPRINTERDIRECT, K::MONCHECK_LOG, K::MONDISABLEPROFILE}) Field(flag) = Decimal(Check(flag));
  Field(K::MONITORDISABLEALLTIMES) = Decimal(disableAll);
  Field(K::MONITORDISABLETIMEDDISABLE) = Decimal(disableTimed);
  Field(K::MONITORDISABLEREENABLE) = Decimal(disableReenable);
  if (std::string problem = EditorProblem(); !problem.empty()) {
    showValues();
    Box(problem, "Error", ui::Icon::Error);
    return false;
  }
  StoreEditor(target);
  Setup().profilesChanged = true;
  showValues();
  return true;
}

void MonitorSetupRules::Delete(std::vector<int> rows) {
  selected = -1;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Goes from the highest row down, because removing a row shifts those after it. For {1, 3, 3}
  // the duplicate is dropped, then 3 and 1 are removed; the other way round, old row 3 would
  // already be at 2.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it >= 0 && *it < RowCount()) file_.RemoveProfile(*it);
  if (!rows.empty()) Setup().profilesChanged = true;
}

void MonitorSetupRules::ShowProfile(int n) {
  if (n < 0 || n >= RowCount()) return;
  // Must come before selected and the editor are overwritten, since it compares the editor with
  // the row shown until now. LoadCopy sets initialising to skip it.
  if (selected >= 0 && !initialising) CheckUnsaved(true);
  selected = n;
  for (int k = 0; k < kProfileKeyCount; ++k) file_.Editor()[k] = Profiles().Get(n, static_cast<K>(k));
  for (K flag : kCheckedFlags) Check(flag) = static_cast<int>(ProfileNumber(Field(flag)));
  disableAll = ProfileNumber(Field(K::MONITORDISABLEALLTIMES)) != 0;
  disableTimed = ProfileNumber(Field(K::MONITORDISABLETIMEDDISABLE)) != 0;
  disableReenable = ProfileNumber(Field(K::MONITORDISABLEREENABLE)) != 0;
  const long long mergeValue = ProfileNumber(Field(K::MONQUIREBIND));
  if (mergeValue == 2) merge = {1, 0};
  if (mergeValue == 1) merge = {0, 1};
  // The row's own printer and settings go into the first place before ReadBalancing works on the
  // same options with the packed text.
  if (Check(K::MONBALANCING)) {
    if (!Field(K::PRINTER).empty() && Field(K::PRINTER) != "printer not set...")
      balancing.printers[0].name = Field(K::PRINTER);
    if (!Field(K::PRSFILENAME).empty()) balancing.printers[0].settings = Field(K::PRSFILENAME);
  }
  ReadBalancing(Field(K::MONBALANCEDPRINTERS), balancing);
  showValues();
}

// Compares in two stages, texts first and then states. A box that was switched but not yet written
// to its text shows up only in the second stage. Without a valid selected row there is nothing to
// compare, so the answer is false.
bool MonitorSetupRules::EditorDiffers() const {
  if (selected < 0 || selected >= RowCount()) return false;
  const MonitorProfiles& t = file_.Profiles();
  for (int k = 0; k < kProfileKeyCount; ++k)
    if (t.Get(selected, static_cast<K>(k)) != file_.Editor()[k]) return true;
  auto differs = [&](K key, int state) { return ProfileNumber(t.Get(selected, key)) != state; };
  for (K flag : kCheckedFlags)
    if (differs(flag, checks_[static_cast<int>(flag)])) return true;
  return differs(kDisableFlags[0], disableAll) || differs(kDisableFlags[1], disableTimed) ||
         differs(kDisableFlags[2], disableReenable);
}

void MonitorSetupRules::CheckUnsaved(bool ask) {
  // Has to run first, or values not yet taken into the editor would be missed by the comparison.
  takeValues();
  if (selected < 0 || !EditorDiffers()) return;
  const int target = anyRowSelected() ? selected : -1;
  // SaveAndExit comes this way: the change is stored without a question, and Update's result is
  // not passed on.
  if (!ask) {
    Update(target);
    return;
  }
  if (Ask("A Change was made to that last moniotored item path: " + Profiles().Get(selected, K::MONITORPATH) +
              " settings without been updated (right mouse, update).\n\nSave it now before viewing next?",
          "Save monitored item settings "))
    Update(target);
}

// ---------------------------------------------------------------- order

bool MonitorSetupRules::Reorder(const std::vector<int>& order) {
  // order[i] is the old row that ends up at position i. A refused order leaves profilesChanged as
  // it was.
  if (!file_.ReorderProfiles(order)) return false;
  Setup().profilesChanged = true;
  return true;
}

int MonitorSetupRules::MoveUp(int row) {
  // Done before the rows move, while selected still names the row the editor was filled from.
  CheckUnsaved(true);
  if (row < 1 || row >= RowCount() || RowCount() < 2) return -1;
  std::vector<int> order(RowCount());
  std::iota(order.begin(), order.end(), 0);
  // With four rows and row 2, the order becomes 0, 2, 1, 3, and 1 is returned as the row's new
  // place.
  std::swap(order[row], order[row - 1]);
  Reorder(order);
  // The selection follows its profile, whether that is the row moved or the neighbour it changed
  // places with.
  if (selected == row) selected = row - 1;
  else if (selected == row - 1) selected = row;
  return row - 1;
}

int MonitorSetupRules::MoveDown(int row) {
  // Refuses the last row as well, because there is none below it to change places with.
  if (row < 0 || row + 1 >= RowCount()) return -1;
  std::vector<int> order(RowCount());
  std::iota(order.begin(), order.end(), 0);
  std::swap(order[row], order[row + 1]);
  Reorder(order);
  if (selected == row) selected = row + 1;
  else if (selected == row + 1) selected = row;
  return row + 1;
}

// Moves the given rows to the drop row as a block and returns their new positions, sorted by old
// row. Rows from below line up downwards from the drop: with five rows, {3, 4} dropped on 1 gives
// 0, 3, 4, 1, 2 and returns {1, 2}. Rows from above end at the drop: {0, 1} dropped on 3 gives 2,
// 3, 0, 1, 4 and returns {2, 3}.
std::vector<int> MonitorSetupRules::MoveRows(std::vector<int> rows, int drop) {
  const int count = RowCount();
  if (drop < 0 || drop >= count) return rows;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // The searches below rely on finding every row left here; an unknown one would give a position
  // past the end.
  std::erase_if(rows, [&](int r) { return r < 0 || r >= count; });
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  int placedBelow = 0;
  for (int original : rows) {
    // Looked up afresh for each row, because the moves before it may have shifted it.
    const int pos = static_cast<int>(std::find(order.begin(), order.end(), original) - order.begin());
    int target = pos;
    // placedBelow counts the rows already brought up from below the drop, so each goes under the
    // previous one and they keep their order.
    if (pos > drop) target = std::min(drop + placedBelow++, count - 1);
    else if (pos < drop) target = drop;
    const int moved = order[pos];
    order.erase(order.begin() + pos);
    order.insert(order.begin() + target, moved);
  }
  Reorder(order);
  std::vector<int> now;
  for (int original : rows)
    now.push_back(static_cast<int>(std::find(order.begin(), order.end(), original) - order.begin()));
  selected = drop;
  return now;
}

void MonitorSetupRules::Sort(int column) {
  selected = -1;
  const bool ascending = sortAscending;
  // Each call flips the direction for the next one, whichever column it names; Fill sets it back
  // to ascending.
  sortAscending = !sortAscending;
  if (column < 0 || column >= kProfileKeyCount) return;
  std::vector<int> order(RowCount());
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::string> keys(order.size());
  // Read once up front and indexed by old row, so the comparison does not fetch cells again while
  // order is rearranged.
  for (std::size_t r = 0; r < order.size(); ++r) keys[r] = Cell(static_cast<int>(r), column);
  // Being stable, the sort keeps rows with equal cells in their present order in both directions.
  // strcoll follows the current locale and compares numbers as text, not by value.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int c = std::strcoll(keys[a].c_str(), keys[b].c_str());
    return ascending ? c < 0 : c > 0;
  });
  Reorder(order);
}

// ---------------------------------------------------------------- the whole settings

int MonitorSetupRules::SaveAndExit() {
  // Returns 1 when the settings were saved and 0 when the dialog is to stay open. Pending edits
  // are taken and stored in their row first, so that the file written contains them.
  takeValues();
  showValues();
  CheckUnsaved(false);
  if (RowCount() == 0 &&
      ui::ShowMessage(ui::MessageRequest{"Nothing added!, click 'Add to List' button to add your profile to the "
                                         "monitor list, Add Now?",
                                         ProgramCaption(), ui::Buttons::YesNo, ui::Icon::Question},
                      ui::Answer::No) == ui::Answer::Yes) {
    // The new profile is not saved to the file yet; that takes another Save.
    Add();
    return 0;
  }
  // A failed save returns before the snapshot is dropped, so Cancel can still undo everything.
  if (file_.SaveSetupIni() < 0) {
    Box("The monitor settings were not saved to " + file_.SetupFilePath() + ":\n" + file_.LastError() +
            "\n\nThe dialog stays open so that nothing is lost.",
        "Error", ui::Icon::Error);
    return 0;
  }
  // The saved state is now the valid one; with no snapshot left, a later Cancel restores nothing.
  opening_.reset();
  return 1;
}

void MonitorSetupRules::Cancel() {
  if (opening_) file_.RestoreSnapshot(*opening_);
  opening_.reset();
  // The restored list can be shorter than the edited one, so a selection past its end is dropped.
  if (selected >= RowCount()) selected = -1;
}

bool MonitorSetupRules::SaveCopyAs(const std::string& path) {
  takeValues();
  showValues();
  // Writes to the given path only and keeps the snapshot, so Cancel still works after a copy was
  // saved.
  if (file_.SaveCopyAs(path) < 0) {
    Box("The monitor settings were not saved to " + path + ":\n" + file_.LastError(), "Error", ui::Icon::Error);
    return false;
  }
  return true;
}

bool MonitorSetupRules::LoadCopy(const std::string& path) {
  // Forgets the remembered texts before loading, so that the line hook parses the new file's
  // options even where a text equals the last one read.
  lastOptionTexts_ = {};
  if (file_.LoadCopy(path) < 0) {
    Box("The monitor settings could not be read from " + path + ":\n" + file_.LastError() +
            "\n\nThe monitored folders are as they were.",
        "Error", ui::Icon::Error);
    return false;
  }
  Fill();
  selected = 0;
  // The editor still holds values from before the load. Without this flag, ShowProfile would
  // compare them with the new row 0 and ask to save them into it.
  initialising = true;
  ShowProfile(0);
  initialising = false;
  return true;
}

std::vector<std::string> MonitorSetupRules::CreateMonitoredFolders() {
  std::vector<std::string> failed;
  for (int row = 0; row < RowCount(); ++row) {
    for (K key : {K::MONITORPATH, K::MONMOVETODIR, K::MONMOVETODIRERROR}) {
      // Variables are expanded first, since the prefix and the leading slash can only be judged on
      // the final text.
      std::string folder = ExpandEnvironmentVariables(Profiles().Get(row, key));
      // The prefix is an instruction, not part of the path: "copy:\srv\out" becomes "\srv\out"
      // here and "/srv/out" after the next line.
      if (folder.rfind("copy:", 0) == 0) folder.erase(0, 5);
      std::replace(folder.begin(), folder.end(), '\\', '/');
      // Only absolute paths are created; a relative one would depend on the program's current
      // folder.
      if (folder.empty() || IsDeleteMarker(folder) || folder.front() != '/') continue;
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      // What counts is whether the folder exists afterwards, not what create_directories reported.
      // A folder that was already there is therefore no failure.
      if (!std::filesystem::is_directory(folder, ec)) failed.push_back(folder);
    }
  }
  std::string text = RowCount() > 0 ? "Ok, done!" : "Please add directories to monitor first!";
  if (!failed.empty()) {
    text += "\n\nThese folders could not be created:";
    for (const std::string& f : failed) text += "\n" + f;
  }
  Box(text);
  return failed;
}

}  // namespace tkr::monitor
