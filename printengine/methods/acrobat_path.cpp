/*
 * Looks up the registered PDF reader under two App Paths keys of the local-machine hive and keeps
 * one process-wide reader record.
 */
#include "printengine/methods/acrobat_path.h"

#include "platform/registry/registry_store.h"

namespace tkr {

AcrobatReader& AcrobatReaderInUse() {
  static AcrobatReader reader;
  return reader;
}

bool GetAcrobatPath(registry::RegistryStore& store, std::string& path) {
  if (!store.Ok()) return false;
  for (const char* key : {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\AcroRd32.exe",
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Acrobat.exe"}) {
    if (!store.KeyExists(registry::Hive::LocalMachine, key)) continue;
    const std::vector<registry::RegistryValue> values = store.Values(registry::Hive::LocalMachine, key);
    // A key without values still counts as found, with an empty path; longer data is cut to 260
    // characters.
    path = values.empty() ? std::string() : values.front().data.substr(0, 260);
    return true;
  }
  return false;
}

}  // namespace tkr
