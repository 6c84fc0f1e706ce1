#pragma once
// One key of the program's registry (local-machine hive of the registry
// store). Open or Create first, then read and write its text values, then
// Close. Opening or creating is tried a second time with every
// "SOFTWARE\Morrowfen" in the path (exact letter case) replaced by
// "SOFTWARE\Wow6432Node\Morrowfen", where 32-bit installs keep their keys.
//
// Reads walk the key's values in order with 255-byte name and data buffers:
// a value whose name or data is longer than 254 bytes ends the walk, so it
// and every value after it are not found. A value with empty data counts as
// missing.
#include <string>
#include <string_view>

#include "platform/registry/registry_store.h"

namespace tkr {

class RegistryKey {
 public:
  static constexpr std::size_t kMaxText = 254;

  RegistryKey() = default;
  // Registry store of another file (tests); the default is the process's store.
  explicit RegistryKey(std::string storePath) : storePath_(std::move(storePath)) {}

  // Creates (or opens) the key with write access; true on success.
  bool Create(std::string_view keyPath);
  // Opens an existing key; true on success.
  bool Open(std::string_view keyPath);
  void Close();
  bool IsOpen() const { return !key_.empty(); }
  const std::string& KeyPath() const { return key_; }

  // Stores the text; true when it was stored.
  bool WriteString(std::string_view name, std::string_view text);
  // Stores the number as decimal text.
  void WriteInt(std::string_view name, int value);

  // True when a value of that exact name with non-empty data was found.
  bool ReadString(std::string_view name, std::string& out);
  // As ReadString; the text is converted like atoi. Not found: `value` keeps
  // its value.
  bool ReadInt(std::string_view name, int& value);
  // The value at that index: its name immediately followed by its data; false
  // when there is none, it does not fit, or its data is empty.
  bool EnumValue(int index, std::string& out);

  // After a read or Open that found nothing: why the store could not be read
  // (busy past the wait, an unsafe folder), or "" when the key or value is
  // simply not there.
  std::string ReadError();

  // The path with "SOFTWARE\Morrowfen" turned into the 32-bit view's path.
  static std::string AlternativePath(std::string_view keyPath);

 private:
  registry::RegistryStore& Store();

  std::string storePath_;
  std::string key_;
};

}  // namespace tkr
