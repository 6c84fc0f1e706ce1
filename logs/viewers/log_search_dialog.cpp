/*
 * Runs a text search over the viewer's document and asks at a match whether to go on.
 * LogSearchDialog passes the text, its options and two callbacks to the free function
 * RunLogSearch: one shows a row, the other asks the question, by default with a SearchFoundDialog.
 * The check boxes of that box are kept in the search dialog's options, so they last from one
 * search to the next.
 */
#include "logs/viewers/log_search_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tkr {

SearchFoundDialog::SearchFoundDialog(SearchFoundOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle("Found");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Search found", this));
  auto* next = new QPushButton("&Next", this);
  next->setDefault(true);
  top->addWidget(next);
  layout->addLayout(top);
  keepHighlighted = new QCheckBox("Keep all matches highlighted", this);
  keepHighlighted->setChecked(options.keepAllHighlighted);
  layout->addWidget(keepHighlighted);
  auto* bottom = new QHBoxLayout;
  doNotShow = new QCheckBox("Do not show this box again", this);
  doNotShow->setChecked(options.doNotShowAgain);
  bottom->addWidget(doNotShow);
  auto* cancel = new QPushButton("Cancel", this);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
  connect(next, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The check boxes count only with "&Next"; "Cancel" goes through reject and leaves the options as
// they were.
void SearchFoundDialog::accept() {
  options_.keepAllHighlighted = keepHighlighted->isChecked();
  options_.doNotShowAgain = doNotShow->isChecked();
  QDialog::accept();
}

LogSearchDialog::LogSearchDialog(LogViewerDocument& doc, std::function<void(int)> show, QWidget* viewer)
    : QDialog(viewer), doc_(doc), show_(std::move(show)) {
  setWindowTitle(doc.Kind() == LogKind::Error ? "Error Search" : "Search for Filename");
  // The viewer stays usable beside this dialog, so its selection may change between two searches;
  // that is why RunLogSearch calls takeSelection first.
  setModal(false);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel("Search For:", this), 0, 0);
  text = new QLineEdit(this);
  layout->addWidget(text, 0, 1, 1, 2);
  auto* search = new QPushButton("&Search", this);
  // With auto-default off for both buttons, Enter in the text field neither starts a search nor
  // closes the dialog.
  search->setAutoDefault(false);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setAutoDefault(false);
  layout->addWidget(search, 1, 1);
  layout->addWidget(cancel, 1, 2);
  connect(search, &QPushButton::clicked, this, [this] { RunLogSearch(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  open_ = true;
}

void LogSearchDialog::RunLogSearch() {
  const std::string wanted = text->text().toStdString();
  if (takeSelection) takeSelection();
  // The answer true continues the search and false ends it. The row number is not needed for the
  // question.
  auto found = [this](int) {
    if (askFound) return askFound(options);
    SearchFoundDialog box(options, this);
    return box.exec() == QDialog::Accepted;
  };
  // The tkr:: prefix is required: inside the class the plain name finds the member function, which
  // takes no arguments.
  tkr::RunLogSearch(doc_, wanted, options, show_, found);
}

// Hides the dialog and marks it closed, which lets the viewer's OpenSearch replace it with a new
// one.
void LogSearchDialog::reject() {
  open_ = false;
  hide();
}

void LogSearchDialog::accept() {
  open_ = false;
  hide();
}

}  // namespace tkr
