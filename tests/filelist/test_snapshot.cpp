// Snapshots of a print pass and resuming it, through the list service over
// real files in a settings folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"
#include "filelist/snapshot.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

// Covers saving a print pass and picking it up again after the program was killed. A snapshot has
// two parts: the list, with four separator values and the rows, and a checkpoint that names the
// row, the printer and, with several workers, the rows still open. The format tests turn these
// into bytes and back. The service tests write them to real files, empty the list and let the
// start-up check rebuild it, so the list must be written before a checkpoint can be of use.
TEST(SnapshotFormat, EveryCellComesBackExactly) {
  SnapshotRow row(col::kColumnCount);
  row[0] = "Yes";
  row[1] = "/d/" + std::string(700, 'x') + ";semi 100%.pdf";
  row[4] = "DL;ftp://host/x";
  row[7] = "INT;-a";
  row[10] = "new\nline\r\r\n-$(x) \"q\" \\b %0A";
  row[22] = "last ";
  const std::string bytes = FormatSnapshotList({"/s.pdf", "", "", ""}, {row, SnapshotRow(col::kColumnCount, "")});
  EXPECT_TRUE(bytes.starts_with("/s.pdf\r\r\n\r\r\n\r\r\n\r\r\nYes ;/d/"));
  EXPECT_NE(bytes.find("%3Bsemi 100%25.pdf ;"), std::string::npos);
  ParsedSnapshotList parsed = ParseSnapshotList(bytes);
  ASSERT_EQ(parsed.rows.size(), 2u);
  EXPECT_EQ(parsed.rows[0], row);
  EXPECT_EQ(parsed.rows[1], SnapshotRow(col::kColumnCount, ""));
  EXPECT_EQ(parsed.separators[0], "/s.pdf");
}

TEST(SnapshotFormat, ACheckpointCutShortIsNoCheckpoint) {
  // The flag decides whether the open rows are written. The first line is the row, the second the
  // printer, and each further line one open row.
  EXPECT_EQ(FormatSnapshotCheckpoint({7, "rawq", {1, 4}}, true), "7\nrawq\n1\n4\n");
  EXPECT_EQ(FormatSnapshotCheckpoint({7, "rawq", {1, 4}}, false), "7\nrawq\n");
  auto c = ParseSnapshotCheckpoint("7\nrawq\n1\n4\n");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->row, 7);
  EXPECT_EQ(c->printer, "rawq");
  EXPECT_EQ(c->openRows, (std::vector<int>{1, 4}));
  // The row must be a whole number that fits: "7x" is not cut down to 7, and eleven nines are more
  // than a 32-bit int holds.
  for (const char* bad : {"", "\n", "\nrawq\n", "7x\nrawq\n", "99999999999\n"})
    EXPECT_FALSE(ParseSnapshotCheckpoint(bad)) << bad;
}

class Snapshots : public test::IsolatedTest {
 protected:
  // The hooks read the fixture's members when they are called, so a test can change single, prompt
  // or answer after the service was built. Four real files, 0.pdf to 3.pdf, are listed, and their
  // snapshot list is already on disk when a test begins.
  Snapshots() {
    list.setColumnCount(col::kColumnCount);
    FileListEnvironment e;
    e.list = &list;
    e.printAsOne = &box;
    e.jobs.separators = [this] { return separators; };
    e.jobs.setSeparators = [this](const JobSeparatorValues& v) { separators = v; };
    e.snapshots.folder = [this] { return env().Settings(); };
    e.snapshots.singleProcess = [this] { return single; };
    e.snapshots.printerName = [] { return std::string("rawq"); };
    e.snapshots.askBeforeResuming = [this] { return prompt; };
    e.snapshots.continuePrinting = [this] {
      asked = true;
      return answer;
    };
    e.snapshots.startPrinting = [this] { ++started; };
    service = std::make_unique<FileListService>(std::move(e));
    for (int i = 0; i < 4; ++i) {
      std::string path = env().Path("d/" + std::to_string(i) + ".pdf");
      test::WriteFile(path, "x");
      service->InsertItemsIntoList(path, 1, {});
    }
    service->WriteSnapshotList();
  }
  // The name is appended directly, so the settings path has to end with a separator.
  std::string Path(const char* name) { return env().Settings() + name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int r = 0; r < list.rowCount(); ++r) {
      std::string n = list.GetItemText(r, col::kFilename);
      size_t slash = n.find_last_of('/');
      names.push_back(slash == std::string::npos ? n : n.substr(slash + 1));
    }
    return names;
  }
  // The pass was killed before `row`; the program starts again.
  void KilledBefore(int row) {
    // This comes before the list is emptied, because the open rows are worked out from the
    // statuses still in it.
    service->WriteSnapshotCheckpoint(row);
    list.DeleteAllItems();
    service->CheckSnapshotAtStart();
  }

  // The service is given pointers to the list and the box. They are declared before it, so they
  // are destroyed after it.
  ColorListCtrl list;
  QCheckBox box;
  std::unique_ptr<FileListService> service;
  JobSeparatorValues separators{"/sep.pdf", "", "", ""};
  bool single = true, prompt = false, answer = true, asked = false;
  int started = 0;
};

TEST_F(Snapshots, OneProcessResumesAtTheInterruptedRowOnItsPrinter) {
  KilledBefore(2);
  EXPECT_EQ(test::ReadFile(Path(kSnapshotCheckpoint)), "2\nrawq\n");
  EXPECT_EQ(test::ReadFile(Path(kSnapshotCheckpointBak)), "2\nrawq\n");
  // Rows 0 and 1 are gone, and a printer row stands in front so that the rest goes to the printer
  // of the interrupted pass. It is marked "Yes", without which it would not be carried out.
  EXPECT_EQ(Names(), (std::vector<std::string>{"rawq.printer", "2.pdf", "3.pdf"}));
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "Yes");
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(asked);
}

TEST_F(Snapshots, WorkersResumeTheRowsNotYetDone) {
  single = false;
  // Both spellings count as done, so rows 0 and 3 remain. Row 0 lies before the checkpoint row,
  // which is why the row number alone would not be enough with several workers.
  list.SetItemText(1, col::kStatus, "Done");
  list.SetItemText(2, col::kStatus, "Done - 1 page");
  KilledBefore(3);
  EXPECT_EQ(test::ReadFile(Path(kSnapshotCheckpoint)), "3\nrawq\n0\n3\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"rawq.printer", "0.pdf", "3.pdf"}));
}

TEST_F(Snapshots, ACheckpointCutShortOrMissingGivesWayToItsCopy) {
  service->WriteSnapshotCheckpoint(3);
  // An empty text does not parse as a checkpoint. The copy written by the same call still says row
  // 3.
  test::WriteFile(Path(kSnapshotCheckpoint), "");  // cut short as it was written
  list.DeleteAllItems();
  service->CheckSnapshotAtStart();
  EXPECT_EQ(Names(), (std::vector<std::string>{"rawq.printer", "3.pdf"}));

  list.DeleteAllItems();
  ::unlink(Path(kSnapshotCheckpoint).c_str());
  service->CheckSnapshotAtStart();
  EXPECT_EQ(Names(), (std::vector<std::string>{"rawq.printer", "3.pdf"}));

  // Neither copy readable: the whole list comes back.
  list.DeleteAllItems();
  // The main checkpoint was removed above, so this was the last copy. Without a row or a printer
  // to go by, all four files return and no printer row is added.
  test::WriteFile(Path(kSnapshotCheckpointBak), "garbage");
  service->CheckSnapshotAtStart();
  EXPECT_EQ(Names(), (std::vector<std::string>{"0.pdf", "1.pdf", "2.pdf", "3.pdf"}));
}

TEST_F(Snapshots, NoAnswerKeepsTheRowsAndForgetsTheSnapshot) {
  prompt = true;
  answer = false;
  KilledBefore(1);
  EXPECT_TRUE(asked);
  // The answer only decides about printing. The remaining rows are put into the list either way,
  // and with the files gone the next start does not ask again.
  EXPECT_EQ(started, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"rawq.printer", "1.pdf", "2.pdf", "3.pdf"}));
  for (const char* f : {kSnapshotList, kSnapshotCheckpoint, kSnapshotCheckpointBak})
    EXPECT_NE(::access(Path(f).c_str(), F_OK), 0) << f;
}

TEST_F(Snapshots, NothingToResumeWithoutTheListOrACheckpoint) {
  list.DeleteAllItems();
  // No checkpoint file exists at all here, and nothing comes back. An unreadable one, as in the
  // test on its copy, brings back the whole list.
  service->CheckSnapshotAtStart();  // a list but no checkpoint
  EXPECT_EQ(list.rowCount(), 0);
  service->WriteSnapshotCheckpoint(0);
  ::unlink(Path(kSnapshotList).c_str());
  service->CheckSnapshotAtStart();  // a checkpoint but no list
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_EQ(started, 0);
}

}  // namespace
}  // namespace tkr
