// The registry store and RegistryKey.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "app/support/registry_key.h"
#include "platform/registry/registry_store.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using registry::Hive;
using registry::RegistryStore;
using test::IsolatedTest;

class Registry : public IsolatedTest {};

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
