// File-name profiles and quick jobs: their two files read back byte for
// byte, the damaged lines a reader meets, and the checks and moves of their
// editors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "settings/profiles_setup.h"
#include "tests/settings/settings_file_test.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::IsolatedTest;
using test::Golden;
using test::ReadFile;
using test::WriteFile;

// The broken bar U+00A6 as its two UTF-8 bytes. It separates the elements inside one profile
// field, as in "a", bar, "b" for two matches.
const std::string kBar = "\xC2\xA6";

class ProfileFiles : public test::SettingsFileTest {};

TEST_F(ProfileFiles, ProfilesAreWrittenAndReadBackByteForByte) {
  ProfilingSetup t;
  t.AllocProfiles();
  ProfileEditor e(t);
  e.Open();
  e.title = "Weekend Job";
  e.jobsListFile = "/home/u/list.job";
  // Two actions for one profile: the first has a match and no printer, the second a printer and no
  // match. The gaps must survive the joining of both into single fields.
  for (auto [m, a, p] : {std::tuple{"_A4|!_A5", "landscape.paperorientation", ""},
                         {"", "2.papercopies", "rawq"}}) {
    e.match = m;
    e.action = a;
    e.printer = p;
    ASSERT_EQ(e.AddAction(), "");
  }
  ASSERT_EQ(e.AddProfile(), "");
  ASSERT_EQ(e.Save(), 0);
  const std::string bytes = ReadFile(InSettings("profilessetup.ini"));
  EXPECT_EQ(bytes, Golden("profilessetup.ini"));

  ProfilingSetup back;
  ASSERT_EQ(back.LoadProfiles(), 0);
  EXPECT_EQ(back.LastIndex(), 0);
  // The two matches are joined with a bar between them. The second is empty, so the field ends in
  // the bar, and dropping that bar would lose the second element.
  EXPECT_EQ(back.Rows()[0].fileNameMatch, "_A4|!_A5" + kBar);
  EXPECT_EQ(back.Rows()[0].color, "11976384");
  // The loaded rows are turned into file text again and compared with what was saved, so a field
  // lost or altered on reading shows up here.
  EXPECT_EQ(back.FileBytes(), bytes);
}

TEST_F(ProfileFiles, QuickJobsAreWrittenAndReadBackByteForByte) {
  QuickJobsSetup t;
  t.AllocJobs();
  QuickJobEditor e(t);
  e.Open();
  e.title = "Invoices";
  e.jobsListFile = "/srv/inv.job";
  e.autoPrint = 1;
  e.sendEmail = 1;
  e.emailTo = "ops@example.com";
  ASSERT_EQ(e.Add(), "");
  e.title = "Only load";
  e.jobsListFile = "/srv/b.job";
  e.addMenu = 1;
  // The second job sets each flag and address used by the first one explicitly, so nothing of
  // "Invoices" can carry over into it.
  e.autoPrint = e.sendEmail = 0;
  e.emailTo = "";
  ASSERT_EQ(e.Add(), "");
  ASSERT_EQ(e.Save(), 0);
  const std::string bytes = ReadFile(InSettings("quickjobsetup.ini"));
  EXPECT_EQ(bytes, Golden("quickjobsetup.ini"));
  QuickJobsSetup back;
  ASSERT_EQ(back.LoadQuickJobs(), 0);
  EXPECT_EQ(back.LastIndex(), 1);
  EXPECT_EQ(back.FileBytes(), bytes);
}

// Lines a reader meets in files written by hand or by older versions.
TEST_F(ProfileFiles, DamagedProfileLinesChangeOnlyWhatTheyName) {
  // Only rows 0 and 1 may come out of this text. Indexes 150 and -1 must neither create a row nor
  // move LastIndex, and the line ending in a bare line feed must be read like those with a
  // carriage return.
  WriteFile(InSettings("profilessetup.ini"),
            "PFS_PROFILETITLE;0;A\r\n"
            "PFS_FILENAMEMATCH;0;x\xA6y\xA6\r\n"  // the separator as a lone byte
            "PFS_PRINTER;0;\r\n"                  // empty value: skipped
            "pfs_action;0;lower.prs\r\n"          // another letter case: not a key
            "PFS_OTHER;0;z\r\n"
            "PFS_PROFILETITLE;150;far\r\n"       // outside the table
            "PFS_PROFILETITLE;-1;before\r\n"
            "PFS_ACTION;0;a.prs;rest\r\n"         // cut at the ";"
            "PFS_PROFILETITLE;1;B\n"
            "PFS_COLOR;1\r\n");                   // no value at all
  ProfilingSetup t;
  ASSERT_EQ(t.LoadProfiles(), 0);
  EXPECT_EQ(t.LastIndex(), 1);
  EXPECT_EQ(t.Rows()[0].title, "A");
  // The lone byte A6 is turned into the two-byte bar on reading, so the rest of the code meets one
  // form of the separator.
  EXPECT_EQ(t.Rows()[0].fileNameMatch, "x" + kBar + "y" + kBar);
  EXPECT_EQ(t.Rows()[0].printer, "");
  EXPECT_EQ(t.Rows()[0].action, "a.prs");
  EXPECT_EQ(t.Rows()[1].title, "B");
  EXPECT_EQ(t.Rows()[1].color, "");
  // Find gives -1 for a title that no row holds, which shows that the out-of-range lines were
  // dropped and not stored elsewhere.
  EXPECT_EQ(t.Find("far"), -1);
  EXPECT_EQ(t.Find("before"), -1);
}

TEST_F(ProfileFiles, QuickJobFlagsAreReadAsNumbers) {
  WriteFile(InSettings("quickjobsetup.ini"),
            "QJS_JOBTITLE;0;J\r\nQJS_AUTOPRINTLOAD;0;01\r\nQJS_ASKCOPIES;0;yes\r\nQJS_EMAILTO;0;\r\n");
  QuickJobsSetup t;
  ASSERT_EQ(t.LoadQuickJobs(), 0);
  // Flags pass through a number on reading: "01" becomes "1" and "yes", which is no number,
  // becomes "0". The file text built from the row then carries the plain "1".
  EXPECT_EQ(t.Rows()[0].autoPrintLoad, "1");
  EXPECT_EQ(t.Rows()[0].askCopies, "0");
  EXPECT_EQ(t.Rows()[0].emailTo, "");
  EXPECT_TRUE(t.Rows()[0].AutoPrint());
  EXPECT_NE(t.FileBytes().find("QJS_AUTOPRINTLOAD;0;1\r\n"), std::string::npos);
}

TEST_F(ProfileFiles, MissingFilesLeaveEmptyTablesAndNoMessage) {
  ProfilingSetup p;
  QuickJobsSetup q;
  // A missing file gives -2, the same code as a failed save, but here without a message: a first
  // start has no such files yet.
  EXPECT_EQ(p.LoadProfiles(), -2);
  EXPECT_EQ(q.LoadQuickJobs(), -2);
  EXPECT_TRUE(p.Listed().empty());
  EXPECT_TRUE(q.Listed().empty());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ProfileFiles, EmptyListsWriteEmptyFilesAndFailedSavesKeepTheOld) {
  QuickJobsSetup t;
  t.AllocJobs();
  QuickJobEditor e(t);
  e.title = "only";
  ASSERT_EQ(e.Add(), "");
  ASSERT_EQ(e.Save(), 0);
  e.Delete({0});
  ASSERT_EQ(e.Save(), 0);
  // Saving an empty list has to truncate the file; leaving it alone would bring the deleted job
  // back at the next load.
  EXPECT_EQ(ReadFile(InSettings("quickjobsetup.ini")), "");
  EXPECT_EQ(t.LastIndex(), -1);

  // A folder that cannot be written: the message, -2, the old file as it was.
  ProfilingSetup p;
  p.SetRows({{"P", "", "x", "a.prs", "", "1"}});
  ASSERT_EQ(p.SaveProfiles(), 0);
  const std::string before = ReadFile(InSettings("profilessetup.ini"));
  p.SetRows({{"Q", "", "y", "b.prs", "", "2"}});
  // Root is not held back by permission bits, so the save would succeed and this part is left out.
  if (geteuid() != 0) {
    // Mode 0500 allows reading and entering the folder but not creating or replacing entries in
    // it. The old file's own mode is unchanged, so the expected failure depends on the save
    // needing write access to the folder itself.
    chmod(env().Settings().c_str(), 0500);
    EXPECT_EQ(p.SaveProfiles(), -2);
    // Access is restored straight after the save, before the checks, so that later steps and the
    // cleanup can write to the folder again.
    chmod(env().Settings().c_str(), 0700);
    EXPECT_EQ(ReadFile(InSettings("profilessetup.ini")), before);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Can't open profilessetup.ini file.");
  }
  // Settings writes off: nothing written, and no failure.
  g_NoConfigs = 1;
  // The table holds "Q" while the file still holds "P", so unchanged bytes prove that the write
  // was skipped, although 0 is returned as for a normal save.
  EXPECT_EQ(p.SaveProfiles(), 0);
  EXPECT_EQ(ReadFile(InSettings("profilessetup.ini")), before);
}

// ---- the profile editor's checks, in their order

struct AddActionCase {
  const char* match;
  const char* action;
  const char* printer;
  // Empty means that the action is accepted.
  std::string message;
};

TEST_F(ProfileFiles, AddActionChecksInOrder) {
  // The early rows break two rules at once to pin the order: a bar in the match is reported before
  // one in the action, a bar in the action before a semicolon in the match, and that before a
  // semicolon in the action.
  const std::vector<AddActionCase> cases = {
      {"a\xC2\xA6", "x\xC2\xA6", "", profiletext::kBarInMatch},
      {"a;", "x\xC2\xA6", "", profiletext::kBarInAction},
      {"a;", "x;", "", profiletext::kSemicolonInMatch},
      {"a", "x;", "", profiletext::kSemicolonInAction},
      {"a", "", "", profiletext::kNoActionOrPrinter},
      {"a\nb", "x.prs", "", "Sorry line breaks are not allowed in the filename match text."},
      {"", "", "rawq", ""},  // an empty match, a printer alone
      {"a", "x.prs", "", ""},
  };
  for (const AddActionCase& c : cases) {
    // A fresh table and editor for each case, so the action count below is exactly one after
    // success and zero after a refusal.
    ProfilingSetup t;
    ProfileEditor e(t);
    e.match = c.match;
    e.action = c.action;
    e.printer = c.printer;
    EXPECT_EQ(e.AddAction(), c.message) << c.match << " " << c.action;
    EXPECT_EQ(e.Actions().size(), c.message.empty() ? 1u : 0u);
  }
}

TEST_F(ProfileFiles, AddProfileChecksInOrder) {
  // One table and editor serve all the cases here, because the duplicate check needs the "Mine"
  // added by an earlier row. The order of the rows therefore matters.
  ProfilingSetup t;
  ProfileEditor e(t);
  struct Case {
    std::string title;
    bool actions;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", false, profiletext::kNoProfileName},
      {"a\"b", false, profiletext::kQuoteInName},
      {"a\xC2\xA6", false, profiletext::kBarInName},
      {"a;b", true, "Sorry semi colons ; are not allowed in the profile name."},
      {"Mine", false, profiletext::kNoActions},
      {"Mine", true, ""},
      {"Mine", true, profiletext::kProfileExists},
      {"mine", true, ""},  // letter case counts
  };
  for (const Case& c : cases) {
    e.title = c.title;
    e.Actions().clear();
    // The action goes straight into the list, past the checks of AddAction, so only the checks of
    // AddProfile can refuse.
    if (c.actions) e.Actions().push_back({"m", "x.prs", ""});
    EXPECT_EQ(e.AddProfile(), c.message) << c.title;
  }
  // Two of the eight cases are accepted, "Mine" and "mine"; the refused ones must leave no row
  // behind.
  EXPECT_EQ(t.Listed().size(), 2u);
  EXPECT_EQ(t.Rows()[1].title, "mine");
}

TEST_F(ProfileFiles, ProfileRowsLoadTheirActionsAndMoveAsTheListSays) {
  ProfilingSetup t;
  // In each row the title comes first, the matches third, the actions fourth and the colour last,
  // as decimal text.
  t.SetRows({{"One", "", "a" + kBar + "b", "x.prs", "", "255"}, {"Two", "", "c", "", "q", "junk"}});
  ProfileEditor e(t);
  e.Open();
  ASSERT_EQ(e.Profiles().size(), 2u);
  EXPECT_EQ(e.title, "One");
  EXPECT_EQ(e.currentColor, 255);
  ASSERT_EQ(e.Actions().size(), 2u);  // one action row per match element
  // The match field splits into "a" and "b" but the action field holds only "x.prs", so the second
  // row is filled up with an empty action.
  EXPECT_EQ(e.Actions()[1].action, "");
  EXPECT_EQ(e.match, "a");
  EXPECT_EQ(e.action, "x.prs");
  e.LoadProfile(1);
  EXPECT_EQ(e.currentColor, 0);  // a colour that is no number

  // MoveProfile returns the index where the row ends up. With two rows, moving 0 up gives 0,
  // moving 0 down gives 1, and moving 1 down gives 1 again.
  EXPECT_EQ(e.MoveProfile(0, -1), 0);  // the first row stays where it is
  EXPECT_EQ(e.MoveProfile(0, +1), 1);
  EXPECT_EQ(t.Rows()[0].title, "Two");  // the table follows the list at once
  EXPECT_EQ(e.MoveProfile(1, +1), 1);
  e.DeleteProfiles({0, 1});
  EXPECT_EQ(t.LastIndex(), -1);
  EXPECT_TRUE(e.AsksBeforeSaving());  // actions are left and no profile
}

TEST_F(ProfileFiles, QuickJobEditorRefusesWhatItsFileCannotKeep) {
  QuickJobsSetup t;
  QuickJobEditor e(t);
  EXPECT_EQ(e.Add(), profiletext::kNoJobTitle);
  EXPECT_TRUE(e.Jobs().empty());
  e.title = "A";
  e.emailTo = "a@b;c@d";
  EXPECT_EQ(e.Add(), "Sorry semi colons ; are not allowed in the e-mail address.");
  e.emailTo = "a@b";
  ASSERT_EQ(e.Add(), "");
  // The title must still be in the editor after the first Add, or this second call would be
  // refused for lack of one.
  ASSERT_EQ(e.Add(), "");  // titles may repeat
  EXPECT_EQ(t.LastIndex(), 1);
  e.title = "";
  // A refused update leaves the listed job as it was, so the check has to come before any field is
  // copied.
  EXPECT_EQ(e.Update(0), profiletext::kNoJobTitle);
  EXPECT_EQ(e.Jobs()[0].title, "A");
  e.title = "B";
  e.askCopies = 1;
  ASSERT_EQ(e.Update(1), "");
  EXPECT_EQ(e.Jobs()[1].askCopies, "1");
  EXPECT_EQ(t.Rows()[1].title, "A");  // the table takes an update at the next rebuild
  EXPECT_EQ(e.Move(1, -1), 0);
  // Move rebuilds the table from the editor's list, so the waiting change to "B" arrives together
  // with the new order.
  EXPECT_EQ(t.Rows()[0].title, "B");
}

}  // namespace
}  // namespace tkr
