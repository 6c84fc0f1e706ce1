#pragma once
// The main window's settings lock: its "Password Protect Settings" dialog and
// its prompt, made on first use, and the guard at the head of a window
// command.
#include "settings/dialogs/password_dialogs.h"

namespace tkr {

class MainDialog;

// The guard on the main window's own lock and prompt (made when missing).
bool CheckSettingsLock(MainDialog& window, int area);

// The main window's lock and prompt, made on first use.
PasswordProtect& WindowLock(MainDialog& window);
PasswordPrompt& WindowPrompt(MainDialog& window);

}  // namespace tkr
