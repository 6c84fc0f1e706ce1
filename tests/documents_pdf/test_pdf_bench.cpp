// Smoke test of pdf_pagecount_bench over 200 generated PDFs and one of 2000 pages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/documents_pdf/pdf_fixture.h"
#include "tests/support/isolated_env.h"

extern char** environ;

namespace tkr {
namespace {

class PdfBenchTest : public test::IsolatedTest {};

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

  std::string bench = test::BinaryDir() + "/bin/pdf_pagecount_bench";
  std::string out = env().Path("bench.out"), err = env().Path("bench.err");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv{bench.data()};
  for (auto& f : files) argv.push_back(f.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, bench.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::istringstream lines(test::ReadFile(out));
  std::string line;
  size_t n = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(n, files.size());
    EXPECT_EQ(line, std::to_string(expected[n]) + "\t" + files[n]);
    ++n;
  }
  EXPECT_EQ(n, files.size());
  std::string report = test::ReadFile(err);
  EXPECT_NE(report.find("counter (poppler, then own reader): "), std::string::npos) << report;
  EXPECT_NE(report.find("own reader alone: "), std::string::npos) << report;
  EXPECT_NE(report.find("qpdf library: "), std::string::npos) << report;
  EXPECT_NE(report.find("ratio counter/qpdf: "), std::string::npos) << report;
  std::printf("%s", report.c_str());
}

}  // namespace
}  // namespace tkr
