#pragma once
// Dialog 226 "PDF Color Detection Printers Setup" over a colour printers
// record: the activation, the black-and-white and colour printers with their
// printer settings files, and colour-print-all. "Save/Exit" checks and saves
// pdfcolorprinters.ini and ends with 1; "Cancel" ends with 0 and leaves the
// record as it was; Enter runs the Save/Exit checks; Escape ends with 2 and
// takes nothing.
// An empty path writes no file: a monitored folder's own colour options are
// kept by its profile, in a text that refuses "|" as well.
#include <QDialog>

#include <functional>
#include <string>

#include "printers/printer_services.h"
#include "printers/printer_settings_object.h"

class QCheckBox;
class QLineEdit;

namespace tkr::printers {

// What Save/Exit refuses, in the program's words; "" when the record may be saved.
std::string CheckPdfColorPrinters(const PdfColorPrinterSetup& setup);

class PdfColorPrintersDialog : public QDialog {
 public:
  PdfColorPrintersDialog(PdfColorPrinterSetup& record, std::string path, QWidget* parent = nullptr);

  // The printer dialog of the Printer buttons, the ".prs" chooser of the
  // Browse buttons ("" when cancelled) and the grey list training; tests
  // replace them.
  PrinterChooser chooser;
  std::function<std::string(QWidget* parent)> browse;
  std::function<void()> train;

  void OnSelectPrinter(bool colour);
  void OnBrowseSettingsFile(bool colour);
  void OnSaveExit();
  void OnButtonCancel();

  QCheckBox* ActivateBox() const { return activate_; }
  QLineEdit* PrinterEdit(bool colour) const { return colour ? printerColor_ : printerBw_; }
  QLineEdit* SettingsEdit(bool colour) const { return colour ? prsColor_ : prsBw_; }
  QCheckBox* ColorPrintAllBox() const { return colorPrintAll_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The controls into `into`: false (with the field named) when a text holds
  // what the file cannot keep.
  bool ControlsTo(PdfColorPrinterSetup& into);
  void RecordToControls();

  PdfColorPrinterSetup& record_;
  PdfColorPrinterSetup edited_;  // the controls' values; the record takes them on Save/Exit
  std::string path_;
  PrinterSettingsObject picker_;
  QCheckBox* activate_ = nullptr;
  QLineEdit* printerBw_ = nullptr;
  QLineEdit* prsBw_ = nullptr;
  QLineEdit* printerColor_ = nullptr;
  QLineEdit* prsColor_ = nullptr;
  QCheckBox* colorPrintAll_ = nullptr;
};

}  // namespace tkr::printers
