/*
 * Makes the window's password lock and prompt when something first needs them and keeps them in
 * the window's own shared pointers, so every later settings check here works on the same two
 * objects.
 */
#include "app/shell/window_lock.h"

#include "app/shell/main_dialog.h"

namespace tkr {

PasswordProtect& WindowLock(MainDialog& window) {
  if (!window.m_pPasswordProtect) window.m_pPasswordProtect = std::make_shared<PasswordProtect>(&window);
  return *window.m_pPasswordProtect;
}

PasswordPrompt& WindowPrompt(MainDialog& window) {
  if (!window.m_pPasswordPrompt) window.m_pPasswordPrompt = std::make_shared<PasswordPrompt>(&window);
  return *window.m_pPasswordPrompt;
}

bool CheckSettingsLock(MainDialog& window, int area) {
  return CheckSettingsLock(WindowLock(window), WindowPrompt(window), area);
}

}  // namespace tkr
