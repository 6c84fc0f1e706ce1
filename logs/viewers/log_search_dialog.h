#pragma once
// The search dialogs of the print, move and error viewers ("Search for
// Filename", "Error Search") and the "Found" box they stop at.
#include <QDialog>
#include <functional>

#include "logs/log_viewer_document.h"

class QLineEdit;
class QCheckBox;

namespace tkr {

class SearchFoundDialog : public QDialog {
 public:
  explicit SearchFoundDialog(SearchFoundOptions& options, QWidget* parent = nullptr);
  void accept() override;  // "&Next": takes the check boxes

  QCheckBox* keepHighlighted = nullptr;  // 1154
  QCheckBox* doNotShow = nullptr;        // 1155

 private:
  SearchFoundOptions& options_;
};

class LogSearchDialog : public QDialog {
 public:
  // `show` brings a row into view; the viewer keeps the document.
  LogSearchDialog(LogViewerDocument& doc, std::function<void(int)> show, QWidget* viewer);

  bool IsOpen() const { return open_; }
  void RunLogSearch();  // button "&Search"
  void reject() override;
  void accept() override;

  QLineEdit* text = nullptr;  // 1152
  SearchFoundOptions options;
  // Shows the "Found" box; unset: the real one. true: "&Next".
  std::function<bool(SearchFoundOptions&)> askFound;
  // Takes the viewer's own selection before a search.
  std::function<void()> takeSelection;

 private:
  LogViewerDocument& doc_;
  std::function<void(int)> show_;
  bool open_ = false;
};

}  // namespace tkr
