/*
 * Builds and runs one dialog for three kinds of print output: plain file, PDF and XPS. DoModal
 * copies the record into the controls and shows the dialog; TakeValues checks the texts and copies
 * the controls back, and the save button then writes the settings file. The record is held by
 * reference, so what a radio button click takes into it stays there after a cancel. The source
 * path check box is created for PDF and XPS only, and the other methods test its pointer before
 * they use it.
 */
#include "printers/dialogs/print_to_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string_view>

#include "platform/ui/folder_chooser.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "settings/field_text.h"

namespace tkr {

namespace {

constexpr const char* kWindowNameTip =
    "Popup window to look for, this is preset to the standard windows FILE: print to file dialog.\r\n"
    "If you are running non english windows then you may need to change this to 'Print to File' in your "
    "language. (case sensitive)";

// Tips show up to 32767 pixels wide, for 20000 ms.
void Tip(QWidget* control, const char* text) {
  control->setToolTip(QString::fromUtf8(text));
  control->setToolTipDuration(20000);
}

// The reader keeps 254 characters a line: "KEY;" and the value must fit.
constexpr std::size_t kLineLimit = 254;

}  // namespace

// Builds and wires the controls but leaves them empty: their values come from OnInitDialog, so
// running exec() without DoModal shows blank fields and no radio button chosen. The record is kept
// by reference and must outlive the dialog.
PrintToOptionsDialog::PrintToOptionsDialog(PrintToOutputOptions& record, PrintToKind kind, std::string path,
                                           QWidget* parent)
    : QDialog(parent), record_(record), kind_(kind), path_(std::move(path)) {
  // The PDF and XPS dialogs save into a folder of their own choosing (or the
  // document's), with the extension their driver gives.
  const bool pdf = kind == PrintToKind::Pdf;
  const bool xps = kind == PrintToKind::Xps;
  const bool driverSaves = pdf || xps;
  setWindowTitle(pdf ? "Print To PDF Options" : xps ? "Print To XPS Options" : "Print To File Setup");
  m_editWindowName = new QLineEdit(this);
  // The object names carry the control ids noted in the header, so a control can be looked up by
  // its id with findChild.
  m_editWindowName->setObjectName("edit1111");
  m_editPath = new QLineEdit(this);
  m_editPath->setObjectName("edit1106");
  m_editExtension = new QLineEdit(this);
  m_editExtension->setObjectName("edit1110");
  m_labelExtension = new QLabel("Default file extenstion:", this);
  auto* browse = new QPushButton("&Browse", this);
  browse->setObjectName("button1107");
  // Both radio buttons end up under the same parent, the group box, which makes Qt clear one when
  // the other is checked.
  m_radioOverwrite = new QRadioButton("Always overwrite if file already exists", this);
  m_radioOverwrite->setObjectName("radio1047");
  m_radioVersion = new QRadioButton("If file already exists version number file", this);
  m_radioVersion->setObjectName("radio1109");
  auto* save = new QPushButton("&Save / Close", this);
  save->setObjectName("button1022");
  // Enter pressed in a text field runs this button.
  save->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("button2");

  auto* frame = new QGroupBox(this);
  auto* grid = new QGridLayout(frame);
  // `row` moves on with the last widget of each line, so a line added here must end in `row++` or
  // the next one lands on top of it.
  int row = 0;
  grid->addWidget(new QLabel(pdf   ? "Print To PDF Window\nPopup Name:"
                             : xps ? "Print To XPS Window\nPopup Name:"
                                   : "Print To File Window\nPopup Name:",
                             frame),
                  row, 0);
  grid->addWidget(m_editWindowName, row, 1);
  grid->addWidget(new QLabel("Change if you are non english", frame), row++, 2);
  grid->addWidget(new QLabel("Path to save to:", frame), row, 0);
  grid->addWidget(m_editPath, row, 1);
  grid->addWidget(browse, row++, 2);
  grid->addWidget(m_radioOverwrite, row++, 0, 1, 3);
  grid->addWidget(m_radioVersion, row, 0, 1, 2);
  grid->addWidget(new QLabel(driverSaves ? "e.g. inputfile_v0001.pdf" : "e.g. inputfile_v0001.ps", frame), row++, 2);
  grid->addWidget(m_labelExtension, row, 0);
  grid->addWidget(m_editExtension, row++, 1);
  if (driverSaves) {
    frame->setTitle(pdf ? "For this to work please make sure Acrobat is installed and you set to print to PDF driver, "
                          "example-->>"
                        : "For this to work please make sure Microsoft XPS Essentials is installed and you set to "
                          "print to XPS driver");
    // For a plain file the pointer stays null, the tests of it skip the option, and USESOURCEPATH
    // keeps the value the record had.
    m_checkSourcePath = new QCheckBox("Use file source path", frame);
    m_checkSourcePath->setObjectName("check1169");
    grid->addWidget(m_checkSourcePath, row++, 0, 1, 3);
    // Hidden, yet still filled and read: the record's extension passes through the edit, and
    // TakeValues checks it like the other texts.
    m_labelExtension->hide();
    m_editExtension->hide();
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  if (!driverSaves)
    layout->addWidget(new QLabel("Information: for print to file to work you must add a printer driver to print to "
                                 "FILE: in control panel-->printers",
                                 this));
  layout->addWidget(frame);
  layout->addLayout(buttons);

  Tip(save, "Save &&& Close");
  Tip(cancel, "Cancel");
  Tip(m_editWindowName, kWindowNameTip);
  Tip(m_editExtension, pdf   ? "Extension to save, e.g. .pdf will save file test.pdf as test.ps\r\nUse a postscript "
                               "driver to sucessfully save as .ps files, otherwise use .PCL or .PRN"
                       : xps ? "Extension to save, e.g. .xps will save file test.xps as test.ps\r\nUse a postscript "
                               "driver to sucessfully save as .ps files, otherwise use .PCL or .PRN"
                             : "Extension to save, e.g. .ps will save file test.pdf as test.ps\r\nUse a postscript "
                               "driver to sucessfully save as .ps files, otherwise use .PCL or .PRN");
  Tip(browse, "Choose directory path to save all printed files to.");
  Tip(m_editPath, "Directory path.");
  Tip(m_radioOverwrite, "Always overwrite if file already exists.");
  Tip(m_radioVersion,
      "If the filename already exists then the file saved will be version numbered, e.g. test_v0001.ps");
  if (m_checkSourcePath)
    Tip(m_checkSourcePath, xps ? "Use file source path for output xps (Don't use SaveTo path)"
                               : "Use file source path for output pdf (Don't use SaveTo path)");

  // Any result but 1 counts as a cancel and gives nullopt, which OnBrowseSaveFolder takes as
  // "leave the path alone".
  chooseFolder = [this](const std::string& start) -> std::optional<std::string> {
    FolderChooser chooser("File Print To Directory...", "Please choose your directory to save to...", start, this);
    if (chooser.DoModal() != 1) return std::nullopt;
    return chooser.GetFolder();
  };
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowseSaveFolder(); });
  connect(save, &QPushButton::clicked, this, [this] { OnSaveClose(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  // setChecked does not emit `clicked`, so ToControls can select a button without running these
  // handlers, which write to the record.
  connect(m_radioOverwrite, &QRadioButton::clicked, this, [this] { OnOverwriteClicked(); });
  connect(m_radioVersion, &QRadioButton::clicked, this, [this] { OnVersionClicked(); });
}

// Exactly 1 selects overwriting, any other value selects version numbers. A record with OVERWRITE
// 2 shows the version button, and TakeValues then stores OVERWRITE 0 and VERSIONFILE 1.
void PrintToOptionsDialog::ToControls() {
  m_editWindowName->setText(QString::fromStdString(record_.WINDOWNAME));
  m_editPath->setText(QString::fromStdString(record_.PATH));
  m_editExtension->setText(QString::fromStdString(record_.EXTENSION));
  (record_.OVERWRITE == 1 ? m_radioOverwrite : m_radioVersion)->setChecked(true);
  if (m_checkSourcePath) m_checkSourcePath->setChecked(record_.USESOURCEPATH != 0);
}

void PrintToOptionsDialog::OnInitDialog() { ToControls(); }

// Fills the controls before each run, so a second run starts from the record and not from text
// left over from a cancelled one.
int PrintToOptionsDialog::DoModal() {
  OnInitDialog();
  return exec();
}

// Checks all three texts before the first assignment, so a refused text leaves the record as it
// was.
bool PrintToOptionsDialog::TakeValues() {
  struct Field {
    QLineEdit* edit;
    const char* label;
    const char* key;
  };
  for (const Field& f : {Field{m_editWindowName, "Popup Name", "WINDOWNAME;"},
                         Field{m_editPath, "Path to save to", "PATH;"},
                         Field{m_editExtension, "Default file extenstion", "EXTENSION;"}}) {
    settings::FieldRules rules;
    // The key shares the line with its value, so each field has its own limit: "WINDOWNAME;" takes
    // 11 characters and leaves 254 - 11 = 243, "PATH;" leaves 249 and "EXTENSION;" 244.
    rules.maxLength = kLineLimit - std::string_view(f.key).size();
    const std::string refused = settings::RefusedFieldText(f.label, f.edit->text().toStdString(), rules);
    if (!refused.empty()) {
      ui::ShowMessage(refused);
      f.edit->setFocus();
      // The first refused field ends the check; its text is selected so that typing replaces it.
      f.edit->selectAll();
      return false;
    }
  }
  record_.WINDOWNAME = m_editWindowName->text().toStdString();
  record_.PATH = m_editPath->text().toStdString();
  record_.EXTENSION = m_editExtension->text().toStdString();
  record_.OVERWRITE = m_radioOverwrite->isChecked() ? 1 : 0;
  // Derived from OVERWRITE and not read from its own button, so the two flags are always opposite
  // here.
  record_.VERSIONFILE = record_.OVERWRITE ? 0 : 1;
  if (m_checkSourcePath) record_.USESOURCEPATH = m_checkSourcePath->isChecked() ? 1 : 0;
  return true;
}

// Changes the edit only; the record gets the folder with the next TakeValues. The chooser starts
// from the path now in the edit.
void PrintToOptionsDialog::OnBrowseSaveFolder() {
  if (!chooseFolder) return;
  if (std::optional<std::string> folder = chooseFolder(m_editPath->text().toStdString()))
    m_editPath->setText(QString::fromStdString(*folder));
}

// Both flags are set before TakeValues because it returns early on a refused text, and the choice
// must be in the record even then. When it succeeds, the typed texts go into the record too.
void PrintToOptionsDialog::OnOverwriteClicked() {
  // The choice is the record's at once, even when the dialog is cancelled.
  record_.OVERWRITE = 1;
  record_.VERSIONFILE = 0;
  TakeValues();
}

void PrintToOptionsDialog::OnVersionClicked() {
  record_.OVERWRITE = 0;
  record_.VERSIONFILE = 1;
  // The button is already checked when `clicked` arrives, so TakeValues reads the same choice that
  // was just stored.
  TakeValues();
}

// Saving writes the record and not the controls, so TakeValues must come first. When it refuses a
// text, nothing is written and the dialog stays open.
void PrintToOptionsDialog::OnSaveClose() {
  if (!TakeValues()) return;
  SavePrintToSettings(record_, kind_, path_);
  done(QDialog::Accepted);
}

}  // namespace tkr
