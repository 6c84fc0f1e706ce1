#pragma once
// "Separator Page Setup" (dialog 134): the pages printed before and after
// each document, their printer settings files, the templates they are made
// from and when they print. It edits the window's loaded setup in place; its
// rules live in separator_setup.h.
#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "printers/printer_services.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tkr {

// What a Browse button asks the file chooser for.
struct SeparatorFileAsk {
  std::string title;
  std::string defaultExtension;
  std::vector<std::pair<std::string, std::string>> filters;  // text, pattern
};

class SeparatorSetupDialog : public QDialog {
 public:
  SeparatorSetupDialog(SeparatorSetup& setup, std::string settingsFolder, QWidget* parent = nullptr);

  // 1 after "Save / Exit" saved the setup, 0 for "Cancel".
  int DoModal();

  // The controls' values into the setup, and back.
  void TakeFields();
  void ShowFields();
  void OnSaveExit();
  void OnBrowse(int button);  // 1008, 1046, 1077, 1009, 1047, 1081
  void OnClear(int button);   // 1068, 1069, 1070, 1071
  void OnView(int button);    // 1400 to 1403

  // Seams: the file chooser (nullopt when nothing was chosen), the desktop's
  // "open" and the help file.
  std::function<std::optional<std::string>(const SeparatorFileAsk&)> chooseFile;
  std::function<void(const std::string& path)> openFile;
  std::function<void()> openHelp;
  // Off for a setup that is not the window's own (a monitored folder's
  // separator per file): Save / Exit then writes no separator settings file
  // and the caller keeps the record.
  bool saveFile = true;

  // The controls by their numbers (edits, check boxes and buttons).
  QLineEdit* Edit(int id) const { return edits_.at(id); }
  QCheckBox* Check(int id) const { return checks_.at(id); }
  QPushButton* ButtonOf(int id) const { return buttons_.at(id); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string* FieldOf(int button);

  SeparatorSetup& setup_;
  std::string settingsFolder_;
  std::map<int, QLineEdit*> edits_;
  std::map<int, QCheckBox*> checks_;
  std::map<int, QPushButton*> buttons_;
};

}  // namespace tkr
