#include "platform/ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace tkr::ui {

namespace {

QMessageBox::StandardButtons ToQt(Buttons b) {
  switch (b) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon ToQt(Icon i) {
  switch (i) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

// The answer a box gives when it is closed without a button (Esc, close box):
// the refusing button, as the Windows box does.
Answer EscapeAnswer(Buttons b) {
  switch (b) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    default: return Answer::Cancel;
  }
}

Answer FromQt(int r, Buttons b) {
  switch (r) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    default: return EscapeAnswer(b);
  }
}

std::optional<Answer> ShowQtBox(const MessageRequest& request) {
  // Before the window system is up (or in a console helper) no box can be
  // drawn: the message is logged instead.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::nullopt;
  QMessageBox box(ToQt(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), ToQt(request.buttons));
  return FromQt(box.exec(), request.buttons);
}

}  // namespace

void InstallWidgetMessageBoxes() { SetPresenter(ShowQtBox); }

}  // namespace tkr::ui
