/*
 * Looks message texts up by id in a table built on first use. A new id needs a row here too, since
 * an id without one reads as empty text.
 */
#include "app/strings/string_table.h"

#include <unordered_map>

namespace tkr {

namespace {
const std::unordered_map<int, const char*>& Table() {
  static const std::unordered_map<int, const char*> table = {
      {str::kAlreadyRunningQuestion,
       " is already running!, do you want to start another process (not recommended) ?"},
      {str::kCantSaveGeneralSetup, "Can't save to general_setup.ini file."},
  };
  return table;
}
}  // namespace

std::string LoadString(int id) {
  auto it = Table().find(id);
  return it == Table().end() ? std::string() : std::string(it->second);
}

}  // namespace tkr
