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
  RecordingSteps steps_;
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

}  // namespace
}  // namespace tkr::test
