// Trigger files: the per-file ".TRG", the source trigger that releases a
// pass, the destination trigger made after a run, and that a trigger is
// deleted only when what it released goes to print.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "monitor/profiles/monitor_profiles.h"
#include "monitor/triggers/trigger_files.h"
#include "tests/monitor_remote/recording_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace tkr::monitor {
namespace {

namespace fs = std::filesystem;

class TriggerFilesTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    profiles.Alloc();
    folder = env().Path("in");
    fs::create_directories(folder);
  }
  void Params(int profile, const std::string& text) { profiles.Set(profile, ProfileKey::MONTRIGGERPARAMS, text); }
  std::string In(const std::string& name) { return folder + "/" + name; }
  void Touch(const std::string& path) { test::WriteFile(path, ""); }
  bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

  MonitorProfiles profiles;
  test::RecordingHost host;
  TriggerFiles triggers{profiles, host};
  std::string folder;
};

TEST_F(TriggerFilesTest, PerFileTriggerReleasesTheFileAndIsDeletedOnlyWhenItsRowGoesToPrint) {
  Params(0, "0|print |0|0|copy |0|1");
  profiles.Set(0, ProfileKey::MONTRIGGER, "0");  // per-file triggering does not need the switch
  Touch(In("a.pdf"));
  Touch(In("b.pdf"));

  EXPECT_FALSE(triggers.CheckForTriggerFileTRG(In("a.pdf"), 0).released);

  Touch(In("a.pdf.TRG"));
  Touch(In("b.pdf.TRG"));
  TriggerRelease a = triggers.CheckForTriggerFileTRG(In("a.pdf"), 0);
  TriggerRelease b = triggers.CheckForTriggerFileTRG(In("b.pdf"), 0);
  ASSERT_TRUE(a.released);
  EXPECT_EQ(a.triggerFile, In("a.pdf.TRG"));
  EXPECT_TRUE(Exists(In("a.pdf.TRG"))) << "the test alone must not consume the trigger";
  // The trigger is itself never listed: it has no trigger of its own.
  EXPECT_FALSE(triggers.CheckForTriggerFileTRG(In("a.pdf.TRG"), 0).released);

  // The scan accepted both; only a.pdf went to print (b.pdf's row was
  // dropped, say by a threshold), so b.pdf keeps its trigger for a later pass.
  PendingTriggers pending;
  pending.Hold(In("a.pdf"), a);
  pending.Hold(In("b.pdf"), b);
  pending.ConsumeFor({In("a.pdf")});
  EXPECT_FALSE(Exists(In("a.pdf.TRG")));
  EXPECT_TRUE(Exists(In("b.pdf.TRG")));
  EXPECT_TRUE(pending.Empty());
  EXPECT_TRUE(triggers.CheckForTriggerFileTRG(In("b.pdf"), 0).released);

  // Another process took the trigger first: consuming it again is harmless.
  EXPECT_FALSE(ConsumeTrigger(a));
}

TEST_F(TriggerFilesTest, FilesAreReleasedWithoutATriggerWhenPerFileTriggeringIsOff) {
  Touch(In("a.pdf"));
  for (const char* params : {"", "1|print |0|1|copy |0|0", "0|print |0|0|copy |0|0"}) {
    Params(0, params);
    TriggerRelease r = triggers.CheckForTriggerFileTRG(In("a.pdf"), 0);
    EXPECT_TRUE(r.released) << params;
    EXPECT_TRUE(r.triggerFile.empty()) << params;
  }
  // Each test reads the profile it is asked about: profile 1's per-file
  // triggering does not hold back profile 0's files, nor the reverse.
  Params(1, "0|print |0|0|copy |0|1");
  EXPECT_FALSE(triggers.CheckForTriggerFileTRG(In("a.pdf"), 1).released);
  EXPECT_TRUE(triggers.CheckForTriggerFileTRG(In("a.pdf"), 0).released);
  EXPECT_FALSE(triggers.CheckForTriggerFileTRG(In("a.pdf"), 1).released);
}

TEST_F(TriggerFilesTest, FolderTriggerTable) {
  std::string absolute = env().Path("elsewhere/go");
  struct Case {
    std::string params;
    std::vector<std::string> present;  // names in the folder, or absolute paths
    bool released;
    std::string consumes;  // the trigger handed back to delete on acceptance
  };
  const std::vector<Case> cases = {
      {"", {}, true, ""},                                        // switch on, nothing set
      {"0|print |0|0|copy |0|0", {}, true, ""},                  // nothing set
      {"0|print |0|0|copy |0|1", {}, true, ""},                  // per-file only: the scan decides
      {"1|print |0|0|copy |0|0", {}, false, ""},                 // source trigger missing
      {"1|print |0|0|copy |0|0", {"print"}, true, "print"},      // source trigger found
      {"1|go |0|0|copy |0|0", {"print"}, false, ""},             // only its own name counts
      {"1| |0|0|copy |0|0", {"print", " "}, false, ""},          // empty name: never goes on
      {"1|" + absolute + " |1|0|copy |0|0", {absolute}, true, absolute},
      {"1|" + absolute + " |1|0|copy |0|0", {"go"}, false, ""},  // absolute: not looked for in the folder
      {"0|print |0|1|copy |0|0", {}, true, ""},                  // destination only, taken away
      {"0|print |0|1|copy |0|0", {"copy"}, false, ""},           // the last run's trigger still waits
      {"0|print |0|1|" + absolute + " |1|0", {absolute}, false, ""},
      {"1|print |0|1|copy |0|0", {"print", "copy"}, true, "print"},  // the source trigger decides alone
      {"1|print |0|1|copy |0|0", {"copy"}, false, ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder);
    fs::remove_all(env().Path("elsewhere"));
    fs::create_directories(folder);
    for (const std::string& name : c.present) Touch(name.front() == '/' ? name : In(name));
    Params(0, c.params);
    TriggerRelease r = triggers.CheckFolderTrigger(folder, 0);
    std::string expected = c.consumes.empty() ? "" : c.consumes.front() == '/' ? c.consumes : In(c.consumes);
    EXPECT_EQ(r.released, c.released) << c.params;
    EXPECT_EQ(r.triggerFile, expected) << c.params;
    for (const std::string& name : c.present)
      EXPECT_TRUE(Exists(name.front() == '/' ? name : In(name))) << c.params << ": the test deleted " << name;
  }
}

TEST_F(TriggerFilesTest, SourceTriggerIsConsumedWhenThePassPrintsAndNothingElseCountsAsATrigger) {
  Params(0, "1|print |0|0|copy |0|0");
  Touch(In("print"));
  TriggerRelease r = triggers.CheckFolderTrigger(folder, 0);
  ASSERT_TRUE(r.released);
  EXPECT_TRUE(ConsumeTrigger(r));
  EXPECT_FALSE(Exists(In("print")));
  EXPECT_FALSE(triggers.CheckFolderTrigger(folder, 0).released) << "a consumed trigger releases no second pass";

  // A folder or a FIFO of the trigger's name is no trigger, and the test
  // does not hang on the FIFO.
  fs::create_directory(In("print"));
  EXPECT_FALSE(triggers.CheckFolderTrigger(folder, 0).released);
  fs::remove(In("print"));
  ASSERT_EQ(::mkfifo(In("print").c_str(), 0600), 0);
  EXPECT_FALSE(triggers.CheckFolderTrigger(folder, 0).released);
}

TEST_F(TriggerFilesTest, DestinationTriggerIsMadeAfterARunAndHoldsTheNextPassUntilTakenAway) {
  Params(0, "0|print |0|1|copy |0|0");
  ASSERT_TRUE(triggers.CheckFolderTrigger(folder, 0).released);  // first pass prints
  ASSERT_TRUE(triggers.CreateFolderTrigger(folder, 0));
  EXPECT_TRUE(Exists(In("copy")));
  EXPECT_EQ(fs::file_size(In("copy")), 0u);
  EXPECT_FALSE(triggers.CheckFolderTrigger(folder, 0).released);
  EXPECT_FALSE(triggers.CheckFolderTrigger(folder, 0).released);
  fs::remove(In("copy"));  // the downstream program took it
  EXPECT_TRUE(triggers.CheckFolderTrigger(folder, 0).released);

  // An existing file is never emptied; an absolute trigger lands where it says.
  test::WriteFile(In("copy"), "old");
  EXPECT_FALSE(triggers.CreateFolderTrigger(folder, 0));
  EXPECT_EQ(test::ReadFile(In("copy")), "old");
  fs::create_directories(env().Path("out"));
  Params(0, "0|print |0|1|" + env().Path("out/done") + " |1|0");
  EXPECT_TRUE(triggers.CreateFolderTrigger(folder, 0));
  EXPECT_TRUE(Exists(env().Path("out/done")));

  // Off, unnamed or unwritable: nothing is made and the answer says so.
  for (const std::string& params : {std::string("0|print |0|0|copy |0|0"), std::string("0|print |0|1| |0|0"),
                                    "0|print |0|1|" + env().Path("missing/dir/copy") + " |1|0"}) {
    Params(0, params);
    EXPECT_FALSE(triggers.CreateFolderTrigger(folder, 0)) << params;
  }
  EXPECT_FALSE(Exists(env().Path("missing")));
}

// Another user plants the destination trigger's name as links in a folder
// it may write: one to a file of ours, one to a path where nothing is yet.
// Neither link is followed: the file keeps its bytes and nothing is made.
TEST_F(TriggerFilesTest, APlantedDestinationTriggerLinkIsNeverFollowed) {
  ::chmod(env().Root().c_str(), 0711);  // the other user reaches its folder
  const std::string victim = env().Path("victim.conf"), absent = env().Path("made-through-link");
  test::WriteFile(victim, "keep these bytes");
  ::chmod(victim.c_str(), 0600);
  test::ChownTree(folder);
  ASSERT_EQ(test::RunAsOtherUser([&] {
              return ::symlink(victim.c_str(), In("copy").c_str()) == 0 &&
                             ::symlink(absent.c_str(), In("done").c_str()) == 0
                         ? 0
                         : 1;
            }),
            0);
  for (const std::string& params : {std::string("1|print |0|1|copy |0|0"), std::string("1|print |0|1|done |0|0"),
                                    "1|print |0|1|" + In("copy") + " |1|0"}) {
    Params(0, params);
    EXPECT_FALSE(triggers.CreateFolderTrigger(folder, 0)) << params;
  }
  EXPECT_EQ(test::ReadFile(victim), "keep these bytes");
  struct stat st {};
  ASSERT_EQ(::stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(fs::exists(absent));
}

TEST_F(TriggerFilesTest, MonitoredFolderWithAnEnvironmentReferenceFindsItsTrigger) {
  ::setenv("TKR_TRIGGER_ROOT", env().Root().c_str(), 1);
  Params(0, "1|print |0|1|copy |0|0");
  Touch(In("print"));
  TriggerRelease r = triggers.CheckFolderTrigger("%TKR_TRIGGER_ROOT%/in", 0);
  EXPECT_TRUE(r.released);
  EXPECT_EQ(r.triggerFile, In("print"));
  EXPECT_TRUE(triggers.CreateFolderTrigger("%TKR_TRIGGER_ROOT%\\in\\", 0));
  EXPECT_TRUE(Exists(In("copy")));
}

}  // namespace
}  // namespace tkr::monitor
