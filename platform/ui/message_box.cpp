#include "platform/ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <mutex>

#include "platform/secrets/secrets.h"

namespace tkr::ui {

namespace {

struct State {
  std::mutex mutex;
  bool silent = false;
  std::function<void(const std::string&)> sink;
  std::function<Answer(const MessageRequest&)> responder;
  std::string caption = "Tarnwick Rovadididi";
};

State& S() {
  static State s;
  return s;
}

const char* AnswerName(Answer a) {
  switch (a) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "Cancel";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Retry: return "Retry";
  }
  return "?";
}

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

}  // namespace

Answer ShowMessage(const MessageRequest& request, Answer silentAnswer) {
  std::function<Answer(const MessageRequest&)> responder;
  std::function<void(const std::string&)> sink;
  bool silent;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    responder = S().responder;
    sink = S().sink;
    silent = S().silent;
  }
  if (responder) return responder(request);
  // No person to answer: unattended runs, and any process without a GUI
  // application object (a console helper, or before the window exists).
  if (silent || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::string line = "Message";
    if (!request.caption.empty()) line += " [" + request.caption + "]";
    line += ": " + request.text + " (answered " + AnswerName(silentAnswer) + ")";
    // What is written goes to logs and the service's journal: no secret in it.
    line = secrets::MaskSecrets(line);
    if (sink)
      sink(line);
    else
      std::fprintf(stderr, "%s\n", line.c_str());
    return silentAnswer;
  }
  QMessageBox box(ToQt(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), ToQt(request.buttons));
  return FromQt(box.exec(), request.buttons);
}

Answer ShowMessage(const std::string& text, Buttons buttons, Answer silentAnswer) {
  MessageRequest r;
  r.text = text;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    r.caption = S().caption;
  }
  r.buttons = buttons;
  return ShowMessage(r, silentAnswer);
}

void SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().silent = silent;
}

bool IsSilent() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().silent;
}

void SetLogSink(std::function<void(const std::string& text)> sink) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().sink = std::move(sink);
}

void SetResponder(std::function<Answer(const MessageRequest&)> responder) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().responder = std::move(responder);
}

void SetDefaultCaption(std::string caption) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().caption = std::move(caption);
}

}  // namespace tkr::ui
