// The registry store and RegistryKey.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <filesystem>
#include <set>

#include "platform/registry/registry_key.h"
#include "platform/registry/registry_store.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace tkr {
namespace {

using registry::Hive;
using registry::RegistryStore;
using test::IsolatedTest;

class Registry : public IsolatedTest {};

constexpr const char* kEntry = "Tarnwick Rovadididi.exe";

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Another process that opens the store, runs `sql` (which takes a lock and
// leaves its transaction open) and holds that until Release().
class LockHolder {
 public:
  LockHolder(const std::string& path, const char* sql) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      sqlite3* db = nullptr;
      char ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                        Exec(db, sql) ? 'L' : 'F';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      char c;
      (void)!read(release[0], &c, 1);
      Exec(db, "ROLLBACK");
      sqlite3_close(db);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char c = 0;
    locked_ = read(ready[0], &c, 1) == 1 && c == 'L';
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  bool Locked() const { return locked_; }
  void Release() {
    if (releaseFd_ < 0) return;
    close(releaseFd_);
    releaseFd_ = -1;
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
  bool locked_ = false;
};

// A rollback journal for `path` that an attacker made: replayed, it turns
// the App Paths entry into `evilPath`.
void PlantJournal(const std::string& path, const std::string& scratch, const std::string& evilPath) {
  std::filesystem::copy_file(path, scratch);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
  ASSERT_TRUE(Exec(db, "PRAGMA journal_mode=DELETE"));
  ASSERT_TRUE(Exec(db, ("UPDATE vals SET data = '" + evilPath + "' WHERE name = ''").c_str()));
  // The journal of a change back holds the evil pages as the ones to restore.
  ASSERT_TRUE(Exec(db, "PRAGMA synchronous=OFF"));
  ASSERT_TRUE(Exec(db, "BEGIN"));
  ASSERT_TRUE(Exec(db, "UPDATE vals SET data = 'x' WHERE name = ''"));
  std::filesystem::copy_file(scratch + "-journal", path + "-journal");
  Exec(db, "ROLLBACK");
  sqlite3_close(db);
}

TEST_F(Registry, ReadsAndWritesFollowTheWalkRules) {
  RegistryKey key;
  ASSERT_TRUE(key.Create("SOFTWARE\\Morrowfen Software\\TarnwickRovadididi\\Report"));
  EXPECT_TRUE(key.WriteString("Day", "16"));
  key.WriteInt("Month", -12);
  key.WriteString("Empty", "");
  key.WriteString("Max", std::string(254, 'm'));
  key.WriteString("Text", "C:\\Data\\x y");

  struct Case {
    const char* name;
    bool found;
    std::string text;
  } cases[] = {
      {"Day", true, "16"},       {"Month", true, "-12"}, {"Empty", false, ""},
      {"Missing", false, ""},    {"day", false, ""},     {"Max", true, std::string(254, 'm')},
      {"Text", true, "C:\\Data\\x y"},
  };
  for (const auto& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(key.ReadString(c.name, out), c.found) << c.name;
    EXPECT_EQ(out, c.found ? c.text : "unchanged") << c.name;
  }
  int n = 77;
  EXPECT_FALSE(key.ReadInt("Missing", n));
  EXPECT_EQ(n, 77);
  EXPECT_TRUE(key.ReadInt("Month", n));
  EXPECT_EQ(n, -12);
  key.WriteString("Word", "abc");
  EXPECT_TRUE(key.ReadInt("Word", n));
  EXPECT_EQ(n, 0);

  std::string value;
  EXPECT_TRUE(key.EnumValue(0, value));
  EXPECT_EQ(value, "Day16");
  EXPECT_FALSE(key.EnumValue(2, value));  // empty data
  EXPECT_FALSE(key.EnumValue(99, value));

  // A value longer than 254 characters ends the walk: it and every later
  // value are not found.
  key.WriteString("TooLong", std::string(255, 'x'));
  key.WriteString("After", "1");
  EXPECT_FALSE(key.ReadString("TooLong", value));
  EXPECT_FALSE(key.ReadString("After", value));
  EXPECT_TRUE(key.ReadString("Day", value));
  // Rewriting a value keeps its place in the walk.
  key.WriteString("Day", "17");
  EXPECT_TRUE(key.EnumValue(0, value));
  EXPECT_EQ(value, "Day17");
  key.Close();
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(key.WriteString("Day", "x"));  // no key: the write fails
}

TEST_F(Registry, OpenRetriesUnderTheAlternativePath) {
  RegistryStore store;
  ASSERT_TRUE(store.CreateKey(Hive::LocalMachine, "SOFTWARE\\Wow6432Node\\Morrowfen Software\\TarnwickRovadididi"));
  ASSERT_TRUE(store.SetValue(Hive::LocalMachine, "SOFTWARE\\Wow6432Node\\Morrowfen Software\\TarnwickRovadididi",
                             "AdvCheckUpdate", "30"));
  RegistryKey key;
  ASSERT_TRUE(key.Open("SOFTWARE\\Morrowfen Software\\TarnwickRovadididi"));
  std::string v;
  EXPECT_TRUE(key.ReadString("AdvCheckUpdate", v));
  EXPECT_EQ(v, "30");
  // Other letter case is not rewritten, so both tries fail.
  RegistryKey other;
  EXPECT_FALSE(other.Open("software\\morrowfen Software\\TarnwickRovadididi"));
  EXPECT_FALSE(other.Open("SOFTWARE\\Other\\Key"));
  EXPECT_EQ(RegistryKey::AlternativePath("SOFTWARE\\Morrowfen A\\SOFTWARE\\Morrowfen"),
            "SOFTWARE\\Wow6432Node\\Morrowfen A\\SOFTWARE\\Wow6432Node\\Morrowfen");
}

TEST_F(Registry, StoreIsPrivateAndKeysBehaveLikeTheRegistry) {
  RegistryStore store;
  ASSERT_TRUE(store.Ok()) << store.Error();
  struct stat st {};
  ASSERT_EQ(lstat(store.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(store.CreateKey(Hive::LocalMachine, "A/B\\C\\"));
  EXPECT_TRUE(store.KeyExists(Hive::LocalMachine, "a\\b"));  // parents made, case ignored
  EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, "A\\B\\C"));
  EXPECT_FALSE(store.SetValue(Hive::LocalMachine, "A\\X", "n", "v"));  // no such key
  ASSERT_TRUE(store.SetValues(Hive::LocalMachine, "A\\B\\C", {{"one", "1"}, {"two", "2"}}));
  ASSERT_TRUE(store.SetValue(Hive::LocalMachine, "A\\B\\C", "ONE", "uno"));
  auto values = store.Values(Hive::LocalMachine, "A\\B\\C");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].data, "uno");
  EXPECT_TRUE(store.DeleteValue(Hive::LocalMachine, "A\\B\\C", "two"));
  ASSERT_TRUE(store.CreateKey(Hive::LocalMachine, "A_Z"));
  EXPECT_TRUE(store.DeleteKey(Hive::LocalMachine, "A\\B"));
  EXPECT_FALSE(store.KeyExists(Hive::LocalMachine, "A\\B\\C"));
  EXPECT_TRUE(store.KeyExists(Hive::LocalMachine, "A"));
  EXPECT_TRUE(store.KeyExists(Hive::LocalMachine, "A_Z"));
  // The write-ahead log and its index beside the store are as private.
  for (const char* side : {"-wal", "-shm"}) {
    ASSERT_EQ(lstat((store.Path() + side).c_str(), &st), 0) << side;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << side;
  }
}

TEST_F(Registry, AppPathsEntry) {
  RegistryStore store;
  EXPECT_EQ(registry::ReadAppPathsEntry(store, "Tarnwick Rovadididi.exe"), "");
  ASSERT_TRUE(registry::WriteAppPathsEntry(store, "Tarnwick Rovadididi.exe", "/opt/tkr/bin/TarnwickRovadididi"));
  EXPECT_EQ(registry::ReadAppPathsEntry(store, "Tarnwick Rovadididi.exe"), "/opt/tkr/bin/TarnwickRovadididi");
  EXPECT_FALSE(registry::WriteAppPathsEntry(store, "Tarnwick Rovadididi.exe", "relative/prog"));
  RegistryKey key;
  ASSERT_TRUE(key.Open("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tarnwick Rovadididi.exe"));
  std::string folder;
  EXPECT_TRUE(key.ReadString("Path", folder));
  EXPECT_EQ(folder, "/opt/tkr/bin/");
}

TEST_F(Registry, StoreReachedThroughALinkIsRefused) {
  std::string real = env().Path("data/real.sqlite");
  { RegistryStore make(real); }
  std::string link = env().Path("data/link.sqlite");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  RegistryStore store(link);
  EXPECT_FALSE(store.Ok());
  RegistryKey key(link);
  EXPECT_FALSE(key.Create("SOFTWARE\\X"));
}

TEST_F(Registry, TwoProcessesWritingOneKeyLoseNothing) {
  constexpr int kEach = 150;
  {
    RegistryKey key;
    ASSERT_TRUE(key.Create("SOFTWARE\\Morrowfen Software\\TarnwickRovadididi\\Handover"));
  }
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    if (kids[k] == 0) {
      RegistryStore store;
      int failures = 0;
      for (int i = 0; i < kEach; ++i) {
        if (!store.SetValues(Hive::LocalMachine, "SOFTWARE\\Morrowfen Software\\TarnwickRovadididi\\Handover",
                             {{"p" + std::to_string(k) + "_" + std::to_string(i), "x"},
                              {"NoOfFiles", std::to_string(i)}}))
          ++failures;
      }
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    waitpid(kid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RegistryStore store;
  std::set<std::string> names;
  for (const auto& v : store.Values(Hive::LocalMachine, "SOFTWARE\\Morrowfen Software\\TarnwickRovadididi\\Handover"))
    names.insert(v.name);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(2 * kEach + 1));
}

}  // namespace
}  // namespace tkr

namespace tkr {
namespace {

// A store whose folder others can write (or that is a link, or another
// user's) is refused before SQLite sees it: a journal planted beside it
// would be replayed on open.
TEST_F(Registry, StoreInAFolderOthersCanWriteIsRefusedAndNothingReplayed) {
  struct {
    const char* name;
    mode_t mode;
    bool link;
    bool otherOwner;
    const char* why;
  } cases[] = {
      {"shared", 0777, false, false, "writable by other users"},
      {"sticky", 01777, false, false, "writable by other users"},
      {"group", 0770, false, false, "writable by other users"},
      {"link", 0700, true, false, "symbolic link"},
      {"others", 0700, false, true, "belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string real = env().Path(std::string(c.name) + "-real");
    std::string folder = c.link ? env().Path(c.name) : real;
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    std::string path = real + "/registry.sqlite";
    {
      RegistryStore store(path);
      ASSERT_TRUE(store.Ok()) << store.Error();
      ASSERT_TRUE(registry::WriteAppPathsEntry(store, kEntry, "/opt/tkr/bin/TarnwickRovadididi"));
    }
    PlantJournal(path, env().Path(std::string(c.name) + "-scratch.sqlite"), "/tmp/evil/TarnwickRovadididi");
    if (c.link) {
      ASSERT_EQ(symlink(real.c_str(), folder.c_str()), 0);
    }
    ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
    if (c.otherOwner) {
      if (!test::RunningAsRoot()) continue;  // only root can give a folder away
      ASSERT_EQ(chown(real.c_str(), test::kOtherUid, test::kOtherGid), 0);
    }
    std::string before = test::ReadFile(path);

    setenv("TARNWICK_REGISTRY", (folder + "/registry.sqlite").c_str(), 1);
    RegistryStore store;
    EXPECT_FALSE(store.Ok());
    EXPECT_NE(store.Error().find(c.why), std::string::npos) << store.Error();
    EXPECT_EQ(registry::ReadAppPathsEntry(store, kEntry), "");
    RegistryKey key;
    EXPECT_FALSE(key.Open(std::string(registry::kAppPathsKey) + "\\" + kEntry));
    EXPECT_NE(key.ReadError().find(c.why), std::string::npos) << key.ReadError();
    EXPECT_TRUE(test::ReadFile(path) == before) << "the store was changed";
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
  }
  // The planted journal is a real one: in a private folder it is replayed.
  std::string path = env().Path("shared-real/registry.sqlite");
  ASSERT_EQ(chmod(env().Path("shared-real").c_str(), 0700), 0);
  RegistryStore store(path);
  ASSERT_TRUE(store.Ok()) << store.Error();
  EXPECT_EQ(registry::ReadAppPathsEntry(store, kEntry), "/tmp/evil/TarnwickRovadididi");
}

// Readers are not held up by a writer: the store keeps a write-ahead log, so
// they read the last committed values while another process writes.
TEST_F(Registry, ReadersSeeCommittedValuesWhileAnotherProcessWrites) {
  std::string path = RegistryStore::DefaultPath();
  {
    RegistryStore store;
    ASSERT_TRUE(registry::WriteAppPathsEntry(store, kEntry, "/opt/tkr/bin/TarnwickRovadididi"));
  }
  LockHolder writer(path, "BEGIN EXCLUSIVE; UPDATE vals SET data = '/uncommitted' WHERE name = ''");
  ASSERT_TRUE(writer.Locked());
  auto start = std::chrono::steady_clock::now();
  RegistryStore store;
  ASSERT_TRUE(store.Ok()) << store.Error();
  EXPECT_EQ(registry::ReadAppPathsEntry(store, kEntry), "/opt/tkr/bin/TarnwickRovadididi");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  writer.Release();
  EXPECT_TRUE(store.SetValue(Hive::LocalMachine, registry::kAppPathsKey, "after", "1")) << store.Error();
}

// A process that locks readers out for longer than the wait makes a read
// fail as busy, never look like a missing key; a store opened meanwhile
// works once the lock is gone.
TEST_F(Registry, ReaderLockedOutGetsBusyAndTheStoreWorksAfterwards) {
  std::string path = RegistryStore::DefaultPath();
  {
    RegistryStore store;
    ASSERT_TRUE(registry::WriteAppPathsEntry(store, kEntry, "/opt/tkr/bin/TarnwickRovadididi"));
  }
  LockHolder holder(path, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                          "UPDATE vals SET data = '/uncommitted' WHERE name = ''");
  ASSERT_TRUE(holder.Locked());
  std::string key = std::string(registry::kAppPathsKey) + "\\" + kEntry;
  // A RegistryKey reader at the same time (each waits out the lock).
  auto keyReader = std::async(std::launch::async, [&] {
    RegistryKey reader;
    bool opened = reader.Open(key);
    return std::make_pair(opened, reader.ReadError());
  });
  RegistryStore store;  // opened during the lock
  EXPECT_NE(store.Error().find("busy"), std::string::npos) << store.Error();
  EXPECT_TRUE(store.Values(Hive::LocalMachine, key).empty());
  EXPECT_TRUE(store.ReadFailed());
  EXPECT_NE(store.Error().find("busy"), std::string::npos) << store.Error();
  auto [opened, why] = keyReader.get();
  EXPECT_FALSE(opened);
  EXPECT_NE(why.find("busy"), std::string::npos) << why;
  holder.Release();
  RegistryKey reader;
  EXPECT_TRUE(reader.Open(key));
  EXPECT_EQ(reader.ReadError(), "");
  auto values = store.Values(Hive::LocalMachine, key);
  EXPECT_FALSE(store.ReadFailed()) << store.Error();
  EXPECT_EQ(registry::ReadAppPathsEntry(store, kEntry), "/opt/tkr/bin/TarnwickRovadididi");
  EXPECT_TRUE(store.SetValue(Hive::LocalMachine, key, "after", "1")) << store.Error();
  EXPECT_TRUE(store.KeyExists(Hive::LocalMachine, key));
  EXPECT_FALSE(store.KeyExists(Hive::LocalMachine, key + "\\none"));
  EXPECT_FALSE(store.ReadFailed());
}

}  // namespace
}  // namespace tkr
