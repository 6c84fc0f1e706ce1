/*
 * Edits the settings lock and asks for its answer before a guarded command runs. PasswordProtect
 * holds the lock record, fills its controls from it at each DoModal and replaces it only when OK
 * succeeds in taking the answer. PasswordPrompt knows nothing of the lock: it passes question,
 * answer and link state through its public fields. CheckSettingsLock joins the two, copying the
 * question into the prompt and testing what was typed against the record until it matches or the
 * user cancels.
 */
#include "settings/dialogs/password_dialogs.h"

#include "settings/dialogs/hyperlink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/message_box.h"
#include "core/string_table.h"

namespace tkr {

namespace {

// The maker's site, as the main window links it; README.md says how to lift a
// forgotten lock on this system.
constexpr const char* kPasswordRecoveryAddress = "https://www.morrowfen.com/";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---------------------------------------------------------------- 230

const std::array<const char*, 12>& PasswordProtect::PresetQuestions() {
  static const std::array<const char*, 12> questions = {
      "What's your favorite gadget?",         "What's your partners name?",     "What's your first car?",
      "What's your middle name?",             "What's your pet's name?",        "What's your favorite meal?",
      "What's your favorite TV program?",     "What's your favorite cartoon character?",
      "What meal don't you like?",            "What car do you dislike?",       "What car do you like?",
      "What's your password?"};
  return questions;
}

PasswordProtect::PasswordProtect(QWidget* parent, std::string path) : QDialog(parent), m_Lock(std::move(path)) {
  setWindowTitle("Password Protect Settings");
  m_comboQuestion = new QComboBox(this);
  m_comboQuestion->setEditable(true);
  for (const char* q : PresetQuestions()) m_comboQuestion->addItem(q);
  m_editAnswer = new QLineEdit(this);
  m_editAnswer->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout;
  form->addRow("Question:", m_comboQuestion);
  form->addRow("Answer:", m_editAnswer);

  auto* grid = new QGridLayout;
  // Area 1 lands in row 1, column 0, area 2 in row 1, column 1, and area 3 starts row 2.
  for (int i = 0; i < kLockAreaCount; ++i) {
    m_checkAreas[i] = new QCheckBox(LockAreas()[i].label, this);
    // "All settings below" heads the list; the areas follow in two columns.
    if (i == 0)
      grid->addWidget(m_checkAreas[i], 0, 0, 1, 2);
    else
      grid->addWidget(m_checkAreas[i], 1 + (i - 1) / 2, (i - 1) % 2);
  }
  // Uses clicked, which setChecked does not emit, so loading the boxes in OnInitDialog cannot
  // overwrite the single areas with the state of the first box.
  connect(m_checkAreas[0], &QCheckBox::clicked, this, [this] { OnAllSettings(); });

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("Save && Exit", QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(0); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

void PasswordProtect::OnInitDialog() {
  // The combo box is editable, so a stored question that is not among the presets still shows as
  // text.
  m_comboQuestion->setCurrentText(m_Lock.question.empty() ? PresetQuestions()[0] : Q(m_Lock.question));
  m_editAnswer->clear();
  m_editAnswer->setPlaceholderText(m_Lock.HasAnswer() ? "leave blank to keep the current answer" : "");
  for (int i = 0; i < kLockAreaCount; ++i) m_checkAreas[i]->setChecked(m_Lock.Flag(LockAreas()[i].bit));
}

void PasswordProtect::OnAllSettings() {
  bool all = m_checkAreas[0]->isChecked();
  // Works one way only: changing a single area later leaves the first box as it is.
  for (int i = 1; i < kLockAreaCount; ++i) m_checkAreas[i]->setChecked(all);
}

void PasswordProtect::OnOK() {
  // Edits a copy, so when SetAnswer fails the lock in force is untouched and the dialog stays open
  // for another try.
  SettingsLock edited = m_Lock;
  // The question ends at a ";" when read back: it is the file's separator.
  edited.question = m_comboQuestion->currentText().toStdString();
  for (int i = 0; i < kLockAreaCount; ++i) edited.SetFlag(LockAreas()[i].bit, m_checkAreas[i]->isChecked());
  std::string typed = m_editAnswer->text().toStdString();
  // An empty field skips SetAnswer, and the copy keeps the answer it came with.
  if (!typed.empty() && !edited.SetAnswer(typed)) {
    ui::ShowMessage(LoadString(str::kCantStoreSettingsPassword));
    return;
  }
  // Replaced before saving, so the new lock holds for this run even when the write fails; the
  // dialog closes in both cases.
  m_Lock = std::move(edited);
  std::string error = m_Lock.Save();
  if (!error.empty()) ui::ShowMessage(LoadString(str::kCantSavePasswordSettings) + error);
  done(QDialog::Accepted);
}

int PasswordProtect::DoModal() {
  OnInitDialog();
  return exec();
}

// ---------------------------------------------------------------- 232

PasswordPrompt::PasswordPrompt(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Password required!");
  // No system menu: the prompt ends through its buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  m_labelQuestion = new QLabel(this);
  m_labelQuestion->setWordWrap(true);
  m_editAnswer = new QLineEdit(this);
  m_editAnswer->setEchoMode(QLineEdit::Password);
  m_linkForgotten = new HyperLink(this);
  // The caption goes in before OnInitDialog calls SetURL, which would otherwise show the address
  // as the link's text.
  m_linkForgotten->setText("Forgotten password.");
  m_linkForgotten->hide();
  auto* form = new QFormLayout;
  form->addRow("Answer:", m_editAnswer);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(0); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_labelQuestion);
  layout->addLayout(form);
  layout->addWidget(m_linkForgotten);
  layout->addWidget(buttons);
}

void PasswordPrompt::OnInitDialog() {
  m_labelQuestion->setText(Q(m_strQuestion));
  m_editAnswer->setText(Q(m_strAnswer));
  m_linkForgotten->SetURL(kPasswordRecoveryAddress);
  m_linkForgotten->setVisible(m_bShowLink);
  m_editAnswer->setFocus();
}

void PasswordPrompt::OnOK() {
  m_strAnswer = m_editAnswer->text().toStdString();
  done(1);
}

int PasswordPrompt::DoModal() {
  OnInitDialog();
  raise();
  activateWindow();
  return exec() == 1 ? 1 : 0;
}

void PasswordPrompt::keyPressEvent(QKeyEvent* event) {
  // QDialog would turn Escape into a reject, so the key is swallowed here. Other keys go on to the
  // base class, which keeps Return working for the default button.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- the guard

bool CheckSettingsLock(PasswordProtect& lock, PasswordPrompt& prompt, int area) {
  // kLockAnyArea is 0 and names no bit, so it gets a test of its own. For a real area such as 4,
  // the prompt appears when IsAreaLocked(4) gives back 4, or when GetLockedAreas gives exactly 1,
  // whichever area was asked for.
  bool ask = area == kLockAnyArea ? lock.GetLockedAreas() > 0
                                  : lock.GetLockedAreas() == 1 || lock.IsAreaLocked(area) == area;
  if (!ask) return true;
  for (;;) {
    // OnInitDialog copies this field into the edit box, so without the reset a rejected answer
    // would show up again in the next round.
    prompt.m_strAnswer.clear();
    prompt.m_strQuestion = lock.m_Lock.question;
    if (prompt.DoModal() == 0) return false;
    if (lock.IsAnswerCorrect(prompt.m_strAnswer)) return true;
    // Never turned off here; since the prompt belongs to the caller, later checks with the same
    // prompt show the link from the start.
    prompt.m_bShowLink = true;
  }
}

}  // namespace tkr
