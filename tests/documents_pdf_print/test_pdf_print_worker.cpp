// The PDF print worker against a library that records its calls: the calls
// and their order, the request's path through the worker thread, and every
// way a request ends without printing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>

#include "documents/pdf/pdf_print_threaded.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::BinaryDir;
using test::IsolatedTest;

std::string RecordingLibrary() { return BinaryDir() + "/testlib/recording_glimmerjet.so"; }

// Each test shares one loaded library between the fixture and its workers, so the fixture can
// steer the library and read back what a worker called.
class PdfPrintWorkerTest : public IsolatedTest {
 protected:
  void SetUp() override {
    library_ = std::make_shared<GlimmerjetModule>(RecordingLibrary());
    ASSERT_TRUE(library_->Loaded()) << library_->LoadError();
    // The library keeps its state between calls, so an error result or a hold set by an earlier
    // test is undone here. The final Calls() empties the record, leaving each test with only its
    // own calls.
    library_->EntryAs<void(int)>("SetPrintResult")(1);
    library_->EntryAs<void(int)>("HoldPrints")(0);
    Calls();
  }
  // Reading the record also clears it, so each result covers only the calls since the previous
  // read.
  std::string Calls() { return library_->EntryAs<const char*()>("RecordedCalls")(); }

  std::shared_ptr<GlimmerjetModule> library_;
};

// The calls expected before every print. They return the library to its neutral settings, so that
// rotation from one request cannot leak into the next.
const std::string kResets =
    "StopPrinting(0);NormalizeOff(0);NormalizeConditional(1);RotatePageOdd(0);RotatePageEven(0);RotatePageAll(0);";

// The first number is the scale mode: 1 for fit, which wins over noShrink, 0 for noShrink alone
// and 2 for neither. The second is 1 unless automatic rotation is refused. A first page of 0
// prints the whole document even when the last page is 5, and an end of 99999 is passed on
// unchanged.
TEST_F(PdfPrintWorkerTest, ScaleModeRangeAndFlagsReachTheLibrary) {
  struct Case {
    bool fit, noShrink, noAutoRotate;
    int first, last;
    std::string call;
  } cases[] = {
      {true, false, false, 0, 0, "PrintPDF(a.pdf,1,1,pw,q,0,0);"},
      {true, true, false, 0, 0, "PrintPDF(a.pdf,1,1,pw,q,0,0);"},
      {false, true, true, 0, 0, "PrintPDF(a.pdf,0,0,pw,q,0,0);"},
      {false, false, false, 0, 0, "PrintPDF(a.pdf,2,1,pw,q,0,0);"},
      {false, false, false, 0, 5, "PrintPDF(a.pdf,2,1,pw,q,0,0);"},
      {false, false, false, 2, 99999, "PrintPDFPages(a.pdf,2,1,pw,q,2,99999,0,0);"},
  };
  CPrintPDFThreaded worker(library_);
  for (const Case& c : cases) {
    PdfPrintRequest r;
    r.file = "a.pdf";
    r.fitToPaper = c.fit;
    r.dontShrinkLarge = c.noShrink;
    r.dontAutoRotate = c.noAutoRotate;
    r.openPassword = "pw";
    r.printer = "q";
    r.firstPage = c.first;
    r.lastPage = c.last;
    EXPECT_TRUE(worker.PrintFile(r).ok());
    EXPECT_EQ(Calls(), kResets + c.call) << c.call;
  }
}

TEST_F(PdfPrintWorkerTest, RotationCallsOnlyForEnabledPositiveAngles) {
  CPrintPDFThreaded worker(library_);
  PdfPrintRequest r;
  r.file = "a.pdf";
  // All three rotations are requested while the main switch is off, so no angle may reach the
  // library. Once it is on, 90 and 180 are passed on, and the even pages' "0" leads to no call.
  // The last two arguments become 1 for the anticlockwise and alternate renderer flags.
  r.rotateOddPages = r.rotateEvenPages = r.rotateAllPages = true;
  r.oddPagesAngle = "90";
  r.evenPagesAngle = "0";
  r.allPagesAngle = "180";
  ASSERT_TRUE(worker.PrintFile(r).ok());
  EXPECT_EQ(Calls(), kResets + "PrintPDF(a.pdf,2,1,,,0,0);") << "rotation is off";
  r.enableRotation = true;
  r.rotateAnticlockwise = r.alternateRenderer = true;
  ASSERT_TRUE(worker.PrintFile(r).ok());
  EXPECT_EQ(Calls(), kResets + "RotatePageOdd(90);RotatePageAll(180);PrintPDF(a.pdf,2,1,,,1,1);");
}

TEST_F(PdfPrintWorkerTest, LibraryErrorIsKeptAsTheFailure) {
  library_->EntryAs<void(int)>("SetPrintResult")(-407);
  CPrintPDFThreaded worker(library_);
  PdfPrintRequest r;
  r.file = "a.pdf";
  PdfPrintOutcome outcome = worker.PrintFile(r);
  EXPECT_EQ(outcome.kind, PdfPrintOutcome::Failed);
  EXPECT_EQ(outcome.code, -407);
}

TEST_F(PdfPrintWorkerTest, ClosingMissingLibraryAndUnsafeLibraryPrintNothing) {
  CPrintPDFThreaded closing(library_);
  // A closing worker refuses before it touches the library: even the reset calls are absent from
  // the record.
  closing.RefuseNewPrints = true;
  PdfPrintRequest r;
  r.file = "a.pdf";
  PdfPrintOutcome outcome = closing.PrintFile(r);
  EXPECT_EQ(outcome.kind, PdfPrintOutcome::Closing);
  EXPECT_FALSE(outcome.text.empty());
  EXPECT_EQ(Calls(), "");

  // A library that fails to load does not stop the worker from being built; the error comes with
  // the first print.
  CPrintPDFThreaded missing(std::make_shared<GlimmerjetModule>(env().Path("none/Glimmerjet.so")));
  outcome = missing.PrintFile(r);
  EXPECT_EQ(outcome.kind, PdfPrintOutcome::NoLibrary);
  EXPECT_NE(outcome.text.find("missing"), std::string::npos) << outcome.text;

  // A library others may change is never loaded.
  std::string writable = env().Path("Glimmerjet.so");
  std::filesystem::copy_file(RecordingLibrary(), writable);
  // Mode 0775 lets the group write to the file, which is enough for the load to be refused. The
  // change is made on a copy, so the library the other tests use keeps its own mode.
  ASSERT_EQ(::chmod(writable.c_str(), 0775), 0);
  GlimmerjetModule refused(writable);
  EXPECT_FALSE(refused.Loaded());
  EXPECT_NE(refused.LoadError().find("other users"), std::string::npos) << refused.LoadError();
}

TEST_F(PdfPrintWorkerTest, AnHourWithoutAnEndFailsAndTheNextRequestWaitsForIt) {
  // With the hold on, PrintPDF is entered and recorded but does not return, so the worker's wait
  // can end only by running out of time.
  library_->EntryAs<void(int)>("HoldPrints")(1);
  CPrintPDFThreaded worker(library_);
  int pumps = 0;
  std::chrono::milliseconds slept{0};
  PdfPrintWait wait;
  wait.pump = [&] { ++pumps; };
  // The replaced sleep only adds up the time asked for, so the hour passes without real waiting.
  wait.sleep = [&](std::chrono::milliseconds ms) { slept += ms; };
  worker.SetWait(wait);
  PdfPrintRequest r;
  r.file = "a.pdf";
  PdfPrintOutcome outcome = worker.PrintFile(r);
  EXPECT_EQ(outcome.kind, PdfPrintOutcome::TimedOut);
  EXPECT_EQ(slept, std::chrono::hours(1));
  // One hour in 36,000 rounds means 100 ms for each round, with one pump in each.
  EXPECT_EQ(pumps, 36000);
  // The abandoned print still holds the library: the next one waits and,
  // with the print never ending, fails without calling the library again.
  // With the hour injected the wait can end before the print thread reached
  // the library at all: let it get there first.
  std::string reached;
  // Calls() clears what it returns, so the pieces are collected until the print call shows up, for
  // at most 1000 rounds of 10 ms, about ten seconds.
  for (int i = 0; i < 1000 && reached.find("PrintPDF(") == std::string::npos; ++i) {
    reached += Calls();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(reached.find("PrintPDF("), std::string::npos) << reached;
  EXPECT_EQ(worker.PrintFile(r).kind, PdfPrintOutcome::TimedOut);
  EXPECT_EQ(Calls(), "");
  library_->EntryAs<void(int)>("HoldPrints")(0);
  // Real sleeping is restored with the hold released, because the abandoned print needs actual
  // time to finish. The last request waits for it and then prints normally.
  wait.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
  worker.SetWait(wait);
  EXPECT_TRUE(worker.PrintFile(r).ok());
}

}  // namespace
}  // namespace tkr
