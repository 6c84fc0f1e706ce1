#pragma once
// Dialog 195 "Monitor Separator (Per directory scanned)": the page printed
// before each batch of a monitored folder, and the profile's separator setup
// per file. It edits a record the caller loads before showing it and reads
// afterwards; DoModal returns 1 when saved, 0 when cancelled.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "monitor/monitor_services.h"
#include "printers/printer_services.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tkr::monitor {

class MonitorSeparatorDialog : public QDialog {
 public:
  MonitorSeparatorDialog(MonitorSeparator& record, SeparatorSetup& perFile, QWidget* parent = nullptr);
  int DoModal();
  // Fills the controls from the record (and applies the opening rules).
  void Show();
  void OnSave();
  void OnPerFileTicked();
  void OnSetup();

  QLineEdit *separatorFile, *prsFile, *templateFile;
  QCheckBox *generate, *perFileBox;
  QPushButton* setupButton;

  // A file chooser (title, filter) the tests replace: the path, or nullopt.
  std::function<std::optional<std::string>(const std::string& title, const std::string& filter)> chooseFile;
  // The separator page setup dialog run on the per-file record.
  std::function<void(SeparatorSetup&)> runPerFileSetup;
  std::function<void()> openHelp;
  // Where a dummy page goes ("" or ending in "/").
  std::string settingsFolder;

 private:
  void Browse(QLineEdit* field, const std::string& title, const std::string& filter);
  void TakeFields();
  MonitorSeparator& r_;
  SeparatorSetup& perFile_;
};

}  // namespace tkr::monitor
