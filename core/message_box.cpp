/*
 * Finds an answer to a message in a fixed order: the responder, then the presenter unless silent,
 * then a masked log line with the caller's silent answer. The settings live in one State behind
 * one mutex; the setters replace them there, and ShowMessage works on copies.
 */
#include "core/message_box.h"

#include <cstdio>
#include <mutex>

#include "core/program.h"
#include "platform/secrets/secrets.h"

namespace tkr::ui {

namespace {

struct State {
  std::mutex mutex;
  bool silent = false;
  std::function<void(const std::string&)> sink;
  std::function<Answer(const MessageRequest&)> responder;
  Presenter presenter;
  std::string caption = ProgramCaption();
};

// Built at the first call, which C++ does once even when several threads arrive together.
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

}  // namespace

Answer ShowMessage(const MessageRequest& request, Answer silentAnswer) {
  std::function<Answer(const MessageRequest&)> responder;
  std::function<void(const std::string&)> sink;
  Presenter presenter;
  bool silent;
  {
    // The lock covers only the copying. A callback may show another message or call a setter,
    // which would deadlock if this non-recursive mutex were still held, and a box left open would
    // block all other callers.
    std::lock_guard<std::mutex> lock(S().mutex);
    responder = S().responder;
    sink = S().sink;
    presenter = S().presenter;
    silent = S().silent;
  }
  // The responder comes before the silent check, so it answers in silent mode too.
  if (responder) return responder(request);
  if (!silent && presenter) {
    // An empty result means that nobody saw the box, and control falls through to the log line.
    if (std::optional<Answer> answer = presenter(request)) return *answer;
  }
  // No person to answer: unattended runs, a process without a window system
  // (a console helper, a library on its own, or before the window exists).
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

Answer ShowMessage(const std::string& text, Buttons buttons, Answer silentAnswer) {
  MessageRequest r;
  r.text = text;
  {
    // The lock must end with this block, because the other ShowMessage locks the same mutex.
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

void SetPresenter(Presenter presenter) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().presenter = std::move(presenter);
}

void SetDefaultCaption(std::string caption) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().caption = std::move(caption);
}

}  // namespace tkr::ui
