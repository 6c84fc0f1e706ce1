/*
 * Builds and runs the modal window that edits a separator record and the separator setup per file,
 * both held by reference and owned by the caller. Show applies the opening rules and fills the
 * controls; TakeFields carries the controls back before a save or before the nested setup runs.
 * The per-file flag stays out of TakeFields because the tick box handler and TakePerFileSetup keep
 * it in the record. Choosers, help and the nested setup are hooks the caller sets after
 * construction; an empty one is skipped.
 */
#include "monitor/setup_dialogs/monitor_separator_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/message_box.h"
#include "core/program.h"
#include "monitor/setup/monitor_separator_rules.h"

namespace tkr::monitor {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

QPushButton* Button(QDialog* d, const char* text, const char* tip, std::function<void()> action) {
  auto* b = new QPushButton(QString::fromUtf8(text), d);
  // Push buttons in a QDialog are auto-default, so Enter in an edit box would press one of them,
  // for example Browse.
  b->setAutoDefault(false);
  if (tip) b->setToolTip(QString::fromUtf8(tip));
  QObject::connect(b, &QPushButton::clicked, d, [action = std::move(action)] { action(); });
  return b;
}

void Tell(const std::string& text) {
  ui::ShowMessage(ui::MessageRequest{text, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Information});
}

}  // namespace

MonitorSeparatorDialog::MonitorSeparatorDialog(MonitorSeparator& record, SeparatorSetup& perFile, QWidget* parent)
    : QDialog(parent), r_(record), perFile_(perFile) {
  setWindowTitle("Monitor Separator (Per directory scanned)");
  auto* grid = new QGridLayout(this);
  separatorFile = new QLineEdit(this);
  prsFile = new QLineEdit(this);
  templateFile = new QLineEdit(this);
  grid->addWidget(new QLabel("Separator Page File:", this), 0, 0);
  grid->addWidget(separatorFile, 0, 1);
  grid->addWidget(Button(this, "Browse", "Choose separator file.",
                         [this] { Browse(separatorFile, "Open File to Print", "*.*"); }),
                  0, 2);
  grid->addWidget(Button(this, "&Clear", "Clear separator file editbox.", [this] { separatorFile->clear(); }), 0, 3);
  grid->addWidget(new QLabel("Printer Settings File:", this), 1, 0);
  grid->addWidget(prsFile, 1, 1);
  grid->addWidget(Button(this, "&Browse", "Choose printer settings file to use for separator file above (optional).",
                         [this] { Browse(prsFile, "Open Prs File", "*.prs"); }),
                  1, 2);
  grid->addWidget(Button(this, "&Clear", "Clear printer settings file editbox.", [this] { prsFile->clear(); }), 1, 3);
  generate = new QCheckBox("Generate Separator file on the Fly", this);
  generate->setToolTip(
      "Create the separator file on the fly, e.g. set the separator page file editbox above to c:\\dummy.rtf\n"
      "The separator file is written from the template file below before each batch.\n"
      "See help for more information on setting up a template file.");
  grid->addWidget(generate, 2, 0, 1, 4);
  grid->addWidget(new QLabel("Use Template File:", this), 3, 0);
  grid->addWidget(templateFile, 3, 1);
  grid->addWidget(Button(this, "&Browse",
                         "Choose separator template file, see help for more information on setting up a template file.",
                         [this] { Browse(templateFile, "Open File", "*.txt;*.htm;*.html;*.rtf"); }),
                  3, 2);
  perFileBox = new QCheckBox("Use separator per file setup. (click/tick checkbox to setup)", this);
  // `clicked` comes from the user and not from setChecked, so Show and OnSetup can set the box
  // without opening the nested setup again.
  connect(perFileBox, &QCheckBox::clicked, this, [this] { OnPerFileTicked(); });
  grid->addWidget(perFileBox, 4, 0, 1, 3);
  setupButton = Button(this, "Setup", nullptr, [this] { OnSetup(); });
  grid->addWidget(setupButton, 4, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button(this, "Save && Exit", nullptr, [this] { OnSave(); }));
  buttons->addWidget(Button(this, "&Cancel", nullptr, [this] { reject(); }));
  buttons->addWidget(Button(this, "&Help", nullptr, [this] {
    // The hook is tested at the click and not while building, because the caller assigns it after
    // the constructor has run.
    if (openHelp) openHelp();
  }));
  grid->addLayout(buttons, 5, 0, 1, 4);
}

void MonitorSeparatorDialog::Show() {
  // The opening rules may change the record, so they run before the controls are filled from it.
  // Their result decides whether the Setup button shows.
  const bool setupShown = OpenMonitorSeparator(r_);
  separatorFile->setText(Q(r_.SeparatorFile));
  prsFile->setText(Q(r_.SeparatorPrsFile));
  templateFile->setText(Q(r_.TemplateFile));
  generate->setChecked(r_.GenerateOnTheFly == 1);
  perFileBox->setChecked(r_.PerFileSetup == 1);
  setupButton->setVisible(setupShown);
}

void MonitorSeparatorDialog::TakeFields() {
  r_.SeparatorFile = S(separatorFile);
  r_.SeparatorPrsFile = S(prsFile);
  r_.TemplateFile = S(templateFile);
  r_.GenerateOnTheFly = generate->isChecked() ? 1 : 0;
}

void MonitorSeparatorDialog::Browse(QLineEdit* field, const std::string& title, const std::string& filter) {
  if (!chooseFile) return;
  // A cancelled choice (nullopt) leaves the field as it was.
  if (auto path = chooseFile(title, filter)) field->setText(Q(*path));
}

void MonitorSeparatorDialog::OnSave() {
  TakeFields();
  // The save works on the record and may put another separator file into it, hence the field is
  // filled again. The messages are shown while the window is still open, and `stay` keeps it open
  // for a correction.
  MonitorSeparatorSave save = SaveMonitorSeparator(r_, settingsFolder);
  separatorFile->setText(Q(r_.SeparatorFile));
  for (const std::string& message : save.messages) Tell(message);
  if (!save.stay) accept();
}

void MonitorSeparatorDialog::OnPerFileTicked() {
  if (!perFileBox->isChecked()) {
    r_.PerFileSetup = 0;
    return;
  }
  OnSetup();
}

void MonitorSeparatorDialog::OnSetup() {
  // The typed fields go into the record first, so that it is up to date when the per-file setup is
  // taken over.
  TakeFields();
  if (runPerFileSetup) runPerFileSetup(perFile_);
  // The flag is worked out again from the per-file setup, and box and button follow it. A tick
  // that leads to no active setup is therefore taken back here.
  TakePerFileSetup(r_, perFile_);
  perFileBox->setChecked(r_.PerFileSetup == 1);
  setupButton->setVisible(r_.PerFileSetup == 1);
}

int MonitorSeparatorDialog::DoModal() {
  // The controls must be filled before exec, which returns only when the window closes.
  Show();
  return exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace tkr::monitor
