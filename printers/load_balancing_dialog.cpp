/*
 * Edits a load-balancing setup in ten rows of printer, limit and settings file, working directly
 * on the caller's record. The Select, Browse and round-robin handlers first take the controls into
 * the record with ControlsToRecord, then change it and show it again with RecordToControls; a
 * refused field stops them before the record changes. Close writes balancedprinters.ini without
 * checking the setup, while Save/Exit checks it and ends without writing that file. The result is
 * 0 for Close, 1 for Save/Exit and 2 for Escape, on which EditBalancedPrinters puts the old record
 * back.
 */
#include "printers/load_balancing_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

#include "core/message_box.h"
#include "settings/field_text.h"
#include "platform/spooler/spooler.h"
#include "printers/load_balancing.h"
#include "printers/print_setup_dialog.h"

namespace tkr::printers {

namespace {

// Control ids per row: printer edit, Select, limit edit, settings edit, Browse.
constexpr int kIds[10][5] = {{1128, 1130, 1129, 1150, 1151}, {1131, 1133, 1132, 1143, 1144},
                             {1145, 1147, 1146, 1148, 1149}, {1155, 1157, 1156, 1158, 1159},
                             {1160, 1162, 1161, 1163, 1164}, {1134, 1136, 1135, 1152, 1153},
                             {1154, 1166, 1165, 1167, 1168}, {1169, 1171, 1170, 1172, 1173},
                             {1174, 1176, 1175, 1177, 1178}, {1179, 1181, 1180, 1182, 1183}};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

// The class library's integer exchange: optional blanks, a sign, digits.
bool ReadWholeNumber(const QString& text, int& value) {
  bool ok = false;
  // The whole text must be a number, so "" and "10x" fail. Reading into 64 bits first lets the
  // range test refuse 3000000000 instead of cutting it down to an int. Negative numbers pass.
  const long long v = text.trimmed().toLongLong(&ok);
  if (!ok || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

QPushButton* Button(const QString& text, int id, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString("button%1").arg(id));
  // A focused push button in a dialog would take Enter as a click; with this off the key reaches
  // keyPressEvent, which runs Save/Exit.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The record is kept by reference and must outlive the dialog. The controls are filled before the
// constructor ends, so exec() can follow directly.
LoadBalancingDialog::LoadBalancingDialog(LoadBalancingSetup& record, QWidget* parent)
    : QDialog(parent), record_(record) {
  setWindowTitle("Printers - Load Balancing");
  chooser = DialogChooser(this, spooler::SystemSpooler());
  browse = [](QWidget* p) {
    return QFileDialog::getOpenFileName(p, "Please locate prs file (printer settings file)", QString(), "*.prs")
        .toStdString();
  };
  auto* layout = new QVBoxLayout(this);
  QGridLayout* grids[3];
  const char* titles[3] = {"Main printer", "Load balanced printers", "Load balanced printers 6-10"};
  for (int g = 0; g < 3; ++g) {
    auto* box = new QGroupBox(titles[g], this);
    auto* boxLayout = new QVBoxLayout(box);
    if (g == 1)
      boxLayout->addWidget(new QLabel(
          "These printers will only be used when the previous printer spool queue has reaced it's maximum", box));
    grids[g] = new QGridLayout;
    boxLayout->addLayout(grids[g]);
    grids[g]->addWidget(new QLabel("Printer choosen", box), 0, 1);
    grids[g]->addWidget(new QLabel("Spool Queue Limit:", box), 0, 3);
    grids[g]->addWidget(new QLabel("Printer settings file", box), 0, 4);
    layout->addWidget(box);
  }
  for (int row = 0; row < 10; ++row) {
    // Row 0 goes to the first box, rows 1 to 4 to the second and rows 5 to 9 to the third, whose
    // title counts from 1 and so says 6-10.
    QGridLayout* grid = grids[row == 0 ? 0 : row < 5 ? 1 : 2];
    const int line = grid->rowCount();
    auto edit = [this](int id) {
      auto* e = new QLineEdit(this);
      e->setObjectName(QString("edit%1").arg(id));
      return e;
    };
    printer_[row] = edit(kIds[row][0]);
    limit_[row] = edit(kIds[row][2]);
    settings_[row] = edit(kIds[row][3]);
    QPushButton* select = Button("&Select", kIds[row][1], this);
    QPushButton* browseButton = Button("&Browse", kIds[row][4], this);
    grid->addWidget(new QLabel(QString::number(row + 1), this), line, 0);
    grid->addWidget(printer_[row], line, 1);
    grid->addWidget(select, line, 2);
    grid->addWidget(limit_[row], line, 3);
    grid->addWidget(settings_[row], line, 4);
    grid->addWidget(browseButton, line, 5);
    // `row` is captured by value, so each button keeps its own row after the loop has moved on.
    connect(select, &QPushButton::clicked, this, [this, row] { OnSelectPrinter(row); });
    connect(browseButton, &QPushButton::clicked, this, [this, row] { OnBrowseSettingsFile(row); });
  }
  roundRobin_ = new QCheckBox(
      "Use round robin method instead, i.e. goes through each printer one at a time then repeats", this);
  roundRobin_->setObjectName("check1197");
  // setChecked does not emit `clicked`, so RecordToControls can set the box without running
  // OnRoundRobin again.
  connect(roundRobin_, &QCheckBox::clicked, this, [this] { OnRoundRobin(); });
  layout->addWidget(roundRobin_);
  layout->addWidget(new QLabel("Enter 0 in spool queue limit for all", this));
  auto* note = new QLabel(
      "NOTE: if the options check printer is still connected before printing is checked in General Setup options, "
      "then the next printer is used in the list if unavailable, if none are available then it won't print the "
      "file and will try again later.",
      this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QHBoxLayout;
  QPushButton* saveExit = Button("&Save/Exit", 1022, this);
  QPushButton* close = Button("&Close", 1001, this);
  buttons->addStretch();
  buttons->addWidget(saveExit);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(saveExit, &QPushButton::clicked, this, [this] { OnSaveExit(); });
  connect(close, &QPushButton::clicked, this, [this] { OnButtonClose(); });
  // Comes last because it needs the edits and the check box to exist.
  RecordToControls();
}

void LoadBalancingDialog::RecordToControls() {
  for (int row = 0; row < 10; ++row) {
    const auto& slot = record_.slots[row];
    printer_[row]->setText(Q(slot.printer));
    limit_[row]->setText(QString::number(slot.queueLimit));
    settings_[row]->setText(Q(slot.settingsFile));
  }
  // Any non-zero flag shows as checked, and ControlsToRecord stores it back as 1.
  roundRobin_->setChecked(record_.roundRobin != 0);
}

// All or nothing: the numbers go into a local array and both checking passes finish before the
// first write, so a refusal leaves the record as it was. Limits are tested before names, so a bad
// limit in row 10 is reported ahead of a bad name in row 1.
bool LoadBalancingDialog::ControlsToRecord() {
  auto refuse = [this](const std::string& text, QLineEdit* field) {
    ui::ShowMessage(ui::MessageRequest{text, windowTitle().toStdString(), ui::Buttons::Ok, ui::Icon::Warning});
    field->setFocus();
    field->selectAll();
    return false;
  };
  std::array<int, 10> limits{};
  for (int row = 0; row < 10; ++row)
    if (!ReadWholeNumber(limit_[row]->text(), limits[row])) return refuse("Please enter an integer.", limit_[row]);
  settings::FieldRules rules;
  // A "|" in a name would shift the later fields of the text that ToBalancedPrintersString builds.
  rules.barAllowed = false;
  for (int row = 0; row < 10; ++row) {
    const std::string number = std::to_string(row + 1);
    for (const auto& [label, edit] : {std::pair<std::string, QLineEdit*>{"Printer " + number, printer_[row]},
                                      {"Printer settings file " + number, settings_[row]}}) {
      const std::string refused = settings::RefusedFieldText(label, S(edit), rules);
      if (!refused.empty()) return refuse(refused, edit);
    }
  }
  for (int row = 0; row < 10; ++row) {
    auto& slot = record_.slots[row];
    slot.printer = S(printer_[row]);
    slot.settingsFile = S(settings_[row]);
    slot.queueLimit = limits[row];
  }
  record_.roundRobin = roundRobin_->isChecked() ? 1 : 0;
  return true;
}

// The typed values are taken first; without that, RecordToControls at the end would overwrite
// unsaved edits in the other rows with the record's old values.
void LoadBalancingDialog::OnSelectPrinter(int row) {
  if (!ControlsToRecord()) return;
  picker_.ChoosePrinter(chooser, false);
  // Whatever the user did: a cancelled first choice stores the placeholder.
  record_.slots[row].printer = picker_.GetPrinterName();
  RecordToControls();
}

void LoadBalancingDialog::OnBrowseSettingsFile(int row) {
  if (!ControlsToRecord()) return;
  const std::string path = browse ? browse(this) : std::string();
  // Empty means a cancelled choice or no `browse` function. The row keeps its settings file,
  // though the typed values are already in the record.
  if (path.empty()) return;
  record_.slots[row].settingsFile = path;
  RecordToControls();
}

void LoadBalancingDialog::OnRoundRobin() {
  if (!ControlsToRecord()) return;
  // Only switching on touches the limits. Switching off leaves them at 1, as the earlier numbers
  // are not kept.
  if (record_.roundRobin == 1) {
    ApplyRoundRobinLimits(record_);
    RecordToControls();
  }
}

// The fields must still be readable, or the dialog stays open, but CheckBalancedPrinters is not
// run: an unfinished setup can be put away and completed later.
void LoadBalancingDialog::OnButtonClose() {
  if (!ControlsToRecord()) return;
  SaveBalancedPrinters(record_);
  done(0);
}

void LoadBalancingDialog::OnSaveExit() {
  if (!ControlsToRecord()) return;
  const std::string fault = CheckBalancedPrinters(record_);
  // Stands before the fault test because the check may have turned limits from 1 to 0, and the
  // rows must show that even when the dialog stays open.
  RecordToControls();
  if (!fault.empty()) {
    ui::ShowMessage(ui::MessageRequest{fault, windowTitle().toStdString(), ui::Buttons::Ok, ui::Icon::Warning});
    return;
  }
  done(1);
}

// QDialog's own reject() would give 0, the result Close uses, and EditBalancedPrinters must tell
// the two apart. Closing the window from its title bar ends here as well.
void LoadBalancingDialog::reject() { done(2); }

void LoadBalancingDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnSaveExit();
      return;
    default:
      QDialog::keyPressEvent(event);  // Escape: reject()
  }
}

}  // namespace tkr::printers

namespace tkr {

int EditBalancedPrinters(QWidget* parent, LoadBalancingSetup& setup) {
  // Escape leaves the record as it was before the dialog, whatever its
  // buttons took into it meanwhile.
  const LoadBalancingSetup before = setup;
  int result = 0;
  {
    printers::LoadBalancingDialog dialog(setup, parent);
    result = dialog.exec();
  }
  // Close and Save/Exit keep the changes. On 2 the whole copy goes back, so a printer picked
  // before Escape is undone along with limits and flag.
  if (result == 2) setup = before;
  return result;
}

}  // namespace tkr
