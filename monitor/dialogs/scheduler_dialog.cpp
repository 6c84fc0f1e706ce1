/*
 * Edits a table of scheduled print entries, with every control wired to a method that tests can
 * call as well. Data moves in a loop: OnSelectRow spreads a stored row over the fields, and OnAdd
 * and OnUpdate check the fields, build the time text, make a ten-text row and hand it to m_Table.
 * The list widget only mirrors m_Table, so row r of one must stay row r of the other. Balanced
 * printers are held twice, as slots in balancing_ and as text in balancedText_, and the methods
 * carry changes between the two. OnInitDialog must run before the dialog is used; DoModal does
 * this itself.
 */
#include "monitor/dialogs/scheduler_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTime>

#include "platform/ui/folder_chooser.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/program.h"
#include "core/string_table.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_box.h"
#include "printers/load_balancing.h"
#include "printers/load_balancing_dialog.h"
#include "printers/print_setup_dialog.h"
#include "printers/printer_settings_object.h"

namespace tkr {

namespace {

using monitor::ScheduleForm;
using monitor::ScheduleRow;

// A printer text equal to this value is treated as no choice, so it is not copied into slot 0 of
// the balancing setup.
constexpr const char* kNotSet = printers::PrinterSettingsObject::kNotSet;

// The controls hold QString while the table holds UTF-8 std::string; this and SetText are the
// crossing points for the line edits.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
void SetText(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

// The object name is the kind plus the id, for example "edit1035" for the hour field, and tests
// can find the control by it.
QLineEdit* MakeEdit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString("edit%1").arg(id));
  return edit;
}

QPushButton* MakeButton(QWidget* parent, int id, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString("button%1").arg(id));
  // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would then
  // press one of them.
  button->setAutoDefault(false);
  return button;
}

// Balancing needs at least two printers, and they must sit in slots 0 and 1; a printer in a later
// slot does not make up for a gap there.
bool HasFirstAndSecondPrinter(const LoadBalancingSetup& s) {
  return !s.slots[0].printer.empty() && !s.slots[1].printer.empty();
}

}  // namespace

// Each chooser turns its dialog's result into the plain value the scheduler expects, so that a
// cancelled choice leaves the field as it was.
SchedulerChoosers SchedulerChoosers::Defaults() {
  SchedulerChoosers c;
  c.defaultPrinter = [] { return spooler::SystemSpooler().GetDefaultDestination(); };
  c.choosePrinter = [](QWidget* parent) -> std::optional<std::string> {
    printers::PrinterSettingsObject printer;
    printer.CopyDefaultMfcPrinter2();
    // Kept for the case where the dialog is confirmed but yields an empty name; the default
    // printer's name is then returned.
    const std::string before = printer.GetPrinterName();
    bool ok = false;
    const auto chooser = printers::DialogChooser(parent, spooler::SystemSpooler());
    // ChoosePrinter hands back only a name, so the lambda notes on the way through whether the
    // user confirmed. If the lambda is never called, ok stays false and the choice counts as
    // cancelled.
    const std::string name = printer.ChoosePrinter(
        [&](const spooler::Block& mode, const spooler::Block& names) {
          auto choice = chooser(mode, names);
          ok = choice.ok;
          return choice;
        },
        false);
    if (!ok) return std::nullopt;
    return name.empty() ? before : name;
  };
  c.openFile = [](QWidget* parent, const std::string& title, const std::string& filter) {
    return QFileDialog::getOpenFileName(parent, QString::fromStdString(title), QString(),
                                        QString::fromStdString(filter))
        .toStdString();
  };
  // The balanced printers in the dialog the list's load-balancing command runs.
  c.editBalancing = [](QWidget* parent, LoadBalancingSetup& setup) { return EditBalancedPrinters(parent, setup) == 1; };
  c.chooseFolder = [](QWidget* parent, const std::string& title, const std::string& prompt,
                      const std::string& start) {
    FolderChooser chooser(title, prompt, start, parent);
    return chooser.DoModal() == 1 ? chooser.GetFolder() : std::string();
  };
  return c;
}

// Builds the controls and their connections but loads no data; that is left to OnInitDialog. The
// widgets are children of the dialog, which deletes them, so the raw member pointers stay valid as
// long as the dialog does.
SchedulerSetup::SchedulerSetup(QWidget* parent, SchedulerChoosers choosers)
    : QDialog(parent), choosers_(std::move(choosers)) {
  setObjectName("dialog142");
  setWindowTitle("Scheduler");
  auto* grid = new QGridLayout(this);

  m_checkActivate = new QCheckBox("Activate Scheduler", this);
  m_checkActivate->setObjectName("check1043");
  m_checkActivate->setToolTip("Activate scheduler.");
  grid->addWidget(m_checkActivate, 0, 0);

  m_calendar = new QCalendarWidget(this);
  m_calendar->setObjectName("calendar1029");
  grid->addWidget(m_calendar, 1, 0, 4, 1);

  // The blank first item means "not chosen", so a weekday's combo index is its number plus one.
  // BuildTime subtracts that one and OnSelectRow adds it back.
  const auto weekdayBox = [this](int id) {
    auto* box = new QComboBox(this);
    box->setObjectName(QString("combo%1").arg(id));
    box->addItem("");
    for (const char* day : monitor::ScheduleWeekdays()) box->addItem(day);
    return box;
  };
  m_comboWeekly = weekdayBox(1031);
  m_comboMonthly = weekdayBox(1032);
  m_comboOther = new QComboBox(this);
  m_comboOther->setObjectName("combo1033");
  // The order is fixed: BuildTime and OnSelectRow use the indexes 1, 2 and 3, and ShowDaysField
  // compares the text "Every n Days". Changing an item means changing those places too.
  m_comboOther->addItems({"", "Every Day", "Every n Days", "Every Hour"});
  grid->addWidget(new QLabel("Weekly on a", this), 1, 1);
  grid->addWidget(m_comboWeekly, 1, 2);
  grid->addWidget(new QLabel("Every Month on a", this), 2, 1);
  grid->addWidget(m_comboMonthly, 2, 2);
  grid->addWidget(new QLabel("Other", this), 3, 1);
  grid->addWidget(m_comboOther, 3, 2);
  m_labelDays = new QLabel("n Days:", this);
  m_labelDays->setObjectName("label1248");
  m_editDays = MakeEdit(this, 1249);
  grid->addWidget(m_labelDays, 3, 3);
  grid->addWidget(m_editDays, 3, 4);

  auto* timeRow = new QHBoxLayout;
  m_editHour = MakeEdit(this, 1035);
  m_editMinute = MakeEdit(this, 1036);
  timeRow->addWidget(new QLabel("Time:", this));
  timeRow->addWidget(m_editHour);
  timeRow->addWidget(new QLabel(":", this));
  timeRow->addWidget(m_editMinute);
  grid->addLayout(timeRow, 4, 1, 1, 2);

  // The next free grid row, shared by fieldRow and the direct addWidget calls below; whatever
  // fills a row must also advance it, or two rows overlap.
  int row = 5;
  const auto fieldRow = [&](const char* label, QLineEdit* edit, QPushButton* button) {
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(edit, row, 1, 1, 3);
    if (button) grid->addWidget(button, row, 4);
    ++row;
  };
  m_editScanDir = MakeEdit(this, 1074);
  auto* browseScan = MakeButton(this, 1010, "&Browse");
  fieldRow("Scan Dir:", m_editScanDir, browseScan);
  m_editJobFile = MakeEdit(this, 1099);
  m_editJobFile->setToolTip("Use saved job list.");
  auto* browseJob = MakeButton(this, 1008, "&Browse");
  browseJob->setToolTip("Browse for .job list file");
  fieldRow("Job File:", m_editJobFile, browseJob);
  m_editJobPath = MakeEdit(this, 1100);
  auto* browsePath = MakeButton(this, 1009, "&Browse");
  fieldRow("Directory:", m_editJobPath, browsePath);
  m_checkBalancing = new QCheckBox("Enable printer load balancing", this);
  m_checkBalancing->setObjectName("check1088");
  grid->addWidget(m_checkBalancing, row++, 0, 1, 2);
  m_editPrinter = MakeEdit(this, 1038);
  auto* change = MakeButton(this, 1027, "Change");
  change->setToolTip("Choose printer.");
  fieldRow("Printer:", m_editPrinter, change);
  m_editPrs = MakeEdit(this, 1037);
  auto* browsePrs = MakeButton(this, 1034, "&Browse");
  fieldRow("prs file:", m_editPrs, browsePrs);
  m_editMoveDir = MakeEdit(this, 1075);
  m_editMoveDir->setPlaceholderText("(Move to folder after print)");
  auto* browseMove = MakeButton(this, 1011, "&Browse");
  fieldRow("Move:", m_editMoveDir, browseMove);
  m_radioOverwrite = new QRadioButton("Overwrite Old", this);
  m_radioOverwrite->setObjectName("radio1195");
  m_radioRename = new QRadioButton("Rename Old", this);
  m_radioRename->setObjectName("radio1196");
  grid->addWidget(m_radioOverwrite, row, 1);
  grid->addWidget(m_radioRename, row++, 2);

  auto* add = MakeButton(this, 1023, "&Add to list");
  add->setToolTip("Add settings to list.");
  auto* del = MakeButton(this, 1024, "&Delete from list");
  del->setToolTip("Delete selected item.");
  grid->addWidget(add, row, 1);
  grid->addWidget(del, row++, 2);

  // The ten columns follow the order of the texts in a ScheduleRow, as RowOfFields writes them. A
  // new column also needs a heading, a width and the loops that count to 10.
  m_list = new QTableWidget(0, 10, this);
  m_list->setObjectName("list1000");
  m_list->setHorizontalHeaderLabels({"Time", "JobFile", "Printer", "Job Path", "Printer Settings File",
                                     "Balancing", "Balanced Printers", "Scan Directory", "Move Directory",
                                     "Move Type"});
  static constexpr int kWidths[] = {135, 120, 90, 100, 200, 80, 200, 200, 200, 60};
  for (int c = 0; c < 10; ++c) m_list->setColumnWidth(c, kWidths[c]);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  // Dragging a heading changes only the visual order. Items are still addressed by logical column,
  // so FillList and OnUpdate are not affected.
  m_list->horizontalHeader()->setSectionsMovable(true);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_list->setToolTip(
      "Use Add button to add settings to this list, to delete select item and click delete button.");
  grid->addWidget(m_list, row++, 0, 1, 5);

  auto* buttons = new QHBoxLayout;
  auto* clear = MakeButton(this, 1042, "Clear All");
  clear->setToolTip("Clear all");
  auto* save = MakeButton(this, 1022, "Save/Close");
  save->setToolTip("Save && Close");
  auto* cancel = MakeButton(this, 1021, "&Cancel");
  cancel->setToolTip("Cancel");
  buttons->addWidget(clear);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, row, 0, 1, 5);

  // The clicked signal comes from the user and not from setChecked, so OnInitDialog can set the
  // box without running this handler. The same holds for the balancing box and the two radio
  // buttons.
  connect(m_checkActivate, &QCheckBox::clicked, this, [this](bool on) { m_bSchedulerOn = on ? 1 : 0; });
  connect(m_comboOther, &QComboBox::currentIndexChanged, this, [this] { ShowDaysField(); });
  connect(browseScan, &QPushButton::clicked, this, [this] { OnBrowseScanDir(); });
  connect(browseJob, &QPushButton::clicked, this, [this] { OnBrowseJobFile(); });
  connect(browsePath, &QPushButton::clicked, this, [this] { OnBrowseJobPath(); });
  connect(browsePrs, &QPushButton::clicked, this, [this] { OnBrowsePrs(); });
  connect(browseMove, &QPushButton::clicked, this, [this] { OnBrowseMoveDir(); });
  connect(change, &QPushButton::clicked, this, [this] { OnChangePrinter(); });
  connect(m_checkBalancing, &QCheckBox::clicked, this, [this] { OnBalancingClicked(); });
  connect(m_radioOverwrite, &QRadioButton::clicked, this, [this] { SetMoveType(true); });
  connect(m_radioRename, &QRadioButton::clicked, this, [this] { SetMoveType(false); });
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(clear, &QPushButton::clicked, this, [this] { OnClearAll(); });
  connect(save, &QPushButton::clicked, this, [this] { OnSaveClose(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  // Emptying the list reports row -1 as the current one, which is skipped here. Arrow keys change
  // the current cell too, so moving through the list also loads the fields.
  connect(m_list, &QTableWidget::currentCellChanged, this, [this](int r) {
    if (r >= 0) OnSelectRow(r);
  });
  connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName("menu168");
    menu.addAction("Delete", this, [this] { OnDelete(); });
    menu.addAction("Update", this, [this] { OnUpdate(); });
    // The position arrives in viewport coordinates, so it is mapped from the viewport; mapping
    // from the table itself would shift the menu by the headers.
    menu.exec(m_list->viewport()->mapToGlobal(at));
  });
}

// Reloads the controls at every opening. Adding, deleting and clearing change m_Table at once and
// Cancel does not put the rows back, so the caller must go by the result before using them.
int SchedulerSetup::DoModal() {
  OnInitDialog();
  return exec() == 1 ? 1 : 0;
}

// Most fields return to a starting value at each opening, but a job path already present is kept,
// as are the move type and the scan, prs and move fields.
void SchedulerSetup::OnInitDialog() {
  m_checkActivate->setChecked(m_bSchedulerOn != 0);
  FillList();
  const QTime now = QTime::currentTime();
  m_calendar->setSelectedDate(QDate::currentDate());
  // Pads to two digits, so 7 becomes "07".
  SetText(m_editHour, QString::asprintf("%.2d", now.hour()).toStdString());
  SetText(m_editMinute, QString::asprintf("%.2d", now.minute()).toStdString());
  m_comboWeekly->setCurrentIndex(0);
  m_comboMonthly->setCurrentIndex(0);
  m_comboOther->setCurrentIndex(0);
  SetText(m_editDays, "14");
  // Called directly because the combo sends no change signal when its index was already 0, as at
  // the first opening.
  ShowDaysField();
  SetText(m_editPrinter, choosers_.defaultPrinter ? choosers_.defaultPrinter() : std::string());
  m_editJobFile->clear();
  if (m_editJobPath->text().isEmpty()) SetText(m_editJobPath, monitor::kOptionalJobPath);
  SetMoveType(m_bOverwrite != 0);
}

// Rebuilds the list from m_Table in table order, which is what lets the other methods use a list
// row as a table index. The rebuild drops the selection, so a caller must read the selected rows
// beforehand.
void SchedulerSetup::FillList() {
  m_list->setRowCount(0);
  for (const auto& row : m_Table.Rows()) {
    const int r = m_list->rowCount();
    m_list->insertRow(r);
    for (int c = 0; c < 10; ++c) m_list->setItem(r, c, new QTableWidgetItem(QString::fromStdString(row[c])));
  }
}

void SchedulerSetup::ShowDaysField() {
  const bool shown = m_comboOther->currentText() == "Every n Days";
  m_labelDays->setVisible(shown);
  m_editDays->setVisible(shown);
}

// Keeps the flag and both radio buttons in step. The flag is what RowOfFields stores, so setting a
// button alone would not change the saved move type.
void SchedulerSetup::SetMoveType(bool overwrite) {
  m_bOverwrite = overwrite ? 1 : 0;
  m_radioOverwrite->setChecked(overwrite);
  m_radioRename->setChecked(!overwrite);
}

void SchedulerSetup::ShowError(const std::string& text) {
  ui::ShowMessage({text, LoadString(str::kErrorCaption), ui::Buttons::Ok, ui::Icon::Error});
}

// Turns the controls into a time text. When several combos are set, the monthly choice wins over
// the weekly one, and the weekly one over "Other". With none set, the form stays as ScheduleTime
// starts out.
std::optional<std::string> SchedulerSetup::BuildTime() {
  monitor::ScheduleTime t;
  std::string error;
  // The hour may be at most 23 and the minute at most 59. A bad hour stops the check, so only one
  // error is shown at a time.
  if (!monitor::ReadClockField(Text(m_editHour), 23, "hour (Time)", t.hour, error) ||
      !monitor::ReadClockField(Text(m_editMinute), 59, "minute (Time)", t.minute, error)) {
    ShowError(error);
    return std::nullopt;
  }
  const QDate date = m_calendar->selectedDate();
  // The calendar date goes along with every form; whether the text uses it is decided by
  // BuildScheduleTime.
  t.day = date.day(), t.month = date.month(), t.year = date.year();
  if (m_comboMonthly->currentIndex() > 0) {
    t.form = ScheduleForm::kMonthly;
    t.weekday = m_comboMonthly->currentIndex() - 1;
  } else if (m_comboWeekly->currentIndex() > 0) {
    t.form = ScheduleForm::kWeekly;
    t.weekday = m_comboWeekly->currentIndex() - 1;
  } else if (m_comboOther->currentIndex() == 1) {
    t.form = ScheduleForm::kEveryDay;
  } else if (m_comboOther->currentIndex() == 3) {
    t.form = ScheduleForm::kEveryHour;
  } else if (m_comboOther->currentIndex() == 2) {
    t.form = ScheduleForm::kEveryNDays;
    // Text that is not a number reads as 0 and becomes 1, while "250" becomes 99. The result is
    // written back so that the user sees the interval really used.
    t.days = std::clamp(m_editDays->text().trimmed().toInt(), 1, 99);
    SetText(m_editDays, std::to_string(t.days));
  }
  return monitor::BuildScheduleTime(t);
}

// Checks the six free-text fields and stops at the first bad one, so a path such as "/scan/a;b" is
// refused before a row is built. OnAdd and OnUpdate must both call it before they touch m_Table.
bool SchedulerSetup::FieldsStorable() {
  const std::pair<const char*, QLineEdit*> fields[] = {
      {"Job File", m_editJobFile}, {"Printer", m_editPrinter}, {"Directory", m_editJobPath},
      {"prs file", m_editPrs},     {"Scan Dir", m_editScanDir}, {"Move", m_editMoveDir}};
  for (const auto& [name, edit] : fields) {
    const std::string text = Text(edit);
    if (text.find_first_of(";\r\n") != std::string::npos) {
      ShowError(std::string("The field \"") + name +
                "\" may not hold \";\" or a line break: the schedule could not store it.");
      return false;
    }
  }
  return true;
}

// The order here is the storage order and must match the column headings. Flags are stored as
// text: balancing as "1" or "0", the move type as "1" for overwrite and "2" for rename.
ScheduleRow SchedulerSetup::RowOfFields(const std::string& time) const {
  return {time,
          Text(m_editJobFile),
          Text(m_editPrinter),
          Text(m_editJobPath),
          Text(m_editPrs),
          m_checkBalancing->isChecked() ? "1" : "0",
          balancedText_,
          Text(m_editScanDir),
          Text(m_editMoveDir),
          m_bOverwrite ? "1" : "2"};
}

void SchedulerSetup::OnAdd() {
  if (!FieldsStorable()) return;
  const auto time = BuildTime();
  if (!time) return;
  // Settled before RowOfFields runs, since that reads both the box and balancedText_. With fewer
  // than two printers the entry is stored as unbalanced and the box is unticked to show it.
  if (m_checkBalancing->isChecked() && HasFirstAndSecondPrinter(balancing_)) {
    balancedText_ = ToBalancedPrintersString(balancing_);
  } else {
    balancedText_.clear();
    m_checkBalancing->setChecked(false);
  }
  // Add answers with the reason for a refusal, or an empty text when the row was taken. After a
  // refusal the list is not rebuilt, so the user's selection survives.
  const std::string refused = m_Table.Add(RowOfFields(*time));
  if (!refused.empty()) {
    ShowError(refused);
    return;
  }
  FillList();
}

void SchedulerSetup::OnUpdate() {
  const int row = m_list->currentRow();
  // The current row can stay current after it was deselected, for instance by a Ctrl+click, so the
  // selection is checked as well; otherwise an unmarked row would be overwritten.
  if (row < 0 || !m_list->selectionModel()->isRowSelected(row, {})) return;
  if (!FieldsStorable()) return;
  const auto time = BuildTime();
  if (!time) return;
  m_Table.Update(row, RowOfFields(*time));
  // The cells are copied back from m_Table rather than from the fields, so the list shows what is
  // stored. Changing them in place also keeps the selection, which FillList would drop.
  for (int c = 0; c < 10; ++c)
    m_list->item(row, c)->setText(QString::fromStdString(m_Table.Rows()[row][c]));
}

// Reached from the button, the context menu and the Delete key; with nothing selected it does
// nothing. The row numbers are collected first because FillList discards the selection.
void SchedulerSetup::OnDelete() {
  std::vector<int> rows;
  for (const auto& index : m_list->selectionModel()->selectedRows()) rows.push_back(index.row());
  if (rows.empty()) return;
  m_Table.Delete(rows);
  FillList();
}

void SchedulerSetup::OnClearAll() {
  m_Table.Clear();
  FillList();
}

// The reverse of RowOfFields. It changes only controls and balancing state, never m_Table, so the
// reference to the row stays valid throughout.
void SchedulerSetup::OnSelectRow(int r) {
  if (r < 0 || r >= m_Table.Count()) return;
  const ScheduleRow& row = m_Table.Rows()[r];
  const QDate cal = m_calendar->selectedDate();
  // The calendar's current date is passed to the parser as the starting date.
  monitor::ScheduleTime start;
  start.day = cal.day(), start.month = cal.month(), start.year = cal.year();
  const monitor::ScheduleTime t = monitor::ParseScheduleTime(row[monitor::kSchedTime], start);
  // Each combo not used by the row's form goes back to 0. Otherwise a leftover monthly choice
  // would win in BuildTime the next time the entry is saved.
  m_comboMonthly->setCurrentIndex(t.form == ScheduleForm::kMonthly ? t.weekday + 1 : 0);
  m_comboWeekly->setCurrentIndex(t.form == ScheduleForm::kWeekly ? t.weekday + 1 : 0);
  m_comboOther->setCurrentIndex(t.form == ScheduleForm::kEveryDay     ? 1
                                : t.form == ScheduleForm::kEveryNDays ? 2
                                : t.form == ScheduleForm::kEveryHour  ? 3
                                                                      : 0);
  if (t.form == ScheduleForm::kEveryNDays) SetText(m_editDays, std::to_string(t.days));
  ShowDaysField();
  // Only these two forms move the calendar; for the repeating weekday, daily and hourly forms the
  // user's selected date stays.
  if (t.form == ScheduleForm::kOnce || t.form == ScheduleForm::kEveryNDays)
    m_calendar->setSelectedDate(QDate(t.year, t.month, t.day));
  SetText(m_editHour, QString::asprintf("%.2d", t.hour).toStdString());
  SetText(m_editMinute, QString::asprintf("%.2d", t.minute).toStdString());
  SetText(m_editJobFile, row[monitor::kSchedJobFile]);
  SetText(m_editPrinter, row[monitor::kSchedPrinter]);
  SetText(m_editJobPath, row[monitor::kSchedJobPath]);
  SetText(m_editPrs, row[monitor::kSchedPrs]);
  balancedText_ = row[monitor::kSchedBalanced];
  SetText(m_editScanDir, row[monitor::kSchedScanDir]);
  SetText(m_editMoveDir, row[monitor::kSchedMoveDir]);
  const bool balancing = std::atoi(row[monitor::kSchedBalancing].c_str()) != 0;
  m_checkBalancing->setChecked(balancing);
  // Slot 0 is filled from the row's own printer and prs texts first, and the balanced-printers
  // text is read in after that; ChooseBalancedPrinters keeps the same order.
  if (balancing) {
    if (row[monitor::kSchedPrinter] != kNotSet) {
      balancing_.slots[0].printer = row[monitor::kSchedPrinter];
      balancing_.slots[0].settingsFile = row[monitor::kSchedPrs];
    }
    FromBalancedPrintersString(balancedText_, balancing_);
  }
  SetMoveType(row[monitor::kSchedMoveType] == "1");
}

// Starts the balancing dialog from what the fields show: a printer or prs file typed there goes
// into slot 0, while an empty field leaves the slot as it was.
void SchedulerSetup::ChooseBalancedPrinters() {
  const std::string printer = Text(m_editPrinter);
  if (!printer.empty() && printer != kNotSet) balancing_.slots[0].printer = printer;
  if (!m_editPrs->text().isEmpty()) balancing_.slots[0].settingsFile = Text(m_editPrs);
  if (!balancedText_.empty()) FromBalancedPrintersString(balancedText_, balancing_);
  // The dialog works on a copy, so edits made before a cancel never reach balancing_.
  LoadBalancingSetup edited = balancing_;
  if (choosers_.editBalancing && choosers_.editBalancing(this, edited)) {
    balancing_ = edited;
    SetText(m_editPrinter, balancing_.slots[0].printer);
    SetText(m_editPrs, balancing_.slots[0].settingsFile);
    balancedText_ = ToBalancedPrintersString(balancing_);
    return;
  }
  const auto& s = balancing_.slots;
  // After a cancel the box may stay ticked only if a usable setup was already there: printers in
  // slots 0 and 1, and a queue limit other than 0 in slot 0.
  if (s[0].printer.empty() || s[0].queueLimit == 0 || s[1].printer.empty()) {
    m_checkBalancing->setChecked(false);
    balancedText_.clear();
  }
}

// While balancing is on, the printer field shows slot 0, so a change has to go through the
// balancing dialog to keep the field and the slots together.
void SchedulerSetup::OnChangePrinter() {
  if (m_checkBalancing->isChecked()) {
    ChooseBalancedPrinters();
    return;
  }
  if (!choosers_.choosePrinter) return;
  if (const auto name = choosers_.choosePrinter(this)) SetText(m_editPrinter, *name);
}

void SchedulerSetup::OnBalancingClicked() {
  if (m_checkBalancing->isChecked()) {
    ChooseBalancedPrinters();
  } else {
    // Only the text is dropped. The slots in balancing_ remain, so ticking the box again offers
    // the same printers.
    balancedText_.clear();
  }
}

void SchedulerSetup::OnBrowseJobFile() {
  if (!choosers_.openFile) return;
  const std::string file = choosers_.openFile(this, "Open Job File", "Job lists (*.job *.jobx)");
  if (file.empty()) return;
  SetText(m_editJobFile, file);
  // Browsing for a job file clears the scan directory, and OnBrowseScanDir clears the job file, so
  // a browse leaves just one source set. A cancelled browse returns earlier and clears neither.
  m_editScanDir->clear();
}

void SchedulerSetup::OnBrowseScanDir() {
  if (!choosers_.chooseFolder) return;
  const std::string folder = choosers_.chooseFolder(this, "Drive or Directory where files are located..",
                                                    "Please choose your drive to load documents from...", "");
  if (folder.empty()) return;
  SetText(m_editScanDir, folder);
  m_editJobFile->clear();
}

void SchedulerSetup::OnBrowseJobPath() {
  if (!choosers_.chooseFolder) return;
  const std::string folder = choosers_.chooseFolder(this, "Drive or Directory where files are located..",
                                                    "Please choose your drive to load documents from...", "");
  if (!folder.empty()) SetText(m_editJobPath, folder);
}

void SchedulerSetup::OnBrowseMoveDir() {
  if (!choosers_.chooseFolder) return;
  const std::string folder = choosers_.chooseFolder(this, "Drive or Directory where files are to be moved to..",
                                                    "Please choose your drive...", "");
  if (!folder.empty()) SetText(m_editMoveDir, folder);
}

void SchedulerSetup::OnBrowsePrs() {
  if (!choosers_.openFile) return;
  const std::string file =
      choosers_.openFile(this, "Please locate prs file (printer settings file)", "Printer settings (*.prs)");
  if (!file.empty()) SetText(m_editPrs, file);
}

void SchedulerSetup::OnSaveClose() { done(1); }

// Receives the keys that the focused control did not use itself; an edit field handles Delete on
// its own, so deleting a character does not delete a row.
void SchedulerSetup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {
    OnDelete();
    return;
  }
  // Swallowed so that Enter in a field cannot press a default button and close the dialog. Other
  // keys go on to QDialog, where Escape rejects the dialog and DoModal returns 0.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

}  // namespace tkr
