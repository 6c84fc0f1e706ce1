/*
 * Edits the POP3 and FTP settings in the caller's MonitorPopFtp, tests both connections and
 * exchanges the settings with .JOBX files. TakeFields copies the widgets into that record, and the
 * test, browse and save handlers begin with it so that they work on what is typed. DoModal
 * prepares the dialog through OnInitDialog, which reads jobxMode, so the mode has to be set
 * beforehand. The .JOBX commands share currentJobxPath: loading and "save as" set it, saving
 * writes to it. "Save && Exit" writes no file and leaves the new values in the record for the
 * caller.
 */
#include "monitor/dialogs/pop_ftp_dialog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QUrl>
#include <QVBoxLayout>

#include "core/message_box.h"
#include "core/settings_folder.h"
#include "platform/net/file_transfer.h"

namespace tkr::monitor {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

constexpr const char* kProviderSecurityPage = "https://myaccount.google.com/security";

}  // namespace

// Builds the widgets without values and keeps a reference to `fields`, which must outlive the
// dialog.
PopFtpDialog::PopFtpDialog(MonitorPopFtp& fields, QWidget* parent) : QDialog(parent), fields_(fields) {
  setWindowTitle("Monitor POP Email & FTP");
  auto* layout = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu("&File");
  file->addAction("Load Settings from .JOBX", [this] { OnLoadJobx(); });
  file->addAction("Save Settings As .JOBX", [this] { OnSaveJobxAs(); });
  file->addAction("Save .JOBX", [this] { OnSaveJobx(); });
  // A QDialog has no menu bar area of its own; the layout reserves the space above its contents.
  layout->setMenuBar(menu);

  popGroup = new QGroupBox("Pop email monitoring", this);
  auto* pf = new QFormLayout(popGroup);
  pop3Active = new QCheckBox("Activate email monitoring");
  popActiveNote = new QLabel("(Turn on or off pop3 monitoring)");
  pf->addRow(pop3Active, popActiveNote);
  pf->addRow(new QLabel("NOTE: will extract attachments into directory monitored folder\n"
                        "NOTE: email will be removed from mailbox"));
  pf->addRow("Email address:", email = new QLineEdit);
  pf->addRow("POP email server:", pop3Server = new QLineEdit);
  pf->addRow(new QLabel("(for SSL and a port: ssl:host:port, e.g. ssl:pop.example.com:995)"));
  pf->addRow("Login:", pop3Login = new QLineEdit);
  pf->addRow("Password:", pop3Password = new QLineEdit);
  pop3Password->setEchoMode(QLineEdit::Password);
  pf->addRow("Threshold: (max process)", pop3Threshold = new QLineEdit);
  pf->addRow(printMessage = new QCheckBox("Also print pop3 message"),
             messageText = new QCheckBox("and text body of message"));
  pf->addRow("Only download messages with text in subject like:", subjectFilter = new QLineEdit);
  layout->addWidget(popGroup);

  ftpGroup = new QGroupBox("FTP monitoring   (note: it will download ftp files into directory monitored folder)", this);
  auto* ff = new QFormLayout(ftpGroup);
  ftpActive = new QCheckBox("Activate FTP monitoring");
  ftpActiveNote = new QLabel("(Turn on or off FTP monitoring)");
  ff->addRow(ftpActive, ftpActiveNote);
  ff->addRow("FTP address:", ftpAddress = new QLineEdit);
  ff->addRow("FTP Login:", ftpLogin = new QLineEdit);
  ff->addRow("Password:", ftpPassword = new QLineEdit);
  ftpPassword->setEchoMode(QLineEdit::Password);
  ff->addRow("FTP directory:", ftpDirectory = new QLineEdit);
  ff->addRow("Threshold: (max process)", ftpThreshold = new QLineEdit);
  ff->addRow(keepStructure = new QCheckBox("Keep folder structure:"), subFolders = new QCheckBox("Download subfolders:"));
  ff->addRow(checkLog = new QCheckBox("Check FTP log:"), new QLabel("(To stop repeat downloading from ftp site)"));
  ff->addRow(removeFile = new QCheckBox("Remove ftp file after download:"));
  fileTypeLabel = new QLabel("File type to download:");
  ff->addRow(fileTypeLabel, fileType = new QLineEdit);
  auto* secure = new QGroupBox("Secure FTP Settings    (note: pem file is optional)");
  auto* sf = new QFormLayout(secure);
  sf->addRow(sftp = new QCheckBox("Use SSH SFTP"),
             new QLabel("(Secure FTP mode, requires ssh/sftp server, uses default port 22)"));
  auto* pemRow = new QHBoxLayout;
  pemRow->addWidget(pemFile = new QLineEdit);
  auto* browse = new QPushButton("Browse");
  pemRow->addWidget(browse);
  sf->addRow("Authentication PEM file:", pemRow);
  ff->addRow(secure);
  layout->addWidget(ftpGroup);

  auto* buttons = new QHBoxLayout;
  auto* test = new QPushButton("&Test Connection");
  auto* save = new QPushButton("Save && Exit");
  auto* cancel = new QPushButton("Cancel");
  buttons->addWidget(test);
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(test, &QPushButton::clicked, this, [this] { OnTestConnection(); });
  connect(save, &QPushButton::clicked, this, [this] { OnSaveAndExit(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowsePem(); });
  connect(pop3Active, &QCheckBox::toggled, this, [this] { TakeFields(); });

  // Makes one file chooser. The inner lambda copies its captures because it is called long after
  // this constructor has ended; the copied pointers stay valid since the texts passed below are
  // string literals. Cancelling gives nullopt, which callers must tell apart from a path.
  auto chooser = [this](bool save, const char* title, const char* filter, const char* suffix) {
    return [this, save, title, filter, suffix]() -> std::optional<std::string> {
      QFileDialog dialog(this, title, QString(), filter);
      dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      // Adds the ending to a name typed without one: "night" becomes "night.jobx".
      dialog.setDefaultSuffix(suffix);
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
      return dialog.selectedFiles().first().toStdString();
    };
  };
  chooseOpenJobx = chooser(false, "Open JobX File", "*.jobx;;All Files *.* (*)", "jobx");
  chooseSaveJobx = chooser(true, "Save JobX Parameters File", "*.jobx;;All Files *.* (*)", "jobx");
  choosePem = chooser(false, "Please locate SFTP Public-Key Authentication PEM file", "*.pem;;All Files (*)", "pem");
}

void PopFtpDialog::OnInitDialog() {
  // Where "Save .JOBX" writes until a file has been loaded or "save as" has chosen another. Each
  // opening of the dialog goes back to this name.
  currentJobxPath = "default.jobx";
  ShowFields();
  // For a .JOBX file the two activation switches and their notes are hidden and the file type is
  // shown; for monitoring it is the other way round. TakeFields reads hidden widgets as well, so
  // their values stay in the record. The casts give the list a single element type.
  for (QWidget* w : {static_cast<QWidget*>(pop3Active), static_cast<QWidget*>(ftpActive),
                     static_cast<QWidget*>(popActiveNote), static_cast<QWidget*>(ftpActiveNote)})
    w->setVisible(!jobxMode);
  fileType->setVisible(jobxMode);
  fileTypeLabel->setVisible(jobxMode);
  popGroup->setTitle(jobxMode ? "Pop email setup" : "Pop email monitoring");
  ftpGroup->setTitle(jobxMode ? "FTP setup"
                              : "FTP monitoring   (note: it will download ftp files into directory monitored folder)");
}

// Returns 1 only after "Save && Exit". A 0 does not mean that the record is untouched: the test,
// the PEM browser and the .JOBX commands write to it while the dialog is open.
int PopFtpDialog::DoModal() {
  OnInitDialog();
  return exec() == QDialog::Accepted ? 1 : 0;
}

void PopFtpDialog::ShowFields() {
  const MonitorPopFtp& f = fields_;
  pop3Active->setChecked(f.pop3Active);
  email->setText(Q(f.email));
  pop3Server->setText(Q(f.pop3Server));
  pop3Login->setText(Q(f.pop3Login));
  pop3Password->setText(Q(f.pop3Password));
  pop3Threshold->setText(Q(f.pop3Threshold));
  printMessage->setChecked(f.printMessage);
  messageText->setChecked(f.messageText);
  subjectFilter->setText(Q(f.subjectFilter));
  ftpActive->setChecked(f.ftpActive);
  ftpAddress->setText(Q(f.ftpAddress));
  ftpLogin->setText(Q(f.ftpLogin));
  ftpPassword->setText(Q(f.ftpPassword));
  ftpDirectory->setText(Q(f.ftpDirectory));
  ftpThreshold->setText(Q(f.ftpThreshold));
  keepStructure->setChecked(f.keepStructure);
  subFolders->setChecked(f.subFolders);
  checkLog->setChecked(f.checkLog);
  removeFile->setChecked(f.removeFile);
  fileType->setText(Q(f.fileType));
  sftp->setChecked(f.sftp);
  pemFile->setText(Q(f.pemFile));
}

// Copies the texts as typed and checks none of them; both thresholds stay strings.
void PopFtpDialog::TakeFields() {
  MonitorPopFtp& f = fields_;
  f.pop3Active = pop3Active->isChecked();
  f.email = S(email);
  f.pop3Server = S(pop3Server);
  f.pop3Login = S(pop3Login);
  // Has to stand before the assignment below, which would make both sides equal. While the field
  // still matches the record, undecryptablePop3Password is kept; a different password clears it.
  if (S(pop3Password) != f.pop3Password) f.undecryptablePop3Password.clear();
  f.pop3Password = S(pop3Password);
  f.pop3Threshold = S(pop3Threshold);
  f.printMessage = printMessage->isChecked();
  f.messageText = messageText->isChecked();
  f.subjectFilter = S(subjectFilter);
  f.ftpActive = ftpActive->isChecked();
  f.ftpAddress = S(ftpAddress);
  f.ftpLogin = S(ftpLogin);
  // Same order as for the POP3 password: compare first, then assign.
  if (S(ftpPassword) != f.ftpPassword) f.undecryptableFtpPassword.clear();
  f.ftpPassword = S(ftpPassword);
  f.ftpDirectory = S(ftpDirectory);
  f.ftpThreshold = S(ftpThreshold);
  f.keepStructure = keepStructure->isChecked();
  f.subFolders = subFolders->isChecked();
  f.checkLog = checkLog->isChecked();
  f.removeFile = removeFile->isChecked();
  f.fileType = S(fileType);
  f.sftp = sftp->isChecked();
  f.pemFile = S(pemFile);
}

// Takes the fields, cleans the FTP address and shows the result before closing, so the widgets and
// the record agree when DoModal returns.
void PopFtpDialog::OnSaveAndExit() {
  TakeFields();
  fields_.ftpAddress = CleanFtpAddress(fields_.ftpAddress);
  ShowFields();
  accept();
}

// Tests POP3 first and then FTP, each only if its server field is filled. The activation switches
// play no part, so a connection can be tried before it is turned on, and a POP3 failure does not
// stop the FTP test.
void PopFtpDialog::OnTestConnection() {
  TakeFields();
  if (!fields_.pop3Server.empty()) {
    std::string error;
    // 0 is success. 2 on a webmail provider's server leads to the question about its security
    // page, and 3 gives a message without details. Everything else, including 2 on other servers,
    // shows the error text.
    int result = TestPop3Connection(fields_, error);
    if (result == 0) {
      ui::ShowMessage("Connected to pop3 ok");
    } else if (result == 2 && IsWebmailProviderServer(fields_.pop3Server)) {
      ui::Answer a = ui::ShowMessage(
          {"The POP3 connection failed: check the settings.\nIf the problem persists, allow less secure apps in the "
           "account's security settings: the server expects a web browser rather than this program.\n\nOpen the "
           "account's security page in the browser?",
           "Gmail account: POP3 error", ui::Buttons::YesNoCancel, ui::Icon::Warning},
          ui::Answer::No);
      // No and Cancel do the same: the browser stays closed and the FTP test follows.
      if (a == ui::Answer::Yes) QDesktopServices::openUrl(QUrl(kProviderSecurityPage));
    } else {
      ui::ShowMessage(result == 3 ? "unspecified pop3 connection error, check your settings"
                                  : "pop3 connection error, check your settings\n" + error);
    }
  }
  if (fields_.ftpAddress.empty()) return;
  // The PEM file is passed on for SFTP only; in plain FTP mode it is left empty even when the
  // field is filled. The known_hosts path is the file a newly trusted key is written to further
  // down.
  net::RemoteLogin login{net::ParseFileServer(fields_.ftpAddress, fields_.sftp != 0), fields_.ftpLogin,
                         fields_.ftpPassword, fields_.sftp ? fields_.pemFile : "", SettingsFile("known_hosts")};
  net::FileTransferClient client(login);
  net::Outcome out = client.Check();
  if (out) {
    ui::ShowMessage("Connected to " + login.server.host + " ok");
    return;
  }
  // Only an unknown key can be accepted here. Any other host key problem falls through to the
  // error message at the end, with no offer to trust the key.
  if (out.hostKey == net::HostKeyProblem::kUnknown) {
    ui::Answer a = ui::ShowMessage({"The SSH host key of " + login.server.host + " is not known.\nFingerprint: " +
                                        out.hostKeyFingerprint + "\n\nTrust this key from now on?",
                                    "Unknown SFTP server", ui::Buttons::YesNo, ui::Icon::Question},
                                   ui::Answer::No);
    if (a != ui::Answer::Yes) return;
    std::string error;
    // Stores the key under host and port in the file that `login` names, so the next check can
    // find it. If it cannot be stored, the test ends here, as a second check would meet the same
    // unknown key.
    if (!net::TrustHostKey(SettingsFile("known_hosts"), login.server.host, login.server.port, out.hostKeyType,
                           out.hostKeyBase64, error)) {
      ui::ShowMessage(error);
      return;
    }
    // The first check failed on the key, so its outcome says nothing final about the connection. A
    // new client with the same login repeats it, and that second outcome is reported.
    net::FileTransferClient again(login);
    net::Outcome second = again.Check();
    ui::ShowMessage(second ? "Connected to " + login.server.host + " ok" : second.error);
    return;
  }
  ui::ShowMessage(out.error);
}

// TakeFields comes first because ShowFields rewrites all the widgets from the record: a server
// name typed just before pressing Browse would otherwise be lost. If no file is chosen, the PEM
// path stays as it was.
void PopFtpDialog::OnBrowsePem() {
  TakeFields();
  if (auto path = choosePem()) {
    fields_.pemFile = *path;
    ShowFields();
  }
}

void PopFtpDialog::OnLoadJobx() {
  auto path = chooseOpenJobx();
  if (!path) return;
  // Set before the load, so this file is also the target of a later "Save .JOBX".
  currentJobxPath = *path;
  JobxLoad load = LoadJobxParameters(currentJobxPath, fields_);
  // A failed load ends here and the widgets are not refilled.
  if (!load.ok) {
    ui::ShowMessage({currentJobxPath, load.error, ui::Buttons::Ok, ui::Icon::Warning});
    return;
  }
  // An error text together with ok is a warning: it is shown and the load goes on.
  if (!load.error.empty()) ui::ShowMessage({load.error, "", ui::Buttons::Ok, ui::Icon::Warning});
  ShowFields();
}

// The typed values are taken before the chooser opens, so they are in the record even if it is
// cancelled. currentJobxPath changes only once a file is chosen, and OnSaveJobx does the writing
// and reporting.
void PopFtpDialog::OnSaveJobxAs() {
  TakeFields();
  ShowFields();
  auto path = chooseSaveJobx();
  if (!path) return;
  currentJobxPath = *path;
  OnSaveJobx();
}

// Writes to currentJobxPath without asking for a name. Success and failure are both reported, and
// the dialog stays open after either.
void PopFtpDialog::OnSaveJobx() {
  TakeFields();
  WriteResult w = SaveJobxParameters(currentJobxPath, fields_);
  if (!w) {
    ui::ShowMessage({currentJobxPath + "\n" + w.error, "Can't write to jobx file.", ui::Buttons::Ok, ui::Icon::Warning});
    return;
  }
  ui::ShowMessage({currentJobxPath, "JobX Parameters Saved OK", ui::Buttons::Ok, ui::Icon::Information});
}

}  // namespace tkr::monitor
