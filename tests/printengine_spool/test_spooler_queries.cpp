// What the spooler queries decide before and beside the queue itself: rows
// the program sent itself, colour splitting, word-processor documents still
// open, internet shortcuts, and a printer that needs someone. The spooler is
// a stand-in here because no real print server can be made to report a paper
// jam on demand.
#include <gtest/gtest.h>

#include "platform/spooler/spooler.h"
#include "printengine/spool/spooler_queries.h"
#include "settings/general_setup.h"
#include "tests/printengine_spool/spool_fakes.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

using namespace spoolstate;

// One queue with the jobs and printer reasons a test gives it.
class QueueStandIn final : public spooler::Spooler {
 public:
  std::vector<spooler::JobInfo> jobs;
  std::vector<std::string> reasons = {"none"};
  int reads = 0;

  std::vector<spooler::Destination> ListDestinations() override { return {}; }
  bool PrinterExists(const std::string&) override { return true; }
  std::string PortOf(const std::string&) override { return {}; }
  std::string GetDefaultDestination() override { return {}; }
  bool SetDefaultDestination(const std::string&) override { return false; }
  spooler::Options DestinationOptions(const std::string&) override { return {}; }
  bool WriteDestinationDefaults(const std::string&, const spooler::Options&) override { return false; }
  std::vector<spooler::Bin> Bins(const std::string&) override { return {}; }
  int SubmitFile(const std::string&, const std::string&, const std::string&, const spooler::Options&,
                 std::string&) override {
    return 0;
  }
  int SubmitBytes(const std::string&, const std::string&, const std::string&, const spooler::Options&,
                  std::string&) override {
    return 0;
  }
  std::vector<spooler::JobInfo> ListJobs(const std::string&, bool) override { return jobs; }
  bool SetJobPriority(const std::string&, int, int) override { return false; }
  bool ReadJobs(const std::string&, std::vector<spooler::JobInfo>& out) override {
    ++reads;
    out = jobs;
    return true;
  }
  std::vector<std::string> PrinterStateReasons(const std::string&) override { return reasons; }
};

class SpoolerQueriesTest : public IsolatedTest {
 protected:
  void SetUp() override {
    spooler::SetSystemSpooler(&queue_);
    queries_.pause = [](int) {};
    // What the pass does just before a row prints; the jobs come after it.
    queries_.StoreJobsForPrinter("q");
    queue_.reads = 0;
  }
  void TearDown() override { spooler::SetSystemSpooler(nullptr); }
  void Queue(const std::string& name, int ippState) {
    spooler::JobInfo job;
    job.id = static_cast<int>(queue_.jobs.size()) + 1;
    job.name = name;
    job.state = ippState;
    queue_.jobs.push_back(job);
  }

  QueueStandIn queue_;
  PrintRunState run_;
  GeneralSetup setup_;
  RecordingSpoolHost host_;
  RecordingSpoolSteps steps_;
  SpoolerQueries queries_{run_, setup_, host_, steps_};
};

TEST_F(SpoolerQueriesTest, RowsThatNeedNoQueueAreAnsweredFirst) {
  Queue("a_COLOR.pdf", 9);
  run_.SpooledByProgram = 1;
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/x.doc"), JobPrinting);
  run_.SpooledByProgram = 0;
  EXPECT_EQ(queue_.reads, 0);

  steps_.colorSplit = true;
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/a.pdf"), JobPrinting);
  EXPECT_EQ(queue_.reads, 0);
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/a_COLOR.pdf"), JobPrinted);  // a split part is looked up
  steps_.colorSplit = false;

  // A word-processor document that the window sweep finds still open keeps
  // spooling, once; the flag is used up.
  steps_.onWordSweep = [&] { run_.g_wordOpenDoc = 1; };
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Letter.DOCX"), JobSpooling);
  EXPECT_EQ(run_.g_wordOpenDoc, 0);
  EXPECT_EQ(steps_.windowSweeps, std::vector<int>{9999});
}

TEST_F(SpoolerQueriesTest, InternetShortcutIsWatchedByItsAddress) {
  const std::string shortcut = env().Path("Site.url");
  WriteFile(shortcut, "[InternetShortcut]\r\nURL=https://example.org/news/today.html\r\nIconIndex=0\r\n");
  Queue("today.html", 9);
  EXPECT_EQ(queries_.ListJobsForPrinter("q", shortcut), JobPrinted);
  EXPECT_EQ(queries_.SpoolDocumentKey, "https://example.org/news/today.html");
}

TEST_F(SpoolerQueriesTest, PrinterAttentionHoldsTheWaitOnlyWhenAskedFor) {
  Queue("Report.pdf", 9);
  queue_.reasons = {"paused", "media-empty-error"};
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobPrinted);
  setup_.showPrinterAttention = 1;
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobSpooling);
  queue_.reasons = {"paused"};
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobPrinted);
}

TEST_F(SpoolerQueriesTest, EarliestMatchingJobOfTheRowDecides) {
  Queue("Report.pdf", 5);  // printing
  Queue("Report.pdf", 3);  // queued after it
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobPrinting);
  queue_.jobs[0].state = 9;
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobPrinted);
}

TEST_F(SpoolerQueriesTest, OwnSubmissionIsReadByItsIdNotByName) {
  Queue("Report.pdf", 3);  // another program's job of the same name, still queued
  Queue("job 2", 9);       // the program's own, printed
  spooler::NoteOwnJob("q", "/in/Report.pdf", 2);
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobPrinted);
  // The same file name in another folder is the same submission.
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/elsewhere/Report.pdf"), JobPrinted);

  // The server forgot the job: never taken for printed.
  queue_.jobs.pop_back();
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobNotFound);
  EXPECT_NE(queries_.LastQueryError(), "");

  // The next row starts: that submission belongs to the row before.
  queries_.StoreJobsForPrinter("q");
  Queue("Report.pdf", 5);
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobPrinting);  // by name again
}

TEST_F(SpoolerQueriesTest, RowStartsKeepNoHistoryAndLookOnlyAtLaterJobs) {
  for (int i = 0; i < 50; ++i) Queue("Report.pdf", 9);  // the history
  Queue("Report.pdf", 3);                               // still queued
  for (int round = 0; round < 3; ++round) {
    queries_.StoreJobsForPrinter("q");
    EXPECT_TRUE(queries_.PreviousJobIds.empty());  // never the history, never growing
  }
  // Nothing of the history and nothing queued before counts as the row's job.
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobNotFound);
  Queue("Report.pdf", 9);  // the row's job, finished before it is first looked at
  EXPECT_EQ(queries_.ListJobsForPrinter("q", "/in/Report.pdf"), JobPrinted);
  EXPECT_EQ(queries_.CountQueueJobs("q"), 1);

  // Without a row start on that printer only its queued jobs are looked at.
  SpoolerQueries fresh{run_, setup_, host_, steps_};
  fresh.pause = [](int) {};
  EXPECT_EQ(fresh.ListJobsForPrinter("q", "/in/Report.pdf"), JobPrinting);
}

}  // namespace
}  // namespace tkr::test
