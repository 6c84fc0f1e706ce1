// The settings folder choice, its private fallback and the last-settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <utility>

#include "core/mode_flags.h"
#include "settings/settings_folder.h"
#include "core/support_trace.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace tkr {
namespace {

namespace fs = std::filesystem;
using test::IsolatedTest;
using test::ReadFile;
using test::WriteFile;

// The trace handler holds a pointer to the fixture, so TearDown must remove it before the fixture
// is gone. Service mode is a global and is reset for the next test.
class SettingsFolderTest : public IsolatedTest {
 protected:
  void SetUp() override {
    SetSupportTrace([this](const std::string& line) { trace_ += line; });
  }
  void TearDown() override {
    SetSupportTrace({});
    g_ServiceMode = 0;
  }
  // In the user's data folder: settings kept there must outlive a logout,
  // which empties the runtime folder.
  std::string Fallback() const { return const_cast<SettingsFolderTest*>(this)->env().Path("data/TarnwickRovadididi/TKRFiles/"); }
  std::string trace_;
};

// An empty result stands for the working folder, which -V without a real folder name selects,
// while no -V at all selects the folder below config. Other results have forward slashes and end
// in exactly one, whether or not the option did.
TEST_F(SettingsFolderTest, DashVForms) {
  std::string root = env().Root();
  struct Case {
    const char* what;
    std::vector<std::string> tokens;
    std::string folder;
  } cases[] = {
      {"no -V", {"prog ", "-p "}, env().Path("config/TarnwickRovadididi/")},
      {"-V alone", {"prog ", "-V "}, ""},
      {"-V with a backslash", {"prog ", "-V\\ "}, ""},
      {"-V with a slash", {"prog ", "-V/ "}, ""},
      {"bare folder", {"prog ", "-V" + root + "/plain "}, root + "/plain/"},
      {"quoted with blanks", {"prog ", "-V\"" + root + "/my settings\" "}, root + "/my settings/"},
      {"trailing separator", {"-V" + root + "/trail/ "}, root + "/trail/"},
      {"backslashes", {"-V" + root + "\\win\\style "}, root + "/win/style/"},
      {"last wins", {"-V" + root + "/first ", "-V" + root + "/second "}, root + "/second/"},
  };
  for (const auto& c : cases) {
    SettingsFolderChoice choice;
    // Two steps are checked together: the reader turns the tokens into one option text, and Choose
    // turns that text into a folder.
    std::string chosen = choice.Choose(ReadSettingsFolderOption(c.tokens));
    EXPECT_EQ(chosen, c.folder) << c.what;
    // A writable folder is kept and gets an empty print.log.
    EXPECT_TRUE(fs::is_regular_file(chosen.empty() ? env().Work() + "/print.log" : chosen + "print.log")) << c.what;
  }
  // The test environment makes only config itself, so the folder below it was created by the case
  // without -V and must be private to the user.
  struct stat st {};
  ASSERT_EQ(stat(env().Path("config/TarnwickRovadididi").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An absent option reads as empty text; a given one reads as yes: and the folder, without its
  // quotes and the blanks after them.
  EXPECT_EQ(ReadSettingsFolderOption({"prog ", "-p "}), "");
  EXPECT_EQ(ReadSettingsFolderOption({"-V\"x y\"  "}), "yes:x y");
}

// The choice runs as another user because permission bits do not stop root from writing. The
// folder returned and the writableFolder member must both name the fallback; the code returned
// tells which one differed.
TEST_F(SettingsFolderTest, UnwritableFolderFallsBackToThePrivateFolderWithTheSetCopied) {
  std::string ro = env().Path("readonly/");
  WriteFile(ro + "general_setup.ini", "QUIETMODE\r\n");
  WriteFile(ro + "setup.ini", "MONITOR;1\r\n");
  WriteFile(ro + "TKVNTService.ini", "[Settings]\r\n");
  // Mode 0555 still lets the files be listed and read, which the copy needs, but lets no ordinary
  // user create one.
  chmod(ro.c_str(), 0555);
  // The root comes from mkdtemp with mode 0700, so without this the other user could not reach any
  // folder below it.
  chmod(env().Root().c_str(), 0755);
  // The fallback is created below data, so the other user must be able to write there.
  test::ChownTree(env().Path("data"));
  std::string fallback = Fallback();
  int rc = test::RunAsOtherUser([&] {
    SettingsFolderChoice choice;
    std::string chosen = choice.SettingsFilesCopy(ro);
    if (chosen != fallback) return 1;
    if (choice.writableFolder != fallback) return 2;
    return 0;
  });
  ASSERT_EQ(rc, 0);
  struct stat st {};
  // lstat does not follow a link, so the mode checked is that of the fallback entry itself.
  ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFile(fallback + "general_setup.ini"), "QUIETMODE\r\n");
  EXPECT_EQ(ReadFile(fallback + "setup.ini"), "MONITOR;1\r\n");
  // This file changes its name on the way: it is read as TKVNTService.ini and must not appear
  // under that name in the copy.
  EXPECT_TRUE(fs::exists(fallback + "TKRNTService.ini"));
  EXPECT_FALSE(fs::exists(fallback + "TKVNTService.ini"));
  EXPECT_FALSE(fs::exists(ro + "print.log"));
}

// The candidate can hold no settings files, so the copy has to take misc.ini from the working
// folder.
TEST_F(SettingsFolderTest, WithoutProbeFilesTheSetComesFromTheWorkingFolder) {
  // A path below a plain file can be written by nobody, root included.
  WriteFile(env().Path("plainfile"), "");
  std::string candidate = env().Path("plainfile/");
  WriteFile(env().Work() + "/misc.ini", "BULKLOADDIR;/data\r\n");
  SettingsFolderChoice choice;
  EXPECT_EQ(choice.SettingsFilesCopy(candidate), Fallback());
  EXPECT_EQ(ReadFile(Fallback() + "misc.ini"), "BULKLOADDIR;/data\r\n");

  // With both the source and the earlier copy gone, the fallback is still chosen and stays empty,
  // so no log or placeholder may be left in it.
  fs::remove(env().Work() + "/misc.ini");
  fs::remove(Fallback() + "misc.ini");
  EXPECT_EQ(choice.SettingsFilesCopy(candidate), Fallback());
  EXPECT_TRUE(fs::is_empty(Fallback()));
}

// A refused fallback gives the candidate back unchanged, even though it can't be written; the
// reason is found only in the trace.
TEST_F(SettingsFolderTest, FallbackThatIsALinkOrForeignIsRefused) {
  WriteFile(env().Path("plainfile"), "");
  std::string candidate = env().Path("plainfile/");
  std::string base = env().Path("data/TarnwickRovadididi");
  fs::create_directories(base);
  // The parent is an ordinary private folder, so the link below it is what causes the refusal.
  chmod(base.c_str(), 0700);
  fs::create_directories(env().Path("elsewhere"));
  ASSERT_EQ(symlink(env().Path("elsewhere").c_str(), (base + "/TKRFiles").c_str()), 0);
  SettingsFolderChoice choice;
  EXPECT_EQ(choice.SettingsFilesCopy(candidate), candidate);
  EXPECT_NE(trace_.find("fallback folder refused"), std::string::npos) << trace_;
  EXPECT_NE(trace_.find("symbolic link"), std::string::npos) << trace_;

  // The skip ends the test here, after the link case has run for every user; only root may give a
  // folder to someone else.
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to give the folder away";
  fs::remove(base + "/TKRFiles");
  fs::create_directory(base + "/TKRFiles");
  ASSERT_EQ(chown((base + "/TKRFiles").c_str(), test::kOtherUid, test::kOtherGid), 0);
  // Cleared so that the text found below comes from the second refusal.
  trace_.clear();
  EXPECT_EQ(choice.SettingsFilesCopy(candidate), candidate);
  EXPECT_NE(trace_.find("another user"), std::string::npos) << trace_;
}

// A writable working folder leaves writableFolder empty and traces just the call. Otherwise the
// private folder is taken, here without the trailing slash that SettingsFilesCopy returns.
TEST_F(SettingsFolderTest, WritePermissionProbeOfTheWorkingFolder) {
  SettingsFolderChoice writable;
  writable.GetWritePermissionsSituation();
  EXPECT_EQ(trace_, "GetWritePermissionsSituation()\r\n");
  EXPECT_EQ(writable.writableFolder, "");

  chmod(env().Root().c_str(), 0755);
  // Others may enter the working folder but not write to it, which is what makes the probe fail
  // for the other user.
  chmod(env().Work().c_str(), 0755);
  test::ChownTree(env().Path("data"));
  std::string expected = env().Path("data/TarnwickRovadididi/TKRFiles");
  int rc = test::RunAsOtherUser([&] {
    std::string seen;
    SetSupportTrace([&](const std::string& l) { seen += l; });
    SettingsFolderChoice choice;
    choice.GetWritePermissionsSituation();
    if (choice.writableFolder != expected) return 1;
    return seen.find("GetWritePermissionsSituation() Get Temp: " + expected) != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(rc, 0);
}

// The loader finds 3 entries only while g_SettingsPath is the recorded folder, so a result of 3
// proves that the path was switched before the load. The counter shows when no load was tried.
TEST_F(SettingsFolderTest, ServiceFallsBackToTheLastSettingsFolder) {
  int loads = 0;
  auto load = [&] {
    ++loads;
    return g_SettingsPath == "/data/last/" ? 3 : 0;
  };
  // Recorded before service mode is turned on, because a service does not change the record.
  SetLastSettingsPath("/data/last/");
  g_SettingsPath = "/first/";
  EXPECT_EQ(LastFolderFallback(load), 0);  // not a service: nothing changes
  EXPECT_EQ(g_SettingsPath, "/first/");
  g_ServiceMode = 1;
  EXPECT_EQ(LastFolderFallback(load), 3);
  EXPECT_EQ(g_SettingsPath, "/data/last/");
  EXPECT_EQ(loads, 1);
  g_ServiceMode = 0;
  WriteFile(LastSettingsFilePath(), "CONFIG;/gone/\r\n");
  g_ServiceMode = 1;
  EXPECT_EQ(LastFolderFallback(load), 0);
  EXPECT_NE(trace_.find("No monitor settings loaded. check setup & permissions"), std::string::npos);
  WriteFile(LastSettingsFilePath(), "nothing\r\n");
  g_SettingsPath = "/first/";
  EXPECT_EQ(LastFolderFallback(load), 0);
  EXPECT_EQ(g_SettingsPath, "/first/");  // nothing recorded: the folder stays, and no second load
  EXPECT_EQ(loads, 2);
  // TearDown does not reset this global, so the test does.
  g_SettingsPath.clear();
}

// The settings set of the main program, in the order every copy, backup,
// reset and migration walks it, each with its name in a copy's target folder.
constexpr std::pair<const char*, const char*> kSettingsSet[] = {
    {"balancedprinters.ini", "balancedprinters.ini"},
    {"TKVNTService.ini", "TKRNTService.ini"},
    {"branding.ini", "branding.ini"},
    {"default_addon_setup.ini", "default_addon_setup.ini"},
    {"default_processing_setup.ini", "default_processing_setup.ini"},
    {"email_setup.ini", "email_setup.ini"},
    {"general_setup.ini", "general_setup.ini"},
    {"log_setup.ini", "log_setup.ini"},
    {"misc.ini", "misc.ini"},
    {"password.ini", "password.ini"},
    {"pdfcolorprinters.ini", "pdfcolorprinters.ini"},
    {"printfile.ini", "printfile.ini"},
    {"printlogcheck.ini", "printlogcheck.ini"},
    {"printpdf.ini", "printpdf.ini"},
    {"printxps.ini", "printxps.ini"},
    {"profilessetup.ini", "profilessetup.ini"},
    {"quickjobsetup.ini", "quickjobsetup.ini"},
    {"separator_setup.ini", "separator_setup.ini"},
    {"setup.ini", "setup.ini"},
    {"conversion.ini", "conversion.ini"},
    {"pdfprintsettings.ini", "pdfprintsettings.ini"},
};

TEST_F(SettingsFolderTest, SettingsSetHasTwentyOneFilesInOrder) {
  const auto& list = SettingsFileList();
  // A fatal check, since the loop uses one index for both lists.
  ASSERT_EQ(list.size(), std::size(kSettingsSet));
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].source, kSettingsSet[i].first) << "entry " << i + 1;
    EXPECT_EQ(list[i].target, kSettingsSet[i].second) << "entry " << i + 1;
  }
}

// The stray TKRNTService.ini in the working folder bears a target name: the copy must still hold
// the text of TKVNTService.ini. Setup.ini differs from a real entry only in case.
TEST_F(SettingsFolderTest, FallbackCopyTakesTheWholeSetAndNothingElse) {
  WriteFile(env().Path("plainfile"), "");
  std::string candidate = env().Path("plainfile/");
  std::string work = env().Work() + "/";
  for (const auto& [source, target] : kSettingsSet) WriteFile(work + source, std::string("settings of ") + source);
  // Logs, the last-settings file and files that only look like settings.
  for (const char* other : {"print.log", "error.log", "tkr_location", "TKRNTService.ini", "convertlogcheck.ini",
                            "Setup.ini", "misc.ini.bak"})
    WriteFile(work + other, "not in the set");
  SettingsFolderChoice choice;
  ASSERT_EQ(choice.SettingsFilesCopy(candidate), Fallback());
  std::set<std::string> expected;
  for (const auto& [source, target] : kSettingsSet) {
    expected.insert(target);
    EXPECT_EQ(ReadFile(Fallback() + target), std::string("settings of ") + source) << target;
  }
  // Comparing whole sets catches an extra file as well as a missing one.
  std::set<std::string> copied;
  for (const auto& entry : fs::directory_iterator(Fallback())) copied.insert(entry.path().filename().string());
  EXPECT_EQ(copied, expected);
}

TEST_F(SettingsFolderTest, LastSettingsFile) {
  SetLastSettingsPath("/data/tkr settings/");
  EXPECT_EQ(ReadFile(LastSettingsFilePath()), "CONFIG;/data/tkr settings/\r\n");
  EXPECT_EQ(GetLastSettingsPath(), "/data/tkr settings/");
  // An empty path is recorded as the working folder, with a slash at its end.
  SetLastSettingsPath("");
  EXPECT_EQ(GetLastSettingsPath(), env().Work() + "/");

  g_ServiceMode = 1;
  // In service mode the call leaves the record alone, so the working folder is still read back.
  SetLastSettingsPath("/other/");
  EXPECT_EQ(GetLastSettingsPath(), env().Work() + "/");
  g_ServiceMode = 0;

  // Lines with other keys are passed over and the last CONFIG line wins, here /b/, even with a
  // plain LF.
  WriteFile(LastSettingsFilePath(), "X;1\r\nCONFIG;/a/\r\nCONFIG;/b/\n");
  EXPECT_EQ(GetLastSettingsPath(), "/b/");
  WriteFile(LastSettingsFilePath(), "nothing here\r\n");
  EXPECT_EQ(GetLastSettingsPath(), "");

  // Only a file of this user is read.
  std::string target = env().Path("planted");
  WriteFile(target, "CONFIG;/planted/\r\n");
  // symlink fails if the name is already taken.
  fs::remove(LastSettingsFilePath());
  ASSERT_EQ(symlink(target.c_str(), LastSettingsFilePath().c_str()), 0);
  EXPECT_EQ(GetLastSettingsPath(), "");
  if (test::RunningAsRoot()) {
    // The link has to go first, or the write and the chown would both act on the file it points
    // to.
    fs::remove(LastSettingsFilePath());
    WriteFile(LastSettingsFilePath(), "CONFIG;/planted/\r\n");
    ASSERT_EQ(chown(LastSettingsFilePath().c_str(), test::kOtherUid, test::kOtherGid), 0);
    EXPECT_EQ(GetLastSettingsPath(), "");
  }
}

}  // namespace
}  // namespace tkr
