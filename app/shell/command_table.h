#pragma once
// The command table of the main window: the menu bar, the list's pop-up
// menu, the tray menu and the keys, each item with its command id and text.
// Widget-free; app/shell/window_menus.h builds the Qt menus from it.
//
// A menu item is shown only while its command has a handler (or its
// stand-in command has one, see CommandTarget); a sub-menu only while one of
// its items is shown.
#include <string>
#include <vector>

namespace tkr {

class CommandRegistry;

struct MenuNode {
  int id = 0;                     // 0: a sub-menu (or a separator when it has no text)
  std::string text;               // the item's text as the menu shows it ("\t" before the key)
  std::string name;               // object name of a sub-menu that others fill at run time
  std::vector<MenuNode> children;

  bool IsSubMenu() const { return id == 0 && !text.empty(); }
  bool IsSeparator() const { return id == 0 && text.empty(); }
};

// The menu bar 129: its top-level menus in order.
const std::vector<MenuNode>& MenuBarTable();
// The list's pop-up menu 131 (its items; the menu's own title is "&Action").
const MenuNode& ListPopupTable();
// The tray menu 145 (titled "Tarnwick Pro").
const MenuNode& TrayMenuTable();

struct KeyEntry {
  std::vector<std::string> keys;  // Qt key sequences, e.g. "Ctrl+O"
  int id;
};
// The keys of the main window, one entry per command.
const std::vector<KeyEntry>& KeyTable();

// Keys and menu items whose command has no handler of its own run the
// command they stand for (Ctrl+N clears the list as "&Clear ALL" does; "A"
// moves rows up as "Move Up" does). The id itself when it stands for none.
int StandInCommand(int id);
// The command that runs for `id`: the id when it has a handler, else its
// stand-in when that has one, else 0.
int CommandTarget(const CommandRegistry& commands, int id);
// Runs CommandTarget; false when there is none.
bool RunCommandOrStandIn(const CommandRegistry& commands, int id);
// An item of the list's pop-up menu: its own handler when it has one (see
// CommandRegistry::SetListPopupHandler), else as RunCommandOrStandIn.
bool HasListPopupTarget(const CommandRegistry& commands, int id);
bool RunListPopupCommand(const CommandRegistry& commands, int id);

// Every command id the three menus and the keys carry, each once.
std::vector<int> TableCommandIds();

// Items that the window offers only while the module behind them is loaded
// ("Web Log Addon"): without the module they have no handler, and that is
// not a fault.
bool OfferedOnlyWithItsModule(int id);

// The ids of the table whose command has neither a handler nor a stand-in
// with one (items offered only with their module aside). Every command the
// menus and keys name must reach a handler: an id listed here is a command
// the program shows nowhere.
std::vector<int> CommandsWithoutHandler(const CommandRegistry& commands);

// Run once the window has registered its commands. Every command without a
// handler is written to standard error and to the support trace; a build of
// the test suite, and any build run with TKR_STRICT_COMMANDS=1 in its
// environment, then aborts: a window with a dead menu item does not start.
// Returns the ids without a handler.
std::vector<int> CheckCommandHandlers(const CommandRegistry& commands);

}  // namespace tkr
