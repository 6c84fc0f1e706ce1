/*
 * Keeps command handlers in three maps and picks one when an id is run: an exact handler first,
 * then the range that covers the id, with the pop-up's own handlers looked at only for calls from
 * the pop-up. The ran callback fires just before the handler, the changed callback after a map was
 * updated.
 */
#include "app/shell/command_registry.h"

namespace tkr {

void CommandRegistry::SetHandler(int id, Handler handler) {
  if (handler) handlers_[id] = std::move(handler);
  else handlers_.erase(id);
  if (changed_) changed_(id);
}

void CommandRegistry::SetRangeHandler(int first, int last, std::function<void(int id)> handler) {
  if (handler) ranges_[first] = Range{last, std::move(handler)};
  else ranges_.erase(first);
  if (changed_) changed_(first);
}

bool CommandRegistry::HasHandler(int id) const {
  if (handlers_.count(id)) return true;
  // Steps back to the last range starting at or below id. Only that one is tested, so ranges must
  // not overlap: with 10-50 and 20-25, id 30 finds nothing.
  auto it = ranges_.upper_bound(id);
  if (it == ranges_.begin()) return false;
  --it;
  return id <= it->second.last;
}

bool CommandRegistry::Run(int id) const {
  if (auto it = handlers_.find(id); it != handlers_.end()) {
    Handler handler = it->second;  // a handler may replace itself while it runs
    if (ran_) ran_(id, false);
    handler();
    return true;
  }
  auto it = ranges_.upper_bound(id);
  if (it == ranges_.begin()) return false;
  --it;
  if (id > it->second.last) return false;
  // Copied for the same reason as above.
  auto handler = it->second.handler;
  if (ran_) ran_(id, false);
  handler(id);
  return true;
}

void CommandRegistry::SetListPopupHandler(int id, Handler handler) {
  if (handler) popupHandlers_[id] = std::move(handler);
  else popupHandlers_.erase(id);
  if (changed_) changed_(id);
}

bool CommandRegistry::RunFromListPopup(int id) const {
  auto it = popupHandlers_.find(id);
  if (it == popupHandlers_.end()) return Run(id);
  Handler handler = it->second;
  if (ran_) ran_(id, true);
  handler();
  return true;
}

}  // namespace tkr
