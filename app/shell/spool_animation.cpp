/*
 * Shows a print pass's progress record in a modeless window and passes its button presses back to
 * that record. Refresh asks the paced updater for an update, and the updater calls ShowTexts,
 * which copies the printer, action and counter texts into the edits. The record is held by
 * reference and has to outlive the window.
 */
#include "app/shell/spool_animation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QShowEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/status_popups.h"
#include "printengine/pass/spool_progress.h"

namespace tkr {

namespace {
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  edit->setObjectName(name);
  return edit;
}
}  // namespace

SpoolAnimation::SpoolAnimation(SpoolProgress& progress, QWidget* parent) : QDialog(parent), progress_(progress) {
  setObjectName("dialog135");
  setWindowTitle(QString::fromUtf8(SpoolProgress::kTitle));
  // Modeless, so the other windows still take input while the pass runs.
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  // The picture plays only while the window shows; without the file the
  // place stays empty.
  picture_ = new QLabel(this);
  picture_->setObjectName("animation1013");
  // The label is the movie's parent and deletes it; setMovie alone would not take ownership.
  movie_ = new QMovie(QString::fromStdString(SpoolAnimationFile()), QByteArray(), picture_);
  if (movie_->isValid()) picture_->setMovie(movie_);
  layout->addWidget(picture_);
  printer_ = ReadOnlyEdit(this, "printer");
  action_ = ReadOnlyEdit(this, "action");
  counter_ = ReadOnlyEdit(this, "counter");
  layout->addWidget(printer_);
  layout->addWidget(action_);
  layout->addWidget(counter_);
  auto* buttons = new QHBoxLayout;
  stop_ = new QPushButton(QString::fromUtf8(SpoolProgress::kStopButton), this);
  stop_->setObjectName("button1012");
  skip_ = new QPushButton(QString::fromUtf8(SpoolProgress::kSkipButton), this);
  skip_->setObjectName("button1133");
  buttons->addWidget(stop_);
  buttons->addWidget(skip_);
  layout->addLayout(buttons);
  // A press is just noted in the record; the window stays open and stops nothing itself.
  connect(stop_, &QPushButton::clicked, this, [this] { progress_.PressStop(); });
  connect(skip_, &QPushButton::clicked, this, [this] { progress_.PressSkip(); });
  // Last, because the update writes into the three edits, which have to exist by then.
  Refresh();
}

void SpoolAnimation::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Without a valid picture file there is nothing to start. Stopping in hideEvent needs no such
  // test, since stop() on an idle movie does nothing.
  if (movie_->isValid()) movie_->start();
}

void SpoolAnimation::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  movie_->stop();
}

// Callers may ask as often as they like: the drawing is left to the updater, so a burst of small
// changes need not repaint the window for each one.
void SpoolAnimation::Refresh() { paced_.Request(); }

void SpoolAnimation::ShowTexts() {
  // A line edit lays its text out again on every setText, even the same.
  auto show = [](QLineEdit* edit, const std::string& text) {
    QString shown = QString::fromStdString(text);
    if (edit->text() != shown) edit->setText(shown);
  };
  show(printer_, progress_.printer);
  show(action_, progress_.action);
  show(counter_, progress_.counter);
}

}  // namespace tkr
