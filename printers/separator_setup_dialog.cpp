/*
 * Shows the separator setup in a modal window and edits the caller's record in place. Controls are
 * built once and kept in maps by number, and those numbers link a button to its field, its file
 * filter and its tooltip. Values move in bulk between controls and record, and each handler that
 * needs the record pulls the controls into it first. Saving runs the shared check, shows its
 * messages and closes only if the setup may be saved and, where this dialog writes the file, the
 * write succeeded.
 */
#include "printers/separator_setup_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/message_box.h"
#include "printers/separator_setup.h"

namespace tkr {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kSaveExit = 1001;
constexpr int kCancel = 1021;
// Two buttons with different numbers share one help action.
constexpr int kHelpButtons[] = {32788, 32789};

const std::vector<std::pair<std::string, std::string>> kAnyFile = {{"*.*", "*.*"}, {"All Files *.*", "*.*"}};
const std::vector<std::pair<std::string, std::string>> kPrsFile = {{"*.prs", "*.prs"}, {"All Files *.*", "*.*"}};
const std::vector<std::pair<std::string, std::string>> kTemplateFile = {
    {"*.txt;*.htm;*.html;*.rtf", "*.txt;*.htm;*.html;*.rtf"}, {"All Files *.*", "*.*"}};

// The printer settings and template buttons have filters of their own. The default covers the two
// separator file buttons, 1008 and 1009.
SeparatorFileAsk AskFor(int button) {
  switch (button) {
    case 1046:
    case 1047: return {"Open Prs File", "PRS", kPrsFile};
    case 1077:
    case 1081: return {"Open File", "*", kTemplateFile};
    default: return {"Open File to Print", "*", kAnyFile};
  }
}

}  // namespace

SeparatorSetupDialog::SeparatorSetupDialog(SeparatorSetup& setup, std::string settingsFolder, QWidget* parent)
    : QDialog(parent), setup_(setup), settingsFolder_(std::move(settingsFolder)) {
  setWindowTitle("Separator Page Setup");
  // Registers the edit under its number, which the transfer functions later look up with at(). A
  // number missing from the map would throw there.
  const auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString("edit%1").arg(id));
    edits_[id] = e;
    return e;
  };
  const auto check = [this](int id, const char* text) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString("check%1").arg(id));
    checks_[id] = c;
    return c;
  };
  const auto button = [this](int id, const char* text, auto handler) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString("button%1").arg(id));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // the focused Browse or Clear instead of the default button.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    buttons_[id] = b;
    return b;
  };
  // One file row: label, edit, Browse, then Clear or View where the row has one.
  const auto fileRow = [&](QGridLayout* grid, int row, const char* label, int editId, int browseId, int clearId,
                           int viewId) {
    // A number of 0 for Clear or View means the row has no such button, and its column stays
    // empty. Template rows have no Clear and printer settings rows have no View.
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(edit(editId), row, 1);
    // The number is captured by value because the handler runs long after this helper's arguments
    // are gone.
    grid->addWidget(button(browseId, "&Browse", [this, browseId] { OnBrowse(browseId); }), row, 2);
    if (clearId) grid->addWidget(button(clearId, "Clear", [this, clearId] { OnClear(clearId); }), row, 3);
    if (viewId) grid->addWidget(button(viewId, "View", [this, viewId] { OnView(viewId); }), row, 4);
  };

  auto* before = new QGroupBox("Before each file", this);
  auto* bg = new QGridLayout(before);
  fileRow(bg, 0, "Separator file:", 1007, 1008, 1068, 1400);
  fileRow(bg, 1, "Printer settings file (optional):", 1045, 1046, 1069, 0);
  fileRow(bg, 2, "Template file:", 1076, 1077, 0, 1401);
  bg->addWidget(check(1078, "Generate separator file on the fly from template"), 3, 0, 1, 5);
  bg->addWidget(check(1148, "Print only on directory change"), 4, 0, 1, 5);
  bg->addWidget(check(1122, "Don't ask to clear separator at Clear ALL"), 5, 0, 1, 5);

  auto* after = new QGroupBox("After each file", this);
  auto* ag = new QGridLayout(after);
  fileRow(ag, 0, "Separator file:", 1010, 1009, 1070, 1402);
  fileRow(ag, 1, "Printer settings file (optional):", 1048, 1047, 1071, 0);
  fileRow(ag, 2, "Template file:", 1080, 1081, 0, 1403);
  ag->addWidget(check(1079, "Generate separator file on the fly from template"), 3, 0, 1, 5);
  ag->addWidget(check(1149, "Print only on directory change"), 4, 0, 1, 5);
  ag->addWidget(check(1404, "Use next file path/file info"), 5, 0, 1, 5);
  ag->addWidget(check(1406, "After file separator action first"), 6, 0, 1, 5);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(check(1200, "Separators inserted manually only"));
  buttons->addStretch();
  // openHelp is looked up at the click, not here, so the caller may set it after constructing the
  // dialog.
  for (int id : kHelpButtons) buttons->addWidget(button(id, "Help", [this] {
                                                   if (openHelp) openHelp();
                                                 }));
  QPushButton* save = button(kSaveExit, "Save / Exit", [this] { OnSaveExit(); });
  save->setDefault(true);
  buttons->addWidget(save);
  // Cancel closes with 0 and does not read the controls.
  buttons->addWidget(button(kCancel, "Cancel", [this] { done(0); }));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(before);
  layout->addWidget(after);
  layout->addLayout(buttons);

  const std::pair<int, QString> tips[] = {
      {1001, "Save & Close"},
      {1008, "Choose separator file."},
      {1068, "Clear separator file editbox."},
      {1046, "Choose printer settings file to use for separator file above (optional)."},
      {1069, "Clear printer settings file editbox."},
      {1077, "Chose separator template file, see help for more information on setting up a template file."},
      {1400, "View file."},
      {1401, "View file."},
      {1402, "View file."},
      {1403, "View file."},
  };
  // This has to come after all the rows are built, since at() throws for a button that does not
  // exist yet.
  for (const auto& [id, tip] : tips) {
    buttons_.at(id)->setToolTip(tip);
    // The duration is in milliseconds, so a tip stays for up to 30 seconds.
    buttons_.at(id)->setToolTipDuration(30000);
  }
  checks_.at(1078)->setToolTip(
      "Create the separator file on the fly, e.g. set the separator page file editbox above to c:\\dummy.rtf\r\n"
      "which will be dynamically created from information in the filename printing in the main list.\r\n\r\n"
      "See help for more information.");
  checks_.at(1404)->setToolTip("Use next file path/file info from next file in list NOT current.");
  for (int id : {1078, 1404}) checks_.at(id)->setToolTipDuration(30000);
}

int SeparatorSetupDialog::DoModal() {
  // The constructor leaves the controls blank, so they are filled here. A caller that skips
  // DoModal must call ShowFields itself before any handler runs, or TakeFields would overwrite the
  // record with blanks.
  ShowFields();
  return exec();
}

void SeparatorSetupDialog::ShowFields() {
  SeparatorSetup& s = setup_;
  // Pointers avoid copying the texts. The numbers here must pair with the same members as in
  // TakeFields, or a round trip would move a value to another field.
  const std::pair<int, const std::string*> texts[] = {
      {1007, &s.separatorBefore}, {1045, &s.separatorBeforeSettings}, {1076, &s.templateBefore},
      {1010, &s.separatorAfter},  {1048, &s.separatorAfterSettings},  {1080, &s.templateAfter}};
  for (const auto& [id, text] : texts) edits_.at(id)->setText(Q(*text));
  const std::pair<int, bool> flags[] = {
      {1078, s.generateBefore},       {1122, s.dontCheckClearSeparator},   {1079, s.generateAfter},
      {1148, s.printOnDirChangeOnly}, {1149, s.printOnDirChangeOnlyAfter}, {1200, s.separatorRequestedOnly},
      {1404, s.useNextFilePathInfo},  {1406, s.actionAfterFileActionFirst}};
  for (const auto& [id, on] : flags) checks_.at(id)->setChecked(on);
}

void SeparatorSetupDialog::TakeFields() {
  SeparatorSetup& s = setup_;
  const auto text = [this](int id) { return edits_.at(id)->text().toStdString(); };
  const auto on = [this](int id) { return checks_.at(id)->isChecked(); };
  // Edits are copied as typed, with no trimming or checking. The rules for them are applied only
  // at saving.
  s.separatorBefore = text(1007);
  s.separatorBeforeSettings = text(1045);
  s.templateBefore = text(1076);
  s.separatorAfter = text(1010);
  s.separatorAfterSettings = text(1048);
  s.templateAfter = text(1080);
  s.generateBefore = on(1078);
  s.dontCheckClearSeparator = on(1122);
  s.generateAfter = on(1079);
  s.printOnDirChangeOnly = on(1148);
  s.printOnDirChangeOnlyAfter = on(1149);
  s.separatorRequestedOnly = on(1200);
  s.useNextFilePathInfo = on(1404);
  s.actionAfterFileActionFirst = on(1406);
}

// Maps a row's Browse, Clear and View buttons to the one text they act on. The pointer leads into
// the record itself, so it stays valid across TakeFields and sees the values that call brings in.
// An unknown number gives null, and the handlers then do nothing.
std::string* SeparatorSetupDialog::FieldOf(int button) {
  SeparatorSetup& s = setup_;
  switch (button) {
    case 1008: case 1068: case 1400: return &s.separatorBefore;
    case 1046: case 1069: return &s.separatorBeforeSettings;
    case 1077: case 1401: return &s.templateBefore;
    case 1009: case 1070: case 1402: return &s.separatorAfter;
    case 1047: case 1071: return &s.separatorAfterSettings;
    case 1081: case 1403: return &s.templateAfter;
    default: return nullptr;
  }
}

void SeparatorSetupDialog::OnBrowse(int button) {
  std::string* field = FieldOf(button);
  if (!field) return;
  // Whatever was typed in the other fields is stored first, because ShowFields below rewrites
  // every control from the record and would otherwise discard it.
  TakeFields();
  if (!chooseFile) return;
  // Without a choice the field keeps its text, and the controls are not redrawn.
  if (std::optional<std::string> chosen = chooseFile(AskFor(button))) {
    *field = *chosen;
    ShowFields();
  }
}

void SeparatorSetupDialog::OnClear(int button) {
  std::string* field = FieldOf(button);
  if (!field) return;
  // The order matters: taking the fields after the clear would bring the old text back from the
  // edit.
  TakeFields();
  field->clear();
  ShowFields();
}

void SeparatorSetupDialog::OnView(int button) {
  std::string* field = FieldOf(button);
  if (!field) return;
  // This makes View open the path now in the edit, even if it was typed a moment ago and not
  // saved.
  TakeFields();
  if (openFile && !field->empty()) openFile(*field);
}

void SeparatorSetupDialog::OnSaveExit() {
  TakeFields();
  const SeparatorSaveCheck check = CheckSeparatorSetupForSave(setup_, settingsFolder_);
  // The check may have put a dummy page in the record. The edit must show it before the messages
  // appear, and a later TakeFields would otherwise wipe it with the old text.
  if (check.fieldsChanged) ShowFields();
  for (const std::string& message : check.messages) ui::ShowMessage(message);
  // The messages are shown before this test, so the user learns why the dialog stays open.
  if (check.stay) return;
  // A setup that could not be written stays open (its message was shown),
  // so it is never taken for saved.
  if (saveFile && SaveSeparatorSetup(setup_) != 0) return;
  done(1);
}

void SeparatorSetupDialog::keyPressEvent(QKeyEvent* event) {
  // Help keys end here even when no help action is set. All other keys go on to QDialog, which
  // handles Escape and Enter.
  if (event->key() == Qt::Key_F1 || event->key() == Qt::Key_Help) {
    if (openHelp) openHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tkr
