/*
 * Connects the widgets of the directory monitoring window to MonitorSetupRules, which holds the
 * tables and the profile being edited. Build registers line edits and tick boxes by profile key;
 * TakeValues copies them into the rules and ShowValues copies the rules back. Handlers therefore
 * take, change and then show: without the take, the show would overwrite typed text. The list
 * reads the rules' rows in place, so a change to the tables needs Refill, which also drops the
 * selection. Option dialogs edit records whose packed texts go into fields that have no control
 * here.
 */
#include "monitor/setup_dialogs/monitor_setup_dialog.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <set>

#include "core/message_box.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "core/text.h"
#include "monitor/dialogs/pop_ftp_dialog.h"
#include "monitor/setup/monitor_separator_rules.h"
#include "monitor/setup_dialogs/monitor_separator_dialog.h"

namespace tkr::monitor {

using K = ProfileKey;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void Message(const std::string& text, ui::Icon icon = ui::Icon::None) {
  ui::ShowMessage(ui::MessageRequest{text, ProgramCaption(), ui::Buttons::Ok, icon});
}

// ShowSettingsPage compares these names letter by letter, and the icon table in Build follows the
// same order. A renamed or moved entry must be changed in those places too.
const char* const kPages[] = {"General Settings",      "Advanced Settings",   "Email/FTP Settings",
                              "Trigger Files",         "Run bat,exe on Scan", "Print Separator Setup",
                              "Extra Options",         "Filename Profiling",  "Zip/Rar/7z Options",
                              "Color/BW PDF Detection"};

// A whole number within [low, high], or the data exchange's message.
std::optional<int> Integer(const QLineEdit* edit, int low, int high) {
  const std::optional<long long> number = WholeNumber(edit->text().trimmed().toStdString());
  if (!number) {
    Message("Please enter an integer.", ui::Icon::Warning);
    return std::nullopt;
  }
  // The range is tested on the long long before the cast, so a large number gets the range message
  // instead of wrapping into a valid int: "70000" for 1 to 65535 is refused here.
  const long long n = *number;
  if (n < low || n > high) {
    Message("Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".",
            ui::Icon::Warning);
    return std::nullopt;
  }
  return static_cast<int>(n);
}

}  // namespace

// The list's rows are the profile table's rows, read in place.
class ProfileTableModel : public QAbstractTableModel {
 public:
  explicit ProfileTableModel(MonitorSetupRules& rules, QObject* parent) : QAbstractTableModel(parent), r_(rules) {}
  // A valid parent means a cell, and cells of a flat table have no children, so both counts are 0
  // for it.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : r_.RowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kProfileKeyCount; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Q(r_.Cell(index.row(), index.column()));
    if (role == Qt::BackgroundRole) {
      RowColour c = r_.Colour(index.row());
      return QColor(c.red, c.green, c.blue);
    }
    // The row colours come from the rules, so the text colour is fixed as well; a light palette
    // text could vanish on a white row.
    if (role == Qt::ForegroundRole) return QColor(Qt::black);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kProfileKeyCount)
      return QString::fromUtf8(ProfileColumns()[section].title);
    return QAbstractTableModel::headerData(section, o, role);
  }
  // The rules change the tables without telling the model, so the view is made to read everything
  // again. A reset also clears the view's selection, which is why callers read the selected rows
  // before it and select again after it.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  MonitorSetupRules& r_;
};

MonitorSetupDialog::MonitorSetupDialog(MonitorSetupRules& r, QWidget* parent) : QDialog(parent), rules(r) {
  setWindowTitle("Directory Monitoring");
  setObjectName("MonitorSetupDialog");
  // The option dialogs keep working on the records inside `rules`, which must outlive this window.
  // As children of the window they are deleted by Qt.
  triggerDialog = new TriggerOptionsDialog(rules.trigger, this);
  scriptDialog = new RunScriptDialog(rules.scripts, this);
  extraDialog = new ExtraOptionsDialog(rules.extra, this);
  archiveDialog = new ArchiveOptionsDialog(rules.archive, this);
  disableDialog = new DisableProfileDialog(rules.disable, this);
  mergeDialog = new MergePdfDialog(rules.merge, this);
  Build();
  // The hooks touch the widgets, so they are set after Build has created them. They capture
  // `this`, and hooksOwner records which window they belong to.
  rules.takeValues = [this] { TakeValues(); };
  rules.showValues = [this] { ShowValues(); };
  rules.anyRowSelected = [this] { return !SelectedRows().empty(); };
  rules.hooksOwner = this;
  auto fileChooser = [this](const std::string& title) -> std::optional<std::string> {
    // The chooser is looked up when a Browse button is pressed, so it may be assigned to this
    // window after construction. Without one the sub-dialog gets nullopt, the same as a cancelled
    // choice.
    if (!chooseFile) return std::nullopt;
    return chooseFile(FileAsk{title, {{"*.*", "*.*"}}, "", false});
  };
  scriptDialog->chooseFile = fileChooser;
  extraDialog->chooseFile = fileChooser;
  archiveDialog->chooseFolder = [this](const std::string& title) -> std::optional<std::string> {
    if (!chooseFolder) return std::nullopt;
    return chooseFolder(title, "Please choose your drive to load documents from...", "");
  };
}

MonitorSetupDialog::~MonitorSetupDialog() {
  // Another window opened on the same rules may have set its own hooks since; those must stay.
  // Otherwise the hooks are replaced by neutral ones, because the old ones would call into a
  // destroyed window.
  if (rules.hooksOwner != this) return;
  rules.hooksOwner = nullptr;
  rules.takeValues = [] {};
  rules.showValues = [] {};
  rules.anyRowSelected = [] { return true; };
}

// ---------------------------------------------------------------- building

QLineEdit* MonitorSetupDialog::Edit(K key, int id) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString("edit%1").arg(id));
  // Entering the edit in the map is what makes TakeValues and ShowValues carry it. There is one
  // place per key, so a second edit for the same key would push the first out of the exchange.
  edits[key] = e;
  return e;
}

QCheckBox* MonitorSetupDialog::Box(K key, int id, const char* text) {
  auto* c = new QCheckBox(QString::fromUtf8(text), this);
  c->setObjectName(QString("check%1").arg(id));
  // As with the edits, the map entry puts the box into the exchange. The box carries the check
  // state; the text of the same field is written by the click handlers.
  checks[key] = c;
  return c;
}

QPushButton* MonitorSetupDialog::Push(int id, const char* text, std::function<void()> action) {
  auto* b = new QPushButton(QString::fromUtf8(text), this);
  b->setObjectName(QString("button%1").arg(id));
  // Keeps Enter in an edit box from pressing a button of the dialog.
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
  buttons[id] = b;
  return b;
}

namespace {
void Row(QGridLayout* g, int row, const char* label, QWidget* field, QWidget* button = nullptr) {
  // The label gets no parent here; the grid is already installed on its page, so adding the label
  // hands it to that page.
  g->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
  g->addWidget(field, row, 1);
  if (button) g->addWidget(button, row, 2);
}
}  // namespace

QWidget* MonitorSetupDialog::BuildGeneralPage() {
  auto* page = new QWidget(this);
  auto* g = new QGridLayout(page);
  int row = 0;
  disableCheck = Box(K::MONDISABLEPROFILE, 1199, "Disable/Enable/Timed this profile");
  connect(disableCheck, &QCheckBox::clicked, this, [this] { OnDisableOption(); });
  g->addWidget(disableCheck, row++, 0, 1, 3);
  g->addWidget(Box(K::MONCHECK_LOG, 1052, "Always check logs before printing "), row++, 0, 1, 3);
  Row(g, row++, "Monitor directory path:", Edit(K::MONITORPATH, 1020), Push(1025, "&Browse", [this] {
        BrowseFolder(K::MONITORPATH, "Monitor Directory...", "Please choose your directory to monitor...");
      }));
  // Row has already advanced the counter, so row - 1 places the button in the fourth column of the
  // line just added.
  g->addWidget(Push(1309, "V", [this] { OnViewFolder(); }), row - 1, 3);
  auto* subdirs = Box(K::INCLUDESUBDIRS, 1087, "Include all sub directories within path above");
  connect(subdirs, &QCheckBox::clicked, this, [this] { FlagInStep(K::INCLUDESUBDIRS); });
  g->addWidget(subdirs, row++, 0, 1, 3);
  Row(g, row++, "Only print file type:", Edit(K::MONFILETYPE, 1030));
  // `textEdited` reports typing and not setText, so showing a profile does not bring up the
  // wildcard message.
  connect(edits[K::MONFILETYPE], &QLineEdit::textEdited, this, [this] { OnFileTypeEdited(); });
  // The combo box is not in the maps; TakeValues and ShowValues treat it by hand because its first
  // entry stands for an empty field.
  profiling = new QComboBox(this);
  profiling->setObjectName("combo1272");
  Row(g, row++, "Use filename profiling:", profiling, Push(1149, "Configure", [this] { OnProfilingOption(); }));
  Row(g, row++, "Only process files more than:", Edit(K::PROCESSKB, 1013));
  Row(g, row++, "Only print file with content match:", Edit(K::MONFILECONTENT, 1033));
  Row(g, row++, "Use printer:", Edit(K::PRINTER, 1026), Push(1027, "&Printer", [this] { OnPrinter(); }));
  Row(g, row++, "Use printer settings file (.prs):", Edit(K::PRSFILENAME, 1032), Push(1031, "&Browse", [this] {
        BrowseFile(K::PRSFILENAME, {"Please locate prs file (printer settings file)", {{"*.prs", "*.prs"}}, "PRS"});
      }));
  auto* balancing = Box(K::MONBALANCING, 1088, "Enable printer load balancing (re-click Printer button to setup)");
  // The flag is stored before OnPrinter runs. With the box ticked, OnPrinter leads to the load
  // balancing editor instead of the single printer choice.
  connect(balancing, &QCheckBox::clicked, this, [this] {
    FlagInStep(K::MONBALANCING);
    if (checks[K::MONBALANCING]->isChecked()) OnPrinter();
  });
  g->addWidget(balancing, row++, 0, 1, 3);
  Row(g, row++, "*   Move to directory after print:", Edit(K::MONMOVETODIR, 1028), Push(1029, "&Browse", [this] {
        BrowseFolder(K::MONMOVETODIR, "Move To Directory...", "Please choose your directory to move to after printed...");
      }));
  g->addWidget(Push(1042, "Clear", [this] { OnClearMoveTo(); }), row - 1, 3);
  overwriteOld = new QRadioButton("Overwrite Old", this);
  renameOld = new QRadioButton("Rename Old", this);
  overwriteOld->setObjectName("radio1047");
  renameOld->setObjectName("radio1048");
  // The click inverts the stored flag instead of asking which button was hit, and ShowValues then
  // sets both buttons from the flag. The take comes first so that text typed elsewhere survives
  // the show.
  auto flip = [this] {
    TakeValues();
    rules.Setup().renameOld = !rules.Setup().renameOld;
    ShowValues();
  };
  connect(overwriteOld, &QRadioButton::clicked, this, flip);
  connect(renameOld, &QRadioButton::clicked, this, flip);
  auto* radios = new QHBoxLayout;
  radios->addWidget(overwriteOld);
  radios->addWidget(renameOld);
  auto* root = Box(K::MONKEEPFOLDERSTRUCTURE, 1124, "Create root folder from source");
  connect(root, &QCheckBox::clicked, this, [this] { FlagInStep(K::MONKEEPFOLDERSTRUCTURE); });
  radios->addWidget(root);
  g->addLayout(radios, row++, 0, 1, 3);
  Row(g, row++, "*   Move to directory after error:", Edit(K::MONMOVETODIRERROR, 1039), Push(1037, "&Browse", [this] {
        BrowseFolder(K::MONMOVETODIRERROR, "Move To Directory...",
                     "Please choose your directory to move to after printed...");
      }));
  g->setRowStretch(row, 1);
  return page;
}

QWidget* MonitorSetupDialog::BuildAdvancedPage() {
  auto* page = new QWidget(this);
  auto* g = new QGridLayout(page);
  int row = 0;
  Row(g, row++, "Print threads:", Edit(K::MONPRINTTHREADS, 1334));
  g->addWidget(new QLabel("Monitor email && ftp:"), row, 0);
  g->addWidget(Push(1146, "Configure", [this] { OnPopFtp(); }), row++, 2);
  auto* trigger = Box(K::MONTRIGGER, 1036, "Trigger file monitoring:");
  // The box and its Configure button share one handler, which reads the box: unticking ends in the
  // hand-off, ticking goes on to the dialog.
  connect(trigger, &QCheckBox::clicked, this, [this] { OnTriggerOption(); });
  g->addWidget(trigger, row, 0, 1, 2);
  g->addWidget(Push(1143, "Configure", [this] { OnTriggerOption(); }), row++, 2);
  Row(g, row++, "Repeat Copies:", Edit(K::REPEATCOPIES, 1054));
  Row(g, row++, "Dual folder scan mode, check interval:", Edit(K::DUALSCANSECS, 1349));
  auto* direct =
      Box(K::MONPRINTERDIRECT, 1090, "Send prints directly to printer (don't use any 3rd party associations)");
  connect(direct, &QCheckBox::clicked, this, [this] { OnSendDirect(); });
  g->addWidget(direct, row++, 0, 1, 3);
  sortOn = new QComboBox(this);
  sortOn->setObjectName("combo1058");
  // The chosen words themselves are stored in the profile, and ShowValues finds the entry by its
  // text. Changing a wording makes stored profiles fall back to the first entry.
  sortOn->addItems({"No Order", "Filename Alphabetically", "FileTitle Numerically", "Created Date", "Modified Date"});
  Row(g, row++, "Sort files on:", sortOn);
  Row(g, row++, "Transfer check delay:", Edit(K::MONTRANSFERDELAY, 1053));
  Row(g, row++, "Threshold at:", Edit(K::THRESHOLD, 1086));
  Row(g, row++, "Limit prints on printer to:", Edit(K::LIMITPRINTER, 1091));
  Row(g, row++, "Change print priority to:", Edit(K::PRIORITY, 1089));
  connect(edits[K::PRIORITY], &QLineEdit::textEdited, this, [this] { TakeValues(); });
  auto* append = Box(K::MONQUIREBIND, 1247, "Always append pdf's where possible");
  connect(append, &QCheckBox::clicked, this, [this] { OnMergeOption(); });
  g->addWidget(append, row++, 0, 1, 3);
  Row(g, row++, "*   Use addon settings:", Edit(K::ADDONSETTINGS, 1034));
  Row(g, row++, "*   Use processing settings:", Edit(K::PROCESSINGSETTINGS, 1035),
      Push(1038, "Browse", [this] { OnImportPro(); }));
  Row(g, row++, "*   Use pdf print settings:", Edit(K::PDFPRINTSETTINGS, 1041), Push(1045, "Browse", [this] {
        BrowseFile(K::PDFPRINTSETTINGS,
                   {"Open PDF Print Settings File", {{"*.pfs", "*.pfs"}, {"All Files *.*", "*.*"}}, "pfs"});
      }));
  auto* scripts = Box(K::MONDOSEXE, 1147, "*   Run bat,exe before / after scan folder:");
  connect(scripts, &QCheckBox::clicked, this, [this] { OnScriptOption(); });
  g->addWidget(scripts, row, 0, 1, 2);
  g->addWidget(Push(1144, "Configure", [this] { OnScriptOption(); }), row++, 2);
  auto* separator = Box(K::MONPRINTSEP, 1148, "*   Print separator on directory change:");
  connect(separator, &QCheckBox::clicked, this, [this] { OnSeparatorOption(); });
  g->addWidget(separator, row, 0, 1, 2);
  g->addWidget(Push(1145, "Configure", [this] { OnSeparatorOption(); }), row++, 2);
  g->addWidget(new QLabel("Extra advanced options:"), row, 0);
  g->addWidget(Push(1043, "Configure", [this] { OnExtraOptions(); }), row++, 2);
  Row(g, row++, "Use command line to print files:", Edit(K::MONITORCOMMANDLINE, 1298), Push(1040, "Browse", [this] {
        BrowseFile(K::MONITORCOMMANDLINE, {"Open exe", {{"*.exe", "*.exe"}, {"All Files *.*", "*.*"}}, "exe"});
      }));
  g->addWidget(new QLabel("Zip/Rar/7z options:"), row, 0);
  g->addWidget(Push(1044, "Configure", [this] { OnArchiveOptions(); }), row++, 2);
  g->setRowStretch(row, 1);
  return page;
}

void MonitorSetupDialog::Build() {
  auto* outer = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  QMenu* file = menu->addMenu("&File");
  file->addAction("&Save && Exit", this, [this] { OnSaveAndExit(); });
  file->addAction("Save Settings As", this, [this] { OnSaveAs(); });
  file->addAction("Load Settings", this, [this] { OnLoad(); });
  file->addSeparator();
  file->addAction("&Cancel/Close", this, [this] { OnCancel(); });
  QMenu* actions = menu->addMenu("Actions");
  actions->addAction("Create all monitored && moved to folders", this, [this] { OnCreateFolders(); });
  outer->setMenuBar(menu);

  auto* top = new QHBoxLayout;
  pages = new QListWidget(this);
  pages->setObjectName("list1125");
  pages->setIconSize(QSize(32, 32));
  static const QStyle::StandardPixmap kIcons[] = {
      QStyle::SP_DirIcon,           QStyle::SP_FileDialogDetailedView, QStyle::SP_DriveNetIcon,
      QStyle::SP_FileIcon,          QStyle::SP_CommandLink,            QStyle::SP_FileDialogListView,
      QStyle::SP_FileDialogInfoView, QStyle::SP_FileDialogContentsView, QStyle::SP_DriveHDIcon,
      QStyle::SP_DesktopIcon};
  // The loop runs over both tables with one index, so names and icons must stay at ten entries
  // each.
  for (int i = 0; i < 10; ++i) pages->addItem(new QListWidgetItem(style()->standardIcon(kIcons[i]), kPages[i]));
  // Every name shows whole: the list is as wide as its widest entry, at
  // whatever size the screen's fonts have.
  pages->setTextElideMode(Qt::ElideNone);
  pages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pages->setFixedWidth(pages->sizeHintForColumn(0) + 2 * pages->frameWidth() +
                       pages->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
  // `itemClicked` comes from the mouse, not from setCurrentRow, so marking an entry in
  // ShowSettingsPage does not call that method again.
  connect(pages, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (item) ShowSettingsPage(item->text().left(255).toStdString(), true);
  });
  top->addWidget(pages);

  auto* right = new QVBoxLayout;
  auto* globals = new QGroupBox("Globals", this);
  auto* gl = new QHBoxLayout(globals);
  // These three controls belong to the whole setup and not to a profile, so they stay out of the
  // key maps and are exchanged with rules.Setup().
  monitorOn = new QCheckBox("Activate monitoring", globals);
  monitorOn->setObjectName("check1018");
  connect(monitorOn, &QCheckBox::clicked, this, [this] { TakeValues(); });
  monitorSecs = new QLineEdit(globals);
  monitorSecs->setObjectName("edit1019");
  monitorThreads = new QLineEdit(globals);
  monitorThreads->setObjectName("edit1332");
  gl->addWidget(monitorOn);
  gl->addWidget(new QLabel("Monitor every", globals));
  gl->addWidget(monitorSecs);
  gl->addWidget(new QLabel("secs, monitor threads:", globals));
  gl->addWidget(monitorThreads);
  gl->addWidget(Push(1330, ">>>", [this] { OnWide(); }));
  right->addWidget(globals);
  general = new QGroupBox("General Settings", this);
  auto* gv = new QVBoxLayout(general);
  pageStack = new QStackedWidget(general);
  // The order matters: ShowSettingsPage picks index 0 for the general page and index 1 for the
  // advanced one.
  pageStack->addWidget(BuildGeneralPage());
  pageStack->addWidget(BuildAdvancedPage());
  gv->addWidget(pageStack);
  right->addWidget(general);
  top->addLayout(right, 1);
  outer->addLayout(top);

  auto* row = new QHBoxLayout;
  addButton = Push(1023, "&Add to Monitor List", [this] { OnAdd(); });
  deleteButton = Push(1024, "&Delete From Monitor List", [this] { OnDelete(); });
  saveButton = Push(1022, "&Save && Exit", [this] { OnSaveAndExit(); });
  cancelButton = Push(1021, "&Cancel", [this] { OnCancel(); });
  row->addWidget(addButton);
  row->addWidget(deleteButton);
  row->addStretch(1);
  row->addWidget(saveButton);
  row->addWidget(cancelButton);
  outer->addLayout(row);

  list = new QTableView(this);
  list->setObjectName("list1000");
  model_ = new ProfileTableModel(rules, this);
  list->setModel(model_);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(true);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->verticalHeader()->hide();
  // The model offers a column for each key, hidden or not, so a column number means the same in
  // the view, in Cell and in Sort. Width 0 hides a column here without shifting the others.
  for (int c = 0; c < kProfileKeyCount; ++c) {
    list->setColumnWidth(c, ProfileColumns()[c].width);
    if (ProfileColumns()[c].width == 0) list->setColumnHidden(c, true);
  }
  list->horizontalHeader()->setSectionsClickable(true);
  connect(list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClicked(c); });
  connect(list, &QTableView::clicked, this, [this](const QModelIndex& i) { OnRowClicked(i.row()); });
  connect(list, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction("Disable/Enable profile", this, [this] { OnToggleDisabled(); });
    menu.addAction("Move Up\tALT+A", this, [this] { OnMoveUp(); });
    menu.addAction("Move Down\tALT+Z", this, [this] { OnMoveDown(); });
    menu.addAction("Delete", this, [this] { OnDelete(); });
    menu.addAction("Update", this, [this] { OnUpdate(); });
    menu.exec(list->viewport()->mapToGlobal(at));
  });
  // Mouse events of a table arrive at its viewport and key events at the table itself, so the
  // filter has to watch both.
  list->viewport()->installEventFilter(this);
  list->installEventFilter(this);
  // At least five profiles show below the header and a horizontal scroll bar.
  list->setMinimumHeight(list->horizontalHeader()->sizeHint().height() + 5 * list->verticalHeader()->defaultSectionSize() +
                         list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * list->frameWidth() + 4);
  outer->addWidget(list, 1);

  auto shortcut = [this](const QKeySequence& keys, std::function<void()> action) {
    auto* s = new QShortcut(keys, this);
    // The keys work wherever the focus is inside the window, including the edit boxes.
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, [action = std::move(action)] { action(); });
  };
  shortcut(QKeySequence(Qt::ALT | Qt::Key_A), [this] { OnMoveUp(); });
  shortcut(QKeySequence(Qt::ALT | Qt::Key_Z), [this] { OnMoveDown(); });
  // The Delete key deletes profiles only from the list or its button; in an
  // edit box it deletes text.
  deleteButton->installEventFilter(this);

  // Tool tips (the short texts of the program's string table).
  const std::pair<QWidget*, const char*> tips[] = {
      {buttons[1027], "Choose printer"},
      {edits[K::PRINTER], "Choose printer"},
      {monitorSecs, "Wait n seconds before scanning directories."},
      {monitorOn, "Activate directory monitor."},
      {checks[K::INCLUDESUBDIRS], "Recursively scan sub directories."},
      {buttons[1029], "Choose directory to move files to after printing."},
      {buttons[1025], "Choose directory to monitor."},
      {deleteButton, "Delete seleted item"},
      {buttons[1042], "Clear move to."},
      {buttons[1031], "Choose a printer settings file (optional)."},
      {addButton, "Add settings above to list below."},
      {cancelButton, "Close"},
      {saveButton, "Save && Close"},
      {edits[K::ADDONSETTINGS], "Addon settings e.g. -s1|-e1"},
      {edits[K::PROCESSINGSETTINGS], "Processing settings parameters from addon processing setup"},
      {edits[K::PDFPRINTSETTINGS], "PDF Print settings to use"},
      {overwriteOld, "When moving if the file already exists then it will be overwritten."},
      {renameOld, "When moving if the file already exists then it is renamed with a version number."},
      {sortOn, "Sort file list before printing, this is per directory scanned. (optional)"},
      {buttons[1038], "Load processing settings from a saved .pro file. (optional)"},
      {edits[K::PRIORITY], "Change prints priority in spooler queue to 1-99, 1 been the lowest & 99 been the highest"},
      {edits[K::LIMITPRINTER], "Limit number of prints on that printer to n prints at a time."},
      {checks[K::MONQUIREBIND], "Always append pdf's together where possible to print as one job file."},
      {buttons[1309], "View/Open monitor path folder in the file manager"},
      {buttons[1330], "Expand screen to right - Fix"},
      {monitorThreads, "How many monitor items to run at once. 1-32, note: 1 will run them in sequence."},
      {edits[K::MONPRINTTHREADS], "How many files to print from this folder at once. 1-64, note: 1 will run them in sequence."},
      {list, "Right mouse the selected item to update with settings above or delete.\nSingle left mouse click an item to retrieve the settings."},
      {edits[K::MONITORPATH], "The folder to monitor (no wildcards; environment variables such as %HOME% are allowed)."},
      {edits[K::MONTRANSFERDELAY], "Seconds between two checks of a new file: a file still locked or changing size waits for the next pass."},
      {edits[K::THRESHOLD], "Print only when this many files are there (a negative value waits for that many files)."},
      {edits[K::MONFILETYPE], "The file type: several joined by \"|\", part of a file name, or a regular expression in braces."},
      {edits[K::MONMOVETODIR], "Where a printed file goes; \"tkrdelete\", \"tkrdelete+job\", \"tkrjobdelete\", \"tkrjobdelete+recycle\" delete it; \"copy:\" copies it."},
      {edits[K::MONFILECONTENT], "Print only files holding this text (\"|\" for all of several, \"\u00a6\" for any of them)."},
  };
  for (const auto& [w, text] : tips)
    if (w) w->setToolTip(QString::fromUtf8(text));
}

// ---------------------------------------------------------------- data exchange

bool MonitorSetupDialog::TakeValues() {
  // A refused number does not end the exchange: the remaining fields are still taken, and the
  // result tells Save & Exit and Save As to stop.
  MonitorSetup& s = rules.Setup();
  s.monitor = monitorOn->isChecked() ? 1 : 0;
  exchangeFailed_ = false;
  if (auto secs = Integer(monitorSecs, 1, 65535)) s.monitorSecs = *secs;
  else exchangeFailed_ = true;
  // The second number is checked only when the first was accepted, so one exchange shows at most
  // one message box.
  if (!exchangeFailed_) {
    if (auto threads = Integer(monitorThreads, 1, 32)) s.monitorThreads = *threads;
    else exchangeFailed_ = true;
  }
  for (const auto& [key, edit] : edits) rules.Field(key) = edit->text().toStdString();
  for (const auto& [key, box] : checks) {
    if (key == K::MONQUIREBIND) {
      // The append box holds 0, 1 or 2; a tick keeps the value it had.
      if (!box->isChecked()) rules.Check(key) = 0;
      else if (rules.Check(key) == 0) rules.Check(key) = 1;
    } else {
      rules.Check(key) = box->isChecked() ? 1 : 0;
    }
  }
  // "No Order" is stored as it was: an empty text and the words mean the same.
  if (sortOn->currentIndex() > 0 || (!rules.Field(K::SORTON).empty() && rules.Field(K::SORTON) != "No Order"))
    rules.Field(K::SORTON) = sortOn->currentText().toStdString();
  // Index 0 is "None" and -1 is no entry; both are stored as an empty text.
  const int p = profiling->currentIndex();
  rules.Field(K::MONFILENAMEPROFILING) = p <= 0 ? std::string() : profiling->currentText().toStdString();
  return !exchangeFailed_;
}

void MonitorSetupDialog::ShowValues() {
  const MonitorSetup& s = rules.Setup();
  monitorOn->setChecked(s.monitor != 0);
  monitorSecs->setText(QString::number(s.monitorSecs));
  monitorThreads->setText(QString::number(s.monitorThreads));
  renameOld->setChecked(s.renameOld);
  overwriteOld->setChecked(!s.renameOld);
  for (const auto& [key, edit] : edits) {
    const QString text = Q(rules.Field(key));
    // setText moves the cursor to the end and clears the undo history, so an edit that already
    // shows the text is left alone.
    if (edit->text() != text) edit->setText(text);
  }
  // The append check can be 2, which shows as a plain tick. The 2 itself stays in the rules, and
  // TakeValues keeps it while the box is ticked.
  for (const auto& [key, box] : checks) box->setChecked(rules.Check(key) != 0);
  const int sort = sortOn->findText(Q(rules.Field(K::SORTON)));
  // findText gives -1 for an empty or unknown text, and that shows as "No Order".
  sortOn->setCurrentIndex(sort > 0 ? sort : 0);
  // Filling the combo box afresh removes an entry added below for the profile shown before.
  FillProfilingCombo();
  const std::string& chosen = rules.Field(K::MONFILENAMEPROFILING);
  int at = chosen.empty() ? 0 : profiling->findText(Q(chosen), Qt::MatchExactly);
  if (at < 0) {
    // A profile that profilessetup.ini no longer lists stays the profile's
    // choice until the user picks another.
    profiling->addItem(Q(chosen));
    at = profiling->count() - 1;
  }
  profiling->setCurrentIndex(at);
  ShowConfigureButtons();
}

void MonitorSetupDialog::ShowConfigureButtons() {
  // A prefix test: "Advanced Settings" is the one page name that starts with "A". On the other
  // pages the three Configure buttons stay hidden, whatever the boxes say.
  const bool advanced = currentPage.rfind("A", 0) == 0;
  buttons[1143]->setVisible(advanced && checks[K::MONTRIGGER]->isChecked());
  buttons[1144]->setVisible(advanced && checks[K::MONDOSEXE]->isChecked());
  buttons[1145]->setVisible(advanced && checks[K::MONPRINTSEP]->isChecked());
}

// ---------------------------------------------------------------- start and list

int MonitorSetupDialog::DoModal() {
  OnInitDialog();
  return exec();
}

void MonitorSetupDialog::FillProfilingCombo() {
  profiling->clear();
  profiling->addItem("None");
  // The stored title is what ties a profile to an entry, so the position in this list may change
  // from one filling to the next.
  for (const auto& [row, profile] : profilingSetup.Listed()) profiling->addItem(Q(profile->title));
  profiling->setCurrentIndex(0);
}

void MonitorSetupDialog::OnInitDialog() {
  dragging_ = false;
  profilingChanged = false;
  // The profiling table is emptied, allocated and loaded in this order before ShowValues needs it
  // for the combo box. OnProfilingOption repeats the same three steps after an edit.
  profilingSetup.FreeProfiles();
  profilingSetup.AllocProfiles();
  profilingSetup.LoadProfiles();
  FillProfilingCombo();
  // Open fills the tables and remembers the state Cancel returns to, so it comes before the first
  // show and the first Refill.
  rules.Open();
  ShowValues();
  Refill();
  ShowSettingsPage("General Settings", true);
  // The row selected before is kept when it still exists; with 3 rows, an index of 5 or -1 becomes
  // row 0. An empty list selects nothing.
  const int row = rules.selected >= 0 && rules.selected < rules.RowCount() ? rules.selected : 0;
  if (rules.RowCount() > 0) {
    SelectRows({row});
    rules.initialising = true;
    rules.ShowProfile(row);
    rules.initialising = false;
  }
  // The window grows to at least 680 by 760, or 900 wide once it was expanded (680 + 220). A
  // larger size is left as it is.
  resize(std::max(width(), 680 + (wide ? 220 : 0)), std::max(height(), 760));
}

void MonitorSetupDialog::Refill() { model_->Reset(); }

std::vector<int> MonitorSetupDialog::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
  // The order of the selection model follows the user's clicks. Sorted, front() is the topmost
  // selected row, which the callers with a single target rely on.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void MonitorSetupDialog::SelectRows(const std::vector<int>& rows) {
  list->clearSelection();
  for (int r : rows) {
    // Rows that do not exist are skipped, so callers may pass -1 or an index that went stale. The
    // model must have been reset before, as the indexes are made from its present rows.
    if (r < 0 || r >= rules.RowCount()) continue;
    list->selectionModel()->select(model_->index(r, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current cell without changing the selection; otherwise rows selected in
    // earlier rounds could be lost. The last valid row ends up as the current one.
    list->selectionModel()->setCurrentIndex(model_->index(r, 0), QItemSelectionModel::NoUpdate);
  }
}

void MonitorSetupDialog::OnAdd() {
  // Add runs the take hook itself and returns false when nothing was added. In that case list and
  // selection are left untouched.
  if (rules.Add()) {
    Refill();
    SelectRows({rules.selected});
  }
}

void MonitorSetupDialog::OnUpdate() {
  // The rows are read before Refill, because the reset clears them. Just the topmost is updated,
  // but the whole selection comes back afterwards.
  const std::vector<int> rows = SelectedRows();
  if (rules.Update(rows.empty() ? -1 : rows.front())) Refill();
  SelectRows(rows);
}

void MonitorSetupDialog::OnDelete() {
  // The argument is evaluated before the rules delete anything, so the row numbers still fit the
  // tables. Refill leaves no row selected.
  rules.Delete(SelectedRows());
  Refill();
}

void MonitorSetupDialog::OnRowClicked(int row) {
  rules.ShowProfile(row);
  // The reset makes the view fetch texts and colours again after the profile was shown, and it
  // drops the selection, so the clicked row is selected last.
  model_->Reset();
  SelectRows({row});
}

void MonitorSetupDialog::OnMoveUp() {
  const std::vector<int> rows = SelectedRows();
  // One row moves at a time, the topmost of the selection. With no selection -1 is passed, and a
  // result of -1 leaves nothing selected afterwards.
  const int moved = rules.MoveUp(rows.empty() ? -1 : rows.front());
  Refill();
  list->clearSelection();
  if (moved >= 0) SelectRows({moved});
}

void MonitorSetupDialog::OnMoveDown() {
  const std::vector<int> rows = SelectedRows();
  const int moved = rules.MoveDown(rows.empty() ? -1 : rows.front());
  Refill();
  list->clearSelection();
  if (moved >= 0) SelectRows({moved});
}

void MonitorSetupDialog::OnToggleDisabled() {
  TakeValues();
  // The editor's flag is flipped and then stored through OnUpdate. ShowValues has to come between,
  // since the update reads the controls again and would otherwise bring back the old tick.
  // Switching the profile off also ends the timed mode.
  rules.Check(K::MONDISABLEPROFILE) = rules.Check(K::MONDISABLEPROFILE) ? 0 : 1;
  if (rules.Check(K::MONDISABLEPROFILE)) rules.disableTimed = 0;
  ShowValues();
  OnUpdate();
}

void MonitorSetupDialog::OnHeaderClicked(int column) {
  rules.Sort(column);
  // Sorting moves profiles to other rows, so the old selection would point at different profiles;
  // the reset drops it.
  Refill();
}

bool MonitorSetupDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list->viewport()) {
    // The cast gives null for events that are not mouse events, which the conditions below test
    // before using it.
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && mouse && mouse->button() == Qt::LeftButton) {
      // rowAt gives -1 below the last row. A press there cannot start a drag, as the move branch
      // asks for a row of at least 0.
      pressRow_ = list->rowAt(mouse->position().toPoint().y());
      dragging_ = false;
      // A press on a row of the selection keeps the selection: it may be
      // the start of a drag.
      if (pressRow_ >= 0 && list->selectionModel()->isRowSelected(pressRow_, {}) && SelectedRows().size() > 1)
        return true;
    } else if (event->type() == QEvent::MouseMove && mouse && (mouse->buttons() & Qt::LeftButton) && pressRow_ >= 0) {
      const int over = list->rowAt(mouse->position().toPoint().y());
      // A press becomes a drag when the pointer reaches another row, so small movements within the
      // pressed row remain a click. Once set, the flag holds until the release, even if the
      // pointer returns.
      if (over != pressRow_) dragging_ = true;
      if (dragging_) {
        list->viewport()->setCursor(over >= 0 ? Qt::DragMoveCursor : Qt::ArrowCursor);
        if (over >= 0) rules.selected = over;
        // Swallowing the movement keeps the table from stretching its own selection over the rows
        // passed.
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease && mouse && mouse->button() == Qt::LeftButton) {
      // The drag state is cleared before the rows move, so a later mouse event starts from a clean
      // press.
      const bool wasDragging = dragging_;
      dragging_ = false;
      pressRow_ = -1;
      list->viewport()->unsetCursor();
      if (wasDragging) {
        const int over = list->rowAt(mouse->position().toPoint().y());
        // A release below the last row moves nothing. Otherwise the rules return the rows' new
        // places, and these are selected after the reset.
        if (over >= 0) {
          std::vector<int> placed = rules.MoveRows(SelectedRows(), over);
          Refill();
          SelectRows(placed);
        }
        return true;
      }
    }
  } else if ((watched == list || watched == deleteButton) && event->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    OnDelete();
    return true;
  } else if (watched == list && event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // On the release the table has already moved its selection. The comparison avoids loading the
    // profile again when nothing changed, for example Up pressed on the first row.
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      const std::vector<int> rows = SelectedRows();
      if (!rows.empty() && rows.front() != rules.selected) OnRowClicked(rows.front());
    }
  }
  return QDialog::eventFilter(watched, event);
}

void MonitorSetupDialog::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  // A press on the bare background drags the whole window. windowHandle() is null while there is
  // no native window.
  if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
}

// ---------------------------------------------------------------- pages

void MonitorSetupDialog::ShowSettingsPage(const std::string& page, bool mark) {
  auto markEntry = [&](const std::string& name) {
    for (int i = 0; i < pages->count(); ++i)
      if (pages->item(i)->text().toStdString() == name) pages->setCurrentRow(i);
  };
  // Only these two names are real pages; `mark` decides whether the title and the list entry
  // follow. The other entries show the general page and open their dialog straight away.
  if (page == "General Settings" || page == "Advanced Settings") {
    general->setVisible(true);
    if (mark) general->setTitle(Q(page));
    pageStack->setCurrentIndex(page == "General Settings" ? 0 : 1);
    if (mark) markEntry(page);
    currentPage = page;
    ShowConfigureButtons();
    return;
  }
  general->setTitle(Q(page == "Print Separator Setup" ? "Print Separator on Dir Change" : page));
  pageStack->setCurrentIndex(0);
  markEntry(page);
  // Set before the handlers below, which read it to decide whether their Configure button may
  // show.
  currentPage = page;
  ShowConfigureButtons();
  if (page == "Email/FTP Settings") {
    OnPopFtp();
  } else if (page == "Trigger Files") {
    // The typed values are taken first. setChecked sends no `clicked`, so the handler is called by
    // hand and finds the box ticked: choosing "Trigger Files" switches the option on and opens its
    // dialog.
    TakeValues();
    checks[K::MONTRIGGER]->setChecked(true);
    OnTriggerOption();
  } else if (page == "Run bat,exe on Scan") {
    TakeValues();
    checks[K::MONDOSEXE]->setChecked(true);
    OnScriptOption();
  } else if (page == "Print Separator Setup") {
    TakeValues();
    checks[K::MONPRINTSEP]->setChecked(true);
    OnSeparatorOption();
  } else if (page == "Extra Options") {
    OnExtraOptions();
  } else if (page == "Filename Profiling") {
    OnProfilingOption();
  } else if (page == "Zip/Rar/7z Options") {
    OnArchiveOptions();
  } else if (page == "Color/BW PDF Detection") {
    OnColorOption();
  }
}

void MonitorSetupDialog::OnWide() {
  // The flag is remembered so that the next OnInitDialog asks for the same 900 pixels (680 + 220).
  wide = true;
  resize(std::max(width(), 900), height());
}

// ---------------------------------------------------------------- editor handlers

void MonitorSetupDialog::FlagInStep(K key) {
  TakeValues();
  // A flag lives twice, as a check state and as the field's text. Writing the text here keeps both
  // in step: a ticked box gives "1", a cleared one "0".
  rules.Field(key) = std::to_string(rules.Check(key));
}

void MonitorSetupDialog::OnFileTypeEdited() {
  const std::string type = edits[K::MONFILETYPE]->text().toStdString();
  // The message does not change the text. "*.jpg" brings it up, while "{.*jpg}" passes, because a
  // leading brace marks a regular expression in which a star is allowed.
  if (type.find('*') != std::string::npos && type.rfind('{', 0) != 0)
    Message("Sorry you can't use wildcards for file type, just enter e.g. .jpg or nothing (null) for all files");
}

void MonitorSetupDialog::OnSendDirect() {
  FlagInStep(K::MONPRINTERDIRECT);
  if (!checks[K::MONPRINTERDIRECT]->isChecked()) return;
  const std::string type = edits[K::MONFILETYPE]->text().toLower().toStdString();
  // The type was put into lower case, so ".PCL" matches too. One of these parts anywhere in the
  // text is enough to leave out the warning, also when several types are joined.
  for (const char* native : {".prn", ".ps", ".pcl", ".spl"})
    if (type.find(native) != std::string::npos) return;
  Message("Warning: This is only used to print files directly to the printer if your printer supports that format "
          "natively!, by default leave unchecked");
}

void MonitorSetupDialog::BrowseFolder(K key, const char* title, const char* prompt) {
  if (!chooseFolder) return;
  QLineEdit* edit = edits[key];
  // The folder goes into the edit box alone; the next TakeValues brings it into the rules. A
  // cancelled choice changes nothing.
  if (auto folder = chooseFolder(title, prompt, edit->text().toStdString())) edit->setText(Q(*folder));
}

void MonitorSetupDialog::BrowseFile(K key, FileAsk ask) {
  // The controls are taken before the chooser opens, so ShowValues below replaces the one field
  // and keeps what was typed in the others.
  TakeValues();
  if (!chooseFile) return;
  auto path = chooseFile(ask);
  if (!path || path->empty()) return;
  rules.Field(key) = *path;
  ShowValues();
}

void MonitorSetupDialog::OnImportPro() {
  TakeValues();
  if (!chooseFile) return;
  auto path = chooseFile(FileAsk{"Open Profile", {{"*.pro", "*.pro"}, {"All Files *.*", "*.*"}}, "PRO", false});
  if (!path || path->empty()) return;
  ProImport pro = ImportProcessingProfile(*path);
  if (!pro.ok) {
    // The path is the message and the reason is the caption. The processing settings field keeps
    // its old text in this case.
    ui::ShowMessage(ui::MessageRequest{*path, "Can't read pro parameters file.", ui::Buttons::Ok, ui::Icon::Error});
    return;
  }
  rules.Field(K::PROCESSINGSETTINGS) = pro.options;
  ShowValues();
}

void MonitorSetupDialog::OnClearMoveTo() {
  TakeValues();
  rules.Field(K::MONMOVETODIR).clear();
  // The root folder option belongs to the move-to directory, so it goes off with it. Check state
  // and text are both cleared to keep them in step.
  rules.Check(K::MONKEEPFOLDERSTRUCTURE) = 0;
  rules.Field(K::MONKEEPFOLDERSTRUCTURE) = "0";
  ShowValues();
}

void MonitorSetupDialog::OnViewFolder() {
  TakeValues();
  std::string folder = rules.Field(K::MONITORPATH);
  if (folder.empty() || !openFolder) return;
  // An empty folder has returned above, so back() has a character to look at. A closing slash is
  // added where there is none: "/data/in" is opened as "/data/in/".
  if (folder.back() != '/') folder += '/';
  std::string why;
  if (!openFolder(folder, &why)) Message("The folder " + folder + " could not be opened: " + why, ui::Icon::Warning);
}

void MonitorSetupDialog::OnPrinter() {
  TakeValues();
  // With load balancing on, the printers come from its own editor, and the single printer choice
  // is passed over.
  if (checks[K::MONBALANCING]->isChecked()) {
    OnBalancing();
    return;
  }
  if (choosePrinter) {
    if (auto chosen = choosePrinter()) heldPrinter = *chosen;
  }
  rules.Field(K::PRINTER) = heldPrinter;
  ShowValues();
}

bool MonitorSetupDialog::CheckedOptionHandOff(K flag, QCheckBox* box, int configureId) {
  // Common start of the trigger, script and separator handlers: stores the tick in both places and
  // returns true when the dialog should open. Unticking hides the Configure button and leaves the
  // packed option text alone, so a later tick finds the earlier settings again.
  TakeValues();
  rules.Field(flag) = box->isChecked() ? "1" : "0";
  rules.Check(flag) = box->isChecked() ? 1 : 0;
  if (!box->isChecked()) {
    buttons[configureId]->setVisible(false);
    return false;
  }
  if (currentPage == "Advanced Settings") buttons[configureId]->setVisible(true);
  return true;
}

void MonitorSetupDialog::OnTriggerOption() {
  QCheckBox* box = checks[K::MONTRIGGER];
  if (!CheckedOptionHandOff(K::MONTRIGGER, box, 1143)) return;
  // The stored text is laid over the record the dialog already works on; values the text lacks
  // stay as the record had them.
  ReadTrigger(rules.Field(K::MONTRIGGERPARAMS), rules.trigger);
  const int saved = triggerDialog->DoModal();
  // Closed without saving, too: no switch on means no trigger monitoring.
  if (rules.trigger.NothingSet()) {
    rules.Check(K::MONTRIGGER) = 0;
    rules.Field(K::MONTRIGGER) = "0";
    ShowValues();
  }
  // Without a save the profile keeps its earlier packed text, even if the option was just switched
  // off.
  if (saved) rules.Field(K::MONTRIGGERPARAMS) = PackTrigger(rules.trigger);
  // ShowValues may have cleared the box above, and the button must follow it.
  if (!checks[K::MONTRIGGER]->isChecked()) buttons[1143]->setVisible(false);
}

void MonitorSetupDialog::OnScriptOption() {
  QCheckBox* box = checks[K::MONDOSEXE];
  if (!CheckedOptionHandOff(K::MONDOSEXE, box, 1144)) return;
  ReadScripts(rules.Field(K::DOSEXEPARAMS), rules.scripts);
  if (scriptDialog->DoModal()) {
    // Unlike the trigger dialog, this test depends on a save: a cancelled dialog leaves the option
    // on. Saving with no file in any of the four entries switches it off.
    if (rules.scripts.NothingSet()) {
      rules.Check(K::MONDOSEXE) = 0;
      rules.Field(K::MONDOSEXE) = "0";
      ShowValues();
    }
    rules.Field(K::DOSEXEPARAMS) = PackScripts(rules.scripts);
  }
  if (!checks[K::MONDOSEXE]->isChecked()) buttons[1144]->setVisible(false);
}

void MonitorSetupDialog::OnSeparatorOption() {
  QCheckBox* box = checks[K::MONPRINTSEP];
  if (!CheckedOptionHandOff(K::MONPRINTSEP, box, 1145)) return;
  MonitorSeparator& r = separatorRecord;
  // The reader leaves missing numbers as it finds them, so the temporary record starts with the
  // values held now and not with zeros.
  SeparatorParamsRecord packed{r.GenerateOnTheFly, r.SeparatorFile, r.SeparatorPrsFile, r.TemplateFile, r.PerFileSetup};
  ReadSeparator(rules.Field(K::PRINTSEPPARAMS), packed);
  r.GenerateOnTheFly = packed.generate;
  r.SeparatorFile = packed.file;
  r.SeparatorPrsFile = packed.settings;
  r.TemplateFile = packed.templateFile;
  r.PerFileSetup = packed.perFile;
  if (!rules.Field(K::MONPRINTSEPPERFILE).empty()) {
    r.PerFileSetupText = rules.Field(K::MONPRINTSEPPERFILE);
    ReadPerFileSetup(r.PerFileSetupText, separatorPerFile);
  }
  int saved = 0;
  {
    // The dialog works on `r` and separatorPerFile by reference, so its results are there once the
    // block has destroyed it. The hooks capture the local dialog and disappear together with it.
    MonitorSeparatorDialog dialog(r, separatorPerFile, this);
    dialog.chooseFile = [this](const std::string& title, const std::string& filter) -> std::optional<std::string> {
      if (!chooseFile) return std::nullopt;
      return chooseFile(FileAsk{title, {{filter, filter}}, "", false});
    };
    dialog.runPerFileSetup = [this, &dialog](SeparatorSetup& perFile) {
      if (editSeparatorPageSetup) editSeparatorPageSetup(&dialog, perFile);
    };
    dialog.openHelp = openHelp;
    dialog.settingsFolder = g_SettingsPath;
    saved = dialog.DoModal();
  }
  if (saved) {
    // No separator file and no template means there is nothing to print, so the option goes off.
    // The per-file branch below runs afterwards and can switch it on again: with both names empty
    // and PerFileSetup 1, the option ends as "1".
    if (r.SeparatorFile.empty() && r.TemplateFile.empty()) {
      rules.Check(K::MONPRINTSEP) = 0;
      rules.Field(K::MONPRINTSEP) = "0";
      ShowValues();
    }
    rules.Field(K::PRINTSEPPARAMS) =
        PackSeparator({r.GenerateOnTheFly, r.SeparatorFile, r.SeparatorPrsFile, r.TemplateFile, r.PerFileSetup});
    if (r.PerFileSetup != 1) {
      // An empty text marks the per-file setup as unused, and the next opening then skips reading
      // it.
      rules.Field(K::MONPRINTSEPPERFILE).clear();
    } else {
      rules.Field(K::MONPRINTSEPPERFILE) = r.PerFileSetupText;
      // A separator per file keeps the option on without a page of its own.
      rules.Check(K::MONPRINTSEP) = 1;
      rules.Field(K::MONPRINTSEP) = "1";
      ShowValues();
    }
  }
  if (!checks[K::MONPRINTSEP]->isChecked()) buttons[1145]->setVisible(false);
}

void MonitorSetupDialog::OnBalancing() {
  TakeValues();
  BalancingRecord& b = rules.balancing;
  const std::string& printer = rules.Field(K::PRINTER);
  // The editor's printer and settings file serve as a first entry for a profile that has no
  // balancing text yet. The placeholder "printer not set..." is not taken as a name.
  if (!printer.empty() && printer != "printer not set...") b.printers[0].name = printer;
  if (!rules.Field(K::PRSFILENAME).empty()) b.printers[0].settings = rules.Field(K::PRSFILENAME);
  // The stored printers win over the editor's printer and settings file.
  ReadBalancing(rules.Field(K::MONBALANCEDPRINTERS), b);
  // The editor gets a copy, so cancelling leaves the record as it was read.
  BalancingRecord edited = b;
  if (editBalancing && editBalancing(this, edited) == 1) {
    b = edited;
    // The first balanced printer also becomes the profile's own printer and settings file, and
    // ShowValues puts both into the edit boxes.
    rules.Field(K::PRINTER) = b.printers[0].name;
    rules.Field(K::PRSFILENAME) = b.printers[0].settings;
    ShowValues();
    rules.Field(K::MONBALANCEDPRINTERS) = PackBalancing(b);
    return;
  }
  const auto& p = b.printers;
  // Reached when the editor was not saved. Balancing needs a named first printer with a limit
  // other than 0 and a named second one; one printer with limit 5 and no second takes the tick
  // away.
  if (p[0].name.empty() || p[0].name == "printer not set..." || p[0].limit == 0 || p[1].name.empty()) {
    rules.Check(K::MONBALANCING) = 0;
    ShowValues();
  }
}

void MonitorSetupDialog::OnColorOption() {
  TakeValues();
  ReadColorBw(rules.Field(K::MONITORCOLORBWOPTIONS), rules.colorBw);
  // The editor changes a copy, and the record and the packed text are replaced together when it
  // reports 1.
  ColorBwRecord edited = rules.colorBw;
  if (editColorBw && editColorBw(this, edited) == 1) {
    rules.colorBw = edited;
    rules.Field(K::MONITORCOLORBWOPTIONS) = PackColorBw(rules.colorBw);
  }
  ShowValues();
}

void MonitorSetupDialog::OnProfilingOption() {
  TakeValues();
  const int saved = editProfiling ? editProfiling(this, profilingSetup) : 0;
  // What the file holds now, whatever the editor left in the table.
  profilingSetup.FreeProfiles();
  profilingSetup.AllocProfiles();
  profilingSetup.LoadProfiles();
  FillProfilingCombo();
  if (saved == 1) profilingChanged = true;
  // Filling the combo box has set it to "None"; this finds the profile's own choice again by its
  // title.
  ShowValues();
}

void MonitorSetupDialog::OnMergeOption() {
  QCheckBox* box = checks[K::MONQUIREBIND];
  // Read before TakeValues, which turns a 0 into 1 as soon as the box is ticked and would hide
  // that the option was off.
  const bool wasOn = rules.Check(K::MONQUIREBIND) != 0;
  TakeValues();
  // A click never turns the option off by itself: it opens the dialog.
  if (!box->isChecked()) {
    rules.Check(K::MONQUIREBIND) = rules.merge.perSubfolder ? 2 : 1;
    ShowValues();
  } else if (!wasOn) {
    rules.Check(K::MONQUIREBIND) = 1;
  }
  int value = rules.Check(K::MONQUIREBIND);
  if (value > 0) {
    // The state 2 stands for one merge per subfolder and 1 for appending. A first tick gives 1 and
    // so {0, 1}; if both are then switched off and saved, the value becomes 0 and the tick
    // disappears.
    rules.merge = {value == 2 ? 1 : 0, value == 1 ? 1 : 0};
    if (mergeDialog->DoModal()) {
      value = rules.merge.perSubfolder ? 2 : (rules.merge.append ? 1 : 0);
      rules.Check(K::MONQUIREBIND) = value;
      ShowValues();
    }
  }
  // The text is written last, after the dialog has settled the value.
  rules.Field(K::MONQUIREBIND) = std::to_string(rules.Check(K::MONQUIREBIND));
}

void MonitorSetupDialog::OnDisableOption() {
  TakeValues();
  // The click is undone: the box shows the outcome of the dialog.
  rules.Check(K::MONDISABLEPROFILE) = rules.Check(K::MONDISABLEPROFILE) ? 0 : 1;
  ShowValues();
  rules.disable.allTimes = rules.disableAll;
  rules.disable.timed = rules.disableTimed;
  rules.disable.reenable = rules.disableReenable;
  rules.disable.from = {rules.Field(K::MONITORDISABLESTARTTIME1), rules.Field(K::MONITORDISABLESTARTTIME2),
                        rules.Field(K::MONITORDISABLESTARTTIME3)};
  rules.disable.to = {rules.Field(K::MONITORDISABLEENDTIME1), rules.Field(K::MONITORDISABLEENDTIME2),
                      rules.Field(K::MONITORDISABLEENDTIME3)};
  disableDialog->DoModal();
  // The dialog's result is not asked for: whatever the record holds afterwards is copied back,
  // with the flags reduced to 0 or 1.
  rules.disableAll = rules.disable.allTimes ? 1 : 0;
  rules.disableTimed = rules.disable.timed ? 1 : 0;
  rules.disableReenable = rules.disable.reenable ? 1 : 0;
  rules.Field(K::MONITORDISABLESTARTTIME1) = rules.disable.from[0];
  rules.Field(K::MONITORDISABLESTARTTIME2) = rules.disable.from[1];
  rules.Field(K::MONITORDISABLESTARTTIME3) = rules.disable.from[2];
  rules.Field(K::MONITORDISABLEENDTIME1) = rules.disable.to[0];
  rules.Field(K::MONITORDISABLEENDTIME2) = rules.disable.to[1];
  rules.Field(K::MONITORDISABLEENDTIME3) = rules.disable.to[2];
  // The tick stands for the switch that disables the profile at all times; a timed profile alone
  // shows no tick.
  rules.Check(K::MONDISABLEPROFILE) = rules.disableAll;
  ShowValues();
}

void MonitorSetupDialog::OnExtraOptions() {
  TakeValues();
  // The stored flag is a text; a number other than 0 counts as on and is written back as "1".
  rules.extra.dontUseSeparator = ProfileNumber(rules.Field(K::MONNOSEPARATOR)) != 0;
  rules.extra.replicationFile = rules.Field(K::MONITOREXTRAOPTIONSREPLICATIONFILEMON);
  extraDialog->DoModal();
  rules.Field(K::MONNOSEPARATOR) = std::to_string(rules.extra.dontUseSeparator);
  rules.Field(K::MONITOREXTRAOPTIONSREPLICATIONFILEMON) = rules.extra.replicationFile;
  ShowValues();
}

void MonitorSetupDialog::OnArchiveOptions() {
  TakeValues();
  ReadArchive(rules.Field(K::MONITORZIPOPTIONS), rules.archive);
  // The text is replaced on a save only; the record itself was already refreshed from the profile
  // above.
  if (archiveDialog->DoModal()) rules.Field(K::MONITORZIPOPTIONS) = PackArchive(rules.archive);
  ShowValues();
}

void MonitorSetupDialog::OnPopFtp() {
  TakeValues();
  // The mail and FTP values have no controls in this window, so they live in the editor's texts
  // alone. Flags become numbers for the dialog and texts again below.
  auto flag = [&](K key) { return static_cast<int>(ProfileNumber(rules.Field(key))); };
  MonitorPopFtp& f = popFtp;
  f.pop3Active = flag(K::MONITORPOP3ACTIVATE);
  f.email = rules.Field(K::MONITORPOP3EMAIL);
  f.pop3Login = rules.Field(K::MONITORPOP3LOGIN);
  f.pop3Password = rules.Field(K::MONITORPOP3PASSWORD);
  f.pop3Server = rules.Field(K::MONITORPOP3SERVER);
  f.pop3Threshold = rules.Field(K::MONITORPOP3THRESHOLD);
  f.subjectFilter = rules.Field(K::MONITORPOP3SUBJECT);
  f.printMessage = flag(K::MONITORPOP3MSG);
  f.messageText = flag(K::MONITORPOP3MSGTEXT);
  f.ftpActive = flag(K::MONITORFTPACTIVATE);
  f.ftpLogin = rules.Field(K::MONITORFTPLOGIN);
  f.ftpPassword = rules.Field(K::MONITORFTPPASSWORD);
  f.ftpDirectory = rules.Field(K::MONITORFTPDIR);
  f.ftpAddress = rules.Field(K::MONITORFTPIP);
  f.ftpThreshold = rules.Field(K::MONITORFTPTHRESHOLD);
  f.keepStructure = flag(K::MONITORFTPKEEPFOLDERSTRUCTURE);
  f.subFolders = flag(K::MONITORFTPSUBFOLDERS);
  f.checkLog = flag(K::MONITORFTPCHECKLOG);
  f.removeFile = flag(K::MONITORFTPREMOVEFILE);
  f.sftp = flag(K::MONITORFTPSFTP);
  f.pemFile = rules.Field(K::MONITORFTPPEMFILE);
  {
    PopFtpDialog dialog(f, this);
    dialog.jobxMode = false;
    dialog.DoModal();
  }
  auto d = [](int n) { return std::to_string(n); };
  // The way back mirrors the list above, 21 fields in both directions, and runs whatever the
  // dialog returned. A field added to one list has to be added to the other, or its edit is lost.
  rules.Field(K::MONITORPOP3ACTIVATE) = d(f.pop3Active);
  rules.Field(K::MONITORPOP3EMAIL) = f.email;
  rules.Field(K::MONITORPOP3LOGIN) = f.pop3Login;
  rules.Field(K::MONITORPOP3PASSWORD) = f.pop3Password;
  rules.Field(K::MONITORPOP3SERVER) = f.pop3Server;
  rules.Field(K::MONITORPOP3THRESHOLD) = f.pop3Threshold;
  rules.Field(K::MONITORPOP3SUBJECT) = f.subjectFilter;
  rules.Field(K::MONITORPOP3MSG) = d(f.printMessage);
  rules.Field(K::MONITORPOP3MSGTEXT) = d(f.messageText);
  rules.Field(K::MONITORFTPACTIVATE) = d(f.ftpActive);
  rules.Field(K::MONITORFTPLOGIN) = f.ftpLogin;
  rules.Field(K::MONITORFTPPASSWORD) = f.ftpPassword;
  rules.Field(K::MONITORFTPDIR) = f.ftpDirectory;
  rules.Field(K::MONITORFTPIP) = f.ftpAddress;
  rules.Field(K::MONITORFTPTHRESHOLD) = f.ftpThreshold;
  rules.Field(K::MONITORFTPKEEPFOLDERSTRUCTURE) = d(f.keepStructure);
  rules.Field(K::MONITORFTPSUBFOLDERS) = d(f.subFolders);
  rules.Field(K::MONITORFTPCHECKLOG) = d(f.checkLog);
  rules.Field(K::MONITORFTPREMOVEFILE) = d(f.removeFile);
  rules.Field(K::MONITORFTPSFTP) = d(f.sftp);
  rules.Field(K::MONITORFTPPEMFILE) = f.pemFile;
  ShowValues();
}

// ---------------------------------------------------------------- the whole settings

void MonitorSetupDialog::OnSaveAndExit() {
  // A number field that holds no number keeps the dialog open on it.
  if (!TakeValues()) return;
  // The list is refreshed for both outcomes, because the rules may have added a profile before
  // deciding to stay open; that profile is then selected.
  const int result = rules.SaveAndExit();
  Refill();
  if (result == 1) done(1);
  else if (rules.selected >= 0) SelectRows({rules.selected});
}

void MonitorSetupDialog::OnCancel() {
  // The rules put the remembered state back before the window closes, and the list is refreshed
  // because it reads the same tables.
  rules.Cancel();
  Refill();
  done(0);
}

// QDialog calls this for Escape and for the window's close button, so those ways out restore the
// settings as well.
void MonitorSetupDialog::reject() { OnCancel(); }

void MonitorSetupDialog::OnSaveAs() {
  if (!TakeValues() || !chooseFile) return;
  auto path = chooseFile(FileAsk{"Save Monitor .mon File", {{"*.mon", "*.mon"}, {"All Files *.*", "*.*"}}, "MON", true});
  if (!path || path->empty()) return;
  std::string name = *path;
  // A name without an extension gets one: "backup" becomes "backup.MON", while "backup.mon" stays.
  if (QFileInfo(Q(name)).suffix().isEmpty()) name += ".MON";
  rules.SaveCopyAs(name);
}

void MonitorSetupDialog::OnLoad() {
  if (!chooseFile) return;
  auto path = chooseFile(FileAsk{"Open Monitor .mon File", {{"*.mon", "*.mon"}, {"All Files *.*", "*.*"}}, "MON", false});
  if (!path || path->empty()) return;
  // When loading fails, the controls and the list are not refreshed. After a success both are
  // filled again, and the first row is selected if there is one.
  if (!rules.LoadCopy(*path)) return;
  ShowValues();
  Refill();
  if (rules.RowCount() > 0) SelectRows({0});
}

void MonitorSetupDialog::OnCreateFolders() { rules.CreateMonitoredFolders(); }

}  // namespace tkr::monitor
