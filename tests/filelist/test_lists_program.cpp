// The real program prints a folder and a job file named on its command line
// to a private CUPS scheduler's raw queue: every file of the folder tree and
// every selected job row prints once, as itself, with one print.log line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

namespace tkr {
namespace {

using namespace std::chrono_literals;

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// true: the default, rows handed to print workers; false: one process.
class ListsProgram : public test::IsolatedTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ListsProgram, AFolderAndAJobFilePrintEachFileOnce) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue("rawq"));
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  std::filesystem::create_directories(settings);
  test::WriteFile(settings + "general_setup.ini",
                  GetParam() ? "ROVADIDIDITHREADS;4\r\n" : "RUVODEVOZEDARORORUVIDEDIROZAZOZ;1\r\n");

  int id = 0;
  std::map<std::string, std::string> printed;  // path -> bytes
  auto doc = [&](const std::string& rel, bool prints) {
    const std::string path = env().Path(rel);
    const std::string bytes = "%!PS\n% document " + std::to_string(++id) + "\nshowpage\n";
    test::WriteFile(path, bytes);
    if (prints) printed[path] = bytes;
    return path;
  };
  doc("docs/a.ps", true);
  doc("docs/sub/b.ps", true);
  doc("docs/sub/deeper/c.ps", true);
  doc("docs/.dot/hidden.ps", false);
  doc("docs/q\"uote's.ps", true);
  doc("docs/back\\slash.ps", true);
  doc("docs/$(touch marker).ps", true);
  doc("docs/-r.ps", true);
  doc("docs/new\nline.ps", true);
  ASSERT_EQ(::symlink("..", env().Path("docs/sub/loop").c_str()), 0);
  const std::string j1 = doc("jobs/one.ps", true);
  const std::string j2 = doc("jobs/two.ps", false);
  const std::string j3 = doc("jobs/three.ps", false);
  doc("jobs/wild/w1.ps", true);
  doc("jobs/wild/W2.PS", true);
  doc("jobs/wild/skip.txt", false);
  const std::string job = env().Path("jobs/list.job");
  test::WriteFile(job, "\r\r\n\r\r\n\r\r\n\r\r\n" + j1 + "\r\r\n~" + j2 + "\r\r\n;" + j3 + "\r\r\n" +
                           env().Path("jobs/wild") + "/*.ps\r\r\n");

  std::vector<std::string> argv = {test::BinaryDir() + "/bin/TarnwickRovadididi", "-F", "-Prawq", env().Path("docs"),
                                   job, "-p", "-q"};
  test::ProgramOptions o;
  o.timeout = 240s;
  o.mergeErrors = true;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") || entry.starts_with("QT_QPA_PLATFORM="))
      continue;
    o.environment.push_back(entry);
  }
  test::ProgramRun run = test::RunProgram(argv, o);
  ASSERT_TRUE(run.started) << run.err;
  ASSERT_FALSE(run.timedOut) << run.out;

  std::multiset<std::string> expected;
  for (const auto& [path, bytes] : printed) expected.insert(bytes);
  ASSERT_TRUE(cups.Listener().WaitForJobs(expected.size(), 60s)) << cups.Listener().JobCount() << "\n" << run.out;
  std::this_thread::sleep_for(1s);
  std::vector<std::string> jobs = cups.Listener().Jobs();
  EXPECT_EQ(std::multiset<std::string>(jobs.begin(), jobs.end()), expected);

  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/marker"));
  EXPECT_FALSE(std::filesystem::exists(env().Path("docs/marker")));
  const std::string printLog = test::ReadFile(settings + "print.log");
  for (const auto& [path, bytes] : printed) {
    if (path.find('\n') != std::string::npos) continue;
    EXPECT_EQ(Occurrences(printLog, path + " "), 1) << path << "\n" << printLog;
  }
  for (const std::string& never : {j2, j3, env().Path("docs/.dot/hidden.ps")})
    EXPECT_EQ(Occurrences(printLog, never), 0) << never;
}

INSTANTIATE_TEST_SUITE_P(Modes, ListsProgram, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Workers" : "OneProcess"; });

}  // namespace
}  // namespace tkr
