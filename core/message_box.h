#pragma once
// The one function through which the program shows a message box.
//
// Every layer may call it; none of them draws the box. The window layer
// installs a presenter that shows the box to a person (platform/ui). Until
// then, and in unattended, service and worker runs, nothing is shown: the text
// goes to the installed log sink (the debug trace and the logs) and the call
// returns the caller's silent answer. Tests install a responder that answers
// instead of a person.
#include <functional>
#include <optional>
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

// Shows a box to a person and returns the button pressed; nullopt when there
// is no one to show it to (no window system yet), and the message is then
// logged as a silent one. Pass an empty function to remove it.
using Presenter = std::function<std::optional<Answer>(const MessageRequest&)>;
void SetPresenter(Presenter presenter);

// The caption used by the short form; the program's caption until changed.
void SetDefaultCaption(std::string caption);

}  // namespace tkr::ui
