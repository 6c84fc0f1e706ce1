#pragma once
// The one function through which the program shows a message box.
//
// Interactive runs show a Qt message box. Unattended, service and worker runs
// show nothing: the text goes to the installed log sink (the debug trace and
// the logs), with every secret masked, and the call returns the caller's
// silent answer. Tests install a
// responder that answers instead of a person.
#include <functional>
#include <string>

namespace tkr::ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Question, Warning, Error };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct MessageRequest {
  std::string text;
  std::string caption;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
};

// Shows the message (or logs it when silent) and returns the answer.
Answer ShowMessage(const MessageRequest& request, Answer silentAnswer = Answer::Ok);

// Short form: an OK box with the program's caption.
Answer ShowMessage(const std::string& text, Buttons buttons = Buttons::Ok,
                   Answer silentAnswer = Answer::Ok);

// Silent mode: set by the process entry for unattended, service and worker runs.
void SetSilent(bool silent);
bool IsSilent();

// Where silent messages go (the log writers install one). Without a sink they
// go to stderr.
void SetLogSink(std::function<void(const std::string& text)> sink);

// Tests: answer every message box instead of showing it. Pass an empty
// function to remove the responder.
void SetResponder(std::function<Answer(const MessageRequest&)> responder);

// The caption used by the short form ("Tarnwick " and the edition word).
void SetDefaultCaption(std::string caption);

}  // namespace tkr::ui
