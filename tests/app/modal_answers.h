#pragma once
// Answers the modal dialogs a command opens, one after the other, as a person
// would: each answer gets the dialog that is up (an answer that leaves it
// open gives it to the next answer too). The titles of the dialogs answered
// are kept for the test to check.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tkr::test {

class ModalAnswers {
 public:
  using Answer = std::function<void(QDialog&)>;

  ModalAnswers() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  ~ModalAnswers() { timer_.stop(); }

  // The next dialog that comes up gets `answer`.
  void Then(Answer answer) { answers_.push_back(std::move(answer)); }

  // The window titles of the dialogs answered, in order.
  const std::vector<std::string>& Seen() const { return seen_; }
  // Dialogs that came up with no answer left (each was cancelled).
  int Unexpected() const { return unexpected_; }

 private:
  void Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    seen_.push_back(dialog->windowTitle().toStdString());
    if (answers_.empty()) {
      ++unexpected_;
      dialog->done(0);
    } else {
      Answer a = std::move(answers_.front());
      answers_.pop_front();
      a(*dialog);
    }
  }

  QTimer timer_;
  std::deque<Answer> answers_;
  std::vector<std::string> seen_;
  int unexpected_ = 0;
};

}  // namespace tkr::test
