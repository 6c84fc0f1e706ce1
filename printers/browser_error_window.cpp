/*
 * Finds a window by title, presses its control 10, then finds it again and presses its Cancel
 * control if one is there.
 */
#include "printers/browser_error_window.h"

#include "platform/desktop/desktop.h"

namespace tkr::printers {

void CheckForIEError(desktop::Desktop& desktop, const std::string& title,
                     const std::function<void(const std::string&)>& trace) {
  auto note = [&trace](const std::string& line) {
    if (trace) trace(line);
  };
  try {
    desktop::WindowId window = desktop.FindWindow(title);
    if (!window) return;
    note("CheckForIEError FOUND Window: '" + title + "'");
    note("Click40 OK");
    if (desktop::WindowId control = desktop.FindControl(window, 10)) desktop.Press(control);
    // The first press may have closed the window, so it is looked up afresh, not reached through
    // the old id.
    window = desktop.FindWindow(title);
    if (!window) return;
    if (desktop::WindowId cancel = desktop.FindControl(window, desktop::kIdCancel)) {
      note("Click41 OK");
      if (desktop.Exists(window)) desktop.Press(cancel);
    }
  } catch (...) {
    // The window went away in between: nothing left to answer.
  }
}

}  // namespace tkr::printers
