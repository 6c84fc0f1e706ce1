/*
 * Builds small modal dialogs and holds the rules applied to their answers. In each dialog DoModal
 * loads the public fields into the controls and runs the box, and a button handler copies the
 * controls back and ends it with a result code. Esc and the close box end with 0, and the fields
 * then mostly keep their old values; the separator prompt's tick and the start-up options can be
 * taken earlier. The prompts for a number share one parser, which keeps the dialog open on bad
 * input.
 */
#include "settings/dialogs/small_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QUrl>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/message_box.h"
#include "core/string_table.h"
#include "core/text.h"

namespace tkr {

namespace {

// The id goes into the object name, e.g. "button1061", by which the button can be looked up. The
// dialog is the parent and deletes it.
QPushButton* Button(QDialog& d, const char* text, int id) {
  auto* b = new QPushButton(text, &d);
  b->setObjectName(QString("button%1").arg(id));
  return b;
}

// The row has no parent yet; the caller must add it to the dialog's layout, which then owns it.
QHBoxLayout* Row(QWidget* label, QWidget* field) {
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(field);
  return row;
}

}  // namespace

bool TakeInteger(QLineEdit* edit, int& value) {
  std::optional<long long> v = WholeNumber(edit->text().trimmed().toStdString());
  // The number is parsed as long long and checked against the int range before the cast:
  // 3000000000 is above INT_MAX (2147483647), so it is refused instead of wrapping. On refusal
  // `value` is left untouched, and the text is selected so that typing replaces it.
  if (!v || *v < INT_MIN || *v > INT_MAX) {
    ui::ShowMessage(LoadString(str::kPleaseEnterInteger));
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  value = static_cast<int>(*v);
  return true;
}

ClearSeparatorPrompt::ClearSeparatorPrompt(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Clear separator file");
  m_checkDontAsk = new QCheckBox("Don't ask this question again", this);
  m_checkDontAsk->setObjectName("check1121");
  auto* yes = Button(*this, "Yes", 1);
  yes->setDefault(true);
  auto* no = Button(*this, "No", 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(yes);
  buttons->addWidget(no);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Do you want to clear the separator file also ?", this));
  layout->addWidget(m_checkDontAsk);
  layout->addLayout(buttons);
  // Follows each change of the tick, so the field is also right when the box is closed by Esc or
  // the close box, where neither OnYes nor OnNo runs.
  connect(m_checkDontAsk, &QCheckBox::toggled, this, [this](bool on) { m_bDontAskAgain = on ? 1 : 0; });
  connect(yes, &QPushButton::clicked, this, [this] { OnYes(); });
  connect(no, &QPushButton::clicked, this, [this] { OnNo(); });
}

int ClearSeparatorPrompt::DoModal() {
  m_checkDontAsk->setChecked(m_bDontAskAgain != 0);
  return exec();
}

void ClearSeparatorPrompt::OnYes() {
  m_bDontAskAgain = m_checkDontAsk->isChecked() ? 1 : 0;
  done(1);
}

void ClearSeparatorPrompt::OnNo() {
  m_bDontAskAgain = m_checkDontAsk->isChecked() ? 1 : 0;
  done(0);
}

// Clears the separator when the user agreed now or chose earlier not to be asked. `dontAsk` is
// both input and output: true on entry skips the question and counts as Yes. A missing `ask`
// counts as No.
void ClearSeparatorsAtClearAll(SeparatorSetup& setup, bool& dontAsk, const ClearSeparatorRules& rules) {
  // Nothing to clear means no question. templateBefore is not looked at here, so on its own it
  // does not lead to a prompt.
  if (setup.separatorBefore.empty() && setup.separatorBeforeSettings.empty()) return;
  if (!dontAsk && (!rules.ask || rules.ask(dontAsk) != 1)) {
    // `dontAsk` was false on entry to this branch, so true here means the tick was set together
    // with a No. It is taken back, because a kept tick would make the next Clear ALL clear the
    // separator without asking.
    if (dontAsk) {
      if (rules.tell) rules.tell("Can only set don't ask again if selected 'Yes'");
      dontAsk = false;
    }
    return;
  }
  setup.separatorBefore.clear();
  setup.separatorBeforeSettings.clear();
  setup.templateBefore.clear();
  // Reached after a Yes or with the question already switched off, so the stored value is the tick
  // given with that Yes, or the true passed in.
  setup.dontCheckClearSeparator = dontAsk;
}

CopiesPrompt::CopiesPrompt(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Copies to print");
  m_editCopies = new QLineEdit(this);
  m_editCopies->setObjectName("edit1083");
  m_checkDontDisplay = new QCheckBox("Don't display this prompt again", this);
  auto* save = Button(*this, "&Save && Print", 1061);
  save->setDefault(true);
  auto* cancel = Button(*this, "&Cancel", 1021);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(Row(new QLabel("Enter number of copies to print (all files in list):", this), m_editCopies));
  layout->addWidget(m_checkDontDisplay);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, [this] { OnSavePrint(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

// The present number is shown selected, so the first key typed replaces it. The return value is
// the number accepted, not a Qt dialog code.
int CopiesPrompt::DoModal() {
  m_editCopies->setText(QString::number(m_nCopies));
  m_checkDontDisplay->setChecked(m_bDontDisplayAgain != 0);
  m_editCopies->setFocus();
  m_editCopies->selectAll();
  return exec();
}

void CopiesPrompt::OnSavePrint() {
  int copies = 0;
  // Bad input returns before any field changes, and the dialog stays open for another try.
  if (!TakeInteger(m_editCopies, copies)) return;
  m_nCopies = copies;
  m_bDontDisplayAgain = m_checkDontDisplay->isChecked() ? 1 : 0;
  // The count is the modal result: "3" ends with 3. A typed 0 ends with 0, which the caller cannot
  // tell from Cancel by the result alone.
  done(m_nCopies);
}

CopiesDialog::CopiesDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Copies");
  m_editCopies = new QLineEdit(this);
  m_editCopies->setObjectName("edit1355");
  auto* ok = Button(*this, "OK", 1);
  ok->setDefault(true);
  auto* cancel = Button(*this, "Cancel", 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(Row(new QLabel("Copies to print:", this), m_editCopies));
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

int CopiesDialog::DoModal() {
  m_editCopies->setText(QString::number(m_nCopies));
  return exec();
}

// Same contract as the other copies prompt: the field changes only once the text has passed
// TakeInteger, and the count becomes the result.
void CopiesDialog::OnOK() {
  int copies = 0;
  if (!TakeInteger(m_editCopies, copies)) return;
  m_nCopies = copies;
  done(m_nCopies);
}

// " all " gives "" and " pdf " gives "pdf": only the word ALL ignores letter case, other types
// keep the case typed. An empty box also gives "", so it means every type too.
std::string FileTypeFromBoxText(const std::string& text) {
  const QString type = QString::fromStdString(text).trimmed();
  if (type.compare("ALL", Qt::CaseInsensitive) == 0) return {};
  return type.toStdString();
}

FileTypeDialog::FileTypeDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("File Type");
  m_comboType = new QComboBox(this);
  m_comboType->setObjectName("combo1059");
  m_comboType->setEditable(true);
  // The box is editable so that other extensions can be typed; NoInsert keeps Enter from adding
  // such a text to the list.
  m_comboType->setInsertPolicy(QComboBox::NoInsert);
  m_comboType->addItems({"ALL", "PDF", "DOC", "XLS", "TIF", "TXT", "HTM", "HTML", "JPG", "BMP", "GIF", "JOB"});
  m_checkSubDirs = new QCheckBox("Include sub directories", this);
  m_checkSubDirs->setObjectName("check1088");
  m_checkClearList = new QCheckBox("Clear file list", this);
  m_checkClearList->setObjectName("check1123");
  auto* scan = Button(*this, "OK - Scan", 1060);
  scan->setDefault(true);
  auto* hint = new QLabel("If extension is not in the list, then type the extension you require.", this);
  hint->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(Row(new QLabel("File type to scan for:", this), m_comboType));
  layout->addWidget(hint);
  layout->addWidget(m_checkSubDirs);
  layout->addWidget(m_checkClearList);
  layout->addWidget(scan, 0, Qt::AlignRight);
  connect(scan, &QPushButton::clicked, this, [this] { OnScan(); });
}

// Reverses FileTypeFromBoxText: the stored "" is shown as "ALL". As the box is editable, a stored
// type that is not in the list appears as plain text.
int FileTypeDialog::DoModal() {
  m_comboType->setCurrentText(m_strFileType.empty() ? QString("ALL") : QString::fromStdString(m_strFileType));
  m_checkSubDirs->setChecked(m_bIncludeSubDirs != 0);
  m_checkClearList->setChecked(m_bClearFileList != 0);
  return exec();
}

void FileTypeDialog::OnScan() {
  m_strFileType = FileTypeFromBoxText(m_comboType->currentText().toStdString());
  m_bIncludeSubDirs = m_checkSubDirs->isChecked() ? 1 : 0;
  m_bClearFileList = m_checkClearList->isChecked() ? 1 : 0;
  // kScan is nonzero, so it stays distinct from the 0 of Esc or the close box; there is no Cancel
  // button.
  done(kScan);
}

NewsSignup::NewsSignup(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Updates & News by Email");
  m_editEmail = new QLineEdit(this);
  m_editEmail->setObjectName("edit1114");
  auto* submit = Button(*this, "&Submit", 1116);
  submit->setDefault(true);
  auto* cancel = Button(*this, "&Cancel", 1021);
  auto* note = new QLabel(
      "NOTE: your email address is not used for any other purposes, you can be removed from the list at anytime by "
      "sending an email with REMOVE in the subject field.",
      this);
  note->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(submit);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(Row(new QLabel("Email Address:", this), m_editEmail));
  layout->addWidget(note);
  layout->addLayout(buttons);
  connect(submit, &QPushButton::clicked, this, [this] { OnSubmit(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

int NewsSignup::DoModal() {
  m_editEmail->setText(QString::fromStdString(m_strEmail));
  return exec();
}

void NewsSignup::OnSubmit() {
  std::string email = m_editEmail->text().toStdString();
  // The length test comes first, so an empty text or a lone "@" gets the general message and "ab"
  // gets the one about the @ sign. Either way the dialog stays open and m_strEmail keeps its
  // value.
  if (email.size() <= 1) {
    ui::ShowMessage("Please enter a correct email address, e.g. name@example.com");
    return;
  }
  if (email.find('@') == std::string::npos) {
    ui::ShowMessage("Please enter a correct email address with an @ sign, e.g. name@example.com");
    return;
  }
  m_strEmail = email;
  done(1);
}

std::string SubscriptionAddress(const std::string& list, const std::string& email) {
  // Encoding keeps characters such as "&" and "+" from being read as query syntax: "a+b@c" becomes
  // "a%2Bb%40c". `list` is inserted as it is, so it must already be fit for a URL.
  QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(email));
  return "https://www.morrowfen.com/subscribe.php?page=" + list + "&email=" + encoded.toStdString();
}

StartupOptions::StartupOptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Startup Options");
  m_comboScreen = new QComboBox(this);
  m_comboScreen->setObjectName("combo1035");
  m_comboScreen->setEditable(true);
  m_comboScreen->addItems({"Default Size", "Current Size", "Last Used Size", "Maximized", "Minimized"});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(Row(new QLabel("Always show as:", this), m_comboScreen));
  // Ties each tick box to the int field it edits, so loading and saving are plain loops over
  // m_checks. The splash entry must stay first, because the click handler below is attached to
  // m_checks[0].
  const std::pair<int*, const char*> checks[] = {
      {&m_bNoSplash, "Disable Splash On Startup"},     {&m_bClearPrintLog, "Clear print log on startup"},
      {&m_bClearErrorLog, "Clear error log on startup"}, {&m_bClearEmailLog, "Clear email log on startup"},
      {&m_bClearFtpLog, "Clear ftp log on startup"},   {&m_bClearFtpErrorLog, "Clear ftp error log on startup"},
      {&m_bClearMoveLog, "Clear move log on startup"}, {&m_bClearTkrLog, "Clear tkr log on startup"},
      {&m_bLoadColPos, "Load saved column positions / sizes on startup"},
  };
  for (const auto& [field, text] : checks) {
    auto* box = new QCheckBox(text, this);
    layout->addWidget(box);
    m_checks.emplace_back(field, box);
  }
  auto* save = Button(*this, "&Save && Close", 1001);
  save->setToolTip("Save &&& Close");
  save->setDefault(true);
  layout->addWidget(save, 0, Qt::AlignRight);
  connect(save, &QPushButton::clicked, this, [this] { OnSaveClose(); });
  // A click on "Disable Splash On Startup" takes every value at once.
  connect(m_checks[0].second, &QCheckBox::clicked, this, [this] { TakeValues(); });
}

// Setting a tick from code emits toggled but not clicked, so loading the boxes does not set off
// the splash box's handler, which would write boxes not yet loaded back into the fields.
int StartupOptions::DoModal() {
  m_comboScreen->setCurrentText(QString::fromStdString(m_strScreen));
  for (auto& [field, box] : m_checks) box->setChecked(*field != 0);
  return exec();
}

// Runs on save and also on a click on the splash box. After such a click the fields hold the
// values of that moment, even if the dialog is then closed with Esc.
void StartupOptions::TakeValues() {
  m_strScreen = m_comboScreen->currentText().toStdString();
  for (auto& [field, box] : m_checks) *field = box->isChecked() ? 1 : 0;
}

void StartupOptions::OnSaveClose() {
  TakeValues();
  done(QDialog::Accepted);
}

}  // namespace tkr
