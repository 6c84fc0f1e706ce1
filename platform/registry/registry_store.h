#pragma once
// The registry: keys and text values kept in one SQLite database file.
//
// The file is $TARNWICK_REGISTRY, else $XDG_DATA_HOME/TarnwickRovadididi/
// registry.sqlite; it is created with mode 0600 and refused when it is a
// symbolic link or belongs to another user. Its folder must be private
// whichever path is used (a real folder owned by this user that nobody else
// may write; created 0700 when missing): SQLite replays a journal it finds
// beside the file, so a folder others can write would let them rewrite it.
//
// The store keeps a write-ahead log (the "-wal" and "-shm" files beside it),
// so readers read the last committed values while another process writes.
// Every write runs in its own immediate transaction, and a process that
// finds the file busy waits for it (up to 10 s), so processes writing the
// same key at the same moment lose nothing. A read that still finds the
// store locked fails as busy (ReadFailed), never as a missing key.
//
// Key paths use "\" (a "/" is taken as "\"); like the Windows registry they
// are compared without regard to letter case, and creating a key creates the
// keys above it. Value names are unique per key without regard to case, and
// values are listed in the order they were first written.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tkr::registry {

enum class Hive { LocalMachine, CurrentUser };

struct RegistryValue {
  std::string name;
  std::string data;
};

class RegistryStore {
 public:
  // The database path this process uses.
  static std::string DefaultPath();

  explicit RegistryStore(std::string path = DefaultPath());
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // False when the store cannot be used at all (unsafe folder or file, no
  // database). A store that was busy when opened stays usable: it finishes
  // opening at its next call.
  bool Ok() const { return db_ != nullptr; }
  const std::string& Error() const { return error_; }
  // True when the last KeyExists or Values could not read the store (busy,
  // damaged): its empty answer then says nothing about the key; the reason
  // is in Error().
  bool ReadFailed() const { return readFailed_; }
  const std::string& Path() const { return path_; }

  // Creates the key and every key above it; true when it exists afterwards.
  bool CreateKey(Hive hive, std::string_view key);
  bool KeyExists(Hive hive, std::string_view key);
  // Writes (or replaces) one value of an existing key.
  bool SetValue(Hive hive, std::string_view key, std::string_view name, std::string_view data);
  // Writes several values of an existing key in one transaction.
  bool SetValues(Hive hive, std::string_view key, const std::vector<RegistryValue>& values);
  // The key's values in enumeration order; empty when the key is missing.
  std::vector<RegistryValue> Values(Hive hive, std::string_view key);
  bool DeleteValue(Hive hive, std::string_view key, std::string_view name);
  // Deletes the key, its values and every key below it.
  bool DeleteKey(Hive hive, std::string_view key);

  // "A/b\\c\\" -> "A\b\c": one "\" between parts, none at either end.
  static std::string NormalizeKey(std::string_view key);

 private:
  bool Ready();
  bool ReadFailure(int rc);
  bool Exec(const char* sql);
  bool Begin();
  bool Commit();
  void Rollback();
  bool InsertKeyChain(int hive, const std::string& key);
  bool WriteValue(int hive, const std::string& key, std::string_view name, std::string_view data);
  bool Fail(const std::string& what);

  std::string path_;
  std::string error_;
  sqlite3* db_ = nullptr;
  bool ready_ = false;  // write-ahead log set and tables made
  bool readFailed_ = false;
  bool busy_ = false;  // the last failure was a lock held past the wait
};

// App Paths: where other programs (the service runner, the PDF print
// association, a migration) find a program by its entry name, such as
// "Tarnwick Rovadididi.exe" or "AcroRd32.exe". The entry is the local-machine
// key below kAppPathsKey; its unnamed value is the program's absolute path,
// its "Path" value the program's folder.
inline constexpr std::string_view kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";

// Writes both values in one transaction; false when the store fails or the
// path is not absolute.
bool WriteAppPathsEntry(RegistryStore& store, std::string_view entryName, const std::string& programPath);
// The entry's program path, "" when there is none.
std::string ReadAppPathsEntry(RegistryStore& store, std::string_view entryName);

}  // namespace tkr::registry
