// Tessarine's own command line: what it refuses, and its exit codes for
// files it cannot load or save. The exports' use of it is checked by the C
// test program.
#include "quirebind/pdfcore/pdf_files.h"
#include "tests/quirebind/page_tree_fixture.h"
#include "tests/quirebind/pdf_fixture.h"
#include "tests/support/isolated_env.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <vector>


namespace tkr::test {
namespace {

// Each test runs the Tessarine binary as a child process and judges it by its exit code, its
// standard error and the files it leaves behind. The fixture first writes a two-page and a
// three-page PDF, which the tests then name by relative paths. RunTessarine hands the result back
// as an Outcome, and the one successful run is checked further by loading its output again.
struct Outcome {
  int exitCode = -1;
  std::string errors;
};

// The binary's path goes in front here, so callers list just the arguments that Tessarine counts.
// A failed start is reported without ending the test.
Outcome RunTessarine(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), BinaryDir() + "/bin/Tessarine");
  ProgramOptions options;
  options.input = input;
  ProgramRun run = RunProgram(args, options);
  EXPECT_TRUE(run.started) << run.err;
  return {run.exitCode, run.err};
}

class TessarineTest : public IsolatedTest {
 protected:
  void SetUp() override {
    MakeTextPdf("src.pdf", "S", 2);
    MakeTextPdf("dest.pdf", "D", 3);
  }
};

TEST_F(TessarineTest, RefusesABadCommandLine) {
  // Each row breaks one rule, and `says` is a piece of the message it must cause. The first row,
  // for example, passes seven arguments instead of eight.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"src.pdf", "out.pdf", "", "T", "0", "out.pdf", ""}, "expected 8 arguments"},
      {{"src.pdf", "out.pdf", "secret", "T", "0", "out.pdf", "", "0"}, "standard input"},
      {{"src.pdf", "out.pdf", "", "T", "5", "out.pdf", "", "0"}, "unknown mode"},
      {{"src.pdf", "out.pdf", "", "T", "1", "out.pdf", "", "2"}, "0 or 1"},
      {{"", "out.pdf", "", "T", "0", "out.pdf", "", "0"}, "file names"},
  };
  for (const auto& c : cases) {
    Outcome out = RunTessarine(c.args);
    EXPECT_EQ(out.exitCode, 2) << c.says;
    EXPECT_NE(out.errors.find(c.says), std::string::npos) << out.errors;
    EXPECT_NE(access("out.pdf", F_OK), 0);
  }
}

TEST_F(TessarineTest, ExitCodesTellLoadFromSaveFailures) {
  EXPECT_EQ(RunTessarine({"missing.pdf", "out.pdf", "", "T", "0", "out.pdf", "", "0"}).exitCode, 3);
  // Here the source exists but the file to append to does not, which is still a load failure.
  EXPECT_EQ(RunTessarine({"src.pdf", "out.pdf", "", "T", "1", "missing.pdf", "", "0"}).exitCode, 3);
  Outcome out = RunTessarine({"src.pdf", "no-such-folder/out.pdf", "", "T", "0", "x", "", "0"});
  EXPECT_EQ(out.exitCode, 4);
  EXPECT_NE(out.errors.find("Can't write no-such-folder/out.pdf"), std::string::npos) << out.errors;
}

TEST_F(TessarineTest, SaysWhyAPageTreeThatLoopsIsRefused) {
  // This has to stop the test on failure, because a missing loop.pdf would also end with exit code
  // 3.
  ASSERT_EQ(MakePageTreePdf("loop.pdf", "L", 3, 2, kPageTreeListsAncestor), 0);
  Outcome out = RunTessarine({"loop.pdf", "out.pdf", "", "T", "0", "out.pdf", "", "0"});
  EXPECT_EQ(out.exitCode, 3);
  EXPECT_NE(out.errors.find("loop.pdf is not a PDF file or is damaged: its page tree leads back into itself"),
            std::string::npos)
      << out.errors;
  EXPECT_NE(access("out.pdf", F_OK), 0);
}

TEST_F(TessarineTest, AppendsWithAnEntryAndReadsThePasswordFromStandardInput) {
  // Mode 1 writes back into the destination; the password (unused by plain
  // files) arrives on standard input with a line end that is dropped.
  Outcome out = RunTessarine({"src.pdf", "dest.pdf", "", "Added", "1", "dest.pdf", "", "0"}, "anything\n");
  ASSERT_EQ(out.exitCode, 0) << out.errors;
  std::shared_ptr<QPDF> pdf;
  ASSERT_TRUE(pdf::Load("dest.pdf", "", pdf));
  // Three pages of dest.pdf plus two of src.pdf.
  EXPECT_EQ(pdf::PageCount(*pdf), 5);
  auto items = pdf::OutlineItems(*pdf);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].getKey("/Title").getUTF8Value(), "Added");
  // Index 3 counts from zero, so it is the first appended page: dest.pdf's own pages hold 0 to 2.
  EXPECT_EQ(items[0].getKey("/Dest").getArrayItem(0).getObjGen(), pdf->getAllPages()[3].getObjGen());
}

}  // namespace
}  // namespace tkr::test
