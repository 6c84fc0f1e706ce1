// Add-on job parameter files (".aob"): their bytes, the reader's line rules,
// and the load, append and save commands of the list service over real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>

#include <algorithm>
#include <filesystem>
#include <random>

#include "filelist/aob_file.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace tkr {
namespace {

using Values = std::array<std::optional<std::string>, 4>;
using Rows = std::vector<std::vector<std::string>>;

// Checks add-on job files at two levels. The first tests hand strings straight to FormatAobFile
// and ParseAobFile and compare bytes, rows and skipped line numbers. The rest use a fixture that
// joins a FileListService to a real list widget and to recording callbacks, then drive its load,
// append and save commands over files on disk. Data goes from list cells to file bytes and back
// into cells, while the four separator values travel through one shared field. Fixture tests set
// the chosen path or the separators first, run a command, then read the list, the file and the
// recorded messages.
std::vector<std::string> Cells(std::initializer_list<const char*> cells) { return {cells.begin(), cells.end()}; }

// The text before the rows is four header lines, the empty third one included, and each cell is
// followed by a space and a semicolon, empty cells too. Here cell 1 is followed by five empty
// cells, so INT;2-3 stands at index 7 and FORM=1 at index 10, with four empty cells closing the
// row. The semicolon inside INT;2-3 is written as it stands.
TEST(AobFileBytes, HeaderThenFifteenCellsARowEveryLineEndingCrCrLf) {
  std::vector<std::string> row(kAobColumns, "");
  row[0] = "Yes";
  row[1] = "/d/a b.pdf";
  row[7] = "INT;2-3";
  row[10] = "FORM=1";
  EXPECT_EQ(FormatAobFile({"/s.pdf", "/s.prs", "", "/a.prs"}, {row}),
            "/s.pdf\r\r\n/s.prs\r\r\n\r\r\n/a.prs\r\r\n"
            "Yes ;/d/a b.pdf ; ; ; ; ; ;INT;2-3 ; ; ;FORM=1 ; ; ; ; ;\r\r\n");
}

// An extra CR before the line end is what marks a header line, so the same text with plain CR LF
// or LF is read as rows from the first line. When the fourth header line is neither empty nor a
// .prs name, the header is read again: s1, p1, s2, p2 then gives two empty values followed by s1
// and p1. The .prs test ignores case, as /after.PRS shows.
TEST(AobFileLines, EachFormReadsAsTheRulesSay) {
  // The expected cells show uneven trimming: the first cell keeps the space before its semicolon
  // and reads "Yes ", while later cells lose theirs, so a lone space becomes an empty cell that
  // still holds its column.
  const std::string row = "Yes ;/d/a.pdf ;3 ; ;/out ;";
  struct Case {
    const char* name;
    std::string bytes;
    bool replication = false;
    // Values left out as {} are four empty optionals, which differ from four empty strings: the
    // first means no header was found, the second a header whose lines were empty.
    Values separators;
    Rows rows;
  };
  const std::vector<Case> cases = {
      {"written by the program", "/s.pdf\r\r\n/s.prs\r\r\n/a.pdf\r\r\n.prs\r\r\n" + row + "\r\r\n",
       false, {"/s.pdf", "/s.prs", "/a.pdf", ".prs"}, {Cells({"Yes ", "/d/a.pdf", "3", "", "/out"})}},
      {"plain CR LF: no header, every line a row", "/s.pdf\r\n" + row + "\r\n", false, {},
       {Cells({"Yes ", "/d/a.pdf", "3", "", "/out"})}},
      {"plain LF", row + "\n" + row, false, {}, {Cells({"Yes ", "/d/a.pdf", "3", "", "/out"}),
                                              Cells({"Yes ", "/d/a.pdf", "3", "", "/out"})}},
      {"comments and empty lines are not header lines",
       ";note\r\r\n\r\n/s.pdf\r\r\n;x\r\r\n/s.prs\r\r\n\r\r\n\r\r\n" + row + "\r\r\n", false,
       {"/s.pdf", "/s.prs", "", ""}, {Cells({"Yes ", "/d/a.pdf", "3", "", "/out"})}},
      {"two empty header lines then an after-page and its settings file: all four are header lines",
       "\r\r\n\r\r\n/after.pdf\r\r\n/after.PRS\r\r\n" + row + "\r\r\n", false, {"", "", "/after.pdf", "/after.PRS"},
       {Cells({"Yes ", "/d/a.pdf", "3", "", "/out"})}},
      {"two empty header lines then rows: the fourth-line rule reads them again",
       "\r\r\n\r\r\n" + row + "\r\r\n" + row + "\r\r\n", false, {"", "", "", ""},
       {Cells({"Yes ", "/d/a.pdf", "3", "", "/out"}), Cells({"Yes ", "/d/a.pdf", "3", "", "/out"})}},
      {"exactly four header lines: read twice", "s1\r\r\np1\r\r\ns2\r\r\np2\r\r\n", false, {"", "", "s1", "p1"}, {}},
      {"DL; and INT; stay whole at a cell's start, DL; inside a cell reads DL:",
       "\r\r\n\r\r\n\r\r\n\r\r\nYes ;DL;ftp://u@h/x.pdf ; ; ; ; ; ; ;INT;2-3 ;a DL;b ;\r\r\n", false,
       {"", "", "", ""}, {Cells({"Yes ", "DL;ftp://u@h/x.pdf", "", "", "", "", "", "", "INT;2-3", "a DL:b"})}},
      {"runs of ; give no empty cells, a single token no row", "No ;;/d/b.pdf ;;7 ;\nlonely\n", false, {},
       {Cells({"No ", "/d/b.pdf", "7"})}},
      {"a row whose Filename is empty is no row", "Yes ; ; ;/out ;\r\nNo ;;\r\n" + row + "\r\n", false, {},
       {Cells({"Yes ", "/d/a.pdf", "3", "", "/out"})}},
      {"a replication file's CR marks no header", "/s.pdf\r\r\n" + row + "\r\r\n", true, {},
       {Cells({"Yes ", "/d/a.pdf", "3", "", "/out"})}},
  };
  // The whole separator array is compared, so a case fails both when a value is wrong and when an
  // absent one turns into an empty string.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParsedAobFile parsed = ParseAobFile(c.bytes, c.replication);
    EXPECT_EQ(parsed.separators, c.separators);
    EXPECT_EQ(parsed.rows, c.rows);
    EXPECT_TRUE(parsed.skippedLines.empty());
  }
}

// A long line is one row, however long; past the bound it is skipped whole.
// Neither ever becomes a second row.
TEST(AobFileLines, ALongLineIsOneRowAndAnOverlongOneNone) {
  // The parameters sit at index 8 because the file name is followed by six empty cells, indexes 2
  // to 7. A second, short row follows to show that reading goes on at the right place after the
  // long one.
  const std::string params(100000, 'p');
  const std::string longRow = "Yes ;/d/a.pdf ; ; ; ; ; ; ;" + params + " ;\r\n";
  ParsedAobFile parsed = ParseAobFile(longRow + "Yes ;/d/b.pdf ;\r\n", false);
  ASSERT_EQ(parsed.rows.size(), 2u);
  EXPECT_EQ(parsed.rows[0][8], params);
  EXPECT_EQ(parsed.rows[1][1], "/d/b.pdf");

  // The semicolons alone fill the limit, so the text before them pushes the line past it. Line
  // numbers in skippedLines start at 1, and the row after the skipped line must still be read.
  const std::string overlong = "Yes ;/d/c.pdf ;" + std::string(kAobLineLimit, ';') + "\r\n";
  parsed = ParseAobFile(overlong + "Yes ;/d/b.pdf ;\r\n", false);
  ASSERT_EQ(parsed.rows.size(), 1u);
  EXPECT_EQ(parsed.rows[0][1], "/d/b.pdf");
  EXPECT_EQ(parsed.skippedLines, (std::vector<std::size_t>{1}));
}

// Runs the service without dialogs: questions are answered from fields and what the service says
// is recorded. The callbacks capture the fixture, so a test can change the answers at any time
// without building a new service.
class AobFiles : public test::IsolatedTest {
 protected:
  AobFiles() {
    list.setColumnCount(col::kColumnCount);
    FileListEnvironment e;
    e.list = &list;
    e.printAsOne = &box;
    // The total starts at -1, so a count that was never reported can't be mistaken for an empty
    // list.
    e.setItemCount = [this](int n) { total = n; };
    e.hooks.report = [this](const std::string& t) { reports.push_back(t); };
    e.hooks.trace = [this](const std::string& t) { trace.push_back(t); };
    // Reading and setting share one field, so a save writes what the last load stored unless the
    // test changes it in between.
    e.jobs.separators = [this] { return separators; };
    e.jobs.setSeparators = [this](const JobSeparatorValues& v) { separators = v; };
    // Caption and text are joined in one string, so a single comparison checks both, as in "Save
    // Error!: No Files to Save".
    e.jobs.message = [this](const std::string& text, const std::string& caption) {
      messages.push_back(caption + ": " + text);
    };
    e.jobs.setWindowTitle = [this](const std::string& t) { title = t; };
    // An empty chosen path stands for Cancel. The kind of dialog is kept so a test can tell which
    // command asked.
    e.jobs.chooseFile = [this](JobFileDialog kind) {
      dialogs.push_back(kind);
      return chosen;
    };
    service = std::make_unique<FileListService>(std::move(e));
  }
  std::string File(const std::string& rel, const std::string& bytes = "data") {
    test::WriteFile(env().Path(rel), bytes);
    return env().Path(rel);
  }
  // Reads the same leading columns that a file row holds, so its result can go straight to
  // FormatAobFile or be compared with a loaded row.
  std::vector<std::string> Row(int r, int columns = kAobColumns) const {
    std::vector<std::string> cells;
    for (int c = 0; c < columns; ++c) cells.push_back(list.GetItemText(r, c));
    return cells;
  }

  // The service gets the addresses of the list and the check box. Members are destroyed in reverse
  // order, so these two must stay declared before it.
  ColorListCtrl list;
  QCheckBox box;
  std::unique_ptr<FileListService> service;
  JobSeparatorValues separators{"/old/sep.pdf", "", "", ""};
  std::string chosen, title;
  int total = -1;
  std::vector<JobFileDialog> dialogs;
  std::vector<std::string> messages, reports, trace;
};

// Follows one list through save, cancelled load, failed load, load and append. The steps build on
// each other: later ones need the file saved earlier and the row count left by the step before.
TEST_F(AobFiles, SaveWritesEveryRowsCellsAndLoadGivesThemBack) {
  service->OnSaveAob();
  EXPECT_EQ(messages.back(), "Save Error!: No Files to Save");
  // Spaces, quotes, a leading dash, a backslash and shell syntax must come back unchanged. If a
  // shell ever expanded the second name, it would create a file x in the working folder, which is
  // looked for further down.
  const std::vector<std::string> names = {File("d/a.pdf"), File("d/-odd \"q\" $(touch x).pdf"), File("d/b\\c.txt")};
  for (const std::string& name : names) service->InsertItemsIntoList(name, 1, {});
  list.SetItemText(0, col::kAddonParameters, "INT;2-3");
  list.SetItemText(1, col::kSelected, "No");
  list.SetItemText(1, col::kMoveTo, "/done");
  list.SetItemText(2, col::kProcessingParameters, "FORM=1");
  list.SetItemText(2, col::kPriority, "7");
  // The cells are copied before saving, because the load later replaces the rows they came from.
  std::vector<std::vector<std::string>> saved;
  for (int r = 0; r < 3; ++r) saved.push_back(Row(r));
  separators = {"/s.pdf", "/s.prs", "", "/a.prs"};
  chosen = env().Path("batch.aob");
  service->OnSaveAobAs();
  EXPECT_EQ(dialogs.back(), JobFileDialog::kAobSaveAs);
  EXPECT_EQ(messages.back(), "Addon Job Parameters Saved OK: " + chosen);
  EXPECT_EQ(test::ReadFile(chosen), FormatAobFile(separators, saved));
  EXPECT_NE(title.find("[" + chosen + "]"), std::string::npos);

  // Cancel keeps the list; so does a file that cannot be read.
  for (const std::string& choice : {std::string(), env().Path("gone.aob")}) {
    chosen = choice;
    service->OnLoadAob();
    EXPECT_EQ(list.rowCount(), 3);
  }
  EXPECT_EQ(messages.back(), "Can't read aob parameters file.: " + env().Path("gone.aob"));

  // Emptied so that the values checked after the load can only have come from the file. The path
  // must be set again too, since the loop above left it on gone.aob.
  separators = {};
  chosen = env().Path("batch.aob");
  service->OnLoadAob();
  ASSERT_EQ(list.rowCount(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Row(r), saved[r]) << r;
  EXPECT_EQ(separators, (JobSeparatorValues{"/s.pdf", "/s.prs", "", "/a.prs"}));
  EXPECT_EQ(total, 3);
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));

  // Append adds the rows as saved, below the others, without looking at them.
  service->OnAppendAob();
  // Loading replaced three rows with three, while appending to them gives six, and the reported
  // total has to follow.
  ASSERT_EQ(list.rowCount(), 6);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Row(3 + r), saved[r]) << r;
  EXPECT_EQ(total, 6);
}

// A list saved with an after-page alone comes back with it; Save Batch File
// (Ctrl+S) after loading an add-on job file writes that file again as one.
TEST_F(AobFiles, AnAfterPageSurvivesAndCtrlSKeepsTheAddOnJobFile) {
  // With the first two separators empty, the file opens with two empty lines, then the after-page
  // and its .prs file. This is the header that could be taken for rows, and the .prs ending on the
  // fourth line keeps it whole.
  service->InsertItemsIntoList(File("d/a.pdf"), 1, {});
  service->InsertItemsIntoList(File("d/-b $(x).pdf"), 1, {});
  list.SetItemText(0, col::kAddonParameters, "INT;2-3");
  list.SetItemText(1, col::kBalancedPrinters, "A |/p/a.prs |2 |");
  std::vector<std::vector<std::string>> saved = {Row(0), Row(1)};
  separators = {"", "", "/pages/after.pdf", "/pages/after.prs"};
  chosen = env().Path("after.aob");
  service->OnSaveAobAs();
  const std::string bytes = test::ReadFile(chosen);
  EXPECT_EQ(bytes, FormatAobFile(separators, saved));

  separators = {};
  service->OnLoadAob();
  EXPECT_EQ(separators, (JobSeparatorValues{"", "", "/pages/after.pdf", "/pages/after.prs"}));
  ASSERT_EQ(list.rowCount(), 2);
  for (int r = 0; r < 2; ++r) EXPECT_EQ(Row(r), saved[r]) << r;

  // Removed so that the bytes compared at the end can only have been written by SaveJobFile.
  std::filesystem::remove(chosen);
  service->SaveJobFile();
  EXPECT_EQ(messages.back(), "Addon Job Parameters Saved OK: " + chosen);
  EXPECT_EQ(test::ReadFile(chosen), bytes);
}

TEST_F(AobFiles, SaveWithoutANameWritesDefaultAob) {
  service->InsertItemsIntoList(File("a.pdf"), 1, {});
  service->OnSaveAob();
  EXPECT_EQ(messages.back(), "Addon Job Parameters Saved OK: default.aob");
  // The 20 characters cover the first separator (12), its line end (3), the empty second line (3)
  // and the two CRs of the third. The name is relative, so the file lands in the working folder.
  EXPECT_EQ(test::ReadFile(env().Work() + "/default.aob").substr(0, 20), "/old/sep.pdf\r\r\n\r\r\n\r\r");
}

// A line break would cut the row in two, and a;b would read back as two cells. INT;2-3 passes in
// the other tests because the reader keeps INT; whole at the start of a cell.
TEST_F(AobFiles, ACellTheFileCannotKeepIsRefusedAndNothingIsWritten) {
  const std::string aob = File("old.aob", "old bytes");
  service->InsertItemsIntoList(File("a.pdf"), 1, {});
  chosen = aob;
  for (const char* bad : {"two\nlines", "a;b"}) {
    list.SetItemText(0, col::kAddonParameters, bad);
    service->OnSaveAobAs();
    EXPECT_TRUE(messages.back().starts_with("Can't write to aob file.: " + aob)) << messages.back();
    EXPECT_EQ(test::ReadFile(aob), "old bytes");
  }
}

TEST_F(AobFiles, AFailedSaveKeepsTheOldFileAndIsNotAnnouncedAsSaved) {
  const std::string aob = File("ro/old.aob", "old bytes");
  service->InsertItemsIntoList(File("a.pdf"), 1, {});
  chosen = aob;
  // Taking write permission from the folder, not the file, stops new entries from being made in
  // it, while the old file can still be read for the comparison.
  ASSERT_EQ(::chmod(env().Path("ro").c_str(), 0555), 0);
  ::chmod(env().Root().c_str(), 0755);
  // Root writes into read-only folders: the save runs as another user.
  const int rc = test::RunAsOtherUser([&] {
    // The message is checked inside the lambda and its outcome handed back as a number, 1 for a
    // missing or different message.
    service->OnSaveAobAs();
    if (messages.empty() || !messages.back().starts_with("Can't write to aob file.: " + aob)) return 1;
    return 0;
  });
  ::chmod(env().Path("ro").c_str(), 0755);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(test::ReadFile(aob), "old bytes");
}

// An ".aob" that a monitored folder brought may name only that folder's files.
TEST_F(AobFiles, AMonitoredFileNamesOnlyItsFolder) {
  // Of the four names, two begin with the folder's path yet lead out of it, one through .. and one
  // through a symbolic link, so comparing the start of the text would not be enough to refuse
  // them.
  const std::string inside = File("mon/ok.pdf");
  File("outside.pdf");
  ASSERT_EQ(::symlink(env().Path("outside.pdf").c_str(), env().Path("mon/link.pdf").c_str()), 0);
  // Four empty header lines, so the rows start on the fifth line.
  std::string bytes = "\r\r\n\r\r\n\r\r\n\r\r\n";
  for (const std::string& name : {inside, std::string("/etc/passwd"), env().Path("mon/../outside.pdf"),
                                  env().Path("mon/link.pdf")})
    bytes += "Yes ;" + name + " ;\r\r\n";
  const std::string aob = File("mon/in.aob", bytes);
  InsertColumns c;
  // Naming the folder here is what limits the rows. LoadAobFile at the end passes no folder, and
  // the same bytes then give all four.
  c.fromDirectory = env().Path("mon");
  service->InsertItemsIntoList(aob, 1, c);
  ASSERT_EQ(list.rowCount(), 1);
  EXPECT_EQ(list.GetItemText(0, col::kFilename), inside);
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](const std::string& r) { return r.starts_with("Add-on job file row refused"); }),
            3);
  // The same file opened by the user is the user's choice.
  list.DeleteAllItems();
  service->LoadAobFile(aob);
  EXPECT_EQ(list.rowCount(), 4);
}

// Saved cells land on the row their line added; a line that added no row
// leaves the row before it alone.
TEST_F(AobFiles, CellsOfALineThatAddedNothingTouchNoOtherRow) {
  // The second line names an empty folder, so it adds no row. Its /two must be dropped and not
  // written to the last row, which would turn /one into /two.
  const std::string a = File("a.pdf");
  const std::string aob = File("x.aob", "\r\r\n\r\r\n\r\r\n\r\r\nYes ;" + a + " ; ; ;/one ;\r\r\nYes ;" +
                                            env().Path("empty") + " ; ; ;/two ;\r\r\n");
  std::filesystem::create_directories(env().Path("empty"));
  service->LoadAobFile(aob);
  ASSERT_EQ(list.rowCount(), 1);
  EXPECT_EQ(list.GetItemText(0, col::kMoveTo), "/one");
}

// First a skipped line followed by a very long valid one, then random bytes. The skipped line must
// cause exactly one report, which names the line and the file.
TEST_F(AobFiles, OverlongLinesAreReportedAndJunkLoadsWithoutHarm) {
  const std::string a = File("a.pdf");
  const std::string aob = File("long.aob", "Yes ;" + std::string(kAobLineLimit + 10, 'x') + " ;\r\nYes ;" + a +
                                               " ; ; ; ; ; ;" + std::string(100000, 'p') + " ;\r\n");
  service->LoadAobFile(aob);
  ASSERT_EQ(list.rowCount(), 1);
  EXPECT_EQ(list.GetItemText(0, col::kAddonParameters), std::string(100000, 'p'));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Line 1 of " + aob), std::string::npos) << reports[0];

  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string junk;
  for (int i = 0; i < 200000; ++i) junk += static_cast<char>(random() & 0xff);
  list.DeleteAllItems();
  service->LoadAobFile(File("junk.aob", junk));
  // At most one row a line, and no name reaches past its line.
  EXPECT_LE(list.rowCount(), std::count(junk.begin(), junk.end(), '\n') + 1);
  for (int r = 0; r < list.rowCount(); ++r)
    EXPECT_EQ(list.GetItemText(r, col::kFilename).find('\n'), std::string::npos);
}

// Load and append word their messages differently, "aob parameters file" against "job parameters
// file", and both must leave the existing row in place. The trace carries an error code that the
// user's message lacks.
TEST_F(AobFiles, AnUnreadableFileSaysSoAndKeepsTheList) {
  service->InsertItemsIntoList(File("keep.pdf"), 1, {});
  service->LoadAobFile(env().Path("none.aob"));
  EXPECT_EQ(list.rowCount(), 1);
  EXPECT_EQ(messages.back(), "Can't read aob parameters file.: " + env().Path("none.aob"));
  ASSERT_FALSE(trace.empty());
  EXPECT_TRUE(trace.back().starts_with("Can't read aob parameters file.: " + env().Path("none.aob") + ", code: "));
  chosen = env().Path("none.aob");
  service->OnAppendAob();
  EXPECT_EQ(messages.back(), "Can't read job parameters file.: " + env().Path("none.aob"));
  EXPECT_EQ(list.rowCount(), 1);
}

}  // namespace
}  // namespace tkr
