#pragma once
// The print setup dialog over the CUPS destinations: printer, copies, paper,
// orientation, two-sided printing, colour and paper source. It stays on top
// of other windows, as the setup of a batch program may be opened while
// others are busy.
#include <QDialog>

#include "printers/print_setup.h"
#include "printers/printer_settings_object.h"

class QComboBox;
class QSpinBox;

namespace tkr::printers {

class PrintSetupDialog : public QDialog {
 public:
  PrintSetupDialog(spooler::Spooler& spooler, const PrintSetupSelection& preset, QWidget* parent = nullptr);

  PrintSetupSelection Selection() const;
  QComboBox* PrinterBox() const { return printer_; }

 private:
  void FillBins(int selectedBin);

  spooler::Spooler& spooler_;
  QComboBox* printer_;
  QSpinBox* copies_;
  QComboBox* paper_;
  QComboBox* orientation_;
  QComboBox* duplex_;
  QComboBox* color_;
  QComboBox* source_;
};

// A chooser for PrinterSettingsObject::ChoosePrinter that runs the dialog
// modally over `parent`.
PrinterChooser DialogChooser(QWidget* parent, spooler::Spooler& spooler);

}  // namespace tkr::printers
