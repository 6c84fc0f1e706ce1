/*
 * Drives controls in other programs' windows by walking the desktop's window tree and sending
 * synthetic keys and clicks. FindAndFill picks the top-level windows by title and hands each to
 * GetChild, which recurses until the control id matches, then focuses the field, wakes it with a
 * key, sets the text and confirms with Return. Typing goes through Type, which asks the desktop
 * which key produces a character. Keys carry no target window, so focus has to be right at the
 * moment each one is sent.
 */
#include "printengine/windows/window_primitives.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/ui/message_pump.h"

namespace tkr {

namespace {

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The cut is at 50 bytes, not characters. Wanted and found strings are cut alike, so long texts
// that differ only after that point compare equal.
std::string First50(std::string_view s) { return std::string(s.substr(0, 50)); }

// The characters of UTF-8 text; a broken sequence reads as U+FFFD.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many continuation bytes follow. A stray continuation byte (10xxxxxx)
    // fits none of the patterns and gets -1, which marks the sequence broken.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    // The shifted mask strips the length bits from the lead byte: 0x1F for one extra byte, 0x0F
    // for two, 0x07 for three. For C3 A9 this keeps 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t cp = ok ? (extra == 0 ? c : (c & (0x3F >> extra))) : 0;
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out += ok ? cp : U'\uFFFD';
    // After a broken sequence only one byte is skipped, so a valid character right behind it is
    // still read. E2 82 at the end of the text gives two U+FFFD.
    i += ok ? static_cast<size_t>(extra) + 1 : 1;
  }
  return out;
}

}  // namespace

// --- EnumDialog

EnumDialog::EnumDialog(desktop::Desktop& desktop, TraceSink trace)
    : desktop_(desktop), trace_(std::move(trace)) {}

void EnumDialog::Trace(const std::string& line) const {
  if (trace_) trace_(line);
}

bool EnumDialog::FindAndFill(Request request) {
  Sent = Save = Done = false;
  Trace("EnumDialog m_windowName: " + request.windowName + ", textToSet: " + request.textToSet);
  bool last = false;
  for (desktop::WindowId w : desktop_.TopLevelWindows()) {
    if (Done) break;
    // The window list is a snapshot; another program may have closed a window since it was taken.
    if (!desktop_.Exists(w)) continue;
    if (desktop_.Title(desktop_.TopLevelOf(w)) != request.windowName) continue;
    if (!desktop_.FirstChild(w)) continue;
    Request child = request;
    child.depth = 1;
    last = GetChild(w, child);
    // A window with the right title but without the control does not end the search; the next one
    // of that title is tried.
    if (last) return true;
  }
  return Done || last;
}

bool EnumDialog::GetChild(desktop::WindowId parent, Request& request) {
  if (Done) return true;
  for (desktop::WindowId control : desktop_.Children(parent)) {
    if (Done) break;
    if (!desktop_.Exists(control)) continue;
    desktop::Rect rect = desktop_.Geometry(control);
    int id = desktop_.ControlId(control);
    desktop::WindowId top = desktop_.TopLevelOf(control);
    std::string topTitle = desktop_.Title(top);
    char line[160];
    std::snprintf(line, sizeof line, "GetChild %d Window handle: %.8lX, id: %.8X (%.8d) - : ",
                  request.depth, control, static_cast<unsigned>(id), id);
    Trace(std::string(static_cast<size_t>(request.depth), '\t') + line + desktop_.Text(control) +
          "\t : Rect H-" + std::to_string(rect.height) + ",W-" + std::to_string(rect.width));
    // The control itself is tested before its descendants. In button mode this branch is never
    // entered, so the walk only traces what it sees.
    if (id == request.controlId && !request.buttonMode && topTitle == request.windowName) {
      // The modern file dialogs take a typed name only once their field has
      // had the focus and a key; the name itself is then set whole.
      desktop_.Activate(top);
      desktop_.Focus(control);
      InputSimulator input(desktop_);
      input.TypeChar(U' ');
      desktop_.SetText(control, request.textToSet);
      input.Return();
      Sent = true;
      Trace("SendMessage: " + request.textToSet);
      return true;
    }
    if (desktop_.FirstChild(control)) {
      // The copy keeps this level's depth unchanged for the siblings still to come; depth only
      // indents and labels the trace.
      Request deeper = request;
      deeper.depth = request.depth + 1;
      if (GetChild(control, deeper)) return true;
    }
    if (Done) break;
  }
  return Done;
}

// --- search and placement

desktop::WindowId FindChildByClassAndText(desktop::Desktop& desktop, desktop::WindowId window,
                                          std::string_view className, std::string_view text) {
  if (className.empty() || !window || !desktop.Exists(window)) return 0;
  const std::string wantClass = First50(className);
  const std::string wantText = First50(text);
  // An empty text matches only controls whose own text is empty, which is how an edit field nobody
  // has filled is found.
  for (desktop::WindowId child : desktop.Children(window)) {
    if (First50(desktop.ClassName(child)) == wantClass && First50(desktop.Text(child)) == wantText) {
      return child;
    }
    if (desktop::WindowId found = FindChildByClassAndText(desktop, child, className, text)) {
      return found;
    }
  }
  return 0;
}

void MoveWindowOffScreen(desktop::Desktop& desktop, desktop::WindowId window) {
  if (!desktop.Exists(window)) return;
  desktop.Restore(window);
  desktop.MoveResize(window, -100, -100, 0, 0);
  desktop.Restore(window);
}

// --- InputSimulator

void InputSimulator::Key(unsigned long keysym, bool down) { desktop_.KeyBySym(keysym, down); }

// Clicks wherever the pointer is; moving it there first is up to the caller.
void InputSimulator::LeftClick() {
  Wait(5);
  desktop_.MouseButton(1, true);
  desktop_.MouseButton(1, false);
}

void InputSimulator::RightClick() {
  Wait(5);
  desktop_.MouseButton(3, true);
  desktop_.MouseButton(3, false);
}

bool InputSimulator::Type(char32_t c, int pauseMs) {
  desktop::Desktop::KeyStroke key = desktop_.KeyFor(c);
  // Leaving before Shift is pressed means an untypable character cannot leave the modifier held
  // down.
  if (!key.keyCode) return false;
  if (key.shift) {
    Wait(5);
    Key(desktop::kShiftKey, true);
  }
  Wait(pauseMs);
  desktop_.KeyByCode(key.keyCode, true);
  desktop_.KeyByCode(key.keyCode, false);
  if (key.shift) {
    Wait(5);
    Key(desktop::kShiftKey, false);
  }
  desktop_.Sync();
  return true;
}

bool InputSimulator::TypeChar(char32_t c) { return Type(c, 5); }
bool InputSimulator::TypeCharFast(char32_t c) { return Type(c, 3); }

bool InputSimulator::TypeText(std::string_view text) {
  bool all = true;
  // TypeChar stands first in the expression so that && cannot skip it: one failed character does
  // not stop the rest.
  for (char32_t c : Decode(text)) all = TypeChar(c) && all;
  return all;
}

bool InputSimulator::TypeTextInto(desktop::WindowId window, std::string_view text) {
  bool all = true;
  for (char32_t c : Decode(text)) {
    // Focus is set again for each character, so if another window takes it midway, the following
    // characters still go to the target.
    desktop_.Focus(window);
    all = TypeCharFast(c) && all;
  }
  return all;
}

void InputSimulator::Backspace() { TypeChar(8); }
void InputSimulator::Return() { TypeChar(13); }

// Press and release are separate calls. Nothing here releases a modifier by itself, so each Down
// needs its Up, also on a caller's early exit.
void InputSimulator::Modifier(unsigned long keysym, bool down) {
  Wait(5);
  Key(keysym, down);
  desktop_.Sync();
}

void InputSimulator::ShiftDown() { Modifier(desktop::kShiftKey, true); }
void InputSimulator::ShiftUp() { Modifier(desktop::kShiftKey, false); }
void InputSimulator::CtrlDown() { Modifier(desktop::kControlKey, true); }
void InputSimulator::CtrlUp() { Modifier(desktop::kControlKey, false); }
void InputSimulator::AltDown() { Modifier(desktop::kAltKey, true); }
void InputSimulator::AltUp() { Modifier(desktop::kAltKey, false); }

}  // namespace tkr
