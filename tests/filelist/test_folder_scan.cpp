// Folder scans and bulk loads through the list service, over real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>

#include "filelist/bulk_load.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"
#include "filelist/folder_scan.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

// Scans a small real folder tree through FileListService and compares the resulting rows, then
// does the same through the bulk load command. The fixture writes the tree and builds a service
// whose callbacks count, record or answer from its fields; the bulk load fixture extends it with
// scripted answers and a log of steps. Type and pattern tests decide which files become rows, and
// the stop answer depends on the rows already added. The matcher and the bulk hooks are copied
// when the service is built, so Build must run again after either is changed.
class FolderScan : public test::IsolatedTest {
 protected:
  FolderScan() {
    list.setColumnCount(col::kColumnCount);
    // A tree with a sub-folder, a dot folder, a dot file, a name without a
    // dot, a link back up the tree and a link to a file outside it.
    for (const char* f : {"t/a.pdf", "t/b.docx", "t/sub/c.doc", "t/sub/deeper/d.txt", "t/.hidden/e.pdf",
                          "t/.dotfile.pdf", "t/noext", "outside.pdf"})
      test::WriteFile(env().Path(f), "bytes");
    // A relative link is resolved from the folder it lies in, so t/sub/loop leads back to t. A
    // scan that followed it would list the same files again and again.
    EXPECT_EQ(::symlink("..", env().Path("t/sub/loop").c_str()), 0);
    EXPECT_EQ(::symlink(env().Path("outside.pdf").c_str(), env().Path("t/linked.pdf").c_str()), 0);
    Build();
  }
  void Build() {
    FileListEnvironment e;
    e.list = &list;
    e.printAsOne = &box;
    // Counts only the calls that switch the box off, which lets a test tell one check after the
    // scan from one check per row.
    e.setPrintAsOne = [this](bool on) {
      if (!on) ++printAsOneChecks;
    };
    e.hooks.pumpMessages = [this] { ++pumps; };
    e.hooks.report = [this](const std::string& t) { status = t; };
    // A folder added as an item comes back through here and is scanned with its sub-folders. The
    // service is looked up when the call is made, so the callback also works after a rebuild.
    e.hooks.scanFolder = [this](const std::string& f) { service->DoScanDir(f, "", 1, 0, 0); };
    e.matchFileNamePattern = matcher;
    e.scanWindow.isOpen = [] { return true; };
    // With stopAfter at -1 the scan is never stopped. Otherwise the answer turns to yes once the
    // list holds that many rows, which makes the stopping point the same on every run.
    e.scanWindow.stopPressed = [this] { return stopAfter >= 0 && list.rowCount() >= stopAfter; };
    e.scanWindow.showFolder = [this](const std::string& f) { shown.push_back(f); };
    e.bulkLoad = bulk;
    service = std::make_unique<FileListService>(std::move(e));
  }
  // Names under t lose that prefix, so expected rows can be written as relative paths. A file from
  // elsewhere keeps its full path and shows up as a mismatch.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    const std::string root = env_root();
    for (int r = 0; r < list.rowCount(); ++r) {
      std::string name = list.GetItemText(r, col::kFilename);
      rows.push_back(name.starts_with(root) ? name.substr(root.size()) : name);
    }
    return rows;
  }
  std::string env_root() const { return const_cast<FolderScan*>(this)->env().Path("t/"); }

  ColorListCtrl list;
  QCheckBox box;
  std::unique_ptr<FileListService> service;
  std::function<bool(const std::string&, const std::string&)> matcher;
  BulkLoadHooks bulk;
  int printAsOneChecks = 0, pumps = 0, stopAfter = -1;
  std::string status;
  std::vector<std::string> shown;
};

// The link to a file is listed like a file, while the link to a folder is not entered. A file
// starting with a dot is kept, but .hidden is skipped with its contents.
TEST_F(FolderScan, WalksDepthFirstSkippingDotFoldersAndFolderLinks) {
  service->DoScanDir(env().Path("t"), "", 1, 1, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{".dotfile.pdf", "a.pdf", "b.docx", "linked.pdf", "noext", "sub/c.doc",
                                              "sub/deeper/d.txt"}));
  for (int r = 0; r < list.rowCount(); ++r) {
    EXPECT_EQ(list.GetItemText(r, col::kSelected), "Yes");
    EXPECT_EQ(list.GetItemText(r, col::kMoveTo), "");
  }
  // Updates must be back on after the scan, or the list would stop repainting.
  EXPECT_TRUE(list.updatesEnabled());
  EXPECT_EQ(printAsOneChecks, 1);  // once at the end, not per row
}

// ".doc" also takes b.docx, because the text may stand anywhere in the path. A lone "." therefore
// leaves out noext only while no folder above it has a dot in its name, and an empty type takes
// every file.
TEST_F(FolderScan, TypeTextIsASubstringOfTheLowerCasePath) {
  struct Case {
    std::string type;
    int subFolders;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {".doc", 1, {"b.docx", "sub/c.doc"}},
      {".pdf", 0, {".dotfile.pdf", "a.pdf", "linked.pdf"}},
      {".", 1, {".dotfile.pdf", "a.pdf", "b.docx", "linked.pdf", "sub/c.doc", "sub/deeper/d.txt"}},
      {"", 0, {".dotfile.pdf", "a.pdf", "b.docx", "linked.pdf", "noext"}},
      {".jpg", 1, {}},
  };
  for (const Case& c : cases) {
    list.DeleteAllItems();
    // The added slash must not double up in the rows, or the names would no longer match the
    // expected ones.
    service->DoScanDir(env().Path("t") + "/", c.type, c.subFolders, 1, 0);
    EXPECT_EQ(Rows(), c.rows) << "type '" << c.type << "'";
  }
}

// A file that passes the type test is added without asking the matcher. Of the two that fail it,
// the matcher accepts noext, so that row appears beside the .pdf files and b.docx does not.
TEST_F(FolderScan, PatternTestFollowsAFailedTypeTest) {
  std::vector<std::string> asked;
  matcher = [&](const std::string& pattern, const std::string& path) {
    asked.push_back(pattern);
    return path.ends_with("/noext");
  };
  Build();
  service->DoScanDir(env().Path("t"), ".pdf", 0, 1, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{".dotfile.pdf", "a.pdf", "linked.pdf", "noext"}));
  EXPECT_EQ(asked, (std::vector<std::string>{".pdf", ".pdf"}));  // only b.docx and noext were asked about
}

TEST_F(FolderScan, TemporaryCopiesGetTheDeleteMoveTo) {
  service->DoScanDir(env().Path("t/sub"), "", 1, 1, kScanMoveToDelete);
  ASSERT_EQ(list.rowCount(), 2);
  EXPECT_EQ(list.GetItemText(0, col::kMoveTo), "tkrdelete");
  EXPECT_EQ(list.GetItemText(1, col::kMoveTo), "tkrdelete");
}

// The folder t itself gives exactly five rows, so the sixth file, sub/c.doc, must already be
// missing.
TEST_F(FolderScan, StopEndsEveryLevelAndKeepsTheRowsAdded) {
  stopAfter = 5;  // inside the sub-folder, before its deeper folder
  service->DoScanDir(env().Path("t"), "", 1, 1, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{".dotfile.pdf", "a.pdf", "b.docx", "linked.pdf", "noext"}));
  EXPECT_TRUE(list.updatesEnabled());
}

TEST_F(FolderScan, AFolderAddedAsAnItemBecomesItsFilesAndShowsWhereItIs) {
  service->InsertItemsIntoList(env().Path("t/sub"), 1, {});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"sub/c.doc", "sub/deeper/d.txt"}));
  // Each status replaces the one before, so this is the last folder entered, while the first
  // folder shown is the one that was added.
  EXPECT_EQ(status, "Scanning directory: " + env().Path("t/sub/deeper"));
  EXPECT_EQ(shown.front(), env().Path("t/sub"));
}

TEST_F(FolderScan, MessagesRunOnAClockNotPerRow) {
  for (int i = 0; i < 300; ++i) test::WriteFile(env().Path("many/f" + std::to_string(i) + ".txt"), "x");
  service->DoScanDir(env().Path("many"), "", 1, 1, 0);
  EXPECT_EQ(list.rowCount(), 300);
  // Pumping once per row would give at least 300. The bound leaves room for a slow machine, where
  // more clock intervals pass during the scan.
  EXPECT_LT(pumps, 100);
  EXPECT_GE(pumps, 1);
}

TEST_F(FolderScan, AFolderThatCannotBeReadAddsNothing) {
  service->DoScanDir(env().Path("missing"), "", 1, 1, 0);
  service->DoScanDir("", "", 1, 1, 0);
  EXPECT_EQ(list.rowCount(), 0);
}

// Bulk load: the order of its questions and what each answer does.
class BulkLoad : public FolderScan {
 protected:
  // The base constructor has already built a service with empty bulk hooks, so the hooks are
  // filled in here and the service is built again. One old row is then added, so a test can see
  // whether the list was cleared.
  BulkLoad() {
    test::WriteFile(env().Path("old.pdf"), "old");
    bulk.monitorOrSchedulerRunning = [this] { return monitor; };
    bulk.stopMonitorAndScheduler = [this] {
      monitor = false;
      steps.push_back("monitor off");
    };
    bulk.askFileType = [this]() -> std::optional<FileTypeChoice> {
      steps.push_back("file type");
      return type;
    };
    bulk.chooseFolder = [this](const std::string& start) -> std::optional<std::string> {
      steps.push_back("folder from '" + start + "'");
      return folder;
    };
    bulk.lastFolder = [this] { return kept; };
    bulk.keepFolder = [this](const std::string& f) {
      kept = f;
      return true;
    };
    bulk.message = [this](const std::string& t) { steps.push_back(t); };
    bulk.deleteAllRows = [this] { list.DeleteAllItems(); };
    Build();
    service->InsertItemsIntoList(env().Path("old.pdf"), 1, {});
  }
  bool monitor = false;
  // The last flag decides whether the old rows are cleared before loading.
  std::optional<FileTypeChoice> type = FileTypeChoice{"DOC", true, true};
  std::optional<std::string> folder;
  std::string kept = "/start";
  std::vector<std::string> steps;
};

// "DOC" becomes ".doc", so b.docx is loaded as well. The old row is gone, and the folder is
// remembered without the slash it was chosen with.
TEST_F(BulkLoad, ScansTheChosenFolderForTheTypeAndRemembersIt) {
  monitor = true;
  folder = env().Path("t") + "/";
  service->OnBulkLoadFiles();
  EXPECT_EQ(steps, (std::vector<std::string>{"monitor off", "file type", "folder from '/start'", "Bulk Files Loaded"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b.docx", "sub/c.doc"}));
  EXPECT_EQ(kept, env().Path("t"));
}

// Covers a cancelled type question, a cancelled folder question and a folder that doesn't exist.
// The choice asks for clearing in the last two, yet the old row must survive, so clearing has to
// wait until the folder proves readable.
TEST_F(BulkLoad, KeepsTheListUntilAReadableFolderIsChosen) {
  struct Case {
    std::optional<FileTypeChoice> type;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {std::nullopt, "unused"},
      {FileTypeChoice{"ALL", true, true}, std::nullopt},
      {FileTypeChoice{"ALL", true, true}, "/nonexistent/folder"},
  };
  for (const Case& c : cases) {
    type = c.type;
    folder = c.folder;
    service->OnBulkLoadFiles();
    EXPECT_EQ(list.rowCount(), 1);
  }
  EXPECT_TRUE(steps.back().starts_with("The folder cannot be read"));
}

TEST_F(BulkLoad, AllWithoutClearingAddsEveryFileWithADotAfterTheOldRows) {
  type = FileTypeChoice{"ALL", true, false};
  folder = env().Path("t");
  service->OnBulkLoadFiles();
  // The six are four files in t, the link among them, plus sub/c.doc and sub/deeper/d.txt, added
  // to the one old row.
  EXPECT_EQ(list.rowCount(), 1 + 6);  // "noext" has no dot anywhere in its path
  EXPECT_EQ(BulkLoadTypeText("ALL"), ".");
  EXPECT_EQ(BulkLoadTypeText("Pdf"), ".pdf");
}

}  // namespace
}  // namespace tkr
