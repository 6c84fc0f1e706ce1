/*
 * Builds two modal Qt dialogs and carries data between their controls and the editor object each
 * holds as editor_. DoModal() opens the editor, fills the lists and runs the event loop. Commands
 * that need typed text copy the controls into the editor with TakeFields(), call the editor and
 * show the reason it returns if it refuses; on success the lists are rebuilt from the editor's
 * data. Picking a row goes the other way: the editor loads the row and ShowFields() writes its
 * values to the controls. List row numbers double as editor indices, so a change of order or count
 * must be followed by a refill.
 */
#include "filelist/dialogs/profile_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "core/message_box.h"
#include "platform/spooler/spooler.h"
#include "printers/print_setup_dialog.h"
#include "printers/printer_settings_object.h"

namespace tkr {

namespace {

// Qt reads and writes std::string as UTF-8, so Q() and S() are inverse and keep non-ASCII names
// intact.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

// Takes the result of an editor call as it comes: an empty text means success and shows nothing,
// so callers need no test before calling.
void Tell(const std::string& text) {
  if (!text.empty()) ui::ShowMessage(ui::MessageRequest{text, "Tarnwick Rovadididi", ui::Buttons::Ok, ui::Icon::Warning});
}

// The owner becomes the Qt parent and deletes the control. The object name carries the control
// number, e.g. "edit1251", so the control can be found with findChild().
QLineEdit* Edit(QWidget* owner, int id, const char* tip = nullptr) {
  auto* e = new QLineEdit(owner);
  e->setObjectName(QString("edit%1").arg(id));
  if (tip) e->setToolTip(tip);
  return e;
}

QPushButton* Button(QWidget* owner, int id, const char* text) {
  auto* b = new QPushButton(text, owner);
  b->setObjectName(QString("button%1").arg(id));
  // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter in an
  // edit field would click one of them.
  b->setAutoDefault(false);
  return b;
}

QTreeWidget* List(QWidget* owner, int id, const std::vector<std::pair<const char*, int>>& columns) {
  auto* list = new QTreeWidget(owner);
  list->setObjectName(QString("list%1").arg(id));
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Dragging a header section changes only the visual order. Column indices stay logical, so
  // SetRow() still writes each text under its own heading.
  list->header()->setSectionsMovable(true);
  QStringList names;
  for (auto& [name, width] : columns) names << name;
  list->setHeaderLabels(names);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) list->setColumnWidth(i, columns[i].second);
  // This policy makes the list emit customContextMenuRequested, the signal that AddPopup()
  // connects to.
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  return list;
}

// Rows come in the order Qt reports the selection, which need not be ascending; callers that want
// one row take the smallest.
std::vector<int> SelectedRows(QTreeWidget* list) {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : list->selectedItems()) rows.push_back(list->indexOfTopLevelItem(item));
  return rows;
}

void SetRow(QTreeWidget* list, int row, const std::vector<std::string>& texts) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  // A missing row is appended at the end, whatever its number, so a cleared list has to be filled
  // in ascending order from 0.
  if (!item) item = new QTreeWidgetItem(list);
  for (int c = 0; c < static_cast<int>(texts.size()); ++c) item->setText(c, Q(texts[c]));
}

// Pop-up menu 220 on a list, each entry running its command on that list.
void AddPopup(QWidget* owner, QTreeWidget* list, std::function<void(int)> run) {
  // The owner is the connection's context object, so the handler is disconnected when the dialog
  // goes away. Both captures are copies, since the handler outlives this call.
  QObject::connect(list, &QWidget::customContextMenuRequested, owner, [list, run](const QPoint& at) {
    QMenu menu(list);
    menu.setObjectName("menu220");
    // The position in this array is the command number passed to run: 0 up, 1 down, 2 delete, 3
    // update. The part after the tab is only displayed as a key hint; the real keys are QShortcut
    // objects made in the dialogs' constructors.
    const char* names[] = {"Move Up\tALT+A", "Move Down\tALT+Z", "Delete", "Update"};
    for (int i = 0; i < 4; ++i) QObject::connect(menu.addAction(names[i]), &QAction::triggered, [run, i] { run(i); });
    // exec() blocks until the menu closes, so the menu can live on the stack while its entries
    // run. The position arrives in viewport coordinates and has to be mapped to the screen.
    menu.exec(list->viewport()->mapToGlobal(at));
  });
}

const char* kMatchTip =
    "Enter part of the filename to match, e.g. _A4\n"
    "Several matches separated by a pipe, e.g. _A4|_A5\n"
    "A match that must not be in the filename starts with !, e.g. !_A4\n"
    "e.g. _!A4 matches filenames containing _!A4\n"
    "e.g. _!A4|!_A5";
const char* kActionTip =
    "The action for matching files, one of:\n"
    "printer name followed by .printer e.g. HP LaserJet.printer\n"
    "a printer settings file e.g. /home/me/a4.prs\n"
    "a tray file e.g. /home/me/tray2.tra\n"
    "a processing file e.g. /home/me/stamp.pro\n"
    "portrait.paperorientation or landscape.paperorientation\n"
    "bw.papercolor or color.papercolor\n"
    "a number followed by .paperscale, .papersize or .papercopies e.g. 2.papercopies\n"
    "simplex.paperduplex, horizontal.paperduplex or vertical.paperduplex";

// A COLORREF keeps red in the lowest byte, the reverse of the usual #rrggbb notation: 0x992211
// gives red 0x11, green 0x22, blue 0x99, which is #112299.
QColor FromColorRef(int ref) { return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); }
// Inverse of FromColorRef(): red 0x11, green 0x22 and blue 0x99 give 0x992211. Alpha is dropped.
int ToColorRef(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace

// ---------------------------------------------------------------- 225

ProfilingSetupDialog::ProfilingSetupDialog(ProfilingSetup& table, QWidget* parent)
    : QDialog(parent), editor_(table) {
  setWindowTitle("Profiling Files Setup");
  setObjectName("dialog225");
  auto* grid = new QGridLayout;
  // Current grid row. It is advanced with r++ on the last widget of a row, so a new control on an
  // existing row must be added before that call.
  int r = 0;
  m_editTitle = Edit(this, 1251, "Enter a name for the profile that will appear in the menu drop down, e.g. Weekend Job");
  grid->addWidget(new QLabel("Profile name:", this), r, 0);
  grid->addWidget(m_editTitle, r++, 1);
  m_editJobFile = Edit(this, 1253,
                       "Load a .job file from the profile menu when activated\nsee the help on .job files for "
                       "creating .job files e.g. /home/me/list.job");
  auto* browseJob = Button(this, 1008, "&Browse");
  grid->addWidget(new QLabel("Job list file to load:", this), r, 0);
  grid->addWidget(m_editJobFile, r, 1);
  grid->addWidget(browseJob, r++, 2);
  m_buttonColor = Button(this, 1025, "");
  grid->addWidget(new QLabel("Background color:", this), r, 0);
  grid->addWidget(m_buttonColor, r++, 1);
  m_editMatch = Edit(this, 1254, kMatchTip);
  grid->addWidget(new QLabel("Part filename match:", this), r, 0);
  grid->addWidget(m_editMatch, r++, 1);
  m_editAction = Edit(this, 1267, kActionTip);
  auto* browseAction = Button(this, 1009, "&Browse");
  grid->addWidget(new QLabel("Action file:", this), r, 0);
  grid->addWidget(m_editAction, r, 1);
  grid->addWidget(browseAction, r++, 2);
  m_editPrinter = Edit(this, 1026,
                       "Enter the printer name or browse to the printer,\nNote: if no printer is specified then it "
                       "will use default printer set.");
  auto* printerButton = Button(this, 1010, "&Printer");
  grid->addWidget(new QLabel("Printer:", this), r, 0);
  grid->addWidget(m_editPrinter, r, 1);
  grid->addWidget(printerButton, r++, 2);
  auto* addAction = Button(this, 1269, "&Add action to list below");
  grid->addWidget(addAction, r++, 1);
  m_listActions = List(this, 1268, {{"Filename Match", 150}, {"Action", 180}, {"Printer", 220}});
  m_listActions->setStyleSheet("QTreeWidget { color: #112299; }");  // 0x992211 as a COLORREF
  grid->addWidget(new QLabel("Actions list for current profile", this), r++, 0, 1, 3);
  grid->addWidget(m_listActions, r++, 0, 1, 3);
  auto* addProfile = Button(this, 1023, "&Add profile above && actions to all current profiles below");
  grid->addWidget(addProfile, r++, 0, 1, 3);
  m_listProfiles = List(this, 1000,
                        {{"Profile Name", 180}, {"Job File", 180}, {"Filename Matches", 160}, {"Actions", 160},
                         {"Printers", 160}, {"Color", 100}});
  grid->addWidget(new QLabel("Current profiles", this), r++, 0, 1, 3);
  grid->addWidget(m_listProfiles, r++, 0, 1, 3);
  auto* save = Button(this, 1061, "Save/E&xit");
  auto* cancel = Button(this, 2, "Cancel");
  grid->addWidget(save, r, 1);
  grid->addWidget(cancel, r, 2);
  setLayout(grid);

  connect(browseJob, &QPushButton::clicked, this, [this] {
    QString f = QFileDialog::getOpenFileName(this, "Open .job, .aob file to print", QString(),
                                             "*.job (*.job);;*.aob (*.aob);;All Files *.* (*)");
    // The file dialog returns an empty string when it is cancelled, and the text already in the
    // field is then kept.
    if (!f.isEmpty()) m_editJobFile->setText(f);
  });
  connect(browseAction, &QPushButton::clicked, this, [this] {
    QString f = QFileDialog::getOpenFileName(this, "Open .prs or printer command file to print", QString(),
                                             "*.prs;*.tra;*.printer;*.paper*;*.pro;*.ppp "
                                             "(*.prs *.tra *.printer *.paper* *.pro *.ppp)");
    if (!f.isEmpty()) m_editAction->setText(f);
  });
  // Held in a member so that a caller can put another function in its place after construction.
  // The settings object lives only for this call; just the printer name is taken from it.
  choosePrinter = [this] {
    printers::PrinterSettingsObject temporary;
    temporary.ChoosePrinter(printers::DialogChooser(this, spooler::SystemSpooler()), false);
    return temporary.GetPrinterName();
  };
  connect(printerButton, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a choosePrinter that has been reset makes the
    // button do nothing.
    if (choosePrinter) m_editPrinter->setText(Q(choosePrinter()));
  });
  connect(m_buttonColor, &QPushButton::clicked, this, [this] { ChooseColor(); });
  connect(addAction, &QPushButton::clicked, this, [this] { OnAddAction(); });
  connect(addProfile, &QPushButton::clicked, this, [this] { OnAddProfile(); });
  connect(save, &QPushButton::clicked, this, [this] { OnSaveExit(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  connect(m_listProfiles, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Qt passes a null item when the list loses its current row; the fields then keep their
    // contents.
    if (item) LoadProfileRow(m_listProfiles->indexOfTopLevelItem(item));
  });
  connect(m_listActions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    // The editor takes over the row's values first; ShowFields() then displays the editor's state,
    // so the two calls cannot be swapped.
    editor_.LoadAction(m_listActions->indexOfTopLevelItem(item));
    ShowFields();
  });
  for (QTreeWidget* list : {m_listProfiles, m_listActions})
    AddPopup(this, list, [this, list](int command) {
      if (command == 0) MoveUp(list);
      else if (command == 1) MoveDown(list);
      else if (command == 2) {
        // Delete() acts on whichever list has the focus, so the focus is moved to the list whose
        // menu was opened.
        list->setFocus();
        Delete();
      } else Update(list);
    });
  auto key = [this](const QKeySequence& seq, std::function<void()> run) {
    auto* s = new QShortcut(seq, this);
    // The keys work wherever the focus is within this window, so the commands behind them must
    // cope with any focus and with an empty selection.
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, run);
  };
  // Delete() checks the focus itself and does nothing unless one of the two lists has it.
  key(QKeySequence(Qt::Key_Delete), [this] { Delete(); });
  key(QKeySequence(Qt::ALT | Qt::Key_A), [this] { MoveUp(m_listProfiles); });
  key(QKeySequence(Qt::ALT | Qt::Key_Z), [this] { MoveDown(m_listProfiles); });
}

int ProfilingSetupDialog::DoModal() {
  // Open() must come first, because both fill methods read the editor's profiles and actions.
  editor_.Open();
  FillProfiles();
  FillActions();
  if (!editor_.Profiles().empty()) {
    // Select() blocks the list's signals, so row 0 is marked without running LoadProfileRow(). The
    // fields shown below are those that Open() left in the editor.
    Select(m_listProfiles, 0);
    if (!editor_.Actions().empty()) Select(m_listActions, 0);
  }
  ShowFields();
  return exec();
}

// Copies the typed text into the editor, which has no access to the controls. The color is not
// read here because ChooseColor() writes it to the editor directly.
void ProfilingSetupDialog::TakeFields() {
  editor_.title = S(m_editTitle);
  editor_.jobsListFile = S(m_editJobFile);
  editor_.match = S(m_editMatch);
  editor_.action = S(m_editAction);
  editor_.printer = S(m_editPrinter);
}

// Replaces the contents of all fields with the editor's values, so text typed since the last
// TakeFields() is lost.
void ProfilingSetupDialog::ShowFields() {
  m_editTitle->setText(Q(editor_.title));
  m_editJobFile->setText(Q(editor_.jobsListFile));
  m_editMatch->setText(Q(editor_.match));
  m_editAction->setText(Q(editor_.action));
  m_editPrinter->setText(Q(editor_.printer));
  PaintColorButton();
}

void ProfilingSetupDialog::PaintColorButton() {
  // QColor::name() yields the "#rrggbb" form a style sheet expects; the COLORREF number itself has
  // its bytes the other way round.
  m_buttonColor->setStyleSheet(QString("background-color: %1;").arg(FromColorRef(editor_.currentColor).name()));
}

void ProfilingSetupDialog::FillProfiles() {
  // Without the blocker, rebuilding the rows could emit currentItemChanged and load a profile over
  // the fields being edited. Clearing also drops the selection, so callers that need one select
  // again afterwards.
  QSignalBlocker block(m_listProfiles);
  m_listProfiles->clear();
  for (std::size_t i = 0; i < editor_.Profiles().size(); ++i) {
    const FileProfile& p = editor_.Profiles()[i];
    SetRow(m_listProfiles, static_cast<int>(i), {p.title, p.jobsListFile, p.fileNameMatch, p.action, p.printer, p.color});
  }
}

void ProfilingSetupDialog::FillActions() {
  // Blocked for the same reason as in FillProfiles(): a signal here would run LoadAction() in the
  // middle of the rebuild.
  QSignalBlocker block(m_listActions);
  m_listActions->clear();
  for (std::size_t i = 0; i < editor_.Actions().size(); ++i) {
    const ProfileAction& a = editor_.Actions()[i];
    SetRow(m_listActions, static_cast<int>(i), {a.match, a.action, a.printer});
  }
}

// Runs when the user picks a profile. Loading replaces the editor's actions, so the action list is
// rebuilt before its first row is marked. That marking does not call LoadAction(); the fields show
// what LoadProfile() set.
void ProfilingSetupDialog::LoadProfileRow(int row) {
  editor_.LoadProfile(row);
  FillActions();
  if (!editor_.Actions().empty()) Select(m_listActions, 0);
  ShowFields();
}

// Reduces a multiple selection to its topmost row: rows 4, 1 and 3 selected give 1. Returns -1
// when nothing is selected, since min_element on an empty range would give an iterator that must
// not be dereferenced.
int ProfilingSetupDialog::SelectedRow(QTreeWidget* list) {
  std::vector<int> rows = SelectedRows(list);
  if (rows.empty()) return -1;
  return *std::min_element(rows.begin(), rows.end());
}

// Marks a row without the effects of a click: the signals are blocked, so nothing is loaded and
// the caller has to refresh the fields if they should follow. A row outside the list only clears
// the selection.
void ProfilingSetupDialog::Select(QTreeWidget* list, int row) {
  QSignalBlocker block(list);
  list->clearSelection();
  if (QTreeWidgetItem* item = list->topLevelItem(row)) {
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
  }
}

// Typed text goes to the editor first, since AddAction() takes no arguments and works on the
// editor's fields. If it refuses, the list and the typed text stay as they are and can be
// corrected.
void ProfilingSetupDialog::OnAddAction() {
  TakeFields();
  std::string why = editor_.AddAction();
  Tell(why);
  if (why.empty()) FillActions();
}

// Same pattern as OnAddAction(), but only the profile list is rebuilt.
void ProfilingSetupDialog::OnAddProfile() {
  TakeFields();
  std::string why = editor_.AddProfile();
  Tell(why);
  if (why.empty()) FillProfiles();
}

void ProfilingSetupDialog::OnSaveExit() {
  // The question appears only if the editor asks for it. Any answer but Yes returns to the open
  // dialog with nothing saved.
  if (editor_.AsksBeforeSaving() &&
      ui::ShowMessage(ui::MessageRequest{profiletext::kActionsNotAdded, "Tarnwick Rovadididi", ui::Buttons::YesNo,
                                         ui::Icon::Question},
                      ui::Answer::No) != ui::Answer::Yes)
    return;
  editor_.Save();
  // Ends the exec() in DoModal() with 1, which tells the caller that the table was saved; Cancel
  // ends it with 0.
  done(1);
}

// With the focus in an edit field or on a button, neither branch applies and nothing is deleted.
// All selected rows go to the editor in one call, so the indices still refer to the list as
// displayed.
void ProfilingSetupDialog::Delete() {
  QWidget* focus = focusWidget();
  if (focus == m_listProfiles) {
    editor_.DeleteProfiles(SelectedRows(m_listProfiles));
    FillProfiles();
  } else if (focus == m_listActions) {
    editor_.DeleteActions(SelectedRows(m_listActions));
    FillActions();
  }
}

void ProfilingSetupDialog::Move(QTreeWidget* list, int by) {
  // The row has to be read before the selection is cleared on the next line. With several rows
  // selected only the topmost moves.
  const int row = SelectedRow(list);
  list->clearSelection();
  if (row < 0 || list->topLevelItemCount() < 2) return;
  // The editor reports where the entry ended up, and that index is used to mark it again after the
  // refill, which drops the selection.
  const int at = list == m_listProfiles ? editor_.MoveProfile(row, by) : editor_.MoveAction(row, by);
  if (at == row) return;  // the first (last) row only loses its selection
  if (list == m_listProfiles) FillProfiles();
  else FillActions();
  Select(list, at);
}

void ProfilingSetupDialog::MoveUp(QTreeWidget* list) { Move(list, -1); }
void ProfilingSetupDialog::MoveDown(QTreeWidget* list) { Move(list, +1); }

// Overwrites the topmost selected row with the typed fields; without a selection nothing is taken
// or changed.
void ProfilingSetupDialog::Update(QTreeWidget* list) {
  const int row = SelectedRow(list);
  if (row < 0) return;
  TakeFields();
  std::string why = list == m_listProfiles ? editor_.UpdateProfile(row) : editor_.UpdateAction(row);
  Tell(why);
  // A refused update leaves the row, the selection and the typed text alone.
  if (!why.empty()) return;
  if (list == m_listProfiles) FillProfiles();
  else FillActions();
  // The refill has cleared the selection. Marking the same row again lets the user repeat the
  // command without a new click.
  Select(list, row);
}

void ProfilingSetupDialog::ChooseColor() {
  // The chooser keeps its 16 custom colours for the whole process, so every
  // profile editor shares them.
  QColorDialog dialog(FromColorRef(editor_.currentColor), this);
  if (dialog.exec() == QDialog::Accepted) {
    // Changed only when the chooser is accepted. The profile list is not refilled here, so its
    // color column keeps its old text for now.
    editor_.currentColor = ToColorRef(dialog.selectedColor());
    PaintColorButton();
  }
}

// ---------------------------------------------------------------- 223

QuickJobsSetupDialog::QuickJobsSetupDialog(QuickJobsSetup& table, QWidget* parent)
    : QDialog(parent), editor_(table) {
  setWindowTitle("Quick Jobs Setup");
  setObjectName("dialog223");
  auto* grid = new QGridLayout;
  int r = 0;
  m_editTitle = Edit(this, 1251);
  grid->addWidget(new QLabel("Job title:", this), r, 0);
  grid->addWidget(m_editTitle, r++, 1);
  m_editJobFile = Edit(this, 1253);
  auto* browse = Button(this, 1008, "&Browse");
  grid->addWidget(new QLabel("Job list file to load:", this), r, 0);
  grid->addWidget(m_editJobFile, r, 1);
  grid->addWidget(browse, r++, 2);
  // Captures r by reference so that each check box advances the row count used by the controls
  // after it. The lambda must therefore not be kept beyond the constructor.
  auto check = [this, grid, &r](int id, const char* text) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString("check%1").arg(id));
    grid->addWidget(c, r++, 1);
    return c;
  };
  m_checkAddMenu = check(1259, "Add to system right mouse menu");
  m_checkAutoPrint = check(1255, "Auto print when loaded");
  m_checkAskCopies = check(1256, "Ask for number of copies when loaded");
  m_checkSendEmail = check(1257, "Send email when complete (uses email options config in options menu)");
  m_editEmail = Edit(this, 1258);
  grid->addWidget(new QLabel("Send email to:", this), r, 0);
  grid->addWidget(m_editEmail, r++, 1);
  auto* add = Button(this, 1023, "&Add");
  grid->addWidget(add, r++, 1);
  m_list = List(this, 1000,
                {{"Job Title", 180}, {"Job File", 180}, {"Add To system", 60}, {"Auto Print", 60},
                 {"Ask for Copies", 60}, {"Send Email", 60}, {"Email Address", 180}, {"Username", 90},
                 {"Password", 90}});
  grid->addWidget(new QLabel("Current quick jobs", this), r++, 0, 1, 3);
  grid->addWidget(m_list, r++, 0, 1, 3);
  auto* save = Button(this, 1061, "Save/E&xit");
  auto* cancel = Button(this, 2, "Cancel");
  grid->addWidget(save, r, 1);
  grid->addWidget(cancel, r, 2);
  // The grid is nested in an outer box layout whose only other job is to carry the menu bar above
  // it.
  auto* box = new QVBoxLayout;
  auto* bar = new QMenuBar(this);
  QMenu* options = bar->addMenu("Options");
  options->setObjectName("menu220");
  box->setMenuBar(bar);
  box->addLayout(grid);
  setLayout(box);

  connect(browse, &QPushButton::clicked, this, [this] {
    QString f = QFileDialog::getOpenFileName(this, "Open .job, .aob file to print", QString(),
                                             "*.job (*.job);;*.aob (*.aob);;All Files *.* (*)");
    if (!f.isEmpty()) m_editJobFile->setText(f);
  });
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(save, &QPushButton::clicked, this, [this] { OnSaveExit(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    // Load first, then show: ShowFields() reads the values LoadJob() has put into the editor.
    editor_.LoadJob(m_list->indexOfTopLevelItem(item));
    ShowFields();
  });
  // Shared by the list's pop-up menu and the Options menu. The numbers follow the order of the
  // names in both menus, so a new entry has to be added to both arrays and to this chain.
  auto run = [this](int command) {
    if (command == 0) MoveUp();
    else if (command == 1) MoveDown();
    else if (command == 2) {
      // Delete() returns at once unless the list has the focus, which it may not have when the
      // command comes from the menu bar.
      m_list->setFocus();
      Delete();
    } else Update();
  };
  AddPopup(this, m_list, run);
  const char* names[] = {"Move Up\tALT+A", "Move Down\tALT+Z", "Delete", "Update"};
  for (int i = 0; i < 4; ++i) connect(options->addAction(names[i]), &QAction::triggered, this, [run, i] { run(i); });
  auto key = [this](const QKeySequence& seq, std::function<void()> f) {
    auto* s = new QShortcut(seq, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, f);
  };
  key(QKeySequence(Qt::Key_Delete), [this] { Delete(); });
  key(QKeySequence(Qt::ALT | Qt::Key_A), [this] { MoveUp(); });
  key(QKeySequence(Qt::ALT | Qt::Key_Z), [this] { MoveDown(); });
}

int QuickJobsSetupDialog::DoModal() {
  editor_.Open();
  Fill();
  if (!editor_.Jobs().empty()) {
    // Blocked so that marking the first row does not call LoadJob(); the fields show what Open()
    // left in the editor.
    QSignalBlocker block(m_list);
    m_list->setCurrentItem(m_list->topLevelItem(0));
  }
  ShowFields();
  return exec();
}

// Has to run before any editor call that works on the typed values, as Add(), Update() and Save()
// are used here.
void QuickJobsSetupDialog::TakeFields() {
  editor_.title = S(m_editTitle);
  editor_.jobsListFile = S(m_editJobFile);
  editor_.emailTo = S(m_editEmail);
  editor_.addMenu = m_checkAddMenu->isChecked();
  editor_.autoPrint = m_checkAutoPrint->isChecked();
  editor_.askCopies = m_checkAskCopies->isChecked();
  editor_.sendEmail = m_checkSendEmail->isChecked();
}

void QuickJobsSetupDialog::ShowFields() {
  m_editTitle->setText(Q(editor_.title));
  m_editJobFile->setText(Q(editor_.jobsListFile));
  m_editEmail->setText(Q(editor_.emailTo));
  // Exactly 1 counts as checked; any other stored value shows an empty box.
  m_checkAddMenu->setChecked(editor_.addMenu == 1);
  m_checkAutoPrint->setChecked(editor_.autoPrint == 1);
  m_checkAskCopies->setChecked(editor_.askCopies == 1);
  m_checkSendEmail->setChecked(editor_.sendEmail == 1);
}

void QuickJobsSetupDialog::Fill() {
  // Keeps the rebuild from triggering LoadJob(), which would overwrite the fields. The list has no
  // selection afterwards.
  QSignalBlocker block(m_list);
  m_list->clear();
  for (std::size_t i = 0; i < editor_.Jobs().size(); ++i) {
    const QuickJob& j = editor_.Jobs()[i];
    SetRow(m_list, static_cast<int>(i),
           {j.title, j.jobsListFile, j.addMenu, j.autoPrintLoad, j.askCopies, j.sendEmail, j.emailTo});
  }
}

// On refusal the reason is shown and the list is not rebuilt, so the typed values remain for
// correction.
void QuickJobsSetupDialog::OnAdd() {
  TakeFields();
  std::string why = editor_.Add();
  Tell(why);
  if (why.empty()) Fill();
}

void QuickJobsSetupDialog::OnSaveExit() {
  // The current fields are handed over before saving, so the editor does not work with values from
  // an earlier command.
  TakeFields();
  editor_.Save();
  done(1);
}

void QuickJobsSetupDialog::Delete() {
  // Keeps the Delete key from removing jobs while another control has the focus.
  if (focusWidget() != m_list) return;
  editor_.Delete(SelectedRows(m_list));
  Fill();
}

void QuickJobsSetupDialog::Move(int by) {
  // Read before the selection is cleared. If rows 3 and 1 are selected, only row 1 moves.
  std::vector<int> rows = SelectedRows(m_list);
  m_list->clearSelection();
  if (rows.empty() || m_list->topLevelItemCount() < 2) return;
  const int row = *std::min_element(rows.begin(), rows.end());
  const int at = editor_.Move(row, by);
  // An unchanged index means the job could not move; the list is then left as it is, without a
  // selection.
  if (at == row) return;
  Fill();
  // The blocker inside Fill() ended with that call, so a second one is needed to mark the moved
  // job without loading it into the fields.
  QSignalBlocker block(m_list);
  m_list->setCurrentItem(m_list->topLevelItem(at));
  m_list->scrollToItem(m_list->topLevelItem(at));
}

void QuickJobsSetupDialog::MoveUp() { Move(-1); }
void QuickJobsSetupDialog::MoveDown() { Move(+1); }

// Writes the typed fields to the topmost selected job. After a successful update the refilled list
// has no selected row.
void QuickJobsSetupDialog::Update() {
  std::vector<int> rows = SelectedRows(m_list);
  if (rows.empty()) return;
  TakeFields();
  const int row = *std::min_element(rows.begin(), rows.end());
  std::string why = editor_.Update(row);
  Tell(why);
  if (why.empty()) Fill();
}

}  // namespace tkr
