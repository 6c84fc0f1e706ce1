// The real program prints a zip archive named on its command line and a
// job file's "DL;" row fetched from a loopback web server, to a private CUPS
// scheduler's raw queue, in one process and with print workers.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "tests/documents_archive/zip_test_util.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

namespace tkr {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class ArchivesProgram : public test::IsolatedTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ArchivesProgram, ZipEntriesAndFetchedRowsPrint) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue("rawq"));
  test::HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  test::WriteFile(settings + "general_setup.ini",
                  GetParam() ? "ROVADIDIDITHREADS;4\r\n" : "RUVODEVOZEDARORORUVIDEDIROZAZOZ;1\r\n");

  auto ps = [](const std::string& what) { return "%!PS\n% " + what + "\nshowpage\n"; };
  std::multiset<std::string> expected;
  // Entry names holding quotes, a backslash (a folder separator in zip
  // names), "$(...)" and a leading "-". (A name with a control character is
  // refused: it stops its archive.)
  const std::vector<std::string> names = {"a.ps", "sub/b.ps", "q\"uote's.ps", "back\\slash.ps",
                                          "$(touch marker).ps", "-r.ps"};
  auto py = [](const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\\' || c == '\'') out += '\\';
      if (c == '\n') {
        out += "\\n";
        continue;
      }
      out += c;
    }
    return out + "'";
  };
  std::string script = "import zipfile\nz = zipfile.ZipFile(" + py(env().Path("in/pack.zip")) + ", 'w')\n";
  for (size_t i = 0; i < names.size(); ++i) {
    script += "z.writestr(" + py(names[i]) + ", " + py(ps("entry " + std::to_string(i))) + ")\n";
    expected.insert(ps("entry " + std::to_string(i)));
  }
  fs::create_directories(env().Path("in"));
  auto made = test::RunPython(env().Path("."), script + "z.close()\n");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  test::WriteFile(web.Docs() + "/web.ps", ps("fetched"));
  expected.insert(ps("fetched"));
  const std::string job = env().Path("in/list.job");
  test::WriteFile(job, "\r\r\n\r\r\n\r\r\n\r\r\nDL;" + web.Url("/web.ps") + "\r\r\n");

  std::vector<std::string> argv = {test::BinaryDir() + "/bin/TarnwickRovadididi", "-F", "-Prawq",
                                   env().Path("in/pack.zip"), job, "-p", "-q"};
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
  ASSERT_TRUE(cups.Listener().WaitForJobs(expected.size(), 60s)) << cups.Listener().JobCount() << "\n" << run.out;
  std::this_thread::sleep_for(1s);
  std::vector<std::string> jobs = cups.Listener().Jobs();
  EXPECT_EQ(std::multiset<std::string>(jobs.begin(), jobs.end()), expected);
  EXPECT_FALSE(fs::exists(env().Work() + "/marker"));
  EXPECT_FALSE(fs::exists(env().Path("in/pack.zip")));  // unpacked archives go
}

INSTANTIATE_TEST_SUITE_P(Modes, ArchivesProgram, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Workers" : "OneProcess"; });

}  // namespace
}  // namespace tkr
