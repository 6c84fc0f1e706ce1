/*
 * Runs the modal dialogs in which a profile's options are edited, each working on a record it
 * keeps as r_. DoModal calls Show to copy the record into the widgets and then blocks in exec
 * until a button closes the dialog. A save button leads to Take, which reads the widgets, and in
 * the dialogs with text fields checks them, before it overwrites r_ in one go. A refused value
 * shows a message and leaves both the record and the open dialog as they are. Cancelling leaves r_
 * alone, except in the archive dialog, which may repair one flag on the way out.
 */
#include "monitor/setup_dialogs/option_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/message_box.h"
#include "core/program.h"

namespace tkr::monitor {

namespace {

// std::string text is taken as UTF-8 here, and S turns the field's text back into UTF-8, so
// non-ASCII file names survive the round trip.
QString Q(const std::string& s) { return QString::fromStdString(s); }
// The text is returned exactly as typed, with no trimming, so leading or trailing blanks reach the
// checks and the record.
std::string S(const QLineEdit* e) { return e->text().toStdString(); }
// Gives the flag as an int, which also lets the results go straight into the braced record
// initialisers in the Take methods.
int On(const QCheckBox* c) { return c->isChecked() ? 1 : 0; }

// Makes a button owned by the dialog and appends it to the given layout. Buttons that need a
// particular grid cell are made by hand instead, because this adds without a position. Passing the
// dialog as the connection's context ends the connection when the dialog is destroyed.
QPushButton* Button(QDialog* d, QLayout* layout, const char* text, std::function<void()> action) {
  auto* b = new QPushButton(QString::fromUtf8(text), d);
  // Push buttons in a QDialog are auto-default unless told otherwise, so without this Enter in a
  // text field would click one of them, perhaps saving or closing the dialog early.
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, d, [action = std::move(action)] { action(); });
  layout->addWidget(b);
  return b;
}

// The first value of `fields` the packed text cannot keep, shown; true when
// every one can be kept.
bool Keepable(std::initializer_list<std::pair<const char*, std::string>> fields) {
  for (const auto& [name, value] : fields) {
    std::string problem = PackedValueProblem(name, value);
    // An empty answer means the value can be kept. The loop stops at the first problem, so the
    // user gets one message per attempt even when several fields are bad.
    if (!problem.empty()) {
      ui::ShowMessage(ui::MessageRequest{problem, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Error});
      return false;
    }
  }
  return true;
}

// Returns the dialog's result code: 1 after accept, 0 after reject, or the number handed to done,
// as the archive dialog does with 2.
int Run(QDialog* d) { return d->exec(); }

}  // namespace

// ---------------------------------------------------------------- 193 Triggers

TriggerOptionsDialog::TriggerOptionsDialog(TriggerOptionsRecord& record, QWidget* parent)
    : QDialog(parent), r_(record) {
  // The constructor only lays out widgets; they show nothing of the record until Show runs from
  // DoModal.
  setWindowTitle("Triggers");
  auto* v = new QVBoxLayout(this);
  auto* source = new QGroupBox("Source folder", this);
  auto* sg = new QGridLayout(source);
  sourceOn = new QCheckBox("Enable source trigger file search", source);
  sourceFile = new QLineEdit(source);
  sourceFile->setPlaceholderText("e.g. print");
  sourceAbsolute = new QCheckBox("Trigger file is absolute path e.g. c:\\toprint\\print", source);
  sg->addWidget(sourceOn, 0, 0, 1, 2);
  sg->addWidget(new QLabel("Trigger file:", source), 1, 0);
  sg->addWidget(sourceFile, 1, 1);
  sg->addWidget(sourceAbsolute, 2, 0, 1, 2);
  v->addWidget(source);
  auto* dest = new QGroupBox("Destination/moved to folder or source", this);
  auto* dg = new QGridLayout(dest);
  destOn = new QCheckBox("Enable destination trigger file creation", dest);
  destFile = new QLineEdit(dest);
  destFile->setPlaceholderText("e.g. copy");
  destAbsolute = new QCheckBox("Trigger file is absolute path e.g. c:\\archive\\copy", dest);
  dg->addWidget(destOn, 0, 0, 1, 2);
  dg->addWidget(new QLabel("Trigger file:", dest), 1, 0);
  dg->addWidget(destFile, 1, 1);
  dg->addWidget(destAbsolute, 2, 0, 1, 2);
  v->addWidget(dest);
  auto* file = new QGroupBox("Source file", this);
  auto* fg = new QVBoxLayout(file);
  fileTriggerOn = new QCheckBox("Enable source only print on trigger file <filename>.TRG", file);
  fg->addWidget(fileTriggerOn);
  fg->addWidget(new QLabel("e.g. will only print test.pdf  when test.pdf.TRG file exists.", file));
  v->addWidget(file);
  auto* buttons = new QHBoxLayout;
  Button(this, buttons, "&Save/Exit", [this] { OnSave(); });
  Button(this, buttons, "&Close", [this] { reject(); });
  Button(this, buttons, "&Help", [this] {
    // openHelp is an optional hook. Calling an empty std::function throws, so the button does
    // nothing until a handler is set.
    if (openHelp) openHelp();
  });
  v->addLayout(buttons);
}

// Runs at every DoModal, so edits abandoned by closing do not reappear when the same dialog object
// is opened again.
void TriggerOptionsDialog::Show() {
  sourceOn->setChecked(r_.sourceOn);
  sourceFile->setText(Q(r_.sourceFile));
  sourceAbsolute->setChecked(r_.sourceAbsolute);
  destOn->setChecked(r_.destOn);
  destFile->setText(Q(r_.destFile));
  destAbsolute->setChecked(r_.destAbsolute);
  fileTriggerOn->setChecked(r_.fileTriggerOn);
}

bool TriggerOptionsDialog::Take() {
  // Both names are checked before r_ is touched, so a bad destination name cannot leave a new
  // source name behind in the record.
  if (!Keepable({{"Source trigger file", S(sourceFile)}, {"Destination trigger file", S(destFile)}})) return false;
  // The values are matched to the record by position. They must follow its member order: the flags
  // all come from On as ints, so two swapped ones would go unnoticed by the compiler.
  r_ = {On(sourceOn), S(sourceFile), On(sourceAbsolute), On(destOn), S(destFile), On(destAbsolute), On(fileTriggerOn)};
  return true;
}

void TriggerOptionsDialog::OnSave() {
  // The dialog closes only when Take succeeded; otherwise it stays open with the typed text for
  // the user to correct.
  if (Take()) accept();
}

int TriggerOptionsDialog::DoModal() {
  Show();
  return Run(this);
}

// ---------------------------------------------------------------- 194 scripts

RunScriptDialog::RunScriptDialog(RunScriptRecord& record, QWidget* parent) : QDialog(parent), r_(record) {
  setWindowTitle("Run Batch Script or EXE File");
  auto* v = new QVBoxLayout(this);
  // The position in this list is also the index into rows and r_.entries: 0 and 1 belong to a
  // whole folder scan, 2 and 3 to a single file. Reordering the titles alone would attach stored
  // scripts to the wrong moment.
  static const char* const kGroups[] = {"Run before scan folder", "Run after print files", "Run before print file",
                                        "Run after print file"};
  for (int i = 0; i < 4; ++i) {
    if (i == 0) v->addWidget(new QLabel("Below are actioned before / after each folder scan", this));
    if (i == 2) v->addWidget(new QLabel("Below are actioned before / after each individual file", this));
    auto* g = new QGroupBox(kGroups[i], this);
    auto* grid = new QGridLayout(g);
    // Has to be a reference: the widgets created below must land in rows[i], where Show, Take and
    // OnBrowse look for them.
    Row& row = rows[i];
    row.file = new QLineEdit(g);
    row.params = new QLineEdit(g);
    row.wait = new QCheckBox("Wait for process to finish before continue", g);
    // Only the label depends on the index: entries 0 and 1 speak of the scan folder, 2 and 3 of
    // the file name. The stored flag is passPath in either case.
    row.pass = new QCheckBox(i < 2 ? "Pass scan folder as parameter 1 to file to run"
                                   : "Pass filename as parameter 1 to file to run",
                             g);
    grid->addWidget(new QLabel("File to run:", g), 0, 0);
    grid->addWidget(row.file, 0, 1);
    auto* browse = new QPushButton("&Browse", g);
    browse->setAutoDefault(false);
    // The index is captured by value, since the loop variable is long gone when the button is
    // clicked; each Browse button thus keeps its own row.
    connect(browse, &QPushButton::clicked, this, [this, i] { OnBrowse(i); });
    grid->addWidget(browse, 0, 2);
    grid->addWidget(new QLabel("Parameters:", g), 1, 0);
    grid->addWidget(row.params, 1, 1);
    grid->addWidget(row.wait, 2, 0, 1, 2);
    grid->addWidget(row.pass, 3, 0, 1, 2);
    v->addWidget(g);
  }
  auto* buttons = new QHBoxLayout;
  // In Qt button texts a doubled ampersand shows as one character, while a single one marks the
  // next letter as the shortcut key.
  Button(this, buttons, "Save && Exit", [this] { OnSave(); });
  Button(this, buttons, "&Cancel", [this] { reject(); });
  v->addLayout(buttons);
}

void RunScriptDialog::Show() {
  for (int i = 0; i < 4; ++i) {
    rows[i].file->setText(Q(r_.entries[i].file));
    rows[i].params->setText(Q(r_.entries[i].params));
    rows[i].wait->setChecked(r_.entries[i].wait);
    rows[i].pass->setChecked(r_.entries[i].passPath);
  }
}

bool RunScriptDialog::Take() {
  // All four rows are checked before any is stored. With one combined loop, a bad text in the last
  // row would leave the first three already changed although the save was refused.
  for (const Row& row : rows)
    if (!Keepable({{"File to run", S(row.file)}, {"Parameters", S(row.params)}})) return false;
  // An entry takes file, wait, parameters, pass in that order, which is not the order on screen,
  // where the parameters stand above the wait box.
  for (int i = 0; i < 4; ++i)
    r_.entries[i] = {S(rows[i].file), On(rows[i].wait), S(rows[i].params), On(rows[i].pass)};
  return true;
}

void RunScriptDialog::OnSave() {
  if (Take()) accept();
}

void RunScriptDialog::OnBrowse(int entry) {
  // Without a chooser the button does nothing. A chooser that returns no path leaves the field as
  // it was, and a chosen path goes only into the field, reaching the record when the user saves.
  if (!chooseFile) return;
  if (auto path = chooseFile("Please locate bat file (dos .bat or exe file)")) rows[entry].file->setText(Q(*path));
}

int RunScriptDialog::DoModal() {
  Show();
  return Run(this);
}

// ---------------------------------------------------------------- 209 extra options

ExtraOptionsDialog::ExtraOptionsDialog(ExtraOptionsRecord& record, QWidget* parent) : QDialog(parent), r_(record) {
  setWindowTitle("Extra Options");
  auto* grid = new QGridLayout(this);
  dontUseSeparator = new QCheckBox("Don't use separator", this);
  replicationFile = new QLineEdit(this);
  grid->addWidget(dontUseSeparator, 0, 0, 1, 3);
  grid->addWidget(new QLabel("Use replication setup file:", this), 1, 0);
  grid->addWidget(replicationFile, 1, 1);
  auto* browse = new QPushButton("&Browse", this);
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  grid->addWidget(browse, 1, 2);
  auto* buttons = new QHBoxLayout;
  Button(this, buttons, "Save && Exit", [this] { OnSave(); });
  Button(this, buttons, "Cancel", [this] { reject(); });
  grid->addLayout(buttons, 2, 0, 1, 3);
}

void ExtraOptionsDialog::Show() {
  dontUseSeparator->setChecked(r_.dontUseSeparator);
  replicationFile->setText(Q(r_.replicationFile));
}

bool ExtraOptionsDialog::Take() {
  const std::string file = S(replicationFile);
  // This value is checked by ProfileValueProblem rather than through Keepable, so the message has
  // to be shown here. The text is read once above, so the value checked is the very one stored.
  std::string problem = ProfileValueProblem("Use replication setup file:", file);
  if (!problem.empty()) {
    ui::ShowMessage(ui::MessageRequest{problem, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Error});
    return false;
  }
  r_ = {On(dontUseSeparator), file};
  return true;
}

void ExtraOptionsDialog::OnSave() {
  if (Take()) accept();
}

void ExtraOptionsDialog::OnBrowse() {
  if (!chooseFile) return;
  if (auto path = chooseFile("Open Replication file (.repl)")) replicationFile->setText(Q(*path));
}

int ExtraOptionsDialog::DoModal() {
  Show();
  return Run(this);
}

// ---------------------------------------------------------------- 210 archives

ArchiveOptionsDialog::ArchiveOptionsDialog(ArchiveRecord& record, QWidget* parent) : QDialog(parent), r_(record) {
  setWindowTitle("Zip/7-Zip & Rar Files Options");
  auto* grid = new QGridLayout(this);
  dontExtract = new QCheckBox("Don't extract zip/7zip/rar files if found in source folder", this);
  dontExtract->setToolTip("Don't extract any zip files found in source directory to source directory (for processing)");
  dontDelete = new QCheckBox("Don't delete zip/7zip/rar files after extract", this);
  unzipFolder = new QLineEdit(this);
  dontAdd = new QCheckBox("Don't add extracted files to list to print, only extract ", this);
  dontCreateTemp = new QCheckBox("Don't create temporary name subfolder for extracted files", this);
  grid->addWidget(dontExtract, 0, 0, 1, 3);
  grid->addWidget(dontDelete, 1, 0, 1, 3);
  grid->addWidget(new QLabel("NOTE: zip/7zip/rar file will be deleted after extract by default", this), 2, 0, 1, 3);
  grid->addWidget(new QLabel("Uzip/Unrar folder:", this), 3, 0);
  grid->addWidget(unzipFolder, 3, 1);
  auto* browse = new QPushButton("&Browse", this);
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  grid->addWidget(browse, 3, 2);
  grid->addWidget(
      new QLabel("NOTE: leave blank for same as source folder, a temporary sub folder will be created.", this), 4, 0,
      1, 3);
  grid->addWidget(dontAdd, 5, 0, 1, 3);
  grid->addWidget(dontCreateTemp, 6, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  Button(this, buttons, "&Save / Close", [this] { OnSave(); });
  // Goes to OnCancel instead of reject, since cancelling here may have to correct the record and
  // reports its own result code.
  Button(this, buttons, "Cancel", [this] { OnCancel(); });
  grid->addLayout(buttons, 7, 0, 1, 3);
}

void ArchiveOptionsDialog::Show() {
  dontExtract->setChecked(r_.dontExtract);
  dontDelete->setChecked(r_.dontDelete);
  unzipFolder->setText(Q(r_.unzipFolder));
  dontAdd->setChecked(r_.dontAdd);
  dontCreateTemp->setChecked(r_.dontCreateTemp);
}

bool ArchiveOptionsDialog::Take() {
  // The new values are gathered in a separate record so that the combination can be judged as a
  // whole while r_ still holds the old settings.
  ArchiveRecord taken{On(dontExtract), On(dontDelete), S(unzipFolder), On(dontAdd), On(dontCreateTemp)};
  if (!Keepable({{"Uzip/Unrar folder:", taken.unzipFolder}})) return false;
  // Each option is acceptable alone; it is the combination that is refused. The message names
  // three ways out, and any field can be changed since the dialog stays open.
  if (taken.LoopsForEver()) {
    ui::ShowMessage(ui::MessageRequest{
        "Unzip extract folder has to be set or delete archive after extract has to be set (unchecked) or don't "
        "create temp folder has to be unchecked, otherwise it could cause an infinate loop when adding files from "
        "source folder!",
        ProgramCaption(), ui::Buttons::Ok, ui::Icon::Warning});
    return false;
  }
  r_ = taken;
  return true;
}

void ArchiveOptionsDialog::OnSave() {
  if (Take()) accept();
}

void ArchiveOptionsDialog::OnCancel() {
  // The fields keep what they held at opening; a combination that would
  // loop is broken, and the caller stores them.
  if (r_.LoopsForEver()) {
    // Clears the flag in the record itself, the one change that cancelling makes, and Show then
    // brings the widgets back in line with r_, dropping unsaved edits.
    r_.dontCreateTemp = 0;
    Show();
  }
  // Ends exec with 2, so the caller can tell this exit from a save (1) and from a plain reject
  // (0).
  done(2);
}

void ArchiveOptionsDialog::OnBrowse() {
  if (!chooseFolder) return;
  if (auto path = chooseFolder("Drive or Directory where files are located..")) unzipFolder->setText(Q(*path));
}

int ArchiveOptionsDialog::DoModal() {
  Show();
  return Run(this);
}

// ---------------------------------------------------------------- 227 disable

DisableProfileDialog::DisableProfileDialog(DisableRecord& record, QWidget* parent) : QDialog(parent), r_(record) {
  setWindowTitle("Disable Profile Options");
  auto* grid = new QGridLayout(this);
  allTimes = new QCheckBox("Disable at all times", this);
  timed = new QCheckBox("Timed disable", this);
  reenable = new QCheckBox("Re-enable profile", this);
  grid->addWidget(allTimes, 0, 0, 1, 4);
  grid->addWidget(timed, 1, 0, 1, 4);
  // The three time ranges fill grid rows 2 to 4, and the note, the re-enable box and the buttons
  // sit at fixed rows 5 to 7. A fourth range would need those rows moved as well.
  for (int i = 0; i < 3; ++i) {
    from[i] = new QLineEdit(this);
    to[i] = new QLineEdit(this);
    from[i]->setPlaceholderText("e.g. 10:05:00");
    to[i]->setPlaceholderText("e.g. 10:05:59");
    grid->addWidget(new QLabel("From time:", this), 2 + i, 0);
    grid->addWidget(from[i], 2 + i, 1);
    grid->addWidget(new QLabel("To time:", this), 2 + i, 2);
    grid->addWidget(to[i], 2 + i, 3);
  }
  grid->addWidget(new QLabel("The times are the times to disable: to print from 6 am to 5 pm, disable from 17:00:00 "
                             "to 06:00:00; to stop at lunch time, disable from 12:00:00 to 13:00:00.",
                             this),
                  5, 0, 1, 4);
  grid->addWidget(reenable, 6, 0, 1, 4);
  // These handlers use clicked, which setChecked does not emit. So one handler's changes never set
  // off another, and Show can load the record's flags without the boxes rewriting each other.
  connect(allTimes, &QCheckBox::clicked, this, [this] {
    if (allTimes->isChecked()) {
      timed->setChecked(false);
      reenable->setChecked(false);
    } else {
      reenable->setChecked(true);
    }
  });
  // Acts only while the all-times box is ticked. From all times 1, timed 0, re-enable 0, a click
  // on this box gives 0, 1, 0.
  connect(timed, &QCheckBox::clicked, this, [this] {
    if (allTimes->isChecked()) {
      allTimes->setChecked(false);
      reenable->setChecked(false);
    }
  });
  // Ticking this drops both kinds of disabling; unticking it changes no other box.
  connect(reenable, &QCheckBox::clicked, this, [this] {
    if (reenable->isChecked()) {
      allTimes->setChecked(false);
      timed->setChecked(false);
    }
  });
  auto* buttons = new QHBoxLayout;
  Button(this, buttons, "Save/Exit", [this] { OnSave(); });
  Button(this, buttons, "Cancel", [this] { reject(); });
  grid->addLayout(buttons, 7, 0, 1, 4);
}

void DisableProfileDialog::Show() {
  allTimes->setChecked(r_.allTimes);
  timed->setChecked(r_.timed);
  reenable->setChecked(r_.reenable);
  for (int i = 0; i < 3; ++i) {
    from[i]->setText(Q(r_.from[i]));
    to[i]->setText(Q(r_.to[i]));
  }
}

bool DisableProfileDialog::Take() {
  // The time arrays start out empty and are filled in the loop below; r_ stays untouched until
  // every check has passed.
  DisableRecord taken{On(allTimes), On(timed), On(reenable), {}, {}};
  for (int i = 0; i < 3; ++i) {
    taken.from[i] = S(from[i]);
    taken.to[i] = S(to[i]);
    // Numbers the ranges from 1 for the messages, so index 0 is reported as "From time 1".
    const std::string n = std::to_string(i + 1);
    // The c_str pointers refer to temporary strings that live until the whole condition has been
    // evaluated, long enough for Keepable. Storing such a pointer in a variable first would leave
    // it dangling.
    if (!Keepable({{("From time " + n).c_str(), taken.from[i]}}) || !Keepable({{("To time " + n).c_str(), taken.to[i]}}))
      return false;
  }
  std::string refusal = AcceptDisableTimes(taken);
  // The times go back into the fields before the refusal is looked at, so the user sees them as
  // the check left them, whether accepted or not.
  for (int i = 0; i < 3; ++i) {
    from[i]->setText(Q(taken.from[i]));
    to[i]->setText(Q(taken.to[i]));
  }
  if (!refusal.empty()) {
    ui::ShowMessage(ui::MessageRequest{refusal, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Warning});
    return false;
  }
  r_ = taken;
  return true;
}

void DisableProfileDialog::OnSave() {
  if (Take()) accept();
}

int DisableProfileDialog::DoModal() {
  Show();
  return Run(this);
}

// ---------------------------------------------------------------- 242 merge

MergePdfDialog::MergePdfDialog(MergeRecord& record, QWidget* parent) : QDialog(parent), r_(record) {
  setWindowTitle("Merge PDF's");
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel("By default all pdf files in consecutive sequence are merged.", this));
  perSubfolder = new QCheckBox(
      "Per subfolder only, this only works when 'Include all sub directories within path above' is checked.", this);
  append = new QCheckBox("Append PDF's where possible", this);
  v->addWidget(perSubfolder);
  v->addWidget(new QLabel("Per subfolder creates one merged pdf file per sub folder.", this));
  v->addWidget(append);
  // Appending and merging per subfolder exclude each other, so ticking one clears the other. Both
  // may be off, which leaves the default merge of consecutive files.
  connect(append, &QCheckBox::clicked, this, [this] {
    if (append->isChecked()) perSubfolder->setChecked(false);
  });
  connect(perSubfolder, &QCheckBox::clicked, this, [this] {
    if (perSubfolder->isChecked()) append->setChecked(false);
  });
  auto* buttons = new QHBoxLayout;
  Button(this, buttons, "OK", [this] {
    // There is no text to refuse in this dialog, so Take returns nothing and OK closes in every
    // case.
    Take();
    accept();
  });
  Button(this, buttons, "Cancel", [this] { reject(); });
  v->addLayout(buttons);
}

void MergePdfDialog::Show() {
  perSubfolder->setChecked(r_.perSubfolder);
  // A record with both flags set would break the rule the click handlers keep, so per subfolder
  // wins: stored 1 and 1 shows as ticked and unticked, and OK then stores 1 and 0.
  append->setChecked(r_.append && !r_.perSubfolder);
}

// Filled by position: per subfolder first, then append.
void MergePdfDialog::Take() { r_ = {On(perSubfolder), On(append)}; }

int MergePdfDialog::DoModal() {
  Show();
  return Run(this);
}

}  // namespace tkr::monitor
