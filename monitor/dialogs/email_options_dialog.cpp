/*
 * Lets the user edit the e-mail notification settings, try them with a test mail and save them.
 * The constructor only builds the widgets; OnInitDialog has to run before the dialog is shown, as
 * it reads the stored settings and fills them in. TakeFields carries the widgets back into the
 * caller's EmailSetup, and both the test and the save start with it, so they work on what is
 * typed. The recipients and the attachment type take another path: their buttons change the setup
 * at once.
 */
#include "monitor/dialogs/email_options_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/program.h"

namespace tkr::monitor {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }
}  // namespace

// The widgets are made without a parent; adding them to the layout makes this dialog their owner,
// so nothing is deleted by hand.
EmailErrorLogDialog::EmailErrorLogDialog(const std::string& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Email error log");
  auto* layout = new QVBoxLayout(this);
  log = new QPlainTextEdit(Q(text));
  log->setReadOnly(true);
  layout->addWidget(log);
  auto* ok = new QPushButton("OK");
  layout->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Keeps references to `setup` and `host`, so both must outlive the dialog.
EmailOptionsDialog::EmailOptionsDialog(EmailSetup& setup, SourceHost& host, QWidget* parent)
    : QDialog(parent), setup_(setup), host_(host) {
  setWindowTitle("Email Options");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow("SMTP Server:", smtpServer = new QLineEdit);
  smtpServer->setPlaceholderText("e.g. tls:smtp.example.com:587");
  form->addRow("Username:", userName = new QLineEdit);
  form->addRow("Password:", password = new QLineEdit);
  password->setEchoMode(QLineEdit::Password);
  form->addRow("From Address:", fromAddress = new QLineEdit);
  fromAddress->setPlaceholderText("e.g. printing@example.com");
  auto* toRow = new QHBoxLayout;
  recipients = new QComboBox;
  recipients->setEditable(true);
  // Without NoInsert, pressing Enter would put the typed text into the drop-down but not into
  // setup_.recipients. OnAdd is the one place that adds to both.
  recipients->setInsertPolicy(QComboBox::NoInsert);
  recipients->lineEdit()->setPlaceholderText("e.g. operator@example.com");
  auto* add = new QPushButton("&Add");
  auto* del = new QPushButton("&Del");
  add->setToolTip("Add details to combo box list selection.");
  del->setToolTip("Delete selected item in combo box.");
  toRow->addWidget(recipients, 1);
  toRow->addWidget(add);
  toRow->addWidget(del);
  form->addRow("To Addresses:", toRow);
  layout->addLayout(form);
  layout->addWidget(jobSched = new QCheckBox("Send email when scheduled .job file has finished"));
  layout->addWidget(job = new QCheckBox("Send email when files in list have finished (manual print mode only)"));
  auto* reportRow = new QHBoxLayout;
  reportRow->addWidget(emailDaily = new QCheckBox("Send daily report email every new day run for previous day"));
  reportRow->addWidget(emailMonthly = new QCheckBox("Monthly"));
  emailDaily->setToolTip(
      "Send daily report email for previous day checks on Startup and every 30 minutes for a new day.");
  layout->addLayout(reportRow);
  auto* attachRow = new QHBoxLayout;
  attachRow->addWidget(jobAttach = new QCheckBox("Attach completed print list to above emails"));
  attachRow->addWidget(csv = new QRadioButton(".CSV"));
  attachRow->addWidget(txt = new QRadioButton(".TXT"));
  layout->addLayout(attachRow);
  layout->addWidget(printError = new QCheckBox("Send email when a print error occurs"));
  layout->addWidget(printerAlert =
                        new QCheckBox("Send email when printer is out of paper / paper jam / out of toner etc"));
  // Hidden, but still filled by OnInitDialog and read by TakeFields, so the stored value passes
  // through a save unchanged.
  printerAlert->setVisible(false);
  layout->addWidget(printsReady = new QCheckBox(
                        "Send email when prints are ready to print (show copies prompt option is set)"));
  auto* buttons = new QHBoxLayout;
  auto* test = new QPushButton("&Send Test");
  auto* save = new QPushButton("&Save/Close");
  auto* cancel = new QPushButton("&Cancel");
  test->setToolTip("Send test emails to 'To Addresses:' list.");
  save->setToolTip("Save && Close");
  cancel->setToolTip("Cancel");
  buttons->addWidget(test);
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(del, &QPushButton::clicked, this, [this] { OnDel(); });
  connect(test, &QPushButton::clicked, this, [this] { OnSendTest(); });
  connect(save, &QPushButton::clicked, this, [this] { OnSaveClose(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // 0 stands for .CSV and 1 for .TXT. These handlers are the only place where the dialog sets the
  // type from the buttons; TakeFields does not read them. The signal is clicked, which setChecked
  // does not send, so filling the dialog does not write to the setup.
  connect(csv, &QRadioButton::clicked, this, [this] { setup_.jobAttachType = 0; });
  connect(txt, &QRadioButton::clicked, this, [this] { setup_.jobAttachType = 1; });
  showErrorLog = [this](const std::string& text) {
    EmailErrorLogDialog log(text, this);
    log.exec();
  };
}

// Reads the settings file into setup_ first, so the dialog starts from what is stored. The list is
// cleared before it is filled, which lets this run again without doubling the recipients.
void EmailOptionsDialog::OnInitDialog() {
  LoadEmailSetupIni(setup_);
  smtpServer->setText(Q(setup_.smtpServer));
  userName->setText(Q(setup_.userName));
  password->setText(Q(setup_.password));
  fromAddress->setText(Q(setup_.fromAddress));
  recipients->clear();
  for (const auto& r : setup_.recipients) recipients->addItem(Q(r));
  // Sorts the drop-down only; setup_.recipients keeps its own order until OnSaveClose rebuilds it.
  recipients->model()->sort(0);
  // The first address added became the current one and moved with the sort. With "b" and "a"
  // stored in that order, "b" would stay selected; this picks "a".
  if (recipients->count() > 0) recipients->setCurrentIndex(0);
  jobSched->setChecked(setup_.jobSched);
  job->setChecked(setup_.job);
  emailDaily->setChecked(setup_.emailDaily);
  emailMonthly->setChecked(setup_.emailMonthly);
  jobAttach->setChecked(setup_.jobAttach);
  printError->setChecked(setup_.printError);
  printerAlert->setChecked(setup_.printerAlert);
  printsReady->setChecked(setup_.printsReady);
  (setup_.jobAttachType ? txt : csv)->setChecked(true);
}

// Changes setup_ in memory only. Recipients and attachment type are left out because their own
// handlers keep them up to date.
void EmailOptionsDialog::TakeFields() {
  setup_.smtpServer = S(smtpServer);
  setup_.userName = S(userName);
  // Must come before the password is assigned, or the two would always be equal. An untouched
  // field keeps undecryptablePassword; a different password clears it.
  if (S(password) != setup_.password) setup_.undecryptablePassword.clear();
  setup_.password = S(password);
  setup_.fromAddress = S(fromAddress);
  setup_.jobSched = jobSched->isChecked();
  setup_.job = job->isChecked();
  setup_.emailDaily = emailDaily->isChecked();
  setup_.emailMonthly = emailMonthly->isChecked();
  setup_.jobAttach = jobAttach->isChecked();
  setup_.printError = printError->isChecked();
  setup_.printerAlert = printerAlert->isChecked();
  setup_.printsReady = printsReady->isChecked();
}

// Ignores blank input and trims the rest. Duplicates are not looked for: adding an address twice
// gives two entries in the drop-down and two in the setup.
void EmailOptionsDialog::OnAdd() {
  QString text = recipients->currentText().trimmed();
  if (text.isEmpty()) return;
  recipients->addItem(text);
  recipients->model()->sort(0);
  setup_.recipients.push_back(text.toStdString());
}

// Removes the selected item, not the text typed in the edit field.
void EmailOptionsDialog::OnDel() {
  int index = recipients->currentIndex();
  if (index < 0 || recipients->count() == 0) return;
  std::string text = recipients->itemText(index).toStdString();
  recipients->removeItem(index);
  auto& list = setup_.recipients;
  // Searched by text because the positions differ: with setup_.recipients holding "b", "a", the
  // sorted drop-down has "a" at index 0. Of equal addresses one is erased, matching the one item
  // removed above.
  auto it = std::find(list.begin(), list.end(), text);
  if (it != list.end()) list.erase(it);
  // Keeps the selection at the same place, or on the new last item: after deleting index 2 of
  // three, min(2, 1) selects index 1.
  if (recipients->count() > 0) recipients->setCurrentIndex(std::min(index, recipients->count() - 1));
}

// Tries the settings as typed, without writing them to the file.
void EmailOptionsDialog::OnSendTest() {
  TakeFields();
  NotificationMailer mailer(setup_, host_);
  MailSendReport report = mailer.SendTestMail();
  // Asked before the failure list is looked at, so that a setup without recipients is not reported
  // as sent.
  if (setup_.recipients.empty()) {
    ui::ShowMessage("No recipient is set: add an address to 'To Addresses:' first.");
    return;
  }
  if (report.failedRecipients.empty()) {
    ui::ShowMessage("Message(s) Sent Successfully.");
    return;
  }
  // The break ends the loop after the first failed address, so one question is asked however many
  // failed. The transcript belongs to the whole test, not to that address.
  for (const std::string& to : report.failedRecipients) {
    ui::Answer a = ui::ShowMessage({"Error in configuration, message not sent to: " + to + "\nshow more info?",
                                    "Email SMTP Error", ui::Buttons::YesNo, ui::Icon::Warning},
                                   ui::Answer::No);
    if (a == ui::Answer::Yes) showErrorLog(report.transcript);
    break;
  }
}

bool EmailOptionsDialog::OnSaveClose() {
  // With g_NoConfigs set nothing is taken over or written, and the dialog stays open.
  if (g_NoConfigs) return false;
  TakeFields();
  // The list's order is the drop-down's (sorted).
  setup_.recipients.clear();
  // Rebuilt from the drop-down because OnAdd appends at the end of setup_.recipients, whatever the
  // sorted place of the address.
  for (int i = 0; i < recipients->count(); ++i) setup_.recipients.push_back(recipients->itemText(i).toStdString());
  WriteResult w = SaveEmailSetupIni(setup_);
  // A failed write leaves the dialog open with the fields as typed, so the user can try again. In
  // service mode no message box is shown; the false result is the only sign.
  if (!w) {
    if (!g_ServiceMode) ui::ShowMessage("The e-mail options could not be saved to email_setup.ini: " + w.error);
    return false;
  }
  // Reads the file back, so the caller's setup holds what a later load would give.
  LoadEmailSetupIni(setup_);
  accept();
  return true;
}

}  // namespace tkr::monitor
