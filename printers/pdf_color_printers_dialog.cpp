/*
 * Edits a colour printers record through a working copy, edited_. The buttons that pick a printer
 * or a settings file first read the controls into the copy, then change one field and refill the
 * controls from it. Save/Exit reads the controls, checks the copy, hands it to the caller's record
 * and, when there is a path, writes the file. The other ways out leave the caller's record alone.
 */
#include "printers/pdf_color_printers_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/message_box.h"
#include "platform/spooler/spooler.h"
#include "printers/pdf_color_printers.h"
#include "printers/print_setup_dialog.h"

namespace tkr::printers {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then click one
// of them. Switching that off leaves Enter to keyPressEvent. The id becomes the object name, so
// 1022 gives "button1022".
QPushButton* Button(const QString& text, int id, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString("button%1").arg(id));
  b->setAutoDefault(false);
  return b;
}

QLineEdit* Edit(int id, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString("edit%1").arg(id));
  return e;
}

}  // namespace

// A settings file without its printer is refused, while a blank pair passes, since a blank printer
// means that part is not printed. The black-and-white pair is looked at first, and only the first
// refusal is returned. The activation flag plays no part.
std::string CheckPdfColorPrinters(const PdfColorPrinterSetup& s) {
  if (s.printerBw.empty() && !s.prsBw.empty()) return "Please select a default BW printer!";
  if (s.printerColor.empty() && !s.prsColor.empty()) return "Please select a default Color printer!";
  return {};
}

// The copy in edited_ is taken here, so later changes the caller makes to the record do not show
// in the dialog and are overwritten on Save/Exit.
PdfColorPrintersDialog::PdfColorPrintersDialog(PdfColorPrinterSetup& record, std::string path, QWidget* parent)
    : QDialog(parent), record_(record), edited_(record), path_(std::move(path)) {
  setWindowTitle("PDF Color Detection Printers Setup");
  // The handlers read chooser and browse at the click, so replacing them after construction takes
  // effect.
  chooser = DialogChooser(this, spooler::SystemSpooler());
  browse = [](QWidget* p) {
    return QFileDialog::getOpenFileName(p, "Open Prs File", QString(), "*.prs (*.prs);;All Files *.* (*)")
        .toStdString();
  };
  auto* layout = new QVBoxLayout(this);
  activate_ = new QCheckBox("Activate color detection printers", this);
  activate_->setObjectName("check1043");
  layout->addWidget(activate_);

  // Builds one printer group and sets the two edit members through its reference parameters. The
  // click handlers copy `colour` because they outlive this call. The grid is returned so that the
  // caller can add rows below the two made here.
  auto group = [this, layout](const char* title, int printerId, int selectId, int prsId, int browseId,
                              QLineEdit*& printer, QLineEdit*& prs, bool colour) {
    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    printer = Edit(printerId, box);
    prs = Edit(prsId, box);
    QPushButton* select = Button("Printer", selectId, box);
    QPushButton* browseButton = Button("Browse", browseId, box);
    grid->addWidget(new QLabel("Printer:", box), 0, 0);
    grid->addWidget(printer, 0, 1);
    grid->addWidget(select, 0, 2);
    grid->addWidget(new QLabel("Printer settings file:", box), 1, 0);
    grid->addWidget(prs, 1, 1);
    grid->addWidget(browseButton, 1, 2);
    connect(select, &QPushButton::clicked, this, [this, colour] { OnSelectPrinter(colour); });
    connect(browseButton, &QPushButton::clicked, this, [this, colour] { OnBrowseSettingsFile(colour); });
    layout->addWidget(box);
    return grid;
  };
  group("BW/Grey Printer", 1274, 1275, 1276, 1277, printerBw_, prsBw_, false);
  // Only the colour group gets a third row: the check box goes into row 2 and spans all three
  // columns.
  QGridLayout* colourGrid = group("Color Printer", 1278, 1279, 1280, 1281, printerColor_, prsColor_, true);
  colorPrintAll_ =
      new QCheckBox("If any page color is found then print ALL of the pdf to the color printer regardless", this);
  colorPrintAll_->setObjectName("check1327");
  colourGrid->addWidget(colorPrintAll_, 2, 0, 1, 3);
  layout->addWidget(new QLabel("* NOTE: If any printer names are left blank then it will not print that pdf part.\n"
                               "e.g. if you want to print color only then leave the BW/Grey Printer blank.",
                               this));
  auto* buttons = new QHBoxLayout;
  QPushButton* trainButton = Button("Train - Add PDF Page to Grey List", 1283, this);
  QPushButton* saveExit = Button("Save/Exit", 1022, this);
  QPushButton* cancel = Button("&Cancel", 1021, this);
  buttons->addWidget(trainButton);
  buttons->addStretch();
  buttons->addWidget(saveExit);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // `train` is usually still empty at this point and is looked up at the click. The test is needed
  // because calling an empty std::function throws.
  connect(trainButton, &QPushButton::clicked, this, [this] {
    if (train) train();
  });
  connect(saveExit, &QPushButton::clicked, this, [this] { OnSaveExit(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnButtonCancel(); });
  // Has to come after every control is made, as it writes through all six pointers.
  RecordToControls();
}

// Any non-zero flag shows as checked and is read back as 1, so a record holding 5 becomes 1 after
// Save/Exit.
void PdfColorPrintersDialog::RecordToControls() {
  activate_->setChecked(edited_.activate != 0);
  printerBw_->setText(Q(edited_.printerBw));
  prsBw_->setText(Q(edited_.prsBw));
  printerColor_->setText(Q(edited_.printerColor));
  prsColor_->setText(Q(edited_.prsColor));
  colorPrintAll_->setChecked(edited_.colorPrintAll != 0);
}

// All four texts are checked before the first field is written, so a false return leaves `into`
// untouched. The check stops at the first bad field and puts the focus there.
bool PdfColorPrintersDialog::ControlsTo(PdfColorPrinterSetup& into) {
  // A ";" or a line break would come back from the file as another value.
  const std::pair<QLineEdit*, const char*> fields[] = {{printerBw_, "BW/Grey printer"},
                                                       {prsBw_, "BW/Grey printer settings file"},
                                                       {printerColor_, "Color printer"},
                                                       {prsColor_, "Color printer settings file"}};
  for (const auto& [edit, name] : fields) {
    const std::string text = S(edit);
    if (text.find_first_of(";\r\n") != std::string::npos) {
      ui::ShowMessage(ui::MessageRequest{std::string("The ") + name + " cannot hold \";\" or a line break.",
                                         windowTitle().toStdString(), ui::Buttons::Ok, ui::Icon::Warning});
      edit->setFocus();
      return false;
    }
    // A monitored folder keeps its colour options in one text whose values
    // "|" separates.
    if (path_.empty() && text.find('|') != std::string::npos) {
      ui::ShowMessage(ui::MessageRequest{std::string("The ") + name + " cannot hold \"|\".",
                                         windowTitle().toStdString(), ui::Buttons::Ok, ui::Icon::Warning});
      edit->setFocus();
      return false;
    }
  }
  into.activate = activate_->isChecked() ? 1 : 0;
  into.printerBw = S(printerBw_);
  into.prsBw = S(prsBw_);
  into.printerColor = S(printerColor_);
  into.prsColor = S(prsColor_);
  into.colorPrintAll = colorPrintAll_->isChecked() ? 1 : 0;
  return true;
}

// The controls are read first because RecordToControls refills all of them; without that step,
// text typed since the last read would be lost. A text that cannot be kept stops the call before
// the printer dialog opens.
void PdfColorPrintersDialog::OnSelectPrinter(bool colour) {
  if (!ControlsTo(edited_)) return;
  picker_.ChoosePrinter(chooser, false);
  const std::string name = picker_.GetPrinterName();
  // No printer name to take, so both printer fields stay as they are.
  if (name == PrinterSettings::kNotSet) return;
  (colour ? edited_.printerColor : edited_.printerBw) = name;
  RecordToControls();
}

// Reads the controls first for the same reason as OnSelectPrinter. An empty path, from a cancelled
// chooser or an unset `browse`, leaves the field alone.
void PdfColorPrintersDialog::OnBrowseSettingsFile(bool colour) {
  if (!ControlsTo(edited_)) return;
  const std::string path = browse ? browse(this) : std::string();
  if (path.empty()) return;
  (colour ? edited_.prsColor : edited_.prsBw) = path;
  RecordToControls();
}

// A refusal at either check keeps the dialog open with the caller's record unchanged.
void PdfColorPrintersDialog::OnSaveExit() {
  if (!ControlsTo(edited_)) return;
  const std::string refusal = CheckPdfColorPrinters(edited_);
  if (!refusal.empty()) {
    ui::ShowMessage(ui::MessageRequest{refusal, windowTitle().toStdString(), ui::Buttons::Ok, ui::Icon::Warning});
    return;
  }
  // The record is assigned before the save because the file is written from it. With an empty path
  // the caller's record is the only place the values go.
  record_ = edited_;
  if (!path_.empty()) SavePdfColorPrinters(record_, path_);
  done(1);
}

// What was typed or picked goes away with edited_; the record was never touched.
void PdfColorPrintersDialog::OnButtonCancel() { done(0); }

// Return and the keypad's Enter arrive as different keys, so both are listed. Escape is caught
// here because QDialog would turn it into reject(), whose result 0 is the same as Cancel's.
void PdfColorPrintersDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnSaveExit();
      return;
    case Qt::Key_Escape:
      done(2);
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace tkr::printers
