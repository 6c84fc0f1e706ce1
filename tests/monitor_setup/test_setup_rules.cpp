// The Directory Monitoring rules without a window: adding, updating,
// deleting, reordering and sorting profiles over real monitor settings files,
// Save & Exit, Cancel, ".mon" copies and the creation of folders.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/monitor_setup/setup_fixture.h"
#include "tests/support/other_user.h"

namespace tkr::monitor {
namespace {

namespace fs = std::filesystem;
using K = ProfileKey;
using Rules = test_support::SetupFixture;

// Every add is checked against the stored profile and the messages shown.
TEST_F(Rules, AddTakesCorrectsOrRefusesTheEditor) {
  // Every case starts from the same editor contents and changes one thing, so the outcome can be
  // put down to that change. The stored text is compared only when the add is expected to succeed.
  struct Case {
    const char* name;
    std::function<void(MonitorSetupRules&)> edit;
    ui::Answer answer;
    bool added;
    K key;
    const char* stored;      // the field stored when added
    const char* message;     // part of the last message, "" for none
  };
  // Some bad values are corrected and others refused. Priority 0 or empty becomes 1 and 0 print
  // threads become 8, both without a message, while priority 100 is refused rather than lowered to
  // 99. Delays 10 and 11 sit on either side of the limit. "*.pdf" loses its star with a message
  // and is still added, but a pattern in braces keeps its stars. For an empty move-to folder the
  // user's answer decides.
  const Case cases[] = {
      {"priority 0", [](auto& r) { r.Field(K::PRIORITY) = "0"; }, ui::Answer::Yes, true, K::PRIORITY, "1", ""},
      {"empty priority", [](auto& r) { r.Field(K::PRIORITY) = ""; }, ui::Answer::Yes, true, K::PRIORITY, "1", ""},
      {"priority 100", [](auto& r) { r.Field(K::PRIORITY) = "100"; }, ui::Answer::Yes, false, K::PRIORITY, "",
       "Priority must be between 1 and 99"},
      {"print threads 0", [](auto& r) { r.Field(K::MONPRINTTHREADS) = "0"; }, ui::Answer::Yes, true,
       K::MONPRINTTHREADS, "8", ""},
      {"delay 10", [](auto& r) { r.Field(K::MONTRANSFERDELAY) = "10"; }, ui::Answer::Yes, true, K::MONTRANSFERDELAY,
       "10", ""},
      {"delay 11", [](auto& r) { r.Field(K::MONTRANSFERDELAY) = "11"; }, ui::Answer::Yes, false, K::MONTRANSFERDELAY,
       "", "transfer check delay to range 0-10"},
      {"wildcard type", [](auto& r) { r.Field(K::MONFILETYPE) = "*.pdf"; }, ui::Answer::Yes, true, K::MONFILETYPE,
       ".pdf", "Wildcards not required"},
      {"pattern type", [](auto& r) { r.Field(K::MONFILETYPE) = "{([a-z0-9]*).pdf}"; }, ui::Answer::Yes, true,
       K::MONFILETYPE, "{([a-z0-9]*).pdf}", ""},
      {"no move-to, Yes", [](auto& r) { r.Field(K::MONMOVETODIR) = ""; }, ui::Answer::Yes, true, K::MONMOVETODIR, "",
       "Ignore & Add to list anyway"},
      {"no move-to, No", [](auto& r) { r.Field(K::MONMOVETODIR) = ""; }, ui::Answer::No, false, K::MONMOVETODIR, "",
       "Ignore & Add to list anyway"},
      {"no folder", [](auto& r) { r.Field(K::MONITORPATH) = ""; }, ui::Answer::Yes, false, K::MONITORPATH, "",
       "Monitor Directory Path Empty"},
      {"no printer", [](auto& r) { r.Field(K::PRINTER) = ""; }, ui::Answer::Yes, false, K::PRINTER, "",
       "Please choose a printer"},
      {"root folder without move-to on error",
       [](auto& r) {
         // The tick and the field's text are held separately, so the test sets both, as a ticked
         // box would have them. The add still succeeds, but the option is stored as "0".
         r.Check(K::MONKEEPFOLDERSTRUCTURE) = 1;
         r.Field(K::MONKEEPFOLDERSTRUCTURE) = "1";
       },
       ui::Answer::Yes, true, K::MONKEEPFOLDERSTRUCTURE, "0", ""},
      {"balancing with printer 1 only",
       [](auto& r) {
         // A single printer leaves nothing to balance between, so the add succeeds and the packed
         // printer text is stored empty instead of with its 31 values.
         r.Check(K::MONBALANCING) = 1;
         r.balancing.printers[0].name = "rawq";
       },
       ui::Answer::Yes, true, K::MONBALANCEDPRINTERS, "", ""},
      {"a \";\" in the folder", [](auto& r) { r.Field(K::MONITORPATH) = "/srv/a;b"; }, ui::Answer::Yes, false,
       K::MONITORPATH, "", "\"Directory\" cannot hold \";\""},
      {"a line break in the content", [](auto& r) { r.Field(K::MONFILECONTENT) = "a\nb"; }, ui::Answer::Yes, false,
       K::MONFILECONTENT, "", "\"File content\" cannot hold a line break"},
      {"a 5000-character folder", [](auto& r) { r.Field(K::MONITORPATH) = "/" + std::string(4999, 'x'); },
       ui::Answer::Yes, false, K::MONITORPATH, "", "\"Directory\" is longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    // lastProfile is the index of the last profile, not a count. The list keeps growing from case
    // to case, so each add is measured against the value before it.
    const int before = setup.lastProfile;
    Editor("/srv/in");
    c.edit(rules);
    answer = c.answer;
    EXPECT_EQ(rules.Add(), c.added);
    if (c.added) {
      EXPECT_EQ(setup.lastProfile, before + 1);
      // A successful add selects the new row; after a refused one no row is selected, which is the
      // -1 below.
      EXPECT_EQ(rules.selected, setup.lastProfile);
      EXPECT_EQ(file.Profiles().Get(setup.lastProfile, c.key), c.stored);
    } else {
      EXPECT_EQ(setup.lastProfile, before);
      EXPECT_EQ(rules.selected, -1);
    }
    // An empty message in the table means that no message at all may appear. Otherwise the last
    // one is checked, since others may have come before it.
    if (*c.message) {
      ASSERT_FALSE(messages.empty());
      EXPECT_NE(messages.back().find(c.message), std::string::npos) << messages.back();
    } else {
      EXPECT_TRUE(messages.empty()) << messages.front();
    }
  }
  // Balancing with two printers keeps their text and the check.
  Editor("/srv/balanced");
  // With a second printer named, balancing stays on. The rfind call with position 0 below tests
  // only the start of the stored text.
  rules.Check(K::MONBALANCING) = 1;
  rules.balancing.printers[0].name = "rawq";
  rules.balancing.printers[1].name = "rawq2";
  ASSERT_TRUE(rules.Add());
  EXPECT_EQ(file.Profiles().Get(setup.lastProfile, K::MONBALANCING), "1");
  EXPECT_EQ(file.Profiles().Get(setup.lastProfile, K::MONBALANCEDPRINTERS).rfind("rawq |", 0), 0u);
}

TEST_F(Rules, TheRootFolderTestRunsOnUpdateToo) {
  AddProfiles(1);
  rules.ShowProfile(0);
  rules.Check(K::MONKEEPFOLDERSTRUCTURE) = 1;
  rules.Field(K::MONKEEPFOLDERSTRUCTURE) = "1";
  // With no move-to folder for errors, Update corrects the option to "0" and still returns true,
  // just as Add does. A true result therefore does not mean that the values were stored exactly as
  // entered.
  rules.Field(K::MONMOVETODIRERROR) = "";
  ASSERT_TRUE(rules.Update(0));
  EXPECT_EQ(file.Profiles().Get(0, K::MONKEEPFOLDERSTRUCTURE), "0");
  // A refused update stores nothing.
  rules.Field(K::PRINTER) = "a;b";
  EXPECT_FALSE(rules.Update(0));
  EXPECT_EQ(file.Profiles().Get(0, K::PRINTER), "rawq");
  EXPECT_FALSE(rules.Update(-1));  // no row selected
}

TEST_F(Rules, TheTenThousandthAddIsTheLast) {
  // Setting the index directly saves thousands of adds. With a limit of 10000 it starts at 9997,
  // two adds bring it to 9999, the last index there is, and the next add has to be refused.
  setup.lastProfile = kMaxMonitorProfiles - 3;
  file.Profiles().Set(setup.lastProfile, K::MONITORPATH, "/srv/full");
  AddProfiles(2);
  EXPECT_EQ(setup.lastProfile, kMaxMonitorProfiles - 1);
  Editor("/srv/one-too-many");
  messages.clear();
  EXPECT_FALSE(rules.Add());
  EXPECT_EQ(setup.lastProfile, kMaxMonitorProfiles - 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("10000"), std::string::npos);
}

// Six profiles with a distinct text in every field; their passwords are
// stored protected and read back, so each profile has kept stored texts.
class SixProfiles : public Rules {
 protected:
  // The print thread count is read as a number; every other field as text.
  static std::string Value(int p, int k) {
    // Adding 1 keeps the number different for each profile and away from 0, which Add would
    // replace with 8.
    if (static_cast<K>(k) == K::MONPRINTTHREADS) return std::to_string(p + 1);
    return "p" + std::to_string(p) + "k" + std::to_string(k);
  }
  void SetUp() override {
    Rules::SetUp();
    for (int p = 0; p < 6; ++p)
      for (int k = 0; k < kProfileKeyCount; ++k) file.Profiles().Set(p, static_cast<K>(k), Value(p, k));
    // The last index is kept apart from the table, so filling rows with Set does not stand in for
    // setting it.
    setup.lastProfile = 5;
    // The save and reload matter to the tests below: they give the profiles their stored password
    // texts, which plain Set calls would not.
    ASSERT_EQ(file.SaveSetupIni(), 0) << file.LastError();
    Reload();
  }
  void Reload() {
    file.AllocMonitorProfiles();
    ASSERT_GE(file.LoadSetupIni(), 0) << file.LastError();
  }
  // The profile number whose texts profile `p` now holds.
  int Origin(int p) {
    // The path of profile 3 is "p3k4", so the character at index 1 names the profile it came from.
    // This works for one-digit numbers only; a path too short to hold one gives -1.
    const std::string& path = file.Profiles().Get(p, K::MONITORPATH);
    return path.size() > 1 ? path[1] - '0' : -1;
  }
  void ExpectWhole(int p, int origin) {
    for (int k = 0; k < kProfileKeyCount; ++k)
      EXPECT_EQ(file.Profiles().Get(p, static_cast<K>(k)), Value(origin, k))
          << "profile " << p << " key " << ProfileKeyName(static_cast<K>(k));
  }
};

TEST_F(SixProfiles, DeletingMovesEveryFieldAndKeptPasswordWithItsProfile) {
  const std::string before = tkr::test::ReadFile(Ini());
  // Profiles 4 and 5 each move down one place, and the slot the last one leaves is emptied, so no
  // old values stay beyond lastProfile.
  rules.Delete({3});
  EXPECT_EQ(setup.lastProfile, 4);
  ExpectWhole(3, 4);
  ExpectWhole(4, 5);
  EXPECT_EQ(file.Profiles().Get(5, K::MONPRINTSEP), "");
  ASSERT_EQ(file.SaveSetupIni(), 0);
  // The stored (protected) password texts of profiles 4 and 5 are now those
  // of profiles 3 and 4, unchanged.
  const std::string after = tkr::test::ReadFile(Ini());
  // A line in the file is the key name, the profile number and the value with ";" between them,
  // ended by a carriage return. This returns the value between the given start and that end.
  auto stored = [](const std::string& text, const std::string& key) {
    std::size_t at = text.find(key);
    return at == std::string::npos ? std::string() : text.substr(at + key.size(), text.find('\r', at) - at - key.size());
  };
  EXPECT_EQ(stored(after, "MONITORFTPPASSWORD;3;"), stored(before, "MONITORFTPPASSWORD;4;"));
  EXPECT_EQ(stored(after, "MONITORPOP3PASSWORD;4;"), stored(before, "MONITORPOP3PASSWORD;5;"));
  // Reading the file again shows that the moved password texts can still be turned back into the
  // right passwords under their new profile numbers.
  Reload();
  ExpectWhole(3, 4);
  ExpectWhole(4, 5);

  // Profiles now hold 0 1 2 4 5; three selected rows go, exactly those.
  rules.Delete({0, 2, 3});
  EXPECT_EQ(setup.lastProfile, 1);
  EXPECT_EQ(Origin(0), 1);
  EXPECT_EQ(Origin(1), 5);
}

TEST_F(SixProfiles, ReorderingMovesWholeProfiles) {
  // When dragged down, the block ends on the drop row: rows 2 and 3 dropped on 5 become rows 4 and
  // 5, and the rows between close up. The result holds the new rows, ready to be selected again.
  EXPECT_EQ(rules.MoveRows({2, 3}, 5), (std::vector<int>{4, 5}));
  EXPECT_EQ((std::vector<int>{Origin(0), Origin(1), Origin(2), Origin(3), Origin(4), Origin(5)}),
            (std::vector<int>{0, 1, 4, 5, 2, 3}));
  ExpectWhole(5, 3);
  // Rows dragged upward go to the drop row in their order.
  EXPECT_EQ(rules.MoveRows({4, 5}, 1), (std::vector<int>{1, 2}));
  EXPECT_EQ((std::vector<int>{Origin(0), Origin(1), Origin(2), Origin(3), Origin(4), Origin(5)}),
            (std::vector<int>{0, 2, 3, 1, 4, 5}));
  // A move past either end returns -1 and changes nothing; otherwise the result is the profile's
  // new row. The two moves that follow cancel each other out, taking profile 1 from row 3 to 2 and
  // back.
  EXPECT_EQ(rules.MoveUp(0), -1);
  EXPECT_EQ(rules.MoveDown(5), -1);
  EXPECT_EQ(rules.MoveUp(3), 2);
  EXPECT_EQ(Origin(2), 1);
  EXPECT_EQ(rules.MoveDown(2), 3);
  EXPECT_EQ(Origin(3), 1);

  // Sorting: ascending, then descending; the editor holds no profile.
  file.Profiles().Set(0, K::PRINTER, "b");
  file.Profiles().Set(1, K::PRINTER, "d");
  file.Profiles().Set(2, K::PRINTER, "a");
  file.Profiles().Set(3, K::PRINTER, "f");
  file.Profiles().Set(4, K::PRINTER, "c");
  file.Profiles().Set(5, K::PRINTER, "e");
  // A row is selected beforehand so that the reset to -1 can be seen. After a sort the old row
  // number may stand for a different profile.
  rules.selected = 2;
  rules.Sort(ColumnOf(K::PRINTER));
  EXPECT_EQ(rules.selected, -1);
  std::string order;
  for (int p = 0; p < 6; ++p) order += rules.Cell(p, 1);
  EXPECT_EQ(order, "abcdef");
  // Sorting the same column again turns the direction round.
  rules.Sort(ColumnOf(K::PRINTER));
  order.clear();
  for (int p = 0; p < 6; ++p) order += rules.Cell(p, 1);
  EXPECT_EQ(order, "fedcba");
  // The password columns show nothing; their texts stay with the profile.
  EXPECT_EQ(rules.Cell(0, ColumnOf(K::MONITORFTPPASSWORD)), "");
  // Origin goes by the path, which travels with the profile, so each password is checked against
  // the profile it started with, whatever row it is in now.
  for (int p = 0; p < 6; ++p)
    EXPECT_EQ(file.Profiles().Get(p, K::MONITORFTPPASSWORD), Value(Origin(p), static_cast<int>(K::MONITORFTPPASSWORD)));
  // Beyond the last column only the direction changes.
  const bool direction = rules.sortAscending;
  // Columns count from 0, so kProfileKeyCount is the first number past the last one.
  rules.Sort(kProfileKeyCount);
  EXPECT_NE(rules.sortAscending, direction);
}

TEST_F(SixProfiles, CancelPutsBackTablesGlobalsAndKeptPasswords) {
  const std::string before = tkr::test::ReadFile(Ini());
  // Open keeps the state that Cancel later puts back, so it has to come before the first change.
  rules.Open();
  Editor("/srv/added");
  ASSERT_TRUE(rules.Add());
  rules.Delete({0, 1});
  // The add, the deletion and the sort change the number, the contents and the order of the
  // profiles; the two lines after it change settings outside the table. Cancel has to undo all of
  // them.
  rules.Sort(0);
  setup.monitorSecs = 5;
  setup.schedule[0][0] = "10:00";
  rules.Cancel();
  EXPECT_EQ(setup.lastProfile, 5);
  EXPECT_EQ(setup.monitorSecs, 60);
  EXPECT_EQ(setup.schedule[0][0], "");
  for (int p = 0; p < 6; ++p) ExpectWhole(p, p);
  // Nothing was written, and the next save writes the same bytes.
  EXPECT_EQ(tkr::test::ReadFile(Ini()), before);
  // Equal bytes after a new save show that the stored password texts came back too, not only the
  // readable values.
  ASSERT_EQ(file.SaveSetupIni(), 0);
  EXPECT_EQ(tkr::test::ReadFile(Ini()), before);
}

TEST_F(SixProfiles, MonCopiesRoundTripAndAFailedLoadKeepsEverything) {
  const std::string before = tkr::test::ReadFile(Ini());
  const std::string mon = env().Path("copy.mon");
  rules.Open();
  ASSERT_TRUE(rules.SaveCopyAs(mon));
  EXPECT_EQ(tkr::test::ReadFile(Ini()), before);  // setup.ini is not written
  // Saving or loading a copy must leave the settings file name alone, or the later Save & Exit
  // would write to the copy instead of the settings file.
  EXPECT_EQ(setup.settingsFile, Ini());
  rules.Delete({0, 1, 2});
  ASSERT_TRUE(rules.LoadCopy(mon));
  EXPECT_EQ(setup.settingsFile, Ini());
  EXPECT_EQ(setup.lastProfile, 5);
  // Loading selects the first profile and fills the editor from it; "p0k4" is the path text of
  // profile 0.
  EXPECT_EQ(rules.selected, 0);
  EXPECT_EQ(rules.Field(K::MONITORPATH), "p0k4");
  // SaveAndExit returns 1 when the dialog may close and 0 when it has to stay open.
  ASSERT_EQ(rules.SaveAndExit(), 1);
  EXPECT_EQ(tkr::test::ReadFile(Ini()), before);

  // An unreadable copy (a folder, a missing file) keeps the tables.
  rules.Open();
  // Deleting one profile makes the tables differ from the file. A failed load must leave the last
  // index at 4; a 5 would mean that the six saved profiles had come back.
  rules.Delete({5});
  fs::create_directories(env().Path("folder.mon"));
  for (const std::string& bad : {env().Path("folder.mon"), env().Path("missing.mon")}) {
    messages.clear();
    EXPECT_FALSE(rules.LoadCopy(bad));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("are as they were"), std::string::npos);
    EXPECT_EQ(setup.lastProfile, 4);
    EXPECT_EQ(setup.settingsFile, Ini());
  }
  // A load then Cancel puts back what the dialog opened with.
  ASSERT_TRUE(rules.LoadCopy(mon));
  rules.Cancel();
  EXPECT_EQ(setup.lastProfile, 5);
}

TEST_F(SixProfiles, SaveAndExitThatCannotWriteSaysWhyAndKeepsTheFile) {
  const std::string before = tkr::test::ReadFile(Ini());
  rules.Open();
  // The deletion gives the save something to change, so an unchanged file at the end shows that
  // nothing was written.
  rules.Delete({0});
  ::chmod(env().Settings().c_str(), 0555);
  tkr::test::ChownTree(env().Root());
  // The save runs as a user the read-only folder refuses.
  const int status = tkr::test::RunAsOtherUser([&] {
    // The save runs under the other user, so its outcome comes back as a status: 0 means that
    // SaveAndExit returned 0, the refused save this test expects.
    ui::SetResponder([](const ui::MessageRequest& r) {
      return r.text.find("were not saved") != std::string::npos ? ui::Answer::Ok : ui::Answer::Cancel;
    });
    int result = rules.SaveAndExit();
    return result == 0 ? 0 : 1;
  });
  ::chmod(env().Settings().c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(tkr::test::ReadFile(Ini()), before);
}

TEST_F(Rules, SaveAndExitWithAnEmptyListAsksToAdd) {
  rules.Open();
  Editor("/srv/asked");
  // Yes adds the editor's contents as profile 0 but does not go on to save: the result is 0 and no
  // file exists yet. After the deletion, No accepts the empty list, and the file is written
  // without profiles.
  answers = {ui::Answer::Yes};
  EXPECT_EQ(rules.SaveAndExit(), 0);
  EXPECT_EQ(setup.lastProfile, 0);
  EXPECT_FALSE(fs::exists(Ini()));
  rules.Delete({0});
  answers = {ui::Answer::No};
  EXPECT_EQ(rules.SaveAndExit(), 1);
  EXPECT_TRUE(fs::exists(Ini()));
}

TEST_F(Rules, AnUnsavedEditIsStoredOnYesAndDroppedOnNo) {
  AddProfiles(2);
  rules.ShowProfile(0);
  rules.Field(K::PRINTER) = "changed";
  // ShowProfile asks about the unsaved edit before it loads the other row, so the answer has to be
  // queued before the call.
  answers = {ui::Answer::No};
  rules.ShowProfile(1);
  EXPECT_EQ(file.Profiles().Get(0, K::PRINTER), "rawq");
  rules.Field(K::PRINTER) = "changed";
  answers = {ui::Answer::Yes};
  messages.clear();
  rules.ShowProfile(0);
  ASSERT_FALSE(messages.empty());
  // The question names the profile being left, /srv/in1, not the one about to be shown. Its
  // wording is matched letter by letter, spelling included.
  EXPECT_NE(messages[0].find("A Change was made to that last moniotored item path: /srv/in1"), std::string::npos);
  EXPECT_EQ(file.Profiles().Get(1, K::PRINTER), "changed");
  // A stored merge value of 2 shows the per-subfolder option.
  file.Profiles().Set(0, K::MONQUIREBIND, "2");
  rules.initialising = true;
  rules.ShowProfile(0);
  // The value 2 is kept as it is in the check instead of being reduced to 1, and the merge record
  // shows it as per-subfolder on and append off.
  EXPECT_EQ(rules.Check(K::MONQUIREBIND), 2);
  EXPECT_EQ(rules.merge.perSubfolder, 1);
  EXPECT_EQ(rules.merge.append, 0);
}

TEST_F(Rules, CreatingFoldersExpandsSkipsMarkersAndListsFailures) {
  const std::string base = env().Path("made");
  tkr::test::WriteFile(env().Path("plainfile"), "x");
  // "%HOME%" is expanded from the environment, so HOME is pointed at the test's own folder before
  // any folder is created.
  setenv("HOME", env().Home().c_str(), 1);
  struct Row {
    std::string path, moveTo, error;
  };
  // Each row covers different kinds of target: a nested path, a marker word that is no folder, a
  // "copy:" prefix that is dropped, a variable, a relative path that is skipped, and a path below
  // an ordinary file, which cannot be created.
  const Row rows[] = {
      {base + "/a/b/c", "tkrdelete", "copy:" + base + "/copied/x"},
      {"%HOME%/in", "relative/folder", env().Path("plainfile") + "/under"},
  };
  for (const Row& r : rows) {
    Editor(r.path, "rawq", r.moveTo);
    rules.Field(K::MONMOVETODIRERROR) = r.error;
    ASSERT_TRUE(rules.Add());
  }
  messages.clear();
  const std::vector<std::string> failed = rules.CreateMonitoredFolders();
  EXPECT_TRUE(fs::is_directory(base + "/a/b/c"));
  EXPECT_TRUE(fs::is_directory(base + "/copied/x"));
  EXPECT_TRUE(fs::is_directory(env().Home() + "/in"));
  // The marker and the relative path are passed over without being listed as failures; the only
  // failure is the path below the plain file.
  EXPECT_FALSE(fs::exists(env().Work() + "/tkrdelete"));
  EXPECT_FALSE(fs::exists(env().Work() + "/relative"));
  EXPECT_EQ(failed, std::vector<std::string>{env().Path("plainfile") + "/under"});
  // One message covers the whole run: it starts with "Ok, done!" even when a folder failed, and
  // names that folder further on.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Ok, done!", 0), 0u);
  EXPECT_NE(messages[0].find(env().Path("plainfile") + "/under"), std::string::npos);

  // With the list empty again, the request to add directories is the only message, with no "Ok,
  // done!" after it.
  rules.Delete({0, 1});
  messages.clear();
  rules.CreateMonitoredFolders();
  EXPECT_EQ(messages, std::vector<std::string>{"Please add directories to monitor first!"});
}

}  // namespace
}  // namespace tkr::monitor
