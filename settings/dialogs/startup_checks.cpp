/*
 * Supplies the screen DPI and decides at start-up whether to offer a migration or run the update
 * reminder. Both decisions rest on values under one registry key, where an unreadable key and an
 * absent value are told apart. The decisions also write to that key, so asking has lasting
 * effects.
 */
#include "settings/dialogs/startup_checks.h"

#include <optional>
#include <vector>

#include "core/program.h"
#include "platform/desktop/desktop.h"

namespace tkr {

namespace {

using registry::Hive;

// The value `name` of the product key; none when the key cannot be read
// (missing, or the store busy or broken).
std::optional<std::string> ReadProductValue(registry::RegistryStore& store, const char* name) {
  if (!store.Ok() || !store.KeyExists(Hive::LocalMachine, ProductRegistryKey()) || store.ReadFailed())
    return std::nullopt;
  std::vector<registry::RegistryValue> values = store.Values(Hive::LocalMachine, ProductRegistryKey());
  // A failed read could pass for an empty list, and so for a value never set; hence the second
  // check.
  if (store.ReadFailed()) return std::nullopt;
  for (const auto& v : values)
    if (v.name == name) return v.data;
  // The key is readable but lacks the value; a value stored empty looks the same to callers.
  return std::string();
}

void WriteProductValue(registry::RegistryStore& store, const char* name, const std::string& data) {
  if (store.Ok() && store.CreateKey(Hive::LocalMachine, ProductRegistryKey()))
    store.SetValue(Hive::LocalMachine, ProductRegistryKey(), name, data);
}

}  // namespace

int GetScreenDpi(desktop::Desktop& desktop) {
  const int dpi = desktop.DpiSetting();
  return dpi > 0 ? dpi : 96;
}

int GetScreenDpi() { return GetScreenDpi(desktop::SystemDesktop()); }

std::string ProductRegistryKey() { return "SOFTWARE\\Morrowfen Software\\Tarnwick" + kEditionWord; }

bool AskFirstTimeMigration(registry::RegistryStore& store, const StartPromptConditions& when,
                           const std::function<std::string()>& findOtherInstall) {
  if (when.noDesktop) return false;
  if (when.monitoring || when.brandedQuiet || when.writesOff) {
    // Not asked in this run, and not in any later one.
    std::optional<std::string> marker = ReadProductValue(store, kFirstStartMarker);
    // Also written when the key could not be read, unlike below, where that case ends without a
    // write.
    if (!marker || marker->empty()) WriteProductValue(store, kFirstStartMarker, "ok");
    return false;
  }
  std::optional<std::string> marker = ReadProductValue(store, kFirstStartMarker);
  if (!marker || !marker->empty()) return false;
  // Marked before the search, so finding no other installation also settles the question for later
  // starts.
  WriteProductValue(store, kFirstStartMarker, "ok");
  return findOtherInstall && !findOtherInstall().empty();
}

bool CheckUpdateReminder(registry::RegistryStore& store, const StartPromptConditions& when, int asked,
                         bool noUpdatesFile, const std::function<void(int asked)>& update) {
  if (when.noDesktop || when.monitoring || when.brandedQuiet || when.writesOff) return false;
  if (noUpdatesFile) return false;
  std::string interval = ReadProductValue(store, kUpdateInterval).value_or("");
  if (interval == "Never") return false;
  // The first run only stores the default. This precedes the argument test, so a start with
  // arguments stores it too.
  if (interval.empty()) {
    WriteProductValue(store, kUpdateInterval, "14 Days");
    return false;
  }
  if (when.hasArguments) return false;
  // The interval is not measured here; any text but "Never" leads to the call.
  if (update) update(asked);
  return true;
}

}  // namespace tkr
