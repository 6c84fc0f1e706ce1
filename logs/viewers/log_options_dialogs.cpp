/*
 * Two settings dialogs that edit option structs owned by the caller. Each constructor copies the
 * options into the controls, and the save method copies the controls back and writes an ini file
 * unless g_NoConfigs is set. A failed write leaves the dialog open. The log file dialog reads its
 * settings from disk first and can also start a clean-up, while the print log check dialog shows
 * the options just as they were handed in.
 */
#include "logs/viewers/log_options_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "logs/log_options.h"

namespace tkr {

// The options are held by reference, so they must outlive the dialog. LoadLogSetup is given that
// same struct before the controls are filled, so opening the dialog can already change the
// caller's values.
LogFileOptionsDialog::LogFileOptionsDialog(LogFileOptions& options, std::string settingsFolder,
                                           std::function<void(const LogFileOptions&)> runNow, QWidget* parent)
    : QDialog(parent), options_(options), folder_(std::move(settingsFolder)), runNow_(std::move(runNow)) {
  setWindowTitle("Log File Options");
  // Without log_setup.ini the boxes show "Days" and "Months".
  const bool loaded = LoadLogSetup(folder_, options_) == 0;
  auto* grid = new QGridLayout(this);
  clearMissing = new QCheckBox("Clear from log files that no longer exist every", this);
  scheduleCount = new QSpinBox(this);
  // The spin box clamps what it is given: a stored count of -5 shows as 0, and one above 1000000
  // shows as 1000000.
  scheduleCount->setRange(0, 1000000);
  scheduleUnit = new QComboBox(this);
  // The position in this list is the number that gets stored, from 0 for Minutes to 4 for Years,
  // so reordering the entries would change the meaning of saved settings.
  scheduleUnit->addItems({"Minutes", "Hours", "Days", "Months", "Years"});
  keepCleared = new QCheckBox("Keep a copy of all cleared files in logs folder", this);
  clearOlder = new QCheckBox("Clear files from log that are older than print time", this);
  ageCount = new QSpinBox(this);
  ageCount->setRange(0, 1000000);
  ageUnit = new QComboBox(this);
  // This list has its own numbering: Days is 0 here but 2 in the schedule list.
  ageUnit->addItems({"Days", "Months", "Years"});
  runStartup = new QCheckBox("Auto-run log cleanup on every startup", this);
  runMonitor = new QCheckBox("Auto-run log cleanup whilst monitoring", this);
  grid->addWidget(clearMissing, 0, 0);
  grid->addWidget(scheduleCount, 0, 1);
  grid->addWidget(scheduleUnit, 0, 2);
  grid->addWidget(keepCleared, 1, 0, 1, 3);
  grid->addWidget(clearOlder, 2, 0);
  grid->addWidget(ageCount, 2, 1);
  grid->addWidget(ageUnit, 2, 2);
  grid->addWidget(runStartup, 3, 0, 1, 3);
  grid->addWidget(runMonitor, 4, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  auto* run = new QPushButton("Run NOW!", this);
  auto* save = new QPushButton("&Save && Close", this);
  auto* close = new QPushButton("&Close", this);
  buttons->addWidget(run);
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(close);
  grid->addLayout(buttons, 5, 0, 1, 3);
  // Enter is "&Save && Close" with its checks, wherever the focus is; the
  // clean-up runs only from its own button.
  save->setDefault(true);
  run->setAutoDefault(false);
  close->setAutoDefault(false);
  connect(run, &QPushButton::clicked, this, [this] { RunNow(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveAndClose(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  const LogFileOptions& o = options_;
  clearMissing->setChecked(o.clearMissing);
  keepCleared->setChecked(o.keepCleared);
  clearOlder->setChecked(o.clearOlder);
  runStartup->setChecked(o.runStartup);
  runMonitor->setChecked(o.runMonitor);
  scheduleCount->setValue(o.scheduleCount);
  ageCount->setValue(o.ageCount);
  // A unit outside the list falls back as well: a stored 7 shows "Days" here, and "Months" in the
  // age box below.
  scheduleUnit->setCurrentIndex(loaded && o.scheduleUnit >= 0 && o.scheduleUnit < 5 ? o.scheduleUnit : 2);
  ageUnit->setCurrentIndex(loaded && o.ageUnit >= 0 && o.ageUnit < 3 ? o.ageUnit : 1);
}

// Starts from a fresh struct instead of options_, so a field without a control here would come
// back with its default.
LogFileOptions LogFileOptionsDialog::FromControls() const {
  LogFileOptions o;
  o.clearMissing = clearMissing->isChecked();
  o.keepCleared = keepCleared->isChecked();
  o.clearOlder = clearOlder->isChecked();
  o.runStartup = runStartup->isChecked();
  o.runMonitor = runMonitor->isChecked();
  o.scheduleCount = scheduleCount->value();
  o.ageCount = ageCount->value();
  o.scheduleUnit = scheduleUnit->currentIndex();
  o.ageUnit = ageUnit->currentIndex();
  return o;
}

void LogFileOptionsDialog::SaveAndClose() {
  // The caller's struct takes the new values before the file is written, so it holds them even
  // when the write fails and the dialog stays open.
  options_ = FromControls();
  // With g_NoConfigs set, nothing goes to disk, and the dialog still closes as accepted.
  if (!g_NoConfigs) {
    WriteResult w = SaveLogSetup(folder_, options_);
    if (!w) {
      // In service mode the message box is left out; the dialog stays open either way.
      if (!g_ServiceMode) ui::ShowMessage("Can't save to log_setup.ini file.\n" + w.error);
      return;
    }
  }
  accept();
}

// Uses the options on screen without writing them to the ini file. They do reach the caller's
// struct, and leaving with "&Close" afterwards does not take them back.
void LogFileOptionsDialog::RunNow() {
  options_ = FromControls();
  // Calling an empty std::function would throw, so a dialog built without a callback skips the
  // call.
  if (runNow_) runNow_(options_);
  ui::ShowMessage("Done");
}

PrintLogCheckOptionsDialog::PrintLogCheckOptionsDialog(PrintLogCheckOptions& options, std::string settingsFolder,
                                                       QWidget* parent)
    : QDialog(parent), options_(options), folder_(std::move(settingsFolder)) {
  setWindowTitle("Print Log Check Options");
  auto* layout = new QVBoxLayout(this);
  fileName = new QCheckBox("Check Filename", this);
  fileSize = new QCheckBox("Check File Size", this);
  createdDate = new QCheckBox("Check Created Date", this);
  modifiedDate = new QCheckBox("Check Modified Date", this);
  for (QCheckBox* box : {fileName, fileSize, createdDate, modifiedDate}) layout->addWidget(box);
  fileName->setChecked(options.checkFileName);
  fileSize->setChecked(options.checkFileSize);
  createdDate->setChecked(options.checkCreatedDate);
  modifiedDate->setChecked(options.checkModifiedDate);
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton("&Save/Exit", this);
  auto* cancel = new QPushButton("Cancel", this);
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, [this] { SaveAndExit(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The choices are gathered in a local copy, so both a failed write and "Cancel" leave the caller's
// options untouched.
void PrintLogCheckOptionsDialog::SaveAndExit() {
  PrintLogCheckOptions o;
  o.checkFileName = fileName->isChecked();
  o.checkFileSize = fileSize->isChecked();
  o.checkCreatedDate = createdDate->isChecked();
  o.checkModifiedDate = modifiedDate->isChecked();
  if (!g_NoConfigs) {
    WriteResult w = SavePrintLogCheckOptions(folder_, o);
    if (!w) {
      // The options on screen stay, so the user may try again.
      if (!g_ServiceMode) ui::ShowMessage("Can't open printlogcheck.ini file.\n" + w.error);
      return;
    }
  }
  // The caller sees the new choices from here on, once they are on disk or g_NoConfigs has ruled
  // out writing.
  options_ = o;
  accept();
}

}  // namespace tkr
