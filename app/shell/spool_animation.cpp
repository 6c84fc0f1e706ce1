#include "app/shell/spool_animation.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
  setModal(false);
  auto* layout = new QVBoxLayout(this);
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
  connect(stop_, &QPushButton::clicked, this, [this] { progress_.PressStop(); });
  connect(skip_, &QPushButton::clicked, this, [this] { progress_.PressSkip(); });
  Refresh();
}

void SpoolAnimation::Refresh() {
  printer_->setText(QString::fromStdString(progress_.printer));
  action_->setText(QString::fromStdString(progress_.action));
  counter_->setText(QString::fromStdString(progress_.counter));
}

}  // namespace tkr
