#pragma once
// The option dialogs of a monitored folder: 193 "Triggers", 194 "Run Batch
// Script or EXE File", 209 "Extra Options", 210 "Zip/7-Zip & Rar Files
// Options", 227 "Disable Profile Options" and 242 "Merge PDF's". Each edits
// a record the caller loads before showing it and reads afterwards; DoModal
// returns 1 when saved and 0 when refused (the archive dialog's Cancel
// returns 2, which its callers store like a save). A text the packed option
// texts cannot keep is refused at Save, naming the field.
#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "monitor/setup/option_records.h"

class QCheckBox;
class QLineEdit;

namespace tkr::monitor {

// A file or folder chooser the tests replace: the chosen path, or nullopt.
using PathChooser = std::function<std::optional<std::string>(const std::string& title)>;

class TriggerOptionsDialog : public QDialog {
 public:
  TriggerOptionsDialog(TriggerOptionsRecord& record, QWidget* parent = nullptr);
  int DoModal();
  void Show();
  bool Take();  // false: refused with a message
  void OnSave();
  QCheckBox *sourceOn, *destOn, *sourceAbsolute, *destAbsolute, *fileTriggerOn;
  QLineEdit *sourceFile, *destFile;
  std::function<void()> openHelp;

 private:
  TriggerOptionsRecord& r_;
};

class RunScriptDialog : public QDialog {
 public:
  RunScriptDialog(RunScriptRecord& record, QWidget* parent = nullptr);
  int DoModal();
  void Show();
  bool Take();
  void OnSave();
  void OnBrowse(int entry);
  struct Row {
    QLineEdit *file, *params;
    QCheckBox *wait, *pass;
  };
  std::array<Row, 4> rows;
  PathChooser chooseFile;

 private:
  RunScriptRecord& r_;
};

class ExtraOptionsDialog : public QDialog {
 public:
  ExtraOptionsDialog(ExtraOptionsRecord& record, QWidget* parent = nullptr);
  int DoModal();
  void Show();
  bool Take();
  void OnSave();
  void OnBrowse();
  QCheckBox* dontUseSeparator;
  QLineEdit* replicationFile;
  PathChooser chooseFile;

 private:
  ExtraOptionsRecord& r_;
};

class ArchiveOptionsDialog : public QDialog {
 public:
  ArchiveOptionsDialog(ArchiveRecord& record, QWidget* parent = nullptr);
  int DoModal();
  void Show();
  bool Take();
  void OnSave();
  void OnCancel();
  void OnBrowse();
  QCheckBox *dontExtract, *dontDelete, *dontAdd, *dontCreateTemp;
  QLineEdit* unzipFolder;
  PathChooser chooseFolder;

 private:
  ArchiveRecord& r_;
};

class DisableProfileDialog : public QDialog {
 public:
  DisableProfileDialog(DisableRecord& record, QWidget* parent = nullptr);
  int DoModal();
  void Show();
  bool Take();
  void OnSave();
  QCheckBox *allTimes, *timed, *reenable;
  std::array<QLineEdit*, 3> from, to;

 private:
  DisableRecord& r_;
};

class MergePdfDialog : public QDialog {
 public:
  MergePdfDialog(MergeRecord& record, QWidget* parent = nullptr);
  int DoModal();
  void Show();
  void Take();
  QCheckBox *perSubfolder, *append;

 private:
  MergeRecord& r_;
};

}  // namespace tkr::monitor
