#pragma once
// Other programs' windows on the X11 desktop: finding them by title, reading
// their size and their controls, giving them commands, closing them, and
// synthetic keyboard and mouse input through XTest.
//
// How dialog concepts land on X11:
// - A window is a top-level client window (the one a window manager frames,
//   or a child of the root without one); its title is _NET_WM_NAME (UTF-8),
//   else WM_NAME.
// - A control is any descendant X window of it. Its identifier is the
//   CARDINAL property _TKR_CONTROL_ID when the owning program sets one (no
//   toolkit does this on its own, so on ordinary programs an identifier
//   search finds nothing); its text is its _NET_WM_NAME / WM_NAME and its
//   class the class part of WM_CLASS.
// - Pressing a control is a button press and release sent to that control
//   window alone, at its centre, so nothing else on the screen is clicked;
//   a command by identifier to a window is that press on its control.
// - A close request is WM_DELETE_WINDOW when the window takes part in that
//   protocol, else nothing (a window is never destroyed behind its owner's
//   back).
//
// Without a display (DISPLAY unset or not reachable) every search finds
// nothing and every action does nothing. All operations may be called from
// several threads; they take one lock around the connection.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tkr::desktop {

using WindowId = unsigned long;  // 0: no window

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The identifiers dialog boxes give their standard buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Keysyms of the modifier keys (left-hand keys).
inline constexpr unsigned long kShiftKey = 0xFFE1;
inline constexpr unsigned long kControlKey = 0xFFE3;
inline constexpr unsigned long kAltKey = 0xFFE9;

class Desktop {
 public:
  // Opens the named display ("" : $DISPLAY). A display that cannot be opened
  // leaves a desktop that finds nothing.
  explicit Desktop(const std::string& displayName = {});
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool HasDisplay() const;

  // The dots per inch the user's desktop settings give fonts and windows
  // (the "Xft.dpi" resource of the display's resource database); 0 when it
  // is not set or there is no display.
  int DpiSetting();

  // --- windows
  // The top-level windows, topmost first.
  std::vector<WindowId> TopLevelWindows();
  // The first top-level window (topmost first) whose title is exactly `title`.
  WindowId FindWindow(std::string_view title);
  // The top-level window that has the keyboard focus, 0 when none.
  WindowId Foreground();
  bool Exists(WindowId w);
  std::string Title(WindowId w);
  // Screen rectangle; all zero for a window that is gone.
  Rect Geometry(WindowId w);
  int Height(WindowId w) { return Geometry(w).height; }
  // The top-level window that contains `w` (itself for a top-level window).
  WindowId TopLevelOf(WindowId w);
  // The window `w` is a transient of (its owner), 0 when none.
  WindowId Owner(WindowId w);

  // --- controls
  // Direct children, first child first (creation order).
  std::vector<WindowId> Children(WindowId w);
  WindowId FirstChild(WindowId w);
  // The identifier, -1 when the control has none.
  int ControlId(WindowId control);
  // The first descendant (depth first) with this identifier, 0 when none.
  WindowId FindControl(WindowId w, int id);
  std::string ClassName(WindowId control);
  std::string Text(WindowId control);
  bool SetText(WindowId control, std::string_view text);
  // The text of the first direct child with this identifier ("" when none).
  std::string ChildTextById(WindowId parent, int id);

  // --- answers
  // Presses the control: false when it is gone.
  bool Press(WindowId control);
  // Presses the control with identifier `id` of `w`: false (and nothing
  // sent) when `w` has no such control.
  bool PressButton(WindowId w, int id);
  // Asks the window to close: false when it does not take close requests.
  bool RequestClose(WindowId w);
  // Maps and raises the window and gives it the keyboard focus.
  void Activate(WindowId w);
  void Focus(WindowId w);
  // Maps the window again when it was iconified or unmapped.
  void Restore(WindowId w);
  void MoveResize(WindowId w, int x, int y, int width, int height);

  // --- synthetic input (goes to whatever has the focus)
  // The key code and whether Shift is needed for a character, from the
  // display's keyboard map; keyCode 0 when the map has no key for it.
  struct KeyStroke {
    unsigned keyCode = 0;
    bool shift = false;
  };
  KeyStroke KeyFor(char32_t c);
  // Keys by X keysym (XK_Return, XK_Shift_L...).
  void KeyBySym(unsigned long keysym, bool down);
  void KeyByCode(unsigned keyCode, bool down);
  // Mouse button 1 (left) or 3 (right) at the pointer.
  void MouseButton(unsigned button, bool down);
  // Sends what is queued and waits until the server has handled it.
  void Sync();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::recursive_mutex mutex_;
};

// The desktop of $DISPLAY, opened on first use. Tests may point the process
// at another display before the first use.
Desktop& SystemDesktop();

}  // namespace tkr::desktop
