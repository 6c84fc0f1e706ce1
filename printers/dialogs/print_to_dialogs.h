#pragma once
// "Print To File Setup" (172), "Print To PDF Options" (174) and "Print To XPS
// Options" (216): the editors of the print-to records, and what the window
// answering takes from them.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "printers/printer_services.h"
#include "printers/printto/print_to_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tkr {


class PrintToOptionsDialog : public QDialog {
 public:
  // `path`: the settings file that "&Save / Close" writes.
  PrintToOptionsDialog(PrintToOutputOptions& record, PrintToKind kind, std::string path, QWidget* parent = nullptr);

  void OnInitDialog();
  int DoModal();
  void OnBrowseSaveFolder();  // 1107
  void OnSaveClose();         // 1022
  void OnOverwriteClicked();  // 1047
  void OnVersionClicked();    // 1109
  // Takes the controls' values into the record; false (the field named and
  // focused) when a text cannot be kept in the file.
  bool TakeValues();

  // The folder chooser ("" when cancelled); tests put their answer here.
  std::function<std::optional<std::string>(const std::string& start)> chooseFolder;

  QLineEdit* m_editWindowName = nullptr;  // 1111
  QLineEdit* m_editPath = nullptr;        // 1106
  QLineEdit* m_editExtension = nullptr;   // 1110
  QLabel* m_labelExtension = nullptr;
  QRadioButton* m_radioOverwrite = nullptr;  // 1047
  QRadioButton* m_radioVersion = nullptr;    // 1109
  QCheckBox* m_checkSourcePath = nullptr;    // 1169, PDF and XPS only

 private:
  void ToControls();

  PrintToOutputOptions& record_;
  PrintToKind kind_;
  std::string path_;
};


}  // namespace tkr
