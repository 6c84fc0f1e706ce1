// How a CUPS job's state and the printer's state reasons read for the spool
// waits, and which job names a document's name forms find.
#include <gtest/gtest.h>

#include "printengine/spool/spool_job_state.h"

namespace tkr::test {
namespace {

using namespace spoolstate;

TEST(SpoolJobState, CupsJobStatesBecomeTheWaitsStates) {
  struct Case {
    int ippState;
    std::vector<std::string> reasons;
    int expected;
  } cases[] = {
      {3, {"job-incoming"}, JobSpooling},  // document still arriving
      {4, {"job-incoming"}, JobSpooling},  // created, document not yet sent
      {3, {"none"}, JobPrinting},          // queued whole (a stopped queue's job too)
      {4, {"job-hold-until-specified"}, JobFound},
      {5, {"job-printing"}, JobPrinting},
      {6, {"printer-stopped"}, JobPrinting},
      {7, {"job-canceled-by-user"}, JobDeleting},
      {8, {"aborted-by-system"}, JobDeleting},
      {9, {"job-completed-successfully"}, JobPrinted},
      {0, {}, JobFound},
  };
  for (const Case& c : cases) {
    spooler::JobInfo job;
    job.state = c.ippState;
    job.reasons = c.reasons;
    EXPECT_EQ(SpoolStateOfJob(job), c.expected) << "job-state " << c.ippState;
  }
}

TEST(SpoolJobState, PrinterAttentionComesFromThePrintersReasons) {
  struct Case {
    std::vector<std::string> reasons;
    bool attention;
  } cases[] = {
      {{"none"}, false},
      {{"paused"}, false},  // a stopped queue is no fault of the printer
      {{"toner-low-warning"}, false},
      {{"media-empty-error"}, true},
      {{"media-jam"}, true},
      {{"paused", "offline-report"}, true},
      {{"cover-open-warning"}, true},
      {{"some-vendor-thing-error"}, true},
      {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrinterNeedsAttention(c.reasons), c.attention) << ::testing::PrintToString(c.reasons);
}

TEST(SpoolJobState, NameFormsFindTheDocumentsJob) {
  struct Case {
    const char* document;
    const char* shortPath;  // "" for a document no longer on disk
    const char* pdfTitle;
    const char* jobName;
    int form;  // 1-based, 0: no match
  } cases[] = {
      {"/in/Report.pdf", "", "", "Report.pdf", 1},
      {"C:\\in\\Report.pdf", "", "", "Report.pdf", 1},
      {"/in/Report.pdf", "", "", "REPORT.PDF - viewer", 2},
      {"/in/A very long title of a document, really.pdf", "", "", "A very long title of a document.PDF", 3},
      {"/in/Quarterly.odt", "", "", "Quarterly", 4},
      {"/in/Plan [v2].odt", "", "", "plan (v2)", 5},
      {"/in/Budget (final).pdf", "", "", "budget _final_.pdf", 8},
      {"/in/ar2026.pdf", "", "Annual Report", "annual report", 18},
      {"/in/ar2026.pdf", "", "", "Microsoft Print Job", 14},
      {"/in/ar2026.pdf", "", "", "ME10", 16},
      {"/in/ar2026.pdf", "", "", "ME10 drawing", 0},
      // Forms that come out empty never match (a gone file has no short path,
      // a title without "." no stem, a non-PDF no 31+".PDF" form).
      {"/gone/README", "", "", "anything at all", 0},
      {"/in/.profile", "", "", "x", 0},
      {"/in/Report.pdf", "", "", "Other.pdf", 0},
      // A short title without "." keeps only its first character.
      {"/in/README", "/in/README", "", "ready", 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchJobName(JobNameForms(c.document, c.shortPath, c.pdfTitle), c.jobName), c.form)
        << c.document << " / " << c.jobName;
}

}  // namespace
}  // namespace tkr::test
