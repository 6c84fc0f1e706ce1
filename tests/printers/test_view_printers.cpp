// The printer list: status texts, the rows it shows and the queue commands of
// its context menu, against a private CUPS scheduler and, where the server
// cannot be made to refuse, a spooler that does.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <map>
#include <sstream>

#include "core/message_box.h"
#include "printers/view_printers.h"
#include "printers/view_printers_dialog.h"
#include "tests/printers/fake_spooler.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/wait_until.h"

namespace tkr::test {
namespace {

using namespace printers;

// Each case goes through both steps: state and reasons become a word of status bits, then the word
// and the job count become text. The states are IPP's: 3 idle, 4 processing, 5 stopped.
TEST(PrinterStatusTest, StatusTextFromStateAndReasons) {
  struct Case {
    int state;
    std::vector<std::string> reasons;
    int jobs;
    std::string text;
  };
  // The job count matters only when the word is 0: an idle queue with jobs reads "Error -
  // Printing", without jobs it reads as empty. A stopped queue with a paper jam has two bits set
  // and stays blank even with 4 jobs.
  const Case cases[] = {
      {3, {"none"}, 0, ""},
      {3, {"none"}, 3, "Error - Printing"},
      {3, {}, 1, "Error - Printing"},
      {5, {"paused"}, 0, "Paused"},
      {5, {"paused"}, 2, "Paused"},
      {4, {"none"}, 1, "Printing"},
      {3, {"media-jam-error"}, 0, "Paper Jam"},
      {3, {"media-empty-warning"}, 0, "Paper Out"},
      {3, {"offline-report"}, 0, "Offline"},
      {3, {"toner-low-report"}, 0, "Toner Low"},
      {3, {"marker-supply-empty-error"}, 0, "No Toner"},
      {3, {"door-open-error"}, 0, "Door Open"},
      {3, {"other-error"}, 0, "Error"},
      {3, {"other-warning"}, 5, "Error - Printing"},  // no bit: as a word of 0
      {3, {"spool-area-full"}, 0, "Out of Memory"},
      {3, {"printer-restarted"}, 0, "Initilizing"},
      // Two bits at once read as nothing.
      {5, {"paused", "other-error"}, 0, ""},
      {5, {"media-jam-error"}, 4, ""},
      {4, {"toner-low-warning"}, 1, ""},
  };
  // Many cases share an expected text, so the state, jobs and reasons are put in the failure
  // message to tell them apart.
  for (const Case& c : cases) {
    std::ostringstream what;
    what << "state " << c.state << " jobs " << c.jobs;
    for (const auto& r : c.reasons) what << " " << r;
    EXPECT_EQ(PrinterStatusText(PrinterStatusWord(c.state, c.reasons), c.jobs), c.text) << what.str();
  }
  // Every single bit has its text, and its own word no other.
  EXPECT_EQ(PrinterStatusText(kStatusPendingDeletion, 0), "Pending Deletion");
  EXPECT_EQ(PrinterStatusText(kStatusManualFeed, 0), "Manual Feed");
  EXPECT_EQ(PrinterStatusText(kStatusWarmingUp, 0), "Warming Up");
  EXPECT_EQ(PrinterStatusText(kStatusUserIntervention, 0), "User Intervention");
  // A word that is not 0 but matches no text gives an empty string, not a general error.
  EXPECT_EQ(PrinterStatusText(0x800000, 0), "");
}

// A spooler whose queues answer each command as told.
class ControlledSpooler : public FakeSpooler {
 public:
  std::vector<spooler::LocalQueue> queues;
  std::map<std::string, spooler::QueueCommandResult> answers;  // Done when not named
  // Commands in the order they arrived, refused ones included.
  std::vector<std::pair<std::string, spooler::QueueCommand>> sent;
  // Counts how often the dialog asked for the queues, which is how the tests see a refresh.
  int listings = 0;

  bool ListLocalQueues(std::vector<spooler::LocalQueue>& out) override {
    ++listings;
    out = queues;
    return true;
  }
  spooler::QueueCommandResult RunQueueCommand(const std::string& name, spooler::QueueCommand command) override {
    // Recorded before the answer is looked up, so a command that fails still leaves its trace in
    // `sent`.
    sent.emplace_back(name, command);
    auto it = answers.find(name);
    return it == answers.end() ? spooler::QueueCommandResult::Done : it->second;
  }
};

class ViewPrintersCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return ui::Answer::Ok;
    });
    // Added backwards because the dialog shows queues in reverse: the rows then read a, b, c, d
    // from the top.
    for (const char* name : {"d", "c", "b", "a"}) spooler.queues.push_back({name, "socket://x", 3, {"none"}, 1});
  }
  void TearDown() override { ui::SetResponder({}); }
  // Rows count from 0 at the top and must exist, since topLevelItem returns null past the end.
  // Rows selected earlier are not cleared here.
  void Select(ViewPrinters& dialog, std::vector<int> rows) {
    for (int r : rows) dialog.m_PrinterList->topLevelItem(r)->setSelected(true);
  }

  ControlledSpooler spooler;
  std::vector<std::string> messages;
};

TEST_F(ViewPrintersCommandTest, RefusedPurgeIsReportedOnceAndTheNextQueueIsStillPurged) {
  // The two ways to fail sit in the middle rows, so d shows whether the run goes on after both of
  // them.
  spooler.answers["b"] = spooler::QueueCommandResult::Refused;
  spooler.answers["c"] = spooler::QueueCommandResult::NotOpened;
  ViewPrinters dialog(spooler);
  dialog.OnInitDialog();
  Select(dialog, {0, 1, 2, 3});  // a b c d
  // Takes the place of the context menu, which would otherwise wait for a user.
  dialog.chooseMenuCommand = [](const QPoint&) { return kCmdRemoveAllJobs; };
  dialog.OnPrinterListRightClick({1, 1});
  // One command for each selected row, from top to bottom, whatever the answer to the one before.
  ASSERT_EQ(spooler.sent.size(), 4u);
  EXPECT_EQ(spooler.sent[2].first, "c");
  EXPECT_EQ(spooler.sent[3].first, "d");
  EXPECT_EQ(spooler.sent[3].second, spooler::QueueCommand::CancelJobs);
  EXPECT_EQ(messages, std::vector<std::string>{"Failed!"});  // c was not opened: silent
  // The first listing comes from OnInitDialog and the second follows the whole run. A refresh
  // after each command would make it 1 + 4 = 5.
  EXPECT_EQ(spooler.listings, 2);                            // refreshed after the last
}

TEST_F(ViewPrintersCommandTest, RefusedPauseOrResumeIsSilentAndNoSelectionSendsNothing) {
  spooler.answers["a"] = spooler::QueueCommandResult::Refused;
  ViewPrinters dialog(spooler);
  dialog.OnInitDialog();
  // Nothing is selected yet, so the command neither reaches the spooler nor causes a refresh: the
  // listing count stays at the 1 from OnInitDialog.
  dialog.RunCommandOnSelection(kCmdPausePrinter);
  EXPECT_TRUE(spooler.sent.empty());
  EXPECT_EQ(spooler.listings, 1);
  Select(dialog, {0});
  dialog.RunCommandOnSelection(kCmdPausePrinter);
  // Selected again, so that the second command does not depend on the selection surviving the
  // first.
  Select(dialog, {0});
  dialog.RunCommandOnSelection(kCmdResumePrinter);
  EXPECT_EQ(spooler.sent.size(), 2u);
  // Queue a refused both commands, yet no box appears. Only a refused removal of jobs is reported,
  // as the test above shows.
  EXPECT_TRUE(messages.empty());
  // A menu closed without a choice sends nothing either.
  Select(dialog, {0});
  // 0 stands for no choice. A row is selected here, so it is the missing choice and not an empty
  // selection that keeps the count at 2.
  dialog.chooseMenuCommand = [](const QPoint&) { return 0; };
  dialog.OnPrinterListRightClick({1, 1});
  EXPECT_EQ(spooler.sent.size(), 2u);
}

// ---------------------------------------------------------------- real CUPS

class ViewPrintersCupsTest : public IsolatedTest {
 protected:
  void SetUp() override {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return ui::Answer::Ok;
    });
    // After a fatal failure in SetUp googletest skips the test body, so no test runs without its
    // scheduler. TearDown still runs and clears the responder.
    ASSERT_TRUE(cups_.Start());
  }
  void TearDown() override { ui::SetResponder({}); }

  // The jobs are held indefinitely, so they stay in the queue and the job counts cannot change
  // while a test looks at them. A failed ASSERT leaves only this helper, not the test that called
  // it.
  void Lp(const std::string& queue, int count) {
    const std::string file = env().Path("job.txt");
    WriteFile(file, "job\n");
    for (int i = 0; i < count; ++i) {
      ToolResult r = cups_.RunTool({"lp", "-d", queue, "-H", "indefinite", "-o", "raw", file});
      ASSERT_EQ(r.exitCode, 0) << r.output;
    }
  }
  // Lines of the access log that carry out `operation` with success.
  int Logged(const std::string& operation) {
    // The whole log is read on each call, so the result is a total since the scheduler started,
    // not the number added since the last call.
    const std::string log = ReadFile(cups_.Folder() + "/log/access_log");
    int n = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.find(" " + operation + " successful-ok") != std::string::npos) ++n;
    return n;
  }
  // Reads the cells as the user sees them, from the top row down. Column 0 holds the name, 1 the
  // port, 2 the number of jobs and 3 the status.
  std::vector<std::string> Column(ViewPrinters& d, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < d.m_PrinterList->topLevelItemCount(); ++i)
      out.push_back(d.m_PrinterList->topLevelItem(i)->text(column).toStdString());
    return out;
  }
  void Select(ViewPrinters& dialog, std::vector<int> rows) {
    for (int r : rows) dialog.m_PrinterList->topLevelItem(r)->setSelected(true);
  }

  // env() belongs to the base class, which is constructed before this member and destroyed after
  // it, so the environment outlasts the scheduler.
  PrivateCups cups_{env()};
  std::vector<std::string> messages;
};

TEST_F(ViewPrintersCupsTest, ListsQueuesReversedWithCountsStatusAndMaskedPort) {
  ASSERT_TRUE(cups_.AddRawQueue("q1"));
  ASSERT_TRUE(cups_.AddStoppedQueue("q2"));
  // The only queue with a user and password in its address, which the port column has to mask.
  ASSERT_TRUE(cups_.RunTool({"lpadmin", "-p", "q3", "-E", "-v", "socket://u:pw@127.0.0.1:9/"}).exitCode == 0);
  Lp("q2", 2);
  Lp("q3", 3);  // held: the queue stays idle with three jobs
  ViewPrinters dialog(spooler::SystemSpooler());
  EXPECT_EQ(dialog.OnInitDialog(), 1);
  EXPECT_EQ(Column(dialog, 0), (std::vector<std::string>{"q3", "q2", "q1"}));
  EXPECT_EQ(Column(dialog, 2), (std::vector<std::string>{"3", "2", "0"}));
  // q3 is idle with 3 held jobs, which reads as an error. q2 also has jobs, but its paused bit
  // decides the text.
  EXPECT_EQ(Column(dialog, 3), (std::vector<std::string>{"Error - Printing", "Paused", ""}));
  const std::string port = Column(dialog, 1)[0];
  EXPECT_EQ(port.find("pw"), std::string::npos) << port;
  // Masking must leave host and port readable. An address without a password, as q1 has, is shown
  // unchanged.
  EXPECT_NE(port.find("127.0.0.1:9"), std::string::npos) << port;
  EXPECT_EQ(Column(dialog, 1)[2], cups_.Listener().DeviceUri());
  // Refresh rebuilds from scratch: a queue added meanwhile appears.
  ASSERT_TRUE(cups_.AddRawQueue("q0"));
  dialog.m_Refresh->click();
  // q0 was created last and yet stands at the bottom: the order is by name, reversed, and not by
  // time of creation.
  EXPECT_EQ(Column(dialog, 0), (std::vector<std::string>{"q3", "q2", "q1", "q0"}));
}

TEST_F(ViewPrintersCupsTest, PausesResumesAndPurgesTheSelectedQueuesEachOnce) {
  for (const char* q : {"p1", "p2", "p3", "p4"}) ASSERT_TRUE(cups_.AddRawQueue(q));
  // Only p3 and p1 get jobs. They are rows 1 and 3 of the reversed list, the ones selected below,
  // with an untouched queue above each.
  Lp("p3", 2);
  Lp("p1", 1);
  ViewPrinters dialog(spooler::SystemSpooler());
  dialog.OnInitDialog();
  ASSERT_EQ(Column(dialog, 0), (std::vector<std::string>{"p4", "p3", "p2", "p1"}));
  int chosen = kCmdPausePrinter;
  // Captures `chosen` by reference, so assigning to it later changes what the menu answers without
  // a new function.
  dialog.chooseMenuCommand = [&chosen](const QPoint&) { return chosen; };

  Select(dialog, {1, 3});  // the second and fourth rows
  dialog.OnPrinterListRightClick({2, 2});
  // Exactly one request for each selected queue. The status column then shows that the rows were
  // read again and that p4 and p2 were left alone.
  EXPECT_EQ(Logged("Pause-Printer"), 2);
  EXPECT_EQ(Column(dialog, 3), (std::vector<std::string>{"", "Paused", "", "Paused"}));

  Select(dialog, {1, 3});
  chosen = kCmdResumePrinter;
  dialog.OnPrinterListRightClick({2, 2});
  EXPECT_EQ(Logged("Resume-Printer"), 2);
  // The held jobs are still there, so once resumed the queues are idle with jobs and do not go
  // back to an empty status.
  EXPECT_EQ(Column(dialog, 3), (std::vector<std::string>{"", "Error - Printing", "", "Error - Printing"}));

  // A queue deleted after the list was filled is skipped without a word.
  ASSERT_EQ(cups_.RunTool({"lpadmin", "-x", "p2"}).exitCode, 0);
  // Row 1 is p3, row 2 the deleted p2 and row 3 is p1. The list has not been refreshed, so p2 can
  // still be selected.
  Select(dialog, {1, 2, 3});
  chosen = kCmdRemoveAllJobs;
  dialog.OnPrinterListRightClick({2, 2});
  // Two successes for three selected rows: p2 adds none, and p1 after it is still purged.
  EXPECT_EQ(Logged("Cancel-Jobs"), 2);
  // The refresh after the command drops p2, and the zeros below show that the held jobs were
  // removed too.
  EXPECT_EQ(Column(dialog, 0), (std::vector<std::string>{"p4", "p3", "p1"}));
  EXPECT_EQ(Column(dialog, 2), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(ViewPrintersCupsTest, NoQueuesLeavesTheListEmpty) {
  ViewPrinters dialog(spooler::SystemSpooler());
  dialog.OnInitDialog();
  // A scheduler without queues gives a list with no rows, not a placeholder row.
  EXPECT_EQ(dialog.m_PrinterList->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace tkr::test
