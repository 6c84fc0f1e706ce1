#pragma once
// "Scheduler" (dialog 142): the editor of the schedule entries and the
// scheduler's on/off switch. The time texts are built and read back by
// monitor/profiles/schedule_time.h and the list's rules live in
// monitor/profiles/schedule_table.h; this class only binds them to controls.
//
// The printer, file and folder choices go through replaceable choosers, so
// that tests and other front ends can answer them.
#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "monitor/profiles/monitor_setup_file.h"
#include "monitor/profiles/schedule_table.h"
#include "monitor/profiles/schedule_time.h"
#include "printers/printer_services.h"

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace tkr {


struct SchedulerChoosers {
  // The application's default printer (CUPS' default destination).
  std::function<std::string()> defaultPrinter;
  // The printer dialog; nullopt when cancelled.
  std::function<std::optional<std::string>(QWidget* parent)> choosePrinter;
  // The load-balancing dialog over `setup`: true on OK. Unset: no such
  // dialog, which counts as Cancel.
  std::function<bool(QWidget* parent, LoadBalancingSetup& setup)> editBalancing;
  // A file-open box (title, filter); "" when cancelled.
  std::function<std::string(QWidget* parent, const std::string& title, const std::string& filter)> openFile;
  // The folder chooser (title, prompt, start); "" when cancelled.
  std::function<std::string(QWidget* parent, const std::string& title, const std::string& prompt,
                            const std::string& start)>
      chooseFolder;

  // CUPS, the print setup dialog, Qt's file box and the program's folder chooser.
  static SchedulerChoosers Defaults();
};

class SchedulerSetup : public QDialog {
 public:
  explicit SchedulerSetup(QWidget* parent = nullptr, SchedulerChoosers choosers = SchedulerChoosers::Defaults());

  // Before DoModal: the rows to list. After IDOK: the rows listed.
  monitor::ScheduleTable m_Table;
  // "Activate Scheduler": a click takes the value at once.
  int m_bSchedulerOn = 0;
  // The radio buttons' last choice, kept between openings.
  int m_bOverwrite = 0;

  // IDOK (1) after "Save/Close", 0 after "&Cancel" or Escape.
  int DoModal();

  // The steps of the controls, callable by tests as by the controls.
  void OnInitDialog();
  void OnAdd();
  void OnUpdate();
  void OnDelete();
  void OnClearAll();
  void OnSelectRow(int row);
  void OnChangePrinter();
  void OnBalancingClicked();
  void OnBrowseJobFile();
  void OnBrowseScanDir();
  void OnBrowseJobPath();
  void OnBrowseMoveDir();
  void OnBrowsePrs();
  void OnSaveClose();

  // The controls (named "<kind><id>" for tests).
  QCheckBox* m_checkActivate;     // 1043
  QCalendarWidget* m_calendar;    // 1029
  QComboBox* m_comboWeekly;       // 1031
  QComboBox* m_comboMonthly;      // 1032
  QComboBox* m_comboOther;        // 1033
  QLabel* m_labelDays;            // 1248
  QLineEdit* m_editDays;          // 1249
  QLineEdit* m_editHour;          // 1035
  QLineEdit* m_editMinute;        // 1036
  QLineEdit* m_editScanDir;       // 1074
  QLineEdit* m_editJobFile;       // 1099
  QLineEdit* m_editJobPath;       // 1100
  QCheckBox* m_checkBalancing;    // 1088
  QLineEdit* m_editPrinter;       // 1038
  QLineEdit* m_editPrs;           // 1037
  QLineEdit* m_editMoveDir;       // 1075
  QRadioButton* m_radioOverwrite;  // 1195
  QRadioButton* m_radioRename;     // 1196
  QTableWidget* m_list;           // 1000

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The time text of the controls, or nullopt (with the refusal shown) when
  // the hour or minute field holds no valid number.
  std::optional<std::string> BuildTime();
  // The ten texts of the fields with the given time text.
  monitor::ScheduleRow RowOfFields(const std::string& time) const;
  // A field's text that the settings file cannot keep (";" or a line break):
  // refused, naming the field.
  bool FieldsStorable();
  void FillList();
  void ShowDaysField();
  void SetMoveType(bool overwrite);
  void ChooseBalancedPrinters();
  void ShowError(const std::string& text);

  SchedulerChoosers choosers_;
  LoadBalancingSetup balancing_;
  std::string balancedText_;  // the balanced-printers text of the fields
};


}  // namespace tkr
