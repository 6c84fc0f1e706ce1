// The spooler queries against a private CUPS scheduler: a row's job is found
// by the name forms in a stopped queue, read as queued, printed once the
// queue runs, failed when cancelled; jobs sent before the row never count as
// its own.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/spooler/spooler.h"
#include "printengine/spool/spooler_queries.h"
#include "settings/general_setup.h"
#include "tests/printengine_spool/spool_fakes.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

namespace tkr::test {
namespace {

using namespace spoolstate;

class SpoolerQueriesCupsTest : public IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Start());
    ASSERT_TRUE(cups_.AddStoppedQueue());
    queries_.pause = [](int) {};
  }
  void TearDown() override { g_bStop = false; }

  // Sends a job as another program would (not through the program's
  // spooler), named `jobName`; its id.
  int Send(const std::string& jobName, const std::string& queue = "stopq") {
    static const char kBytes[] = "%!PS\nshowpage\n";
    int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), jobName.c_str(), 0, nullptr);
    EXPECT_GT(id, 0) << cupsLastErrorString();
    EXPECT_EQ(cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), id, jobName.c_str(), CUPS_FORMAT_RAW, 1),
              HTTP_STATUS_CONTINUE);
    EXPECT_EQ(cupsWriteRequestData(CUPS_HTTP_DEFAULT, kBytes, sizeof kBytes - 1), HTTP_STATUS_CONTINUE);
    EXPECT_EQ(cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()), IPP_STATUS_OK) << cupsLastErrorString();
    return id;
  }
  // What the pass does just before it prints a row.
  void RowStarts(const std::string& queue = "stopq") {
    queries_.PreviousJobIds.clear();
    queries_.StoreJobsForPrinter(queue);
  }
  spooler::JobInfo Job(int id) {
    std::vector<spooler::JobInfo> jobs;
    EXPECT_TRUE(spooler::CupsSpooler().ReadJobs("stopq", jobs));
    for (const auto& job : jobs)
      if (job.id == id) return job;
    ADD_FAILURE() << "job " << id << " is not listed";
    return {};
  }
  // Polls (bounded generously) until the document's state is `state`.
  int WaitForState(const std::string& document, int state) {
    int got = JobNotFound;
    for (int i = 0; i < 600 && (got = queries_.ListJobsForPrinter("stopq", document)) != state; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return got;
  }

  PrivateCups cups_{env()};
  PrintRunState run_;
  GeneralSetup setup_;
  RecordingSpoolHost host_;
  RecordingSpoolSteps steps_;
  SpoolerQueries queries_{run_, setup_, host_, steps_};
};

TEST_F(SpoolerQueriesCupsTest, EachNameFormFindsItsQueuedJob) {
  steps_.pdfTitle = "Annual Report 2026";
  struct Case {
    std::string document;
    std::string jobName;
  } cases[] = {
      {"/in/Report.pdf", "Report.pdf"},                                      // the title
      {"/in/Invoice.pdf", "INVOICE.PDF"},                                    // lower case
      {"/in/A very long title of a document, really.pdf", "A very long title of a document.PDF"},  // 31 + ".PDF"
      {"/in/Quarterly.odt", "Quarterly"},                                    // without extension
      {"/in/Plan [v2].odt", "plan (v2)"},                                    // brackets as parentheses
      {"/in/Budget (final).pdf", "budget _final_.pdf"},                      // parentheses as underscores
      {"/in/ar-2026.pdf", "Annual Report 2026"},                             // the PDF's own title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    RowStarts();
    int id = Send(c.jobName);
    EXPECT_EQ(queries_.ListJobsForPrinter("stopq", c.document), JobPrinting);
    EXPECT_EQ(Job(id).state, IPP_JSTATE_PENDING);
    EXPECT_EQ(queries_.LastQueryError(), "");
  }
  // The log line that tells the job was found names it.
  bool named = false;
  for (const std::string& line : host_.netLog)
    named = named || line.rfind("Found in spooler queue: Quarterly, jobID: ", 0) == 0;
  EXPECT_TRUE(named);
}

TEST_F(SpoolerQueriesCupsTest, NoFormMatchesAnotherDocumentsJob) {
  Send("Other.pdf");
  Send("Something else");
  RowStarts();
  queries_.PreviousJobIds.clear();  // even jobs not stored as earlier ones
  // A document gone from disk with no "." in its title: every optional form is
  // empty, and an empty form matches nothing.
  EXPECT_EQ(queries_.ListJobsForPrinter("stopq", "/gone/README"), JobNotFound);
  EXPECT_EQ(queries_.ListJobsForPrinter("stopq", "/in/Report.pdf"), JobNotFound);
}

TEST_F(SpoolerQueriesCupsTest, ReleasedJobReadsPrintedAndCancelledJobReadsFailed) {
  RowStarts();
  int cancelled = Send("Cancelled.pdf");
  ASSERT_EQ(queries_.ListJobsForPrinter("stopq", "/in/Cancelled.pdf"), JobPrinting);
  ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "stopq", cancelled, 0), IPP_STATUS_OK);
  EXPECT_EQ(WaitForState("/in/Cancelled.pdf", JobDeleting), JobDeleting);

  RowStarts();
  Send("Released.pdf");
  EXPECT_EQ(queries_.ListJobsForPrinter("stopq", "/in/Released.pdf"), JobPrinting);
  ASSERT_TRUE(cups_.EnableQueue("stopq"));
  EXPECT_EQ(WaitForState("/in/Released.pdf", JobPrinted), JobPrinted);
  EXPECT_TRUE(cups_.Listener().WaitForJobs(1));
}

TEST_F(SpoolerQueriesCupsTest, JobsSentBeforeTheRowAreNeverTheRows) {
  int earlier = Send("Weekly.pdf");
  RowStarts();
  // Only the earlier print of the same document is queued: not this row's job.
  EXPECT_EQ(queries_.ListJobsForPrinter("stopq", "/in/Weekly.pdf"), JobNotFound);

  // The row's own job is found, and the earlier one failing changes nothing.
  Send("Weekly.pdf");
  ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "stopq", earlier, 0), IPP_STATUS_OK);
  EXPECT_EQ(queries_.ListJobsForPrinter("stopq", "/in/Weekly.pdf"), JobPrinting);

  // For the next row both are earlier jobs, whatever became of them.
  RowStarts();
  EXPECT_EQ(queries_.ListJobsForPrinter("stopq", "/in/Weekly.pdf"), JobNotFound);
}

// A long finished history on the row's printer (more than one answer of the
// server holds): the row's job is confirmed at once, whether the program sent
// it itself (by its id) or another program did (by its name), and nothing of
// the history is kept between rows.
TEST_F(SpoolerQueriesCupsTest, LongHistoryNeverHidesTheRowsJob) {
  ASSERT_TRUE(cups_.AddHistoryQueue());
  ASSERT_TRUE(cups_.FillHistory("historyq", 2000));
  const std::string document = env().Path("Weekly Report.pdf");
  {
    std::FILE* f = std::fopen(document.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("%PDF-1.4\n%%EOF\n", f);
    std::fclose(f);
  }
  using Clock = std::chrono::steady_clock;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto start = Clock::now();
    RowStarts("historyq");
    EXPECT_TRUE(queries_.PreviousJobIds.empty()) << queries_.PreviousJobIds.size() << " ids kept";
    std::string error;
    ASSERT_GT(spooler::CupsSpooler().SubmitFile("historyq", document, "Weekly Report.pdf", {{"raw", "true"}}, error),
              0)
        << error;
    int state = JobNotFound;
    while ((state = queries_.ListJobsForPrinter("historyq", document)) == JobNotFound &&
           Clock::now() - start < std::chrono::seconds(5)) {
    }
    EXPECT_GE(state, JobFound);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << "own job";

    const auto other = Clock::now();
    RowStarts("historyq");
    Send("Monthly.pdf", "historyq");
    while ((state = queries_.ListJobsForPrinter("historyq", "/in/Monthly.pdf")) == JobNotFound &&
           Clock::now() - other < std::chrono::seconds(5)) {
    }
    EXPECT_GE(state, JobFound);
    EXPECT_LT(Clock::now() - other, std::chrono::seconds(1)) << "another program's job";
  }
  EXPECT_EQ(queries_.CountQueueJobs("historyq"), 0);
}

TEST_F(SpoolerQueriesCupsTest, CountsPrioritiesAndUnreadableQueues) {
  Send("one");
  int two = Send("two.pdf");
  EXPECT_EQ(queries_.CountQueueJobs("stopq"), 2);
  g_bStop = true;
  EXPECT_EQ(queries_.CountQueueJobs("stopq"), 0);
  g_bStop = false;
  host_.stopAfterChecks = 0;  // Stop pressed in the progress window
  EXPECT_EQ(queries_.CountQueueJobs("stopq"), 0);
  EXPECT_TRUE(g_bStop);
  g_bStop = false;
  host_.stopAfterChecks = -1;

  // The row's priority reaches its job only when it is 1 to 99.
  for (int priority : {0, 100, 77}) {
    run_.RowPriority = priority;
    queries_.ListJobsForPrinter("stopq", "/in/two.pdf");
  }
  EXPECT_EQ(Job(two).priority, 77);

  // A queue nobody can read is never taken for a job that arrived.
  queries_.PreviousJobIds.clear();
  EXPECT_EQ(queries_.StoreJobsForPrinter("nosuch"), 0);
  EXPECT_TRUE(queries_.PreviousJobIds.empty());
  EXPECT_EQ(queries_.CountQueueJobs("nosuch"), 0);
  EXPECT_EQ(queries_.ListJobsForPrinter("nosuch", "/in/two.pdf"), JobNotFound);
  EXPECT_NE(queries_.LastQueryError(), "");

  // An empty queue says so on the network log.
  ASSERT_TRUE(cups_.AddStoppedQueue("emptyq"));
  EXPECT_EQ(queries_.ListJobsForPrinter("emptyq", "/in/two.pdf"), JobNotFound);
  EXPECT_EQ(queries_.LastQueryError(), "");
  EXPECT_EQ(host_.netLog.back(), "ListJobsForPrinter -1 no jobs for printer: emptyq");

  // A document the program sent itself needs no queue at all.
  run_.SpooledByProgram = 1;
  EXPECT_EQ(queries_.ListJobsForPrinter("nosuch", "/in/two.pdf"), JobPrinting);
}

}  // namespace
}  // namespace tkr::test
