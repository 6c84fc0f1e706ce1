/*
 * Keeps registry keys and values as rows of two SQLite tables, one for key paths and one for
 * values. The constructor checks the folder, then the file, then opens the database; Ready()
 * finishes the setup and is called again by each operation until it has succeeded once. Writes run
 * between Begin and Commit, with Rollback when a step fails, while reads are single statements.
 * Failures leave their reason in error_, and readFailed_ tells a failed read from an empty answer.
 * Keys pass through NormalizeKey before they reach SQL, so stored and searched paths have the same
 * form.
 */
#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/core/paths.h"

namespace tkr::registry {

namespace {

constexpr int kBusyTimeoutMs = 10000;

// Owns one prepared statement for the length of a scope. It must end before the connection is
// closed, since sqlite3_close refuses while statements are still open.
class Statement {
 public:
  // Preparing reads the schema, so it may find the store busy; Step() then
  // returns that result.
  Statement(sqlite3* db, const char* sql) : prepared_(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr)) {}
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  Statement& Bind(int i, int v) {
    sqlite3_bind_int(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view may end before Step() runs.
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  int Step() { return stmt_ ? sqlite3_step(stmt_) : (prepared_ == SQLITE_OK ? SQLITE_MISUSE : prepared_); }
  std::string Text(int col) {
    // The text is fetched before its byte count, because fetching may convert the column and
    // change its length. A NULL column gives an empty string.
    const unsigned char* p = sqlite3_column_text(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepared_ = SQLITE_OK;
};

// Creates the file 0600 when missing; refuses a link or another user's file.
std::string PrepareFile(const std::string& path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a link. The checks below use
  // the descriptor, so they judge the very file that was opened.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "The registry store " + path + " cannot be opened: " + std::strerror(errno);
  struct stat st {};
  std::string why;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    why = "The registry store " + path + " is not a regular file.";
  else if (st.st_uid != geteuid())
    why = "The registry store " + path + " belongs to another user.";
  else if (st.st_mode & 077)
    fchmod(fd, 0600);
  ::close(fd);
  return why;
}

// These numbers are stored in the hive column; changing them would cut existing rows off from
// their hive.
int HiveId(Hive h) { return h == Hive::LocalMachine ? 0 : 1; }

}  // namespace

std::string RegistryStore::DefaultPath() {
  const char* env = std::getenv("TARNWICK_REGISTRY");
  if (env && *env) return env;
  return paths::UserDataFolder() + "/registry.sqlite";
}

// A separator is added only after a non-separator, so leading and repeated ones vanish and at most
// one is left to drop at the end. "/A//b/" becomes "A\b", and "\" becomes the empty root path.
std::string RegistryStore::NormalizeKey(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '/' || c == '\\') {
      if (!out.empty() && out.back() != '\\') out.push_back('\\');
    } else {
      out.push_back(c);
    }
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {
  // SQLite replays a journal or write-ahead log it finds beside the file, so
  // whoever may create files in the folder could rewrite the store: the
  // folder of any store path is held to the same rule as the default one.
  std::string folder = std::filesystem::path(path_).parent_path().string();
  if (std::string why = paths::EnsurePrivateFolder(folder.empty() ? "." : folder); !why.empty()) {
    error_ = "The registry folder is not safe to use: " + why;
    return;
  }
  if (std::string why = PrepareFile(path_); !why.empty()) {
    error_ = why;
    return;
  }
  // Without SQLITE_OPEN_CREATE, SQLite never makes the file itself; it exists by now with the mode
  // PrepareFile gave it.
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    // A failed open usually still returns a handle, which holds the message and must be closed.
    // The message is therefore read first.
    error_ = "The registry store " + path_ + " cannot be opened: " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // Set before Ready(), whose first statements may already meet another process's lock.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // A store that another process keeps locked finishes opening at its next
  // call; only a store that cannot be set up at all is given up.
  if (!Ready() && !busy_) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

bool RegistryStore::Ready() {
  if (ready_) return true;
  // The write-ahead log and the tables are set up once; later opens only
  // read, so a store that another process is writing still opens at once.
  {
    Statement wal(db_, "PRAGMA journal_mode=WAL");
    int rc = wal.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail("The registry store cannot be prepared");
  }
  bool made = false;
  {
    // The block ends this statement, and with it its read of the database, before the transaction
    // below starts.
    Statement st(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')");
    int rc = st.Step();
    if (rc != SQLITE_ROW) return Fail("The registry store cannot be read");
    made = st.Text(0) == "2";
  }
  if (!made) {
    // Another process may create the tables between the count and the write lock, hence IF NOT
    // EXISTS. AUTOINCREMENT ids never go back, so ordering by id gives the order of first writing.
    bool ok = Begin() &&
              Exec("CREATE TABLE IF NOT EXISTS keys(hive INTEGER NOT NULL, path TEXT NOT NULL COLLATE NOCASE,"
                   " PRIMARY KEY(hive, path))") &&
              Exec("CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY AUTOINCREMENT, hive INTEGER NOT NULL,"
                   " path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, data TEXT NOT NULL,"
                   " UNIQUE(hive, path, name))") &&
              Commit();
    if (!ok) {
      Rollback();
      return false;
    }
  }
  ready_ = true;
  return true;
}

RegistryStore::~RegistryStore() { sqlite3_close(db_); }

bool RegistryStore::Fail(const std::string& what) {
  // Masking reduces extended codes to their base code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff
  // is 5, SQLITE_BUSY. The constructor uses busy_ to decide whether to keep the connection.
  busy_ = db_ && (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_BUSY;
  if (busy_)
    error_ = "The registry store " + path_ + " is busy: another process has kept it locked for more than " +
             std::to_string(kBusyTimeoutMs / 1000) + " seconds.";
  else
    error_ = what + ": " + (db_ ? sqlite3_errmsg(db_) : "no store");
  return false;
}

// Passing SQLITE_OK means the reason is already in error_ from an earlier failure, so it is kept
// and only the flag is set.
bool RegistryStore::ReadFailure(int rc) {
  readFailed_ = true;
  if (rc != SQLITE_OK) Fail("The registry store cannot be read");
  return false;
}

bool RegistryStore::Exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    return Fail(std::string("The registry store failed (") + sql + ")");
  return true;
}

// IMMEDIATE takes the write lock at the start, so the wait for other writers happens here and not
// halfway through a transaction that began as a read.
bool RegistryStore::Begin() { return Exec("BEGIN IMMEDIATE"); }
bool RegistryStore::Commit() { return Exec("COMMIT"); }
void RegistryStore::Rollback() {
  // Autocommit is on when no transaction is open, for instance after Begin failed; nothing is sent
  // then. Going round Exec keeps the first failure's text in error_.
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Expects a normalized, non-empty key and an open transaction. For "A\b\c" it inserts "A", "A\b"
// and "A\b\c"; keys already there are ignored and keep their first spelling.
bool RegistryStore::InsertKeyChain(int hive, const std::string& key) {
  for (std::size_t pos = 0;;) {
    std::size_t sep = key.find('\\', pos);
    std::string part = key.substr(0, sep);
    Statement one(db_, "INSERT OR IGNORE INTO keys(hive, path) VALUES(?, ?)");
    one.Bind(1, hive).Bind(2, part);
    if (one.Step() != SQLITE_DONE) return Fail("The registry key cannot be created");
    if (sep == std::string::npos) return true;
    pos = sep + 1;
  }
}

bool RegistryStore::CreateKey(Hive hive, std::string_view key) {
  if (!db_ || !Ready()) return false;
  std::string k = NormalizeKey(key);
  // The empty path is the hive's root, which counts as existing without a row.
  if (k.empty()) return true;
  if (!Begin()) return false;
  if (!InsertKeyChain(HiveId(hive), k)) {
    Rollback();
    return false;
  }
  return Commit();
}

bool RegistryStore::KeyExists(Hive hive, std::string_view key) {
  readFailed_ = false;
  if (!db_ || !Ready()) return ReadFailure(SQLITE_OK);
  std::string k = NormalizeKey(key);
  if (k.empty()) return true;
  Statement st(db_, "SELECT 1 FROM keys WHERE hive = ? AND path = ?");
  st.Bind(1, HiveId(hive)).Bind(2, k);
  int rc = st.Step();
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) return ReadFailure(rc);
  return false;
}

bool RegistryStore::WriteValue(int hive, const std::string& key, std::string_view name, std::string_view data) {
  Statement exists(db_, "SELECT 1 FROM keys WHERE hive = ? AND path = ?");
  exists.Bind(1, hive).Bind(2, key);
  if (!key.empty() && exists.Step() != SQLITE_ROW) {
    error_ = "The registry key " + key + " does not exist.";
    return false;
  }
  // The upsert changes the data alone. The row keeps its id, and so its place in the listing, as
  // well as the letter case its name was first written in.
  Statement st(db_,
               "INSERT INTO vals(hive, path, name, data) VALUES(?, ?, ?, ?)"
               " ON CONFLICT(hive, path, name) DO UPDATE SET data = excluded.data");
  st.Bind(1, hive).Bind(2, key).Bind(3, name).Bind(4, data);
  if (st.Step() != SQLITE_DONE) return Fail("The registry value cannot be written");
  return true;
}

bool RegistryStore::SetValue(Hive hive, std::string_view key, std::string_view name, std::string_view data) {
  return SetValues(hive, key, {RegistryValue{std::string(name), std::string(data)}});
}

// All values are stored or none: one failed write undoes those before it.
bool RegistryStore::SetValues(Hive hive, std::string_view key, const std::vector<RegistryValue>& values) {
  if (!db_ || !Ready()) return false;
  std::string k = NormalizeKey(key);
  if (!Begin()) return false;
  for (const auto& v : values) {
    if (!WriteValue(HiveId(hive), k, v.name, v.data)) {
      Rollback();
      return false;
    }
  }
  return Commit();
}

std::vector<RegistryValue> RegistryStore::Values(Hive hive, std::string_view key) {
  std::vector<RegistryValue> out;
  readFailed_ = false;
  if (!db_ || !Ready()) {
    ReadFailure(SQLITE_OK);
    return out;
  }
  Statement st(db_, "SELECT name, data FROM vals WHERE hive = ? AND path = ? ORDER BY id");
  st.Bind(1, HiveId(hive)).Bind(2, NormalizeKey(key));
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) out.push_back({st.Text(0), st.Text(1)});
  if (rc != SQLITE_DONE) {
    ReadFailure(rc);
    // Rows read before the failure are dropped, so a caller never takes part of a key for the
    // whole.
    out.clear();
  }
  return out;
}

bool RegistryStore::DeleteValue(Hive hive, std::string_view key, std::string_view name) {
  if (!db_ || !Ready()) return false;
  Statement st(db_, "DELETE FROM vals WHERE hive = ? AND path = ? AND name = ?");
  st.Bind(1, HiveId(hive)).Bind(2, NormalizeKey(key)).Bind(3, name);
  if (st.Step() != SQLITE_DONE) return Fail("The registry value cannot be deleted");
  // False here, without a new error text, means no such value existed.
  return sqlite3_changes(db_) > 0;
}

// Deleting a key that does not exist succeeds, as no row needs to match; the root is refused.
bool RegistryStore::DeleteKey(Hive hive, std::string_view key) {
  if (!db_ || !Ready()) return false;
  std::string k = NormalizeKey(key);
  if (k.empty()) return false;
  // Keys below it: "key\..." compared without regard to case, with LIKE's
  // wildcards in the key taken literally.
  std::string pattern;
  // With "!" as the escape sign, key "A_b" gives the pattern "A!_b\%". It matches "A_b\c" but
  // neither "AxB\c" nor the sibling "A_bc".
  for (char c : k) {
    if (c == '%' || c == '_' || c == '!') pattern.push_back('!');
    pattern.push_back(c);
  }
  pattern += "\\%";
  if (!Begin()) return false;
  bool ok = true;
  for (const char* sql : {"DELETE FROM vals WHERE hive = ?1 AND (path = ?2 OR path LIKE ?3 ESCAPE '!')",
                          "DELETE FROM keys WHERE hive = ?1 AND (path = ?2 OR path LIKE ?3 ESCAPE '!')"}) {
    Statement st(db_, sql);
    st.Bind(1, HiveId(hive)).Bind(2, k).Bind(3, pattern);
    ok = ok && st.Step() == SQLITE_DONE;
  }
  if (!ok) {
    Fail("The registry key cannot be deleted");
    Rollback();
    return false;
  }
  return Commit();
}

bool WriteAppPathsEntry(RegistryStore& store, std::string_view entryName, const std::string& programPath) {
  if (programPath.empty() || programPath[0] != '/' || entryName.empty()) return false;
  std::string key = std::string(kAppPathsKey) + "\\" + std::string(entryName);
  // The folder keeps its final slash: "/opt/app/run" gives "/opt/app/". The check for a leading
  // "/" ensures that one is found.
  std::string folder = programPath.substr(0, programPath.find_last_of('/') + 1);
  return store.CreateKey(Hive::LocalMachine, key) &&
         store.SetValues(Hive::LocalMachine, key, {{"", programPath}, {"Path", folder}});
}

std::string ReadAppPathsEntry(RegistryStore& store, std::string_view entryName) {
  std::string key = std::string(kAppPathsKey) + "\\" + std::string(entryName);
  // A failed read also ends in an empty result; store.ReadFailed() tells it from a missing entry.
  for (const auto& v : store.Values(Hive::LocalMachine, key))
    if (v.name.empty()) return v.data;
  return {};
}

}  // namespace tkr::registry
