/*
 * Gives one key object text and number access to the registry store by holding just a normalized
 * path in key_ and looking the store up again on each call. Create and Open try the given path,
 * then its 32-bit form, and the first that works sets key_; reads and writes fail while key_ is
 * empty. Stores sit in a static map shared by all key objects, so Close forgets the path and
 * leaves the database open.
 */
#include "platform/registry/registry_key.h"
#include "platform/core/numbers.h"

#include <algorithm>
#include <map>
#include <memory>

#include <climits>

namespace tkr {

namespace {
constexpr std::string_view kMaker = "SOFTWARE\\Morrowfen";
constexpr std::string_view kMaker32 = "SOFTWARE\\Wow6432Node\\Morrowfen";

// atoi without its undefined overflow.
bool Fits(const registry::RegistryValue& v) {
  return v.name.size() <= RegistryKey::kMaxText && v.data.size() <= RegistryKey::kMaxText;
}
}  // namespace

registry::RegistryStore& RegistryKey::Store() {
  // One open store per database file and thread of use (the user-interface
  // thread); SQLite serialises the processes.
  static std::map<std::string, std::unique_ptr<registry::RegistryStore>> stores;
  std::string path = storePath_.empty() ? registry::RegistryStore::DefaultPath() : storePath_;
  auto& slot = stores[path];
  // A store that could not be opened is tried afresh on the next call. That destroys the old
  // object, so a reference must not be kept across two calls.
  if (!slot || !slot->Ok()) slot = std::make_unique<registry::RegistryStore>(path);
  return *slot;
}

std::string RegistryKey::AlternativePath(std::string_view keyPath) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    // The search runs on the raw text, before NormalizeKey: a path written with "/" does not match
    // and comes back unchanged.
    std::size_t hit = keyPath.find(kMaker, pos);
    if (hit == std::string_view::npos) break;
    out.append(keyPath.substr(pos, hit - pos));
    out.append(kMaker32);
    pos = hit + kMaker.size();
  }
  out.append(keyPath.substr(pos));
  return out;
}

bool RegistryKey::Create(std::string_view keyPath) {
  auto& store = Store();
  for (const std::string& path : {std::string(keyPath), AlternativePath(keyPath)}) {
    if (store.CreateKey(registry::Hive::LocalMachine, path)) {
      key_ = registry::RegistryStore::NormalizeKey(path);
      return true;
    }
  }
  return false;
}

bool RegistryKey::Open(std::string_view keyPath) {
  auto& store = Store();
  for (const std::string& path : {std::string(keyPath), AlternativePath(keyPath)}) {
    std::string k = registry::RegistryStore::NormalizeKey(path);
    if (!k.empty() && store.KeyExists(registry::Hive::LocalMachine, k)) {
      key_ = k;
      return true;
    }
    if (store.ReadFailed()) return false;  // unknown, not missing: no second try
  }
  return false;
}

void RegistryKey::Close() { key_.clear(); }

std::string RegistryKey::ReadError() {
  auto& store = Store();
  return !store.Ok() || store.ReadFailed() ? store.Error() : std::string();
}

bool RegistryKey::WriteString(std::string_view name, std::string_view text) {
  if (!IsOpen()) return false;
  return Store().SetValue(registry::Hive::LocalMachine, key_, name, text);
}

void RegistryKey::WriteInt(std::string_view name, int value) { WriteString(name, std::to_string(value)); }

bool RegistryKey::ReadString(std::string_view name, std::string& out) {
  if (!IsOpen()) return false;
  bool found = false;
  for (const auto& v : Store().Values(registry::Hive::LocalMachine, key_)) {
    if (!Fits(v)) break;
    // The store treats "Port" and "port" as one value, but this comparison is exact: written as
    // "Port", it is not found as "port". `out` is untouched unless a match is found.
    if (v.name == name && !v.data.empty()) {
      out = v.data;
      found = true;
    }
  }
  return found;
}

bool RegistryKey::ReadInt(std::string_view name, int& value) {
  std::string text;
  if (!ReadString(name, text)) return false;
  value = ToInt(text);
  return true;
}

bool RegistryKey::EnumValue(int index, std::string& out) {
  if (!IsOpen() || index < 0) return false;
  auto values = Store().Values(registry::Hive::LocalMachine, key_);
  if (static_cast<std::size_t>(index) >= values.size()) return false;
  const auto& v = values[static_cast<std::size_t>(index)];
  if (!Fits(v) || v.data.empty()) return false;
  // Nothing separates the two parts: name "Port" with data "8080" gives "Port8080".
  out = v.name + v.data;
  return true;
}

}  // namespace tkr
