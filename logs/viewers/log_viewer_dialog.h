#pragma once
// The six log viewers: one dialog class, its commands by the kind of log.
// The print, error and move viewers edit, save, search and (print and error)
// export and reprint; the e-mail, FTP and FTP error viewers only show.
#include <QDialog>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "logs/log_viewer_document.h"

class QTableView;
class QPushButton;
class QMenuBar;

namespace tkr {

class LogTableModel;
class LogSearchDialog;

// What a viewer needs from outside; tests replace the choosers.
struct LogViewerHost {
  std::function<std::string()> settingsFolder;
  // Unset: the standard file and folder dialogs.
  std::function<std::string(const std::string& title, const std::string& filter)> askSaveFile;
  std::function<std::string(const std::string& title, const std::string& filter)> askOpenFile;
  std::function<std::string()> askFolder;
  std::function<void(const std::string& path)> openFile;
  // The move.log line of a file the viewer moved.
  std::function<void(const std::string& source, const std::string& target)> logMove;
  std::function<void()> pump;
};

// Viewer command ids.
enum LogViewerCommand : int {
  kCmdDelete = 32802,
  kCmdExport = 33006,
  kCmdClearLog = 33007,
  kCmdSearch = 33008,
  kCmdClearMissing = 33009,
  kCmdSave = 33010,
  kCmdClearSelected = 33011,
  kCmdFontSize = 33014,
  kCmdAutoSize = 33015,
  kCmdAutoSizeKey = 33016,
  kCmdFontSizeKey = 33017,
  kCmdLoadArchive = 33020,
  kCmdReprintDefault = 33021,
  kCmdReprintLogged = 33022,
  kCmdSelectAll = 33125,
  kCmdMoveSelected = 33127,
};

class LogViewerDialog : public QDialog {
 public:
  LogViewerDialog(LogKind kind, LogViewerHost host, QWidget* parent = nullptr);
  ~LogViewerDialog() override;

  // Before showing: the font size in points (7: the dialog's own font).
  int fontSize = 7;
  // What the reprint commands gathered; the window takes them after closing.
  std::list<std::string>& ReprintEntries() { return doc_.reprintEntries; }

  // Loads the log (settings folder + its name, or `path`); false when it
  // cannot be opened (the message has been shown; the list is empty).
  bool LoadLogFile(const std::string& path = {});
  // Carries out a command of the viewer's menus; false when it has none.
  bool RunCommand(int id);
  bool HasCommand(int id) const;
  void CloseLogViewer();
  void SetLogFontSize(int points);

  LogViewerDocument& Document() { return doc_; }
  QTableView* Table() const { return table_; }
  LogSearchDialog* SearchDialog() const { return search_.get(); }
  // Commits the view's selection into the document, and back.
  void TakeSelection();
  void ShowSelection();

 protected:
  void reject() override;
  void accept() override { CloseLogViewer(); }

 private:
  bool Editing() const;
  bool RefuseArchiveChange();
  void BuildMenus(QMenuBar* bar);
  void ClearSelected();
  void ClearMissing();
  void ClearLog();
  bool Save(bool showDone);
  void Export();
  void Reprint(bool logged);
  void LoadArchive();
  void MoveSelected();
  void OpenSearch();
  void AutoSize();
  void AskFontSize();
  void ShowRowMenu(const QPoint& at);

  LogKind kind_;
  LogViewerHost host_;
  LogViewerDocument doc_;
  LogTableModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QPushButton* close_ = nullptr;
  std::unique_ptr<LogSearchDialog> search_;
};

// The dialog 199 "Font Size": the typed size, or nullopt on Cancel.
int AskLogFontSize(QWidget* parent, int current, bool* ok);

}  // namespace tkr
