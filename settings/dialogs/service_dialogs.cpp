/*
 * Edits the service's account, command line and directory in its ini file, and asks for the port
 * that logs are sent to. ServiceSetup moves values between file and controls as one
 * ServiceSetupFields record: Read and ShowFields on opening, TakeFields and Save on OK.
 * ServiceLoggingDialog touches no file and leaves its result in m_nPort for the caller.
 */
#include "settings/dialogs/service_dialogs.h"

#include <pwd.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cerrno>

#include "core/message_box.h"
#include "core/string_table.h"

namespace tkr {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Show(const std::string& text) { ui::ShowMessage(text); }

}  // namespace

ServiceSetup::ServiceSetup(std::string iniPath, QWidget* parent) : QDialog(parent), file_(std::move(iniPath)) {
  setWindowTitle("NT Service Setup");
  auto* form = new QFormLayout;
  m_editUser = new QLineEdit(this);
  m_editPassword = new QLineEdit(this);
  m_editPassword->setEchoMode(QLineEdit::Password);
  m_editPassword->setPlaceholderText("leave blank for LOCALSYSTEM");
  m_editCommand = new QLineEdit(this);
  m_editWorkDir = new QLineEdit(this);
  m_checkUi = new QCheckBox("Show user Interface", this);
  auto* useCurrent = new QPushButton("Use current user", this);
  form->addRow("Account username:", m_editUser);
  form->addRow("", useCurrent);
  form->addRow("Account password:", m_editPassword);
  form->addRow("Command line:", m_editCommand);
  form->addRow("Working Directory:", m_editWorkDir);
  form->addRow("", m_checkUi);
  auto* notes = new QLabel(
      "REGISTRY as the command line or working directory takes the program's path from the registry.\n"
      "Leave \"Show user Interface\" unchecked unless you need to see the program.\n"
      "Network printers may need an account with network rights.",
      this);
  notes->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  // Qt reads a single ampersand as a shortcut mark, so the doubled one shows as "Save & Exit".
  buttons->addButton("Save && Exit", QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(notes);
  layout->addWidget(buttons);
  connect(useCurrent, &QPushButton::clicked, this, [this] { OnUseCurrentUser(); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(0); });
}

bool ServiceSetup::OnInitDialog() {
  // A file that is too long or a password error is reported, yet the fields that came back are
  // still shown and the dialog opens.
  auto r = file_.Read();
  if (r.tooLong) Show(LoadString(str::kServiceIniTooLong));
  if (!r.secretError.empty()) Show(r.secretError);
  ShowFields(r.fields);
  return true;
}

settings::ServiceSetupFields ServiceSetup::TakeFields() const {
  settings::ServiceSetupFields f;
  f.accountUsername = m_editUser->text().toStdString();
  f.accountPassword = m_editPassword->text().toStdString();
  f.commandLine = m_editCommand->text().toStdString();
  f.workingDir = m_editWorkDir->text().toStdString();
  f.showUserInterface = m_checkUi->isChecked();
  return f;
}

void ServiceSetup::ShowFields(const settings::ServiceSetupFields& f) {
  m_editUser->setText(Q(f.accountUsername));
  m_editPassword->setText(Q(f.accountPassword));
  m_editCommand->setText(Q(f.commandLine));
  m_editWorkDir->setText(Q(f.workingDir));
  m_checkUi->setChecked(f.showUserInterface);
}

void ServiceSetup::OnOK() {
  const auto& lines = file_.Lines();
  // With no lines, or more than kMaxLines, nothing is written and the dialog stays open with the
  // typed values.
  if (lines.empty() || lines.size() > settings::ServiceSetupFile::kMaxLines) {
    Show(LoadString(str::kServiceIniReadError));
    return;
  }
  std::string error = file_.Save(TakeFields());
  // A failed save is shown, but the dialog still closes as accepted, so its result does not tell
  // the caller whether the file was written.
  if (!error.empty()) Show(error);
  done(QDialog::Accepted);
}

void ServiceSetup::OnUseCurrentUser() {
  // Takes the whole form first, because ShowFields rewrites each control; only the username
  // differs afterwards and unsaved typing in the others survives.
  settings::ServiceSetupFields f = TakeFields();
  // getpwuid returns null both for an error and for an id without an entry, and need not set errno
  // in the second case. Clearing it first keeps an old code out of the message.
  errno = 0;
  // Looks up the effective user id, the one whose rights the process runs with. The result points
  // to storage that later lookups may overwrite, so the name is copied at once.
  struct passwd* pw = ::getpwuid(::geteuid());
  if (!pw) {
    Show("Unable to get domain and username, error code: " + std::to_string(errno));
    return;
  }
  // Accounts here have no domain: the name alone.
  f.accountUsername = pw->pw_name;
  ShowFields(f);
}

int ServiceSetup::DoModal() {
  OnInitDialog();
  return exec();
}

ServiceLoggingDialog::ServiceLoggingDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("NT Service Logging");
  m_editPort = new QSpinBox(this);
  // The spin box keeps its value within this range, so OnOK can take the port without a check; 0
  // cannot be entered.
  m_editPort->setRange(1, 65535);
  auto* form = new QFormLayout;
  form->addRow("Send logs to network port:", m_editPort);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("OK - Start", QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(0); });
}

void ServiceLoggingDialog::OnOK() {
  // Written on OK only, so after Cancel the earlier port remains and the next DoModal shows it
  // again.
  m_nPort = m_editPort->value();
  done(QDialog::Accepted);
}

int ServiceLoggingDialog::DoModal() {
  m_editPort->setValue(m_nPort);
  return exec();
}

}  // namespace tkr
