/*
 * Builds small modal entry windows whose values live in plain public members. Each exec() copies
 * the members into the fields, runs the dialog and, in most of them, copies the fields back only
 * when it was accepted, so Cancel leaves the caller's values alone. Two dialogs override accept()
 * to check the input first, and they stay open by returning without calling the base version. The
 * page range dialog stores its numbers in accept() itself, because parsing and checking are one
 * step there.
 */
#include "filelist/dialogs/list_edit_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>
#include <optional>

#include "core/message_box.h"
#include "core/program.h"
#include "core/text.h"
#include "settings/field_text.h"

namespace tkr {

namespace {

// The box is a child of the dialog, which frees it. QDialog::accept is virtual, so the connection
// reaches a dialog's own accept() and its checks; Enter presses the default button and takes the
// same path.
QDialogButtonBox* Buttons(QDialog* dialog, const QString& okText) {
  auto* box = new QDialogButtonBox(dialog);
  QPushButton* ok = box->addButton(okText, QDialogButtonBox::AcceptRole);
  ok->setObjectName("button1022");
  ok->setDefault(true);
  box->addButton(QDialogButtonBox::Cancel)->setObjectName("button2");
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

MoveToFolder::MoveToFolder(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Move To Folder");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Path to move to:", this));
  auto* row = new QHBoxLayout;
  edit_ = Edit(this, "edit1106");
  auto* browse = new QPushButton("&Browse", this);
  browse->setObjectName("button1107");
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), edit_->text());
    // An empty result means the chooser was cancelled, and the typed path is kept.
    if (!chosen.isEmpty()) edit_->setText(chosen);
  });
  row->addWidget(edit_, 1);
  row->addWidget(browse);
  layout->addLayout(row);
  check_ = new QCheckBox("Always apply move to all", this);
  check_->setObjectName("check1136");
  layout->addWidget(check_);
  layout->addWidget(Buttons(this, "&Save / Apply"));
}

// Call this rather than QDialog::exec, which would neither fill the fields nor read them back.
int MoveToFolder::exec() {
  edit_->setText(QString::fromStdString(folder));
  check_->setChecked(checked);
  const int result = QDialog::exec();
  if (result == QDialog::Accepted) {
    folder = edit_->text().toStdString();
    checked = check_->isChecked();
  }
  return result;
}

void MoveToFolder::accept() {
  settings::FieldRules rules;
  // The key and its semicolon share the 254 with the folder: they take 10, which leaves 244.
  rules.maxLength = 254 - std::string_view("MOVETODLG;").size();
  // An empty result means the text is acceptable; otherwise it is the message to show.
  const std::string refused = settings::RefusedFieldText("Path to move to", edit_->text().toStdString(), rules);
  if (!refused.empty()) {
    ui::ShowMessage(ui::MessageRequest{refused, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Warning});
    // Focus and selection go back to the field so that typing replaces the refused text.
    edit_->setFocus();
    edit_->selectAll();
    return;
  }
  QDialog::accept();
}

// The caller supplies all the wording, so one window serves several questions.
NumberDialog::NumberDialog(const QString& caption, const QString& heading, const QString& text,
                           const QString& label, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* h = new QLabel(heading, this);
  h->setObjectName("static1");
  layout->addWidget(h);
  auto* t = new QLabel(text, this);
  t->setObjectName("static2");
  t->setWordWrap(true);
  layout->addWidget(t);
  auto* form = new QFormLayout;
  edit_ = Edit(this, "edit1");
  form->addRow(label, edit_);
  layout->addLayout(form);
  layout->addWidget(Buttons(this, "OK"));
}

int NumberDialog::exec() {
  edit_->setText(QString::fromStdString(value));
  edit_->selectAll();
  const int result = QDialog::exec();
  // The text is handed over exactly as typed, neither trimmed nor parsed, so the caller must
  // expect blanks, letters or nothing at all.
  if (result == QDialog::Accepted) value = edit_->text().toStdString();
  return result;
}

HttpAddressEntry::HttpAddressEntry(QWidget* parent) : QDialog(parent) {
  setWindowTitle("HTTP Address to add to list");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("HTTP address:", this));
  edit_ = Edit(this, "edit1");
  layout->addWidget(edit_);
  check_ = new QCheckBox("Download document to disk and print", this);
  check_->setObjectName("check1");
  layout->addWidget(check_);
  layout->addWidget(Buttons(this, "OK"));
}

int HttpAddressEntry::exec() {
  edit_->setText(QString::fromStdString(address));
  check_->setChecked(download);
  const int result = QDialog::exec();
  if (result == QDialog::Accepted) {
    // Spaces around a pasted address are dropped; an address of spaces alone comes back empty.
    address = edit_->text().trimmed().toStdString();
    download = check_->isChecked();
  }
  return result;
}

FtpFileDialog::FtpFileDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("FTP File / SFTP File");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  server_ = Edit(this, "editServer");
  login_ = Edit(this, "editLogin");
  password_ = Edit(this, "editPassword");
  password_->setEchoMode(QLineEdit::Password);
  remote_ = Edit(this, "editRemoteFile");
  key_ = Edit(this, "editKeyFile");
  form->addRow("Server:", server_);
  form->addRow("User name:", login_);
  form->addRow("Password:", password_);
  form->addRow("Remote file:", remote_);
  form->addRow("Key file (SFTP):", key_);
  layout->addLayout(form);
  sftp_ = new QCheckBox("SFTP", this);
  sftp_->setObjectName("checkSftp");
  layout->addWidget(sftp_);
  layout->addWidget(Buttons(this, "OK"));
}

int FtpFileDialog::exec() {
  server_->setText(QString::fromStdString(server));
  login_->setText(QString::fromStdString(login));
  // The password field starts empty on each run, even when the member holds a value. Accepting
  // then overwrites the member with whatever was typed, including nothing.
  password_->clear();
  remote_->setText(QString::fromStdString(remoteFile));
  key_->setText(QString::fromStdString(keyFile));
  sftp_->setChecked(sftp);
  const int result = QDialog::exec();
  if (result == QDialog::Accepted) {
    // The server, remote file and key file are trimmed, but the user name and password are not,
    // since spaces may belong to them.
    server = server_->text().trimmed().toStdString();
    login = login_->text().toStdString();
    password = password_->text().toStdString();
    remoteFile = remote_->text().trimmed().toStdString();
    keyFile = key_->text().trimmed().toStdString();
    sftp = sftp_->isChecked();
  }
  return result;
}

InternalPdfExtraOptions::InternalPdfExtraOptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Internal PDF Printing Extra Options");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  start_ = Edit(this, "editPageStart");
  end_ = Edit(this, "editPageEnd");
  form->addRow("Page start:", start_);
  form->addRow("Page end:", end_);
  layout->addLayout(form);
  layout->addWidget(Buttons(this, "Save && Exit"));
}

// No copying back follows here: by the time exec() returns, accept() has already stored the
// numbers, or the dialog was cancelled and they are unchanged.
int InternalPdfExtraOptions::exec() {
  start_->setText(QString::number(start));
  end_->setText(QString::number(end));
  return QDialog::exec();
}

void InternalPdfExtraOptions::accept() {
  // Both fields are parsed into this array first and the members are written after the loop, so a
  // bad end page does not leave a new start page behind.
  int values[2] = {start, end};
  QLineEdit* edits[2] = {start_, end_};
  for (int i = 0; i < 2; ++i) {
    const std::optional<long long> n = WholeNumber(edits[i]->text().trimmed().toStdString());
    // The range is tested before the narrowing cast: 3000000000 fits a long long but not an int,
    // and is refused like text that is no number.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) {
      ui::ShowMessage(ui::MessageRequest{"Please enter an integer.", ProgramCaption(), ui::Buttons::Ok,
                                         ui::Icon::Warning});
      edits[i]->setFocus();
      edits[i]->selectAll();
      // Stops at the first bad field, so one message appears per attempt and the cursor is on the
      // field it concerns.
      return;
    }
    values[i] = static_cast<int>(*n);
  }
  start = values[0];
  end = values[1];
  QDialog::accept();
}

}  // namespace tkr
