/*
 * Shows one kind of log in a table and, for the editable kinds, offers commands on its rows.
 * Menus, shortcuts and the row menu all lead to RunCommand, which copies the table's selection
 * into the document, runs the command and paints the document's selection back. The document holds
 * the rows, and the model has to be reset when they change. Removed rows stay in the file until
 * Save, which CloseLogViewer offers when there are changes. Choices such as files and folders go
 * through host callbacks where set, otherwise through Qt's own dialogs.
 */
#include "logs/viewers/log_viewer_dialog.h"

#include <sys/stat.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "core/message_box.h"
#include "logs/log_export.h"
#include "logs/log_locate.h"
#include "logs/viewers/log_search_dialog.h"
#include "logs/viewers/log_table_model.h"
#include "platform/core/file_move.h"

namespace tkr {

namespace {

const char* Caption(LogKind kind) {
  switch (kind) {
    case LogKind::Print: return "View Print Log";
    case LogKind::Error: return "View Error Log";
    case LogKind::Email: return "View Email Log";
    case LogKind::Ftp: return "View FTP Log";
    case LogKind::FtpError: return "View FTP Error Log";
    case LogKind::Move: return "View Move Log";
  }
  return "";
}

// The icon takes effect only together with a caption; without one, the plain text form of the
// message box is used.
void Message(const std::string& text, const std::string& caption = {}, ui::Icon icon = ui::Icon::None) {
  if (caption.empty())
    ui::ShowMessage(text);
  else
    ui::ShowMessage({text, caption, ui::Buttons::Ok, icon});
}

}  // namespace

// The caller must look at `ok`, since a number comes back on cancel too. Sizes from 1 to 200 can
// be chosen.
int AskLogFontSize(QWidget* parent, int current, bool* ok) {
  return QInputDialog::getInt(parent, "Font Size", "Set Font Size:", current, 1, 200, 1, ok);
}

// Builds the window without reading a log; the table is filled by LoadLogFile. Kinds that are not
// editable get neither menus, sorting nor shortcuts.
LogViewerDialog::LogViewerDialog(LogKind kind, LogViewerHost host, QWidget* parent)
    : QDialog(parent), kind_(kind), host_(std::move(host)), doc_(kind) {
  setWindowTitle(Caption(kind));
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  if (Editing()) {
    auto* bar = new QMenuBar(this);
    BuildMenus(bar);
    layout->setMenuBar(bar);
  }
  model_ = new LogTableModel(doc_, this);
  table_ = new QTableView(this);
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setShowGrid(true);
  table_->setWordWrap(false);
  table_->verticalHeader()->setVisible(false);
  // One line high rows whatever the file holds; never measured from content.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->horizontalHeader()->setSectionsMovable(true);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
  const auto& columns = LogColumns(kind);
  // Widths can be set only after setModel, because the header has no sections before that.
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) table_->setColumnWidth(c, columns[c].width);
  if (Editing()) {
    // Sorting resets the model, and a reset empties the table's selection. The document holds it
    // meanwhile, and ShowSelection paints it again. Each click sorts with the same order; there is
    // no toggle.
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
      TakeSelection();
      model_->sort(column, Qt::AscendingOrder);
      ShowSelection();
    });
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowRowMenu(at); });
    auto key = [this](const QKeySequence& seq, int id) {
      auto* shortcut = new QShortcut(seq, this);
      connect(shortcut, &QShortcut::activated, this, [this, id] { RunCommand(id); });
    };
    // The "\tDELETE" and "\tALT+F" parts of the menu texts are display only; these shortcuts make
    // the keys work. They have their own ids, which RunCommand treats like the matching menu
    // entries.
    key(QKeySequence(Qt::Key_Delete), kCmdDelete);
    key(QKeySequence(Qt::ALT | Qt::Key_F), kCmdFontSizeKey);
    key(QKeySequence(Qt::ALT | Qt::Key_R), kCmdAutoSizeKey);
  }
  layout->addWidget(table_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  close_ = new QPushButton("&Close", this);
  // Enter closes the viewer through CloseLogViewer, with its question about unsaved changes.
  close_->setDefault(true);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  connect(close_, &QPushButton::clicked, this, [this] { CloseLogViewer(); });
  resize(872, 360);
}

// Defined here, where LogSearchDialog is a complete type, so that search_ can be destroyed.
LogViewerDialog::~LogViewerDialog() = default;

// Email and both FTP logs are for viewing only.
bool LogViewerDialog::Editing() const {
  return kind_ == LogKind::Print || kind_ == LogKind::Error || kind_ == LogKind::Move;
}

// The entries must agree with HasCommand: an entry whose id it refuses for this kind would do
// nothing when chosen.
void LogViewerDialog::BuildMenus(QMenuBar* bar) {
  auto add = [this](QMenu* menu, const char* text, int id) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  };
  const bool print = kind_ == LogKind::Print;
  if (kind_ != LogKind::Move) {
    QMenu* file = bar->addMenu("&File");
    if (print) add(file, "Load an archived log file", kCmdLoadArchive);
    add(file, print ? "&Export log to CSV file..." : "&Export Log to CSV File...", kCmdExport);
    file->addSeparator();
    add(file, print ? "Save changes to print log" : "Save changes to error log", kCmdSave);
  }
  QMenu* actions = bar->addMenu("Actions");
  add(actions, "&Search...", kCmdSearch);
  actions->addSeparator();
  add(actions, "Clear Selected\tDELETE", kCmdClearSelected);
  add(actions, "Clear files that no longer exist from log", kCmdClearMissing);
  add(actions, "Clear Log", kCmdClearLog);
  actions->addSeparator();
  add(actions, "Set &font size\tALT+F", kCmdFontSize);
  add(actions, "Auto &resize columns to fit\tALT+R", kCmdAutoSize);
  if (print) {
    actions->addSeparator();
    add(actions, "Select All", kCmdSelectAll);
    add(actions, "Move selected to folder...", kCmdMoveSelected);
  }
  if (kind_ != LogKind::Move) {
    QMenu* reprint = bar->addMenu("Reprint");
    add(reprint, "Reprint to default printer", kCmdReprintDefault);
    add(reprint, "Reprint to same printer as in log", kCmdReprintLogged);
  }
}

bool LogViewerDialog::LoadLogFile(const std::string& path) {
  // Folder and file name are joined without a separator, so settingsFolder has to return a path
  // that ends in one. Without that callback the name is relative to the working directory.
  std::string file = path.empty() ? (host_.settingsFolder ? host_.settingsFolder() : std::string()) + LogFileName(kind_)
                                  : path;
  // The reset before loading makes the view drop indexes and selection that refer to the old rows;
  // the one after it makes the view ask for the new row count.
  model_->Reset();
  bool ok = doc_.Load(file);
  model_->Reset();
  if (!ok) {
    Message(kind_ == LogKind::Error ? "Can't open error.log for reading" : "Can't open '" + file + "' for reading",
            "Log File Error", ui::Icon::Error);
    return false;
  }
  // At size 7 the table keeps the font it has; any other size is applied again after loading.
  if (fontSize != 7) SetLogFontSize(fontSize);
  return true;
}

// Decides for RunCommand which ids this kind of log accepts, whichever way the command was
// triggered.
bool LogViewerDialog::HasCommand(int id) const {
  if (!Editing()) return false;
  switch (id) {
    case kCmdDelete: case kCmdClearSelected: case kCmdClearMissing: case kCmdClearLog: case kCmdSearch:
    case kCmdFontSize: case kCmdFontSizeKey: case kCmdAutoSize: case kCmdAutoSizeKey:
      return true;
    case kCmdSave: return kind_ != LogKind::Move;
    case kCmdExport: case kCmdReprintDefault: case kCmdReprintLogged: return kind_ != LogKind::Move;
    case kCmdLoadArchive: case kCmdSelectAll: case kCmdMoveSelected: return kind_ == LogKind::Print;
    default: return false;
  }
}

// The result tells whether this viewer has the command, not whether it succeeded: a cancelled or
// refused command still gives true.
bool LogViewerDialog::RunCommand(int id) {
  if (!HasCommand(id)) return false;
  // The commands work on the document's selection, so the table's must be copied over before the
  // switch.
  TakeSelection();
  switch (id) {
    case kCmdDelete:
    case kCmdClearSelected:
      if (!RefuseArchiveChange()) ClearSelected();
      break;
    case kCmdClearMissing:
      if (!RefuseArchiveChange()) ClearMissing();
      break;
    case kCmdClearLog:
      if (!RefuseArchiveChange()) ClearLog();
      break;
    case kCmdSave:
      if (!RefuseArchiveChange()) Save(true);
      break;
    case kCmdSearch: OpenSearch(); break;
    case kCmdFontSize:
    case kCmdFontSizeKey: AskFontSize(); break;
    case kCmdAutoSize:
    case kCmdAutoSizeKey: AutoSize(); break;
    case kCmdExport: Export(); break;
    case kCmdReprintDefault: Reprint(false); break;
    case kCmdReprintLogged: Reprint(true); break;
    case kCmdLoadArchive: LoadArchive(); break;
    case kCmdSelectAll: doc_.SelectAll(); break;
    case kCmdMoveSelected: MoveSelected(); break;
  }
  // Commands may have reset the model or, like Select All, changed only the document's selection,
  // so the table is brought in line at the end.
  ShowSelection();
  return true;
}

void LogViewerDialog::TakeSelection() {
  // Range by range: a selection of every row is one range, however many
  // rows it holds.
  doc_.ClearSelection();
  for (const QItemSelectionRange& range : table_->selectionModel()->selection())
    doc_.SetSelectedRange(range.top(), range.bottom(), true);
}

// Each run of neighbouring rows becomes one range with both ends included: selected rows 2, 3, 4
// and 7 give the ranges 2 to 4 and 7 to 7.
void LogViewerDialog::ShowSelection() {
  QItemSelection selection;
  const int lastColumn = doc_.ColumnCount() - 1;
  doc_.ForEachSelectedRun([&](int first, int last) {
    selection.append(QItemSelectionRange(model_->index(first, 0), model_->index(last, lastColumn)));
  });
  // Cleared first and then selected: the selection model compares the old
  // and new ranges pairwise when both are there, which grows with the
  // square of their number.
  QItemSelectionModel* model = table_->selectionModel();
  model->clearSelection();
  if (!selection.isEmpty()) model->select(selection, QItemSelectionModel::Select);
}

// True means the command must stop; the user has already been told.
bool LogViewerDialog::RefuseArchiveChange() {
  if (!doc_.archive) return false;
  Message("Can't change archive file");
  return true;
}

void LogViewerDialog::ClearSelected() {
  // The row numbers come from the document, so they survive the reset that empties the table's
  // selection.
  std::vector<int> rows = doc_.SelectedRows();
  if (rows.empty()) return;
  model_->Reset();
  doc_.RemoveRows(rows);
  model_->Reset();
}

// Removes rows in memory only, as the messages say. The move log has no save entry in a menu; its
// changes are offered for saving when the viewer closes.
void LogViewerDialog::ClearMissing() {
  model_->Reset();
  doc_.RemoveMissingRows(host_.pump);
  model_->Reset();
  if (kind_ == LogKind::Print) Message("Done, to save changes to print log please use option in file menu.");
  if (kind_ == LogKind::Error) Message("Done, to save changes to error log please use option in file menu.");
}

void LogViewerDialog::ClearLog() {
  WriteResult result = doc_.ClearLog();
  if (!result) {
    // The list stays as it is, so nothing the user sees is lost unsaid.
    Message(result.error, "Log File Error", ui::Icon::Error);
    return;
  }
  model_->Reset();
}

// CloseLogViewer passes false to leave out the "Done" box, and relies on the result to stay open
// after a failed write.
bool LogViewerDialog::Save(bool showDone) {
  WriteResult result = doc_.Save(host_.pump);
  if (!result) {
    const char* text = kind_ == LogKind::Print   ? "Can't open print.log"
                       : kind_ == LogKind::Error ? "Can't open error.log for writing"
                                                 : "Can't open move.log for writing";
    Message(std::string(text) + "\n" + result.error, "Log File Error", ui::Icon::Error);
    return false;
  }
  if (showDone) Message("Done");
  return true;
}

void LogViewerDialog::Export() {
  // For the print log this is the file now loaded, which may be an archive; for the error log it
  // is error.log in the settings folder.
  std::string logPath = kind_ == LogKind::Print ? doc_.Path()
                                                : (host_.settingsFolder ? host_.settingsFolder() : "") + "error.log";
  ExportChoosers choosers;
  // A cancelled file dialog gives an empty string.
  choosers.askSaveFile = host_.askSaveFile ? host_.askSaveFile : [this](const std::string& title, const std::string& filter) {
    return QFileDialog::getSaveFileName(this, QString::fromStdString(title), QString(), QString::fromStdString(filter))
        .toStdString();
  };
  choosers.openFile = host_.openFile;
  RunLogExport(kind_, logPath, "nofile", choosers);
}

void LogViewerDialog::Reprint(bool logged) {
  const std::string folder = host_.settingsFolder ? host_.settingsFolder() : std::string();
  // The lookup captures `folder` by reference, so it may be called only while this method runs.
  doc_.Reprint(
      logged, [&](const std::string& path) { return LocateMovedFile(folder, path); },
      [](const std::string& path) { Message("Can't find file: " + path); });
}

void LogViewerDialog::LoadArchive() {
  std::string path = host_.askOpenFile ? host_.askOpenFile("Open LOG File", "print*.log (print*.log);;All Files *.* (*)")
                                       : QFileDialog::getOpenFileName(this, "Open LOG File", QString(),
                                                                      "print*.log (print*.log);;All Files *.* (*)")
                                             .toStdString();
  // An empty path means the user cancelled.
  if (path.empty()) return;
  // A log that cannot be read leaves the viewer as it was: its rows, and
  // the log its commands change.
  if (LoadLogFile(path)) doc_.archive = true;
}

namespace {

// The row's file moves into the folder under its own name, or under the
// first free numbered name when that is taken (on disk, or by an earlier row
// of the same move): a move never replaces a file.
struct FolderMove {
  std::string folder;  // without a trailing "/" (except the root)
  std::set<std::string> used;

  // The root is special because "/" + "/" + "a.prn" would give "//a.prn"; an ordinary folder
  // "/data" gives "/data/a.prn".
  std::string Target(const std::string& name) const { return (folder == "/" ? "" : folder) + "/" + name; }

  // Tries the plain name first and then the numbers 1 to 9999. `target` returns the last name
  // tried, which is where the file lies if the result is a success.
  WriteResult Move(const std::string& source, std::string& target) {
    // Either slash ends the folder part, so "C:\\jobs\\a.prn" and "/jobs/a.prn" both give "a.prn";
    // a path without a slash is used whole.
    std::size_t slash = source.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    struct stat from {};
    // Remembered because `from` stays zeroed when stat fails and must not be compared then.
    const bool sourceThere = ::stat(source.c_str(), &from) == 0;
    for (int n = 0; n < 10000; ++n) {
      target = Target(n == 0 ? name : NumberedFileName(name, n));
      if (used.count(target)) continue;
      struct stat there {};
      // lstat also finds a symbolic link whose destination is gone, which stat would report as a
      // free name.
      if (::lstat(target.c_str(), &there) == 0) {
        // Already in that folder: nothing to move.
        if (sourceThere && there.st_dev == from.st_dev && there.st_ino == from.st_ino) {
          used.insert(target);
          return {true, ""};
        }
        continue;
      }
      bool taken = false;
      // Another process may create the name after the lstat check. `taken` reports that case and
      // leads to the next number, whereas a different failure ends the attempts at once.
      WriteResult moved = MoveFileNoReplace(source, target, &taken);
      if (taken) continue;
      if (moved) used.insert(target);
      return moved;
    }
    return {false, "No free name for " + name + " in " + folder};
  }
};

}  // namespace

void LogViewerDialog::MoveSelected() {
  std::vector<int> rows = doc_.SelectedRows();
  if (rows.empty()) return;
  std::string folder = host_.askFolder ? host_.askFolder()
                                       : QFileDialog::getExistingDirectory(this, "Directory to move files to...")
                                             .toStdString();
  if (folder.empty()) return;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // One FolderMove serves the whole loop, so names used by earlier rows are remembered for later
  // ones.
  FolderMove move{folder, {}};
  int moved = 0;
  std::string failures;
  for (int row : rows) {
    const std::string source = UnescapeLogPath(doc_.Cell(row, LogViewerDocument::kFileColumn));
    std::string target;
    WriteResult result = move.Move(source, target);
    // One failure does not stop the rest; its text is added to the closing message. With three
    // rows and one failure, that message counts 2 files and lists one error.
    if (!result) {
      failures += "\n" + result.error;
      continue;
    }
    ++moved;
    // A file that already lay in the folder counts as moved, but with an unchanged path there is
    // no move to log. The rows of this viewer keep their old paths.
    if (target != source && host_.logMove) host_.logMove(source, target);
  }
  Message(std::to_string(moved) + " files moved to folder: " + folder + failures);
}

void LogViewerDialog::OpenSearch() {
  // An open search dialog is left alone; one that was closed is only hidden, and is replaced by a
  // fresh one below.
  if (search_ && search_->IsOpen()) return;
  search_ = std::make_unique<LogSearchDialog>(
      doc_,
      [this](int row) {
        // The selection is painted before the current row is set, and NoUpdate keeps
        // setCurrentIndex from changing it.
        ShowSelection();
        table_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
        table_->scrollTo(model_->index(row, 0));
      },
      this);
  search_->takeSelection = [this] { TakeSelection(); };
  search_->show();
}

void LogViewerDialog::AutoSize() { table_->resizeColumnsToContents(); }

void LogViewerDialog::AskFontSize() {
  bool ok = false;
  int size = AskLogFontSize(this, fontSize, &ok);
  if (ok) SetLogFontSize(size);
}

// Stores the size so that LoadLogFile can apply it again and the next font dialog starts from it.
void LogViewerDialog::SetLogFontSize(int points) {
  fontSize = points;
  QFont font("Courier New");
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(points);
  table_->setFont(font);
  // Row heights are fixed and do not follow the font, so they are set here: a font 11 pixels high
  // gives rows of 15.
  table_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

// For an archive the refusal message takes the place of the whole menu, including the reprint
// entries; the menu bar still offers those. The error log skips this test.
void LogViewerDialog::ShowRowMenu(const QPoint& at) {
  if (kind_ != LogKind::Error && RefuseArchiveChange()) return;
  QMenu menu(this);
  auto add = [&](const char* text, int id) {
    QAction* action = menu.addAction(QString::fromUtf8(text));
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  };
  add("Clear Selected\tDELETE", kCmdClearSelected);
  add("Clear files that no longer exist from log", kCmdClearMissing);
  add("Clear Log", kCmdClearLog);
  if (kind_ != LogKind::Move) {
    menu.addSeparator();
    add("Reprint to default printer", kCmdReprintDefault);
    add("Reprint to same printer as in log", kCmdReprintLogged);
  }
  if (kind_ == LogKind::Print) {
    menu.addSeparator();
    add("Select All", kCmdSelectAll);
    add("Move selected to folder...", kCmdMoveSelected);
  }
  // The position is relative to the viewport, which starts below the header; mapping it from the
  // table itself would put the menu too high.
  menu.exec(table_->viewport()->mapToGlobal(at));
}

void LogViewerDialog::CloseLogViewer() {
  // The search dialog holds a reference to the document and callbacks into this viewer, so it goes
  // first, before any question is shown.
  search_.reset();
  if (Editing() && doc_.Changed()) {
    if (!doc_.archive || kind_ == LogKind::Error) {
      const bool error = kind_ == LogKind::Error;
      ui::Answer answer = ui::ShowMessage({error ? "Do you want to save changes to Error Log?"
                                                 : "Do you want to save changes to Log?",
                                           error ? "Error Log File" : "Log File", ui::Buttons::YesNo,
                                           ui::Icon::Question},
                                          ui::Answer::No);
      // A save that failed keeps the viewer open: its rows are not lost.
      if (answer == ui::Answer::Yes && !Save(false)) return;
    } else {
      // Changes to an archive are not written: the user gets the message, and the viewer then
      // closes.
      RefuseArchiveChange();
    }
  }
  QDialog::accept();
}

// Escape arrives here and not in CloseLogViewer, so this way out closes the viewer without the
// save question.
void LogViewerDialog::reject() {
  search_.reset();
  QDialog::reject();
}

}  // namespace tkr
