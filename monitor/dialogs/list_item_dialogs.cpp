/*
 * Asks for the details of one HTTP or FTP list entry and stores them in an object the caller owns.
 * For both dialogs DoModal fills the widgets from that object and runs the dialog, and the accept
 * button copies them back before closing. Callers should go by DoModal's result, 1 for accepted
 * and 0 otherwise, and add a row only on 1.
 */
#include "monitor/dialogs/list_item_dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/message_box.h"

namespace tkr::monitor {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }
}  // namespace

// Keeps a reference to `item`, which must outlive the dialog. The widgets stay empty until
// DoModal.
HttpAddressDialog::HttpAddressDialog(HttpListItem& item, QWidget* parent) : QDialog(parent), item_(item) {
  setWindowTitle("HTTP Address to add to list");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow("Address:", address = new QLineEdit);
  form->addRow(downloadToDisk = new QCheckBox(
                   "Download document to disk and print  *** required for conversion with direct document files."));
  form->addRow("Add Extension:  e.g. .html", extension = new QLineEdit);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton("Add/Exit");
  auto* cancel = new QPushButton("&Cancel");
  buttons->addStretch();
  buttons->addWidget(add);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(add, &QPushButton::clicked, this, [this] { OnAddExit(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the widgets on each call, so the same dialog can be run again after the item has changed.
int HttpAddressDialog::DoModal() {
  address->setText(Q(item_.address));
  downloadToDisk->setChecked(item_.downloadToDisk);
  extension->setText(Q(item_.extension));
  return exec() == QDialog::Accepted ? 1 : 0;
}

// The fields go into item_ before the address is checked. After a refusal the item therefore holds
// the refused text, and a Cancel then does not restore the old one.
bool HttpAddressDialog::OnAddExit() {
  item_.address = S(address);
  item_.downloadToDisk = downloadToDisk->isChecked();
  item_.extension = S(extension);
  if (!HttpListItem::AddressAccepted(item_.address)) {
    ui::ShowMessage(HttpListItem::kAddressWarning);
    return false;
  }
  accept();
  return true;
}

FtpFileDialog::FtpFileDialog(FtpFileEntry& entry, QWidget* parent) : QDialog(parent), entry_(entry) {
  setWindowTitle("FTP File / SFTP File");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow("FTP address:", address = new QLineEdit);
  form->addRow(new QLabel("e.g. ftp.example.com  (user and password below)"));
  form->addRow("FTP file:", remoteFile = new QLineEdit);
  remoteFile->setPlaceholderText("e.g. /content/pdfs/mypdf1.pdf");
  form->addRow("FTP Login:", login = new QLineEdit);
  form->addRow("Password:", password = new QLineEdit);
  password->setEchoMode(QLineEdit::Password);
  form->addRow(useSftp = new QCheckBox("Use SSH SFTP"),
               new QLabel("(Secure FTP mode, requires ssh/sftp server, uses default port 22)"));
  form->addRow("Authentication PEM file:", keyFile = new QLineEdit);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  // The doubled ampersand shows as one; a single one would mark a shortcut key.
  auto* save = new QPushButton("Save && Add File to List");
  auto* cancel = new QPushButton("Cancel");
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, [this] { OnSaveAndAdd(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts out as cancelled, so Cancel, Escape and closing the window need no code of their own:
// OnSaveAndAdd alone clears the flag.
int FtpFileDialog::DoModal() {
  entry_.cancelled = true;
  address->setText(Q(entry_.address));
  remoteFile->setText(Q(entry_.remoteFile));
  login->setText(Q(entry_.login));
  password->setText(Q(entry_.password));
  useSftp->setChecked(entry_.useSftp);
  keyFile->setText(Q(entry_.keyFile));
  int result = exec() == QDialog::Accepted ? 1 : 0;
  // Needs both an accepted dialog and the cleared flag; accepting by some way other than
  // OnSaveAndAdd still gives 0.
  return result && !entry_.cancelled ? 1 : 0;
}

// Takes the fields as typed, with no check, so an empty address is accepted too. The flag is
// cleared before accept() because DoModal tests it once exec() returns.
void FtpFileDialog::OnSaveAndAdd() {
  entry_.address = S(address);
  entry_.remoteFile = S(remoteFile);
  entry_.login = S(login);
  entry_.password = S(password);
  entry_.useSftp = useSftp->isChecked();
  entry_.keyFile = S(keyFile);
  entry_.cancelled = false;
  accept();
}

}  // namespace tkr::monitor
