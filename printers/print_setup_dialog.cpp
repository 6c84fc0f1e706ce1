/*
 * Shows a print setup selection in a dialog and wraps it as the chooser that other code calls with
 * blocks. Each combo entry apart from the printers carries its code as item data, so choices are
 * set and read by code and not by label. DialogChooser turns blocks into a selection, runs the
 * dialog, and turns the result into blocks again when it is accepted.
 */
#include "printers/print_setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tkr::printers {
namespace {

// A value with no entry leaves the box as it is, which for a freshly filled box is its first
// entry.
void Select(QComboBox* box, int value) {
  int at = box->findData(value);
  if (at >= 0) box->setCurrentIndex(at);
}

}  // namespace

PrintSetupDialog::PrintSetupDialog(spooler::Spooler& spooler, const PrintSetupSelection& preset, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), spooler_(spooler) {
  setWindowTitle(QStringLiteral("Print Setup"));
  auto* form = new QFormLayout;
  printer_ = new QComboBox(this);
  for (const spooler::Destination& d : spooler_.ListDestinations())
    printer_->addItem(QString::fromStdString(d.name));
  // A preset printer missing from the list leaves the first one selected. The change signal is not
  // connected yet, so FillBins does not run before source_ exists.
  printer_->setCurrentText(QString::fromStdString(preset.printer));
  copies_ = new QSpinBox(this);
  copies_->setRange(1, 9999);
  // The spin box holds the value to its range, so a preset of 12000 shows as 9999.
  copies_->setValue(preset.copies);
  paper_ = new QComboBox(this);
  for (const PaperChoice& p : PaperChoices()) paper_->addItem(QString::fromLatin1(p.label), p.code);
  // A paper no code stands for stays what it is unless the user picks another.
  if (paper_->findData(preset.paperSize) < 0)
    paper_->insertItem(0, QStringLiteral("The printer's own paper"), preset.paperSize);
  // Still needed after the insertion above: putting an entry at index 0 does not make it current,
  // and the box would stay on A4.
  Select(paper_, preset.paperSize);
  orientation_ = new QComboBox(this);
  orientation_->addItem(QStringLiteral("Portrait"), 1);
  orientation_->addItem(QStringLiteral("Landscape"), 2);
  Select(orientation_, preset.orientation);
  duplex_ = new QComboBox(this);
  duplex_->addItem(QStringLiteral("One-sided"), 1);
  duplex_->addItem(QStringLiteral("Two-sided, long edge"), 2);
  duplex_->addItem(QStringLiteral("Two-sided, short edge"), 3);
  Select(duplex_, preset.duplex);
  color_ = new QComboBox(this);
  color_->addItem(QStringLiteral("Colour"), 2);
  color_->addItem(QStringLiteral("Monochrome"), 1);
  Select(color_, preset.color);
  source_ = new QComboBox(this);
  // The preset's bin is used only for this first fill. After a change of printer the source goes
  // back to 0, because bin numbers belong to one printer.
  FillBins(preset.bin);
  connect(printer_, &QComboBox::currentTextChanged, this, [this] { FillBins(0); });

  form->addRow(QStringLiteral("&Printer:"), printer_);
  form->addRow(QStringLiteral("&Copies:"), copies_);
  form->addRow(QStringLiteral("Paper si&ze:"), paper_);
  form->addRow(QStringLiteral("Paper s&ource:"), source_);
  form->addRow(QStringLiteral("&Orientation:"), orientation_);
  form->addRow(QStringLiteral("&Two-sided:"), duplex_);
  form->addRow(QStringLiteral("Co&lour:"), color_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // With no destinations there is nothing to accept, so only Cancel remains.
  buttons->button(QDialogButtonBox::Ok)->setEnabled(printer_->count() > 0);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

// Entry 0 is there for every printer, so the box is never empty, and a bin the printer lacks falls
// back to "Printer's choice".
void PrintSetupDialog::FillBins(int selectedBin) {
  source_->clear();
  source_->addItem(QStringLiteral("Printer's choice"), 0);
  for (const spooler::Bin& bin : spooler_.Bins(printer_->currentText().toStdString()))
    source_->addItem(QString::fromStdString(bin.name), bin.number);
  Select(source_, selectedBin);
}

// Reads the live controls, so it also works after exec() has returned, as long as the dialog
// object exists.
PrintSetupSelection PrintSetupDialog::Selection() const {
  PrintSetupSelection s;
  s.printer = printer_->currentText().toStdString();
  s.copies = copies_->value();
  s.paperSize = paper_->currentData().toInt();
  s.orientation = orientation_->currentData().toInt();
  s.duplex = duplex_->currentData().toInt();
  s.color = color_->currentData().toInt();
  s.bin = source_->currentData().toInt();
  return s;
}

// The returned function keeps the parent pointer and a reference to the spooler, so both must
// outlive it. Each call builds a new dialog from the blocks it is given.
PrinterChooser DialogChooser(QWidget* parent, spooler::Spooler& spooler) {
  return [parent, &spooler](const spooler::Block& devMode, const spooler::Block& devNames) {
    PrinterChoice choice;
    PrintSetupDialog dialog(spooler, SelectionFromBlocks(spooler, devMode, devNames), parent);
    if (dialog.exec() == QDialog::Accepted && !dialog.Selection().printer.empty()) {
      choice.ok = true;
      // The incoming DEVMODE goes along as the preset, so its other settings survive when the user
      // stays with the same printer.
      BlocksFromSelection(spooler, dialog.Selection(), devMode, choice.devMode, choice.devNames);
    } else {
      // On Cancel, or without a printer name, the caller gets its own blocks back and `ok` is not
      // set.
      choice.devMode = devMode;
      choice.devNames = devNames;
    }
    return choice;
  };
}

}  // namespace tkr::printers
