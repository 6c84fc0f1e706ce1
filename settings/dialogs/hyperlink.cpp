/*
 * Draws a label as a link and opens its target through the desktop's file associations. A left
 * click or a key press runs Activate, which hands the target to GotoURL and then either marks the
 * link visited or beeps and shows a reason. GotoURL is static, so other code can open a target
 * without a widget. Its result follows the ShellExecute convention: above 32 means success, lower
 * values are error codes. Restyle alone turns the hover, visited and underline flags into font and
 * palette, so it must run after a change to them.
 */
#include "settings/dialogs/hyperlink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <thread>

#include "core/message_box.h"
#include "platform/process/process.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "printengine/methods/shell_launcher.h"

namespace tkr {

namespace {

// The ".htm" type's open command, cut before its "%1", with the target as
// one more argument; false when there is no such command or it cannot run.
bool OpenAsWebPage(ShellAssociations& associations, const std::string& target) {
  std::string command = associations.Command(".htm", "open");
  if (command.empty() || command[0] == '@') return false;
  std::vector<std::string> tokens = ShellLauncher::SplitCommandLine(command);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::size_t at = tokens[i].find("%1");
    if (at == std::string::npos) continue;
    // Drops the rest of this token and the tokens after it. For `viewer %1 -x` token 1 becomes
    // empty and the list shrinks to `viewer`; for `viewer --url=%1 -x` two tokens stay and the
    // target follows `--url=` as an argument of its own.
    tokens[i].erase(at);
    tokens.resize(tokens[i].empty() ? i : i + 1);
    break;
  }
  if (tokens.empty()) return false;
  std::string program = ShellLauncher::FindProgram(tokens[0]);
  if (program.empty()) return false;
  tokens.push_back(target);
  process::Child child;
  if (!child.Start({program, tokens, {}, {}})) return false;
  // The detached thread takes over the child and waits for its end, so the caller returns while
  // the opened program still runs.
  std::thread([c = std::move(child)]() mutable { c.Wait(); }).detach();
  return true;
}

}  // namespace

HyperLink::HyperLink(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  Restyle();
}

void HyperLink::SetURL(const std::string& target) {
  target_ = target;
  // Only an empty label takes the target as its text, so a caption set beforehand stays.
  if (text().isEmpty()) setText(QString::fromStdString(target));
  setToolTip(QString::fromStdString(target));
  adjustSize();
}

void HyperLink::SetUnderline(bool on) {
  underline_ = on;
  Restyle();
}

void HyperLink::Restyle() {
  QFont f = font();
  f.setUnderline(underline_);
  setFont(f);
  QPalette p = palette();
  // Hovering wins over visited, and visited over the plain link colour.
  QColor colour = over_ ? QApplication::palette().color(QPalette::Highlight) : visited_ ? kVisitedColour : kLinkColour;
  p.setColor(QPalette::WindowText, colour);
  setPalette(p);
  update();
}

int HyperLink::GotoURL(const std::string& target) {
  registry::RegistryStore store;
  ShellAssociations associations(store.Ok() ? &store : nullptr);
  ShellLauncher launcher(associations, spooler::SystemSpooler());
  ShellRequest request;
  request.verb = "open";
  request.file = target;
  ShellOutcome outcome = launcher.Execute(request);
  if (outcome.result > 32) return outcome.result;
  if (OpenAsWebPage(associations, target)) return kShellStarted;
  // When both ways fail, the code of the first attempt is returned, and ErrorReason explains that
  // one.
  return outcome.result;
}

std::string HyperLink::ErrorReason(int code) {
  switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied\naccess to the specified file.";
    case 8: return "There was not enough memory to complete the operation.";
    case 11: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26: return "A sharing violation occurred. ";
    case 27: return "The filename association is\nincomplete or invalid.";
    case 28: return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29: return "The DDE transaction failed.";
    case 30: return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31: return "There is no application associated\nwith the given filename extension.";
    case 32: return "The specified dynamic-link library was not found.";
    default: return "Unknown Error (" + std::to_string(code) + ") occurred.";
  }
}

void HyperLink::ReportError(int code) {
  ui::ShowMessage(ui::MessageRequest{"Unable to open hyperlink:\n\n" + ErrorReason(code), "Tarnwick Rovadididi",
                                     ui::Buttons::Ok, ui::Icon::Warning});
}

void HyperLink::Activate() {
  int result = GotoURL(target_);
  if (result > 32) {
    visited_ = true;
    Restyle();
  } else {
    QApplication::beep();
    ReportError(result);
  }
}

void HyperLink::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The button must come up inside the label, so dragging off it before letting go cancels the
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Activate();
}

void HyperLink::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
    Activate();
    return;
  }
  QLabel::keyPressEvent(event);
}

void HyperLink::enterEvent(QEnterEvent* event) {
  over_ = true;
  Restyle();
  QLabel::enterEvent(event);
}

void HyperLink::leaveEvent(QEvent* event) {
  over_ = false;
  Restyle();
  QLabel::leaveEvent(event);
}

}  // namespace tkr
