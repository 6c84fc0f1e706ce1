#pragma once
// The main window's menus and keys, built from the command table
// (app/shell/command_table.h) over the window's command registry: the menu
// bar 129, the list's pop-up menu 131 (at the cursor on a right click), the
// tray menu 145 and the keys. Actions are named "command<id>", keys
// "accel<id>"; each runs its command (or the command it stands for) through
// the registry. An item shows while its command has a handler, whenever the
// handler is registered.
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QMenu;

namespace tkr {

class MainDialog;

// Builds the menus and keys once, before the subsystems register their
// commands.
void InstallWindowMenus(MainDialog& window);

// The list's pop-up menu and the tray icon's menu (null before the install).
QMenu* ListPopupMenu(MainDialog& window);
QMenu* TrayMenu(MainDialog& window);

// Replaces the entries a sub-menu of the table (by its name, e.g.
// "menuQuickJobs") holds after its fixed items with `entries` (command id,
// text), each running its command through the registry, or through `run`
// when given: the list's pop-up menu reuses ids that the menu bar's entries
// already carry for another command.
void SetMenuEntries(MainDialog& window, const std::string& menuName,
                    const std::vector<std::pair<int, std::string>>& entries,
                    std::function<void(int id)> run = {});

}  // namespace tkr
