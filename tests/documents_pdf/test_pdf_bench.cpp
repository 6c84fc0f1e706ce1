// Smoke tests of pdf_pagecount_bench (not timed): over 200 generated PDFs and
// one of 2000 pages, and over the small corpus of its corpus script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/documents_pdf/pdf_fixture.h"
#include "tests/support/isolated_env.h"
#include "tests/support/run_program.h"


namespace tkr {
namespace {

class PdfBenchTest : public test::IsolatedTest {};

// Runs the benchmark over `files` and checks it prints one "<count>\t<path>"
// line per file, in order, with the count `expected` gives for each; returns
// its report (standard error).
std::string RunBench(const std::vector<std::string>& files, std::vector<std::string> options,
                     const std::function<long(std::size_t)>& expected) {
  std::vector<std::string> argv{test::BinaryDir() + "/bin/pdf_pagecount_bench"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), files.begin(), files.end());
  test::ProgramOptions run_options;
  run_options.timeout = std::chrono::seconds(240);
  test::ProgramRun run = test::RunProgram(argv, run_options);
  EXPECT_EQ(run.exitCode, 0) << run.err;

  std::istringstream lines(run.out);
  std::string line;
  size_t n = 0;
  while (std::getline(lines, line)) {
    if (n >= files.size()) {
      ADD_FAILURE() << "more lines than files: " << line;
      break;
    }
    EXPECT_EQ(line, std::to_string(expected(n)) + "\t" + files[n]);
    ++n;
  }
  EXPECT_EQ(n, files.size());
  return run.err;
}

TEST_F(PdfBenchTest, CountsEveryFileAndReportsBothTimes) {
  std::vector<std::string> files;
  std::vector<long> expected;
  for (int i = 0; i < 200; ++i) {
    test::PdfShape shape;
    shape.pages = 1 + i % 50;
    shape.kidsBeforeCount = i % 3 != 0;
    shape.objectStreams = i % 7 == 0;
    if (i % 11 == 0) shape.junk = "leading bytes\n";
    std::string path = env().Path("set/f" + std::to_string(i) + ".pdf");
    test::WriteFile(path, test::MakePdf(shape));
    if (i % 10 == 5) {  // some written by qpdf with object streams
      std::string packed = env().Path("set/q" + std::to_string(i) + ".pdf");
      ASSERT_TRUE(test::RunQpdf({"--object-streams=generate", path, packed}));
      path = packed;
    }
    files.push_back(path);
    expected.push_back(shape.pages);
  }
  test::PdfShape big;
  big.pages = 2000;
  files.push_back(env().Path("set/big.pdf"));
  test::WriteFile(files.back(), test::MakePdf(big));
  expected.push_back(2000);

  std::string report = RunBench(files, {}, [&](std::size_t i) { return expected[i]; });
  EXPECT_NE(report.find("counter (poppler, then own reader): "), std::string::npos) << report;
  EXPECT_NE(report.find("own reader alone: "), std::string::npos) << report;
  EXPECT_NE(report.find("qpdf library: "), std::string::npos) << report;
  EXPECT_NE(report.find("ratio counter/qpdf: "), std::string::npos) << report;
  std::printf("%s", report.c_str());
}

// Every class of the corpus (plain, encrypted at every strength, bytes before
// the header, damaged), counted as poppler counts each file.
TEST_F(PdfBenchTest, CountsTheCorpusAsPopplerDoes) {
  const std::string dir = env().Path("corpus");
  test::ProgramRun made =
      test::RunProgram({"bash", test::SourceDir() + "/documents/pdf/bench/make_corpus.sh", dir, "--small"});
  ASSERT_EQ(made.exitCode, 0) << made.err;

  std::vector<std::string> files;
  std::set<std::string> classes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    files.push_back(entry.path().string());
    classes.insert(entry.path().parent_path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(classes, (std::set<std::string>{"damaged", "encrypted", "junk", "plain"}));

  std::string report =
      RunBench(files, {"--passes", "1"}, [&](std::size_t i) { return test::PopplerCount(files[i]); });
  EXPECT_NE(report.find("ratio counter/qpdf: "), std::string::npos) << report;
}

}  // namespace
}  // namespace tkr
