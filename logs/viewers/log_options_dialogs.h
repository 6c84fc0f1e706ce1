/*
 * Each dialog holds a reference to the caller's options, public controls to edit them, and the
 * settings folder for its ini file. Results come back through that reference, so the struct has to
 * live as long as the dialog.
 */
#pragma once
// Dialog 204 "Log File Options" and dialog 208 "Print Log Check Options".
#include <QDialog>
#include <functional>
#include <string>

#include "logs/log_services.h"

// Pointers need no more than these declarations, which spares users of this header the widget
// headers.
class QCheckBox;
class QComboBox;
class QSpinBox;

namespace tkr {

class LogFileOptionsDialog : public QDialog {
 public:
  // `runNow` runs the clean-up forced with the options on screen.
  LogFileOptionsDialog(LogFileOptions& options, std::string settingsFolder,
                       std::function<void(const LogFileOptions&)> runNow, QWidget* parent = nullptr);

  // A snapshot of the controls; it changes neither options_ nor the file.
  LogFileOptions FromControls() const;
  void SaveAndClose();  // "&Save && Close"
  void RunNow();        // "Run NOW!"

  // The constructor creates the controls with the dialog as parent, so Qt deletes them with it.
  QComboBox* ageUnit = nullptr;       // 1165
  QComboBox* scheduleUnit = nullptr;  // 1161
  QSpinBox* scheduleCount = nullptr;  // 1160
  QSpinBox* ageCount = nullptr;       // 1164
  QCheckBox* clearMissing = nullptr;  // 1159
  QCheckBox* keepCleared = nullptr;   // 1162
  QCheckBox* clearOlder = nullptr;    // 1163
  QCheckBox* runStartup = nullptr;    // 1168
  QCheckBox* runMonitor = nullptr;    // 1167

 private:
  LogFileOptions& options_;
  std::string folder_;
  std::function<void(const LogFileOptions&)> runNow_;
};

class PrintLogCheckOptionsDialog : public QDialog {
 public:
  // Reads no file: the boxes start from `options`.
  PrintLogCheckOptionsDialog(PrintLogCheckOptions& options, std::string settingsFolder, QWidget* parent = nullptr);
  void SaveAndExit();  // "&Save/Exit"

  QCheckBox* createdDate = nullptr;   // 1173
  QCheckBox* fileName = nullptr;      // 1170
  QCheckBox* fileSize = nullptr;      // 1171
  QCheckBox* modifiedDate = nullptr;  // 1172

 private:
  PrintLogCheckOptions& options_;
  std::string folder_;
};

}  // namespace tkr
