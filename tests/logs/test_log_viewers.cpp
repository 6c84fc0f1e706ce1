// The log viewers, their search and the option dialogs, driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "logs/log_writers.h"
#include "core/message_box.h"
#include "logs/log_cleanup.h"
#include "logs/log_options.h"
#include "logs/log_viewer_document.h"
#include "logs/viewers/log_options_dialogs.h"
#include "logs/viewers/log_search_dialog.h"
#include "logs/viewers/log_viewer_dialog.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::ReadFile;
using test::WriteFile;

// Stands in for the user at message boxes: each request is recorded and answered at once. The
// responder holds a pointer to this object, so it has to stay at one address, and a test declares
// it before the dialogs that may ask something.
struct Messages {
  std::vector<ui::MessageRequest> shown;
  // Read at the moment of each request, so a test can change it halfway, for instance to No just
  // before closing a viewer with edits.
  ui::Answer answer = ui::Answer::Yes;
  Messages() {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown.push_back(r);
      return answer;
    });
  }
  // An empty responder replaces the lambda, which would otherwise keep a dangling pointer to this
  // object into the next test.
  ~Messages() { ui::SetResponder({}); }
  // Only the texts, in the order shown. Comparing the whole list also proves that no further
  // message appeared.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (auto& m : shown) t.push_back(m.text);
    return t;
  }
};

// Builds one print.log line, line end included, with fixed times so that expected bytes can be
// rebuilt later. The size is given as text but goes through std::stoll, so it must be a number;
// anything else throws.
std::string PrintLine(const std::string& size, const std::string& path, int pages, const std::string& printer = "PDF") {
  return FormatPrintLogLine("2026-12-16 07:05:09", std::stoll(size), path, "2026-12-01 10:00:00",
                            "2026-12-02 11:00:00", pages, printer);
}

class LogViewers : public test::IsolatedTest {
 protected:
  // The least a viewer needs here: where the logs are. Tests that open an archive or move files
  // add their own callbacks to the returned copy. The lambda refers to the fixture, which outlives
  // the dialogs made in a test body.
  LogViewerHost Host() {
    LogViewerHost host;
    host.settingsFolder = [this] { return env().Settings(); };
    return host;
  }
  // Replaces the selection in the view by whole rows; an empty list just clears it. It works on
  // the table's selection model, as a user would, so the document learns of it through a command
  // or TakeSelection().
  void Select(LogViewerDialog& dialog, std::vector<int> rows) {
    auto* sel = dialog.Table()->selectionModel();
    sel->clearSelection();
    for (int row : rows)
      sel->select(dialog.Table()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Settings folder of the isolated environment. Tests append file names straight to it, without a
  // separator of their own.
  std::string S() { return env().Settings(); }
};

TEST_F(LogViewers, EachOfTheSixShowsItsColumnsAndAMissingLogSaysSo) {
  Messages messages;
  struct Case {
    LogKind kind;
    const char* caption;
    int columns;
  } cases[] = {{LogKind::Print, "View Print Log", 7}, {LogKind::Error, "View Error Log", 6},
               {LogKind::Email, "View Email Log", 8}, {LogKind::Ftp, "View FTP Log", 7},
               {LogKind::FtpError, "View FTP Error Log", 8}, {LogKind::Move, "View Move Log", 7}};
  // No log has been written, so each load fails. The columns must be there all the same, with no
  // rows beneath them.
  for (const Case& c : cases) {
    LogViewerDialog dialog(c.kind, Host());
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption);
    EXPECT_FALSE(dialog.LoadLogFile());
    EXPECT_EQ(dialog.Table()->model()->columnCount(), c.columns);
    EXPECT_EQ(dialog.Table()->model()->rowCount(), 0);
  }
  // One message per viewer, in the order of the cases: index 0 is the print log, index 1 the error
  // log. The first quotes the full path, the second gives the bare file name.
  ASSERT_EQ(messages.shown.size(), 6u);
  EXPECT_EQ(messages.shown[0].text, "Can't open '" + S() + "print.log' for reading");
  EXPECT_EQ(messages.shown[0].caption, "Log File Error");
  EXPECT_EQ(messages.shown[1].text, "Can't open error.log for reading");
}

TEST_F(LogViewers, SortingIsByTextAndSavingWithoutEditsKeepsTheBytes) {
  Messages messages;
  // 303 characters, to show that a long path reaches the cell uncut.
  const std::string longPath = "/d/" + std::string(300, 'p');
  // Three regular lines and two that are not log lines at all. The length 15 is needed because the
  // literal holds a zero byte: 6 letters, the zero, 4 letters, 2 odd bytes and the line end.
  // Without it the string would stop after "binary".
  std::string bytes = PrintLine("9", "/a/nine", 1) + PrintLine("10", "/a/ten", 2) + PrintLine("123456789", longPath, 3) +
                      std::string("binary\0junk\x01\xff\r\n", 15) + std::string(5000, 'y') + "\r\n";
  WriteFile(S() + "print.log", bytes);
  LogViewerDialog dialog(LogKind::Print, Host());
  ASSERT_TRUE(dialog.LoadLogFile());
  QTableView* table = dialog.Table();
  // The two malformed lines count as rows too, which is what lets a save write them back.
  ASSERT_EQ(table->model()->rowCount(), 5);
  EXPECT_EQ(table->model()->index(2, 2).data().toString().toStdString(), longPath);
  // Clicking the "File Size" header sorts by text: "10" before "9".
  Q_EMIT table->horizontalHeader()->sectionClicked(1);
  std::vector<std::string> sizes;
  for (int r = 0; r < 5; ++r) sizes.push_back(table->model()->index(r, 1).data().toString().toStdString());
  // Character order, not numeric: "10" comes before "123456789" because 0 is less than 2, and "9"
  // comes after both. The binary line has an empty size cell and sorts first; the line of y's
  // shows eight of them and sorts last.
  EXPECT_EQ(sizes, (std::vector<std::string>{"", "10", "123456789", "9", "yyyyyyyy"}));
  // Sorting alone asks nothing at closing.
  dialog.CloseLogViewer();
  EXPECT_TRUE(messages.shown.empty());
  // A save of the unsorted list writes the same bytes.
  LogViewerDialog again(LogKind::Print, Host());
  // A second viewer is used because the rows of the first are now in sorted order, and a save from
  // there could not give the original bytes.
  ASSERT_TRUE(again.LoadLogFile());
  ASSERT_TRUE(again.RunCommand(kCmdSave));
  EXPECT_EQ(ReadFile(S() + "print.log"), bytes);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Done"});
}

// Keys of more than a block of text in all, each name twice: sorted by
// name, and rows of one name stay in their order in the file.
TEST_F(LogViewers, SortingManyLongNamesKeepsEveryRowAndTheOrderOfEqualNames) {
  const int n = 3000;
  std::vector<int> numbers(n);
  // With n = 3000 the numbers 0 to 1499 each occur twice, for example 3 at i = 3 and at i = 1503.
  for (int i = 0; i < n; ++i) numbers[i] = i % (n / 2);
  // The fixed seed makes a failure repeatable. The checks below don't depend on the particular
  // order it gives.
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  // The names differ only in their last five digits, so a comparison has to get past 600 equal
  // characters. Zero padding makes text order equal number order: "00009" sorts before "00010".
  auto name = [](int k) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%05d", k);
    return "/d/" + std::string(600, 'x') + tail;
  };
  std::string bytes;
  // The size column carries the line's index in the file, so a row can be traced to its original
  // place after sorting.
  for (int i = 0; i < n; ++i) bytes += PrintLine(std::to_string(i), name(numbers[i]), 1);
  WriteFile(S() + "print.log", bytes);
  LogViewerDocument doc(LogKind::Print);
  ASSERT_TRUE(doc.Load(S() + "print.log"));
  ASSERT_TRUE(doc.SortRowsByColumn(2));
  ASSERT_EQ(doc.RowCount(), n);
  // After sorting, row r must hold name r / 2, so rows 6 and 7 both hold name 3. The even row
  // notes its original line and the odd row must come from a later one, which holds only if the
  // sort is stable.
  std::vector<int> firstSeen(n / 2, -1);
  for (int r = 0; r < n; ++r) {
    ASSERT_EQ(doc.Cell(r, 2), name(r / 2)) << r;
    const int line = std::stoi(doc.Cell(r, 1));
    if (r % 2 == 0) firstSeen[r / 2] = line;
    else EXPECT_LT(firstSeen[r / 2], line) << r;
  }
}

TEST_F(LogViewers, RemovedRowsAreSavedWithTheLinesAppendedMeanwhile) {
  Messages messages;
  WriteFile(S() + "print.log", PrintLine("1", "/a/1", 1) + PrintLine("2", "/a/2", 1) + PrintLine("3", "/a/3", 1));
  LogViewerDialog dialog(LogKind::Print, Host());
  ASSERT_TRUE(dialog.LoadLogFile());
  // Delete with nothing selected does nothing.
  dialog.RunCommand(kCmdDelete);
  EXPECT_EQ(dialog.Table()->model()->rowCount(), 3);
  // The first and last rows go, so only /a/2 is left and the removed rows are not neighbours.
  Select(dialog, {0, 2});
  dialog.RunCommand(kCmdDelete);
  EXPECT_EQ(dialog.Table()->model()->rowCount(), 1);
  // Appends to print.log while the dialog still holds the rows it loaded earlier. The save has to
  // take out the deleted lines without losing this new one.
  LogWriters writers(S());
  ASSERT_EQ(writers.DoLog0("2026-12-16 08:00:00", 4, "/a/4", "c", "m", 1, "P"), 0);
  // Closing asks; Yes saves without "Done".
  dialog.CloseLogViewer();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Do you want to save changes to Log?");
  EXPECT_EQ(messages.shown[0].caption, "Log File");
  std::string saved = ReadFile(S() + "print.log");
  EXPECT_EQ(saved, PrintLine("2", "/a/2", 1) +
                       FormatPrintLogLine("2026-12-16 08:00:00", 4, "/a/4", "c", "m", 1, "P"));
}

TEST_F(LogViewers, ASaveOverALogReplacedSinceLoadingIsRefused) {
  Messages messages;
  WriteFile(S() + "print.log", PrintLine("1", "/a/1", 1) + PrintLine("2", "/a/2", 1));
  LogViewerDialog dialog(LogKind::Print, Host());
  ASSERT_TRUE(dialog.LoadLogFile());
  Select(dialog, {0});
  dialog.RunCommand(kCmdClearSelected);
  // Another program replaced print.log meanwhile.
  const std::string other = PrintLine("7", "/other", 1);
  // Written beside the log and renamed over it, so that print.log becomes a different file.
  // Appending to the loaded file would be the case a save has to merge, not refuse.
  WriteFile(S() + "print.log.tmp", other);
  std::filesystem::rename(S() + "print.log.tmp", S() + "print.log");
  dialog.RunCommand(kCmdSave);
  // The refused save must leave the replacement's bytes alone, and the single message below says
  // why.
  EXPECT_EQ(ReadFile(S() + "print.log"), other);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Log File Error");
  EXPECT_NE(messages.shown[0].text.find("replaced"), std::string::npos);
}

TEST_F(LogViewers, ClearMissingAndClearLog) {
  Messages messages;
  // The one file that exists. It is the first path of the third move line, so that row is the one
  // to survive Clear Missing, although this test never creates its second path, /t.
  WriteFile(env().Path("here.pdf"), "x");
  WriteFile(S() + "move.log", FormatMoveLogLine("12/16/26", "07:05:09", 1, "/gone/1", "/t/1", "c", "m", 1) +
                                  FormatMoveLogLine("12/16/26", "07:05:09", 1, "/gone/2", "/t/2", "c", "m", 1) +
                                  FormatMoveLogLine("12/16/26", "07:05:09", 1, env().Path("here.pdf"), "/t", "c", "m", 1));
  LogViewerDialog dialog(LogKind::Move, Host());
  ASSERT_TRUE(dialog.LoadLogFile());
  // The move log's separate date and time are shown joined by a space in one column.
  EXPECT_EQ(dialog.Table()->model()->index(0, 0).data().toString().toStdString(), "12/16/26 07:05:09");
  dialog.RunCommand(kCmdClearMissing);
  EXPECT_EQ(dialog.Table()->model()->rowCount(), 1);
  EXPECT_TRUE(messages.shown.empty());  // the move viewer says nothing
  dialog.RunCommand(kCmdClearLog);
  EXPECT_EQ(dialog.Table()->model()->rowCount(), 0);
  // Clear Log empties the file itself at once; no save command was given.
  EXPECT_EQ(ReadFile(S() + "move.log"), "");
}

TEST_F(LogViewers, AnArchivedLogRefusesEveryChange) {
  Messages messages;
  WriteFile(S() + "print.log", PrintLine("1", "/a/1", 1));
  // The archive has two rows and print.log one, so the row count tells which of them the viewer is
  // showing.
  WriteFile(S() + "Logs/print-2026-12-16 07.00.00.log", PrintLine("2", "/a/2", 1) + PrintLine("3", "/a/3", 1));
  LogViewerHost host = Host();
  // Takes the place of the file chooser and returns the archive's path without any user.
  host.askOpenFile = [&](const std::string& title, const std::string&) {
    EXPECT_EQ(title, "Open LOG File");
    return S() + "Logs/print-2026-12-16 07.00.00.log";
  };
  LogViewerDialog dialog(LogKind::Print, host);
  ASSERT_TRUE(dialog.LoadLogFile());
  dialog.RunCommand(kCmdLoadArchive);
  ASSERT_EQ(dialog.Table()->model()->rowCount(), 2);
  Select(dialog, {0});
  // A row is selected beforehand, so Delete has something to act on and is refused because of the
  // archive, not for want of a selection.
  for (int id : {kCmdDelete, kCmdClearLog, kCmdClearMissing, kCmdSave}) dialog.RunCommand(id);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>(4, "Can't change archive file"));
  EXPECT_EQ(dialog.Table()->model()->rowCount(), 2);
  // The live log must not be touched either, although the viewer had it loaded before the archive.
  EXPECT_EQ(ReadFile(S() + "print.log"), PrintLine("1", "/a/1", 1));
}

// Two selected rows of the same name from two folders, into a folder that
// already holds that name: nothing is replaced; each document keeps its
// bytes under a free name.
TEST_F(LogViewers, MovingTwoFilesOfOneNameKeepsBothAndTheOneAlreadyThere) {
  Messages messages;
  const std::string a = env().Path("in-a/report.pdf"), b = env().Path("in-b/report.pdf");
  const std::string target = env().Path("done");
  WriteFile(a, "document A");
  WriteFile(b, "document B");
  WriteFile(target + "/report.pdf", "already there");
  WriteFile(S() + "print.log", PrintLine("1", a, 1) + PrintLine("1", b, 1));
  std::vector<std::pair<std::string, std::string>> logged;
  LogViewerHost host = Host();
  // Returned with a trailing slash, while the messages and logged paths expected below have none
  // added or doubled.
  host.askFolder = [&] { return target + "/"; };
  host.logMove = [&](const std::string& from, const std::string& to) { logged.emplace_back(from, to); };
  LogViewerDialog dialog(LogKind::Print, host);
  ASSERT_TRUE(dialog.LoadLogFile());
  dialog.RunCommand(kCmdSelectAll);
  dialog.RunCommand(kCmdMoveSelected);
  EXPECT_EQ(ReadFile(target + "/report.pdf"), "already there");
  // Rows are moved in order, and each looks for a free name after the previous move: report.pdf is
  // taken, so A becomes report-1.pdf; then that is taken too, so B becomes report-2.pdf.
  EXPECT_EQ(ReadFile(target + "/report-1.pdf"), "document A");
  EXPECT_EQ(ReadFile(target + "/report-2.pdf"), "document B");
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"2 files moved to folder: " + target});
  // The move log must get the name really used, not the name first wanted, or the logged path
  // would lead to the older document.
  EXPECT_EQ(logged, (std::vector<std::pair<std::string, std::string>>{{a, target + "/report-1.pdf"},
                                                                       {b, target + "/report-2.pdf"}}));
  // A row whose file is gone fails with its reason; nothing else changes.
  messages.shown.clear();
  // The same rows are still selected and still name the old paths, where nothing is left to move.
  dialog.RunCommand(kCmdMoveSelected);
  ASSERT_EQ(messages.shown.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // line break after the folder shows that reasons follow the count.
  EXPECT_EQ(messages.shown[0].text.rfind("0 files moved to folder: " + target + "\n", 0), 0u) << messages.shown[0].text;
  EXPECT_NE(messages.shown[0].text.find(a), std::string::npos);
  EXPECT_EQ(ReadFile(target + "/report.pdf"), "already there");
}

// A print.log whose writer stopped before its last line end: sorted and
// saved, every row is still a line of its own.
TEST_F(LogViewers, AnUnterminatedLastLineKeepsItsOwnLineThroughSortAndSave) {
  Messages messages;
  std::string last = PrintLine("1", "/a/first-by-size", 1);
  // Drops the two characters of the line end, as if writing had stopped just before them.
  last.resize(last.size() - 2);
  const std::string bytes = PrintLine("3", "/a/x", 1) + PrintLine("2", "/a/y", 1) + last;
  WriteFile(S() + "print.log", bytes);
  LogViewerDialog dialog(LogKind::Print, Host());
  ASSERT_TRUE(dialog.LoadLogFile());
  ASSERT_EQ(dialog.Table()->model()->rowCount(), 3);
  // The sizes are 3, 2 and 1, so sorting brings the unterminated line from the end to the front.
  // Saved as it stands, it would run into the line after it.
  Q_EMIT dialog.Table()->horizontalHeader()->sectionClicked(1);
  ASSERT_EQ(dialog.Table()->model()->index(0, 2).data().toString().toStdString(), "/a/first-by-size");
  ASSERT_TRUE(dialog.RunCommand(kCmdSave));
  // The missing line end is supplied, and the lines are written in sorted order.
  EXPECT_EQ(ReadFile(S() + "print.log"), last + "\r\n" + PrintLine("2", "/a/y", 1) + PrintLine("3", "/a/x", 1));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Done"});
  LogViewerDocument again(LogKind::Print);
  ASSERT_TRUE(again.Load(S() + "print.log"));
  EXPECT_EQ(again.RowCount(), 3);
}

// "Clear Log" empties print.log; a save afterwards writes the empty log and
// says "Done", not that print.log cannot be opened.
TEST_F(LogViewers, ASaveAfterClearLogWritesTheEmptyLog) {
  Messages messages;
  WriteFile(S() + "print.log", PrintLine("1", "/a/1", 1));
  LogViewerDialog dialog(LogKind::Print, Host());
  ASSERT_TRUE(dialog.LoadLogFile());
  dialog.RunCommand(kCmdClearLog);
  EXPECT_EQ(dialog.Table()->model()->rowCount(), 0);
  ASSERT_TRUE(dialog.RunCommand(kCmdSave));
  // A single message, from the save; clearing the log showed none.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Done"});
  EXPECT_EQ(ReadFile(S() + "print.log"), "");
}

// An archived log that cannot be read leaves the viewer as it was: the
// rows of print.log, and commands that still change print.log.
TEST_F(LogViewers, AFailedArchiveLoadLeavesTheViewerAsItWas) {
  Messages messages;
  WriteFile(S() + "print.log", PrintLine("1", "/a/1", 1) + PrintLine("2", "/a/2", 1));
  LogViewerHost host = Host();
  // This archive is never created, so the load after choosing it must fail.
  host.askOpenFile = [&](const std::string&, const std::string&) { return S() + "Logs/print-gone.log"; };
  LogViewerDialog dialog(LogKind::Print, host);
  ASSERT_TRUE(dialog.LoadLogFile());
  dialog.RunCommand(kCmdLoadArchive);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Log File Error");
  // If the flag were set before the load succeeded, the viewer would refuse every change to
  // print.log from here on.
  EXPECT_FALSE(dialog.Document().archive);
  ASSERT_EQ(dialog.Table()->model()->rowCount(), 2);
  EXPECT_EQ(dialog.Document().Path(), S() + "print.log");
  messages.shown.clear();
  Select(dialog, {0});
  // Checks the state by use: the row can be deleted and the change saved to print.log, with
  // neither refused as a change to an archive.
  dialog.RunCommand(kCmdDelete);
  ASSERT_TRUE(dialog.RunCommand(kCmdSave));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Done"});
  EXPECT_EQ(ReadFile(S() + "print.log"), PrintLine("2", "/a/2", 1));
}

// Commands read and set the selection as ranges: Select All over many rows
// is one range of the view, a range the user selected is taken whole, and a
// sort keeps the selected rows selected.
TEST_F(LogViewers, TheSelectionTravelsAsRanges) {
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += PrintLine(std::to_string(i), "/a/" + std::to_string(i), 1);
  WriteFile(S() + "print.log", bytes);
  LogViewerDialog dialog(LogKind::Print, Host());
  ASSERT_TRUE(dialog.LoadLogFile());
  QItemSelectionModel* sel = dialog.Table()->selectionModel();
  dialog.RunCommand(kCmdSelectAll);
  // The size of a QItemSelection is its number of ranges, not of rows; one range covers all 2000.
  EXPECT_EQ(sel->selection().size(), 1);
  EXPECT_EQ(dialog.Document().SelectedRows().size(), 2000u);
  // Rows 100 to 1099 picked as one range by the user.
  const QAbstractItemModel* model = dialog.Table()->model();
  // Columns 0 to 6 are all seven of the print log, so the range consists of full rows. Both ends
  // are included: 1099 - 100 + 1 = 1000 rows.
  sel->select(QItemSelection(model->index(100, 0), model->index(1099, 6)), QItemSelectionModel::ClearAndSelect);
  // Copies the view's selection into the document. It is needed here because no command has run
  // since the selection changed.
  dialog.TakeSelection();
  const std::vector<int> rows = dialog.Document().SelectedRows();
  ASSERT_EQ(rows.size(), 1000u);
  EXPECT_EQ(rows.front(), 100);
  EXPECT_EQ(rows.back(), 1099);
  // Sorted by File Size as text, the same thousand files stay selected.
  Q_EMIT dialog.Table()->horizontalHeader()->sectionClicked(1);
  dialog.TakeSelection();
  // Text order scatters the rows, with "1000" right after "100", so the row numbers no longer tell
  // anything. The names do, and the set would also reveal a row counted twice.
  std::set<std::string> names;
  for (int row : dialog.Document().SelectedRows()) names.insert(dialog.Document().Cell(row, 2));
  EXPECT_EQ(names.size(), 1000u);
  // Checks both ends of the picked range and the neighbours just outside it, to catch a selection
  // shifted by one.
  EXPECT_TRUE(names.count("/a/100") && names.count("/a/1099") && !names.count("/a/99") && !names.count("/a/1100"));
}

TEST_F(LogViewers, ReprintNamesTheWholePathAndTheLoggedPrinter) {
  Messages messages;
  // Long folder and file names, a leading dash, spaces, quotes and a dollar sign: the entry has to
  // carry the path exactly as it is, neither cut nor escaped.
  const std::string longPath = env().Path(std::string(200, 'n') + "/-" + std::string(100, 'm') + " with $(x) and \"q\".pdf");
  WriteFile(longPath, "x");
  WriteFile(S() + "print.log", PrintLine("1", longPath, 1, "Laser 2") + PrintLine("1", env().Path("gone.pdf"), 1) +
                                   PrintLine("1", longPath, 1, ""));
  LogViewerDialog dialog(LogKind::Print, Host());
  ASSERT_TRUE(dialog.LoadLogFile());
  Select(dialog, {0, 1, 2});
  dialog.RunCommand(kCmdReprintLogged);
  dialog.RunCommand(kCmdReprintDefault);
  // Each command adds two entries, since the row of the absent file is left out. The first command
  // uses the logged printer, even when it is empty; the second puts the text for an unset default
  // printer in its place.
  std::list<std::string> expected{longPath + ";Laser 2", longPath + ";", longPath + ";printer not set...",
                                  longPath + ";printer not set..."};
  EXPECT_EQ(dialog.ReprintEntries(), expected);
  // The absent file is reported once by each command and does not stop the rows after it.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>(2, "Can't find file: " + env().Path("gone.pdf")));
}

TEST_F(LogViewers, SearchStopsAtEachMatchAndHonoursTheFoundOptions) {
  WriteFile(S() + "print.log", PrintLine("1", "/a/Report.pdf", 1) + PrintLine("1", "/a/other.pdf", 1) +
                                   PrintLine("1", "/a/report-2.pdf", 1) + PrintLine("1", "/b/report-3.pdf", 1));
  LogViewerDialog dialog(LogKind::Print, Host());
  ASSERT_TRUE(dialog.LoadLogFile());
  dialog.RunCommand(kCmdSearch);
  LogSearchDialog* search = dialog.SearchDialog();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->windowTitle().toStdString(), "Search for Filename");
  // "&Search..." while it shows changes nothing.
  dialog.RunCommand(kCmdSearch);
  EXPECT_EQ(dialog.SearchDialog(), search);

  std::vector<int> stops;
  // Replaces the Found box. Returning true continues the search, and each call adds one stop.
  search->askFound = [&](SearchFoundOptions&) {
    stops.push_back(static_cast<int>(stops.size()));
    return true;
  };
  search->text->setText("report");
  search->RunLogSearch();
  EXPECT_EQ(stops.size(), 2u);  // "Report" has another letter case
  // With the options at their defaults a match is only visited, not kept selected. The current row
  // stays at the last match, row 3.
  EXPECT_TRUE(dialog.Document().SelectedRows().empty());
  EXPECT_EQ(dialog.Table()->currentIndex().row(), 3);

  // Both options ticked at the first match: every later match stays selected.
  stops.clear();
  // The options are passed by reference, so what is ticked here governs the rest of the run: one
  // stop at row 2, then row 3 is taken without asking. That row 2 is found again shows that a new
  // run starts at the top.
  search->askFound = [&](SearchFoundOptions& o) {
    stops.push_back(0);
    o.doNotShowAgain = o.keepAllHighlighted = true;
    return true;
  };
  search->RunLogSearch();
  EXPECT_EQ(stops.size(), 1u);
  dialog.TakeSelection();
  EXPECT_EQ(dialog.Document().SelectedRows(), (std::vector<int>{2, 3}));

  // "Cancel" in the Found box stops at that match; an empty text matches all.
  search->options = {};
  Select(dialog, {});
  dialog.TakeSelection();
  search->askFound = [](SearchFoundOptions&) { return false; };
  search->text->setText("");
  search->RunLogSearch();
  EXPECT_EQ(dialog.Document().SelectedRows(), std::vector<int>{0});

  search->reject();
  dialog.RunCommand(kCmdSearch);
  EXPECT_TRUE(dialog.SearchDialog()->text->text().isEmpty());
}

TEST_F(LogViewers, FontSizeAndClosingQuestions) {
  Messages messages;
  WriteFile(S() + "error.log", FormatErrorLogLine("12/16/26", "07:05:09", "/in/a", "", "x", ""));
  LogViewerDialog dialog(LogKind::Error, Host());
  // Set before loading; the loaded table must show its text in this size.
  dialog.fontSize = 12;
  ASSERT_TRUE(dialog.LoadLogFile());
  EXPECT_EQ(dialog.Table()->font().pointSize(), 12);
  Select(dialog, {0});
  dialog.RunCommand(kCmdDelete);
  // Changed after the deletion and before closing, so only the closing question is answered with
  // No.
  messages.answer = ui::Answer::No;
  dialog.CloseLogViewer();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Do you want to save changes to Error Log?");
  EXPECT_EQ(messages.shown[0].caption, "Error Log File");
  // With No the deletion is dropped and the line stays in the file.
  EXPECT_NE(ReadFile(S() + "error.log"), "");
}

TEST_F(LogViewers, OptionDialogsWriteTheirFilesAndCancelKeepsTheOptions) {
  Messages messages;
  PrintLogCheckOptions check;
  // The stamp shares printlogcheck.ini with the options. It is written first to show that saving
  // the options keeps it as the first line.
  WriteCleanupStamp(S(), "2026-12-16 07:05:09");
  {
    PrintLogCheckOptionsDialog dialog(check, S());
    dialog.fileSize->setChecked(false);
    // The tick lives in the check box alone until saved, so leaving this way keeps checkFileSize
    // at its default of true.
    dialog.reject();
    EXPECT_TRUE(check.checkFileSize);
  }
  {
    PrintLogCheckOptionsDialog dialog(check, S());
    dialog.fileSize->setChecked(false);
    dialog.SaveAndExit();
    EXPECT_FALSE(check.checkFileSize);
  }
  EXPECT_EQ(ReadFile(S() + "printlogcheck.ini"), "2026-12-16 07:05:09\nNOFILESIZE\r\n");

  LogFileOptions options;
  int runs = 0;
  // The callback gets the options as ticked in the dialog at that moment, although nothing has
  // been saved yet.
  LogFileOptionsDialog dialog(options, S(), [&](const LogFileOptions& o) {
    ++runs;
    EXPECT_TRUE(o.clearMissing);
  });
  dialog.clearMissing->setChecked(true);
  dialog.RunNow();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(std::filesystem::exists(S() + "log_setup.ini"));  // "Run NOW!" saves nothing
  dialog.SaveAndClose();
  EXPECT_EQ(ReadFile(S() + "log_setup.ini"), "NOLONGER\r\nEVERY;1\r\nOLDEREVERY;1\r\nEVERYCTRL;2\r\nOLDEREVERYCTRL;1\r\n");
}

// Enter in "Log File Options", wherever the focus is, is "&Save && Close":
// print.log stays as it is and nothing is archived. Only "Run NOW!" cleans
// up, and then the removed line is kept in the archive.
TEST_F(LogViewers, EnterInLogFileOptionsNeverCleansUpAndRunNowKeepsItsArchive) {
  Messages messages;
  // The named file does not exist, so a clean-up with clearMissing would remove this line. That
  // makes any unwanted clean-up visible in print.log.
  const std::string line = PrintLine("1", env().Path("gone.pdf"), 1);
  WriteFile(S() + "print.log", line);
  // Runs the real clean-up on the test's folder, not a counter, so the files themselves show
  // whether it ran.
  auto cleanUp = [&](const LogFileOptions& o) { PrintLogCleanup(S(), o).RunLogCleanup(true); };
  // One round per place of focus: the count, a check box, the unit and, as round 3, the "Run NOW!"
  // button itself.
  for (int focus = 0; focus < 4; ++focus) {
    SCOPED_TRACE(focus);
    LogFileOptions options;
    LogFileOptionsDialog dialog(options, S(), cleanUp);
    // exec() blocks until the dialog closes, so the key press is queued first and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&] {
      dialog.clearMissing->setChecked(true);
      dialog.keepCleared->setChecked(true);
      QWidget* target = focus == 0   ? static_cast<QWidget*>(dialog.scheduleCount)
                        : focus == 1 ? static_cast<QWidget*>(dialog.clearMissing)
                        : focus == 2 ? static_cast<QWidget*>(dialog.scheduleUnit)
                                     : nullptr;
      // The button is found by its label, and only in round 3, where no field was chosen above.
      if (!target)
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
          if (b->text() == "Run NOW!") target = b;
      target->setFocus();
      QTest::keyClick(target, Qt::Key_Return);
      // If Return did not close the dialog, this ends exec() with Rejected, so the test fails at
      // the next check and doesn't hang.
      if (dialog.isVisible()) dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(ReadFile(S() + "print.log"), line);
    EXPECT_FALSE(std::filesystem::exists(S() + "Logs"));
    // Enter must have stored the ticks in the caller's options, not merely closed the dialog.
    EXPECT_TRUE(options.clearMissing && options.keepCleared);
  }
  // A clean-up run would have shown "Done", as the click on "Run NOW!" does below.
  EXPECT_TRUE(messages.shown.empty());
  LogFileOptions options;
  // No box is ticked by hand here, yet the results below need both clearing and keeping in force
  // when the button is clicked.
  LogFileOptionsDialog dialog(options, S(), cleanUp);
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == "Run NOW!") b->click();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Done"});
  EXPECT_EQ(ReadFile(S() + "print.log"), "");
  std::vector<std::string> archives;
  // The archive's name is not known in advance, so the folder is listed; exactly one file may be
  // there, holding the removed line byte for byte.
  for (const auto& e : std::filesystem::directory_iterator(S() + "Logs")) archives.push_back(e.path().string());
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(ReadFile(archives[0]), line);
}

}  // namespace
}  // namespace tkr
