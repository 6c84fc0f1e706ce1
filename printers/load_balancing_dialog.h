#pragma once
// Dialog 190 "Printers - Load Balancing" over a load-balancing record: ten
// rows of printer, queue limit and printer settings file, and the
// round-robin check box. "Save/Exit" runs the record's checks and ends with
// 1; "Close" saves balancedprinters.ini and ends with 0; Enter is
// "Save/Exit", checks included; Escape and the close box end with 2 and take
// nothing, and the caller saves nothing then.
//
// A printer name or settings file that holds ";" or "|" is refused naming
// its field: balancedprinters.ini parts its lines at ";" and a row's
// Balanced Printers text its entries at "|".
#include <QDialog>

#include <array>
#include <functional>

#include "printers/printer_services.h"
#include "printers/printer_settings_object.h"

class QCheckBox;
class QLineEdit;

namespace tkr::printers {

class LoadBalancingDialog : public QDialog {
 public:
  explicit LoadBalancingDialog(LoadBalancingSetup& record, QWidget* parent = nullptr);

  // The printer dialog of the Select buttons and the ".prs" chooser of the
  // Browse buttons ("" when cancelled); tests replace them.
  PrinterChooser chooser;
  std::function<std::string(QWidget* parent)> browse;

  void OnSelectPrinter(int row);        // rows 0..9
  void OnBrowseSettingsFile(int row);
  void OnRoundRobin();
  void OnButtonClose();
  void OnSaveExit();
  void reject() override;  // Escape and the close box

  QLineEdit* PrinterEdit(int row) const { return printer_[row]; }
  QLineEdit* LimitEdit(int row) const { return limit_[row]; }
  QLineEdit* SettingsEdit(int row) const { return settings_[row]; }
  QCheckBox* RoundRobinBox() const { return roundRobin_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Data exchange: false (with the message shown, the field focused) when a
  // limit is not a whole number or a text cannot be kept.
  bool ControlsToRecord();
  void RecordToControls();

  LoadBalancingSetup& record_;
  PrinterSettingsObject picker_;
  std::array<QLineEdit*, 10> printer_{};
  std::array<QLineEdit*, 10> limit_{};
  std::array<QLineEdit*, 10> settings_{};
  QCheckBox* roundRobin_ = nullptr;
};

}  // namespace tkr::printers

namespace tkr {

// Dialog 190 "Printers - Load Balancing" on `setup`, as every caller runs
// it: 1 saved; 0 closed (balancedprinters.ini written by the dialog); 2
// Escape, which leaves `setup` as it was.
int EditBalancedPrinters(QWidget* parent, LoadBalancingSetup& setup);

}  // namespace tkr
