// The internal PDF path of one row against a recording host: when a worker
// gets the row, when this process prints it (a direct spool, in any mode),
// when a failure is retried, and that a row counts as printed only when an
// attempt succeeded.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "printengine/methods/internal_pdf_path.h"

namespace tkr {
namespace {

// The error flag and the queue of outcomes play the row's print attempts; the calls show whether a
// worker was asked, what was printed here and whether a pause came before the retry.
class RecordingPdfHost : public InternalPdfPathHost {
 public:
  bool workerStarts = true;
  bool failed = false;               // the row's error flags
  std::deque<bool> printOutcomes;    // true: that print here fails
  std::vector<std::string> calls;

  bool HandPdfToWorker(int row, const std::string& file) override {
    calls.push_back("hand " + std::to_string(row) + " " + file);
    return workerStarts;
  }
  void PrintPdfHere(int, const std::string&, bool retry) override {
    calls.push_back(retry ? "retry" : "print");
    // Each attempt overwrites the flag, so a successful retry clears the first failure: {true,
    // false} ends as not failed. With the queue empty a print succeeds.
    failed = printOutcomes.empty() ? false : printOutcomes.front();
    if (!printOutcomes.empty()) printOutcomes.pop_front();
  }
  bool PdfRowFailed() override { return failed; }
  void SetRowStatus(int, const std::string& text) override { calls.push_back("status " + text); }
  void PauseBeforeRetry() override { calls.push_back("pause"); }
  void Trace(const std::string&) override {}
};

// Each case checks the result, the exact calls and whether later rows stay in this process.
TEST(InternalPdfPath, HandOffFallbackAndRetry) {
  const std::string kRetrying = "status Error - Retrying in 10 seconds";
  struct Case {
    const char* name;
    // Going by the cases, the flags are in order: single process, print worker, monitoring,
    // retries switched off, direct spool. Rows that give four values are not direct spools.
    InternalPdfPathRun run;
    bool workerStarts;
    bool failedBefore;           // a worker's row flagged an error before the check
    std::deque<bool> outcomes;   // per print here: fails?
    std::vector<std::string> calls;
    // 33 when an attempt succeeded or a worker took the row, 13 when the last attempt here failed.
    int result;
    // A worker that does not start turns single-process mode on for the rest of the pass. A direct
    // spool leaves it off, so the next row may still go to a worker.
    bool singleAfter;
  } cases[] = {
      {"a worker takes the row", {false, false, false, false}, true, false, {}, {"hand 4 f.pdf"}, 33, false},
      {"no worker: this process prints, for the rest of the pass too",
       {false, false, true, false}, false, false, {false},
       {"hand 4 f.pdf", "status Printing", "print"}, 33, true},
      {"no worker and the print fails outside a monitor: no retry",
       {false, false, false, false}, false, false, {true},
       {"hand 4 f.pdf", "status Printing", "print"}, 13, true},
      {"single process: prints here without a hand-off", {true, false, false, false}, true, false, {false},
       {"status Printing", "print"}, 33, true},
      {"a print worker never hands on", {false, true, true, false}, true, false, {false},
       {"status Printing", "print"}, 33, false},
      {"monitoring: a failure is retried once and the retry's success counts",
       {true, false, true, false}, true, false, {true, false},
       {"status Printing", "print", kRetrying, "pause", "retry"}, 33, true},
      {"monitoring: 13 only when both attempts fail", {true, false, true, false}, true, false, {true, true},
       {"status Printing", "print", kRetrying, "pause", "retry"}, 13, true},
      {"monitoring with retries switched off", {true, false, true, true}, true, false, {true},
       {"status Printing", "print"}, 13, true},
      {"a direct spool prints here and leaves later rows to workers",
       {false, false, false, false, true}, true, false, {false}, {"status Printing", "print"}, 33, false},
      {"a failed direct spool while monitoring is retried here",
       {false, false, true, false, true}, true, false, {true, false},
       {"status Printing", "print", kRetrying, "pause", "retry"}, 33, false},
      {"a handed row already flagged is retried here while monitoring",
       {false, false, true, false}, true, true, {false},
       {"hand 4 f.pdf", kRetrying, "pause", "retry"}, 33, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPdfHost host;
    host.workerStarts = c.workerStarts;
    // Matters only where the flag is read before a print here, as in the last case: the handed row
    // is already flagged, so the single print is the retry and "status Printing" never appears.
    host.failed = c.failedBefore;
    host.printOutcomes = c.outcomes;
    // A copy, because the call may change singleProcess and the table is const here.
    InternalPdfPathRun run = c.run;
    EXPECT_EQ(RunInternalPdfPath(host, run, 4, "f.pdf"), c.result);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(run.singleProcess, c.singleAfter);
    // A leftover outcome means a print that never happened. An extra print would succeed by
    // default and show up in the call list instead.
    EXPECT_TRUE(host.printOutcomes.empty()) << "every expected print ran";
  }
}

}  // namespace
}  // namespace tkr
