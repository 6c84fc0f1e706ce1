#pragma once
// The small window and input operations the window answering is made of:
// filling a control of another program's dialog, finding an empty edit field,
// moving a window out of sight, and synthetic keys and clicks.
#include <functional>
#include <string>
#include <string_view>

#include "platform/desktop/desktop.h"

namespace tkr {

using TraceSink = std::function<void(const std::string&)>;

// Finds a control by identifier inside a window of a given title and writes a
// text into it, confirming it with Return.
class EnumDialog {
 public:
  struct Request {
    std::string windowName;  // title of the top-level window
    int controlId = 0;       // the control to fill
    std::string textToSet;
    std::string buttonText;  // the save button's text (kept for the trace)
    int buttonId = -1;       // -1: none
    bool buttonMode = false; // looking for a button, not a field: nothing is filled
    int depth = 0;
  };

  EnumDialog(desktop::Desktop& desktop, TraceSink trace = {});

  // True when the text was written and confirmed.
  bool FindAndFill(Request request);
  // Walks the children of `parent` and, depth first, their descendants.
  bool GetChild(desktop::WindowId parent, Request& request);

  bool Sent = false;
  bool Save = false;
  bool Done = false;
  desktop::WindowId SaveWindow = 0;

 private:
  void Trace(const std::string& line) const;

  desktop::Desktop& desktop_;
  TraceSink trace_;
};

// The first descendant of `window`, depth first (a window's children before
// its next sibling), whose class name and text equal the arguments, each
// compared on its first 50 characters; 0 when none, when the window is
// missing or when the class name is empty.
desktop::WindowId FindChildByClassAndText(desktop::Desktop& desktop, desktop::WindowId window,
                                          std::string_view className, std::string_view text);

// Restores the window, moves it to (-100, -100) at the smallest size X11
// allows, and restores it again; nothing when the window is gone.
void MoveWindowOffScreen(desktop::Desktop& desktop, desktop::WindowId window);

// Synthetic keyboard and mouse input for whatever has the focus: callers give
// the target the focus right before typing.
class InputSimulator {
 public:
  explicit InputSimulator(desktop::Desktop& desktop) : desktop_(desktop) {}

  void LeftClick();
  void RightClick();
  // Shift is held when the keyboard map puts the character on its key's
  // shifted level; a character the map has no key for is not typed (false).
  bool TypeChar(char32_t c);
  bool TypeCharFast(char32_t c);
  // UTF-8 text, character by character; false when a character was skipped.
  bool TypeText(std::string_view text);
  bool TypeTextInto(desktop::WindowId window, std::string_view text);
  void Backspace();
  void Return();
  void ShiftDown();
  void ShiftUp();
  void CtrlDown();
  void CtrlUp();
  void AltDown();
  void AltUp();

 private:
  bool Type(char32_t c, int pauseMs);
  void Key(unsigned long keysym, bool down);
  void Modifier(unsigned long keysym, bool down);

  desktop::Desktop& desktop_;
};

}  // namespace tkr
