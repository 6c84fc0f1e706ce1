#pragma once
// "Conversion Options" (245): which kinds of document become PDF before they
// print, the page size of each converter, and where copies of the PDFs go.
#include <QDialog>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "printers/conversion/conversion_settings.h"
#include "printers/printer_services.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tkr {

class HyperLink;

class ConversionOptionsDialog : public QDialog {
 public:
  static constexpr int kWqxSetup = 22;

  explicit ConversionOptionsDialog(ConversionOptions& record, QWidget* parent = nullptr);

  void OnInitDialog();
  // 1 after "Save && Exit", 22 after "WQX Setup", 0 after "Close".
  int DoModal();
  void OnSaveAndExit();                  // 1356
  void OnWqxSetup();                     // 1394
  void OnBrowsePdfFolder();              // 1008
  void OnOpenPdfFolder();                // 1413
  void OnFitOrStretch(FitBox clicked);   // 1397, 1398, 1402, 1403
  void OnAutoRotate();                   // 1399, 1404
  void OnPageSizeSelected(ConversionRow row);  // 1414 .. 1418, 1421

  // Takes every control's value into the record; false, with the prompt shown
  // and the field focused, when a size holds no valid number or the folder
  // holds what the file cannot keep. Nothing is taken then.
  bool TakeValues();
  void ToControls();

  QCheckBox* Check(int id) const;
  QLineEdit* Edit(int id) const;
  QComboBox* Combo(ConversionRow row) const;
  QPushButton* m_buttonWqx = nullptr;  // 1394
  HyperLink* m_sizeNote = nullptr;     // 1352

  // The folder chooser and the "open" of the folder; tests put theirs here.
  std::function<std::optional<std::string>(const std::string& start)> chooseFolder;
  std::function<void(const std::string& folder)> openFolder;

 private:
  void Build();
  void EnableSizeEdits();

  ConversionOptions& record_;
  std::map<int, QCheckBox*> checks_;
  std::map<int, QLineEdit*> edits_;
  std::map<ConversionRow, QComboBox*> combos_;
};


}  // namespace tkr
