#pragma once
// The handlers of the window's commands, by command id.
//
// Every command of the menu bar, the list's pop-up menu, the tray menu and the
// accelerator keys is an id. Subsystems register the handler of each id they
// carry out; the menus are built from the command table and show an item only
// when its id has a handler. Every id of the table has one once the window
// is built (CheckCommandHandlers), apart from the items offered only while
// the module behind them is loaded.
#include <functional>
#include <map>

namespace tkr {

class CommandRegistry {
 public:
  using Handler = std::function<void()>;

  // Replaces any earlier handler of `id`; an empty handler removes it.
  void SetHandler(int id, Handler handler);
  // Registers one handler for every id of [first, last].
  void SetRangeHandler(int first, int last, std::function<void(int id)> handler);
  bool HasHandler(int id) const;
  // Runs the handler of `id`; false (nothing done) when it has none.
  bool Run(int id) const;

  // The list's pop-up menu carries ids that the menu bar gives to another
  // command ("Copy Processing Parameters to Clipboard" is 32997 there,
  // "eDrawings Addon Select All" in the Addons menu): the pop-up's own
  // handler of such an id, which only the pop-up runs.
  void SetListPopupHandler(int id, Handler handler);
  bool HasListPopupHandler(int id) const { return popupHandlers_.count(id) != 0; }
  // Runs the pop-up's own handler of `id`, else the id's handler.
  bool RunFromListPopup(int id) const;

  // Called after every change, so that built menus can show or hide items.
  void SetChangedCallback(std::function<void(int id)> callback) { changed_ = std::move(callback); }
  // Told of every handler about to run: its id, and whether it is the list
  // pop-up's own (the trace of the commands chosen; tests).
  void SetRanCallback(std::function<void(int id, bool popupOwn)> callback) { ran_ = std::move(callback); }

 private:
  struct Range {
    int last;
    std::function<void(int)> handler;
  };
  std::map<int, Handler> handlers_;
  std::map<int, Range> ranges_;  // by first id
  std::map<int, Handler> popupHandlers_;
  std::function<void(int)> changed_;
  std::function<void(int, bool)> ran_;
};

}  // namespace tkr
