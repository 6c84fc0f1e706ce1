// The real program prints a folder and a job file named on its command line
// to a private CUPS scheduler's raw queue: every file of the folder tree and
// every selected job row prints once, as itself, with one print.log line.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "logs/log_layout.h"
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

std::vector<std::string> ProgramEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") || entry.starts_with("QT_QPA_PLATFORM="))
      continue;
    out.push_back(entry);
  }
  out.push_back("QT_QPA_PLATFORM=offscreen");
  return out;
}

pid_t Start(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
  std::vector<std::string> environment = ProgramEnvironment();
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, args[0].c_str(), &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  return rc == 0 ? pid : -1;
}

void Kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// True while a process started from this run is alive: the print workers of
// a killed program live on as orphans. They carry `marker` in their
// environment.
bool RunProcessesLeft(const std::string& marker) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (pid == std::to_string(::getpid())) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    std::string variable;
    while (std::getline(in, variable, '\0'))
      if (variable == marker) return true;
  }
  return false;
}

// A 20-row pass killed with SIGKILL after its 8th job; the program started
// again (with `secondArguments`) prints every row not yet printed once, and
// no earlier row again. Only rows in flight at the kill may print twice.
void KillAndResume(test::IsolatedEnv& env, bool workers, const std::string& moreSettings,
                   const std::vector<std::string>& secondArguments) {
  test::PrivateCups cups(env);
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue("rawq"));
  ASSERT_EQ(cups.RunTool({"lpadmin", "-d", "rawq"}).exitCode, 0);
  const std::string settings = env.Root() + "/config/TarnwickRovadididi/";
  std::filesystem::create_directories(settings);
  test::WriteFile(settings + "general_setup.ini",
                  "SNAPSHOTRESTORE;1\r\nPAUSE1AFTER;1\r\n" + moreSettings +
                      (workers ? "ROVADIDIDITHREADS;2\r\n" : "RUVODEVOZEDARORORUVIDEDIROZAZOZ;1\r\n"));
  std::map<std::string, std::string> nameOf;  // bytes -> name
  std::vector<std::string> argv = {test::BinaryDir() + "/bin/TarnwickRovadididi", "-F", "-Prawq"};
  const std::map<int, std::string> odd = {{3, " q\"uote's"}, {5, ";semi"},       {9, " back\\slash"},
                                          {11, " $(touch marker)"}, {13, "\nnew line"}, {15, " 100%0A"}};
  for (int i = 0; i < 20; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "r%02d", i);
    std::string name = (i == 17 ? "-" : "") + std::string(number) + (odd.count(i) ? odd.at(i) : "") + ".ps";
    std::string bytes = "%!PS\n% row " + std::to_string(i) + "\nshowpage\n";
    test::WriteFile(env.Path("rows/" + name), bytes);
    nameOf[bytes] = name;
  }
  argv.push_back(env.Path("rows"));
  argv.push_back("-p");

  const std::string marker = "TKR_TEST_RUN=" + env.Root();
  ::setenv("TKR_TEST_RUN", env.Root().c_str(), 1);
  const pid_t first = Start(argv);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(cups.Listener().WaitForJobs(8, 120s)) << cups.Listener().JobCount();
  Kill(first);
  // Whatever was on its way arrives: a worker of the killed run may still be
  // starting and submitting its row on a loaded machine. Wait until the
  // run's workers are gone, then until no job has come for 2 s.
  for (const auto until = std::chrono::steady_clock::now() + 60s;
       RunProcessesLeft(marker) && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(100ms);
  size_t before = cups.Listener().JobCount();
  for (const auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(2s);
    const size_t now = cups.Listener().JobCount();
    if (now == before) break;
    before = now;
  }
  ASSERT_TRUE(std::filesystem::exists(settings + "SnapshotRestore.Checkpoint"));

  std::vector<std::string> again = {test::BinaryDir() + "/bin/TarnwickRovadididi"};
  again.insert(again.end(), secondArguments.begin(), secondArguments.end());
  const pid_t second = Start(again, env.Path("second.out"));
  ASSERT_GT(second, 0);
  // Every row has come at least once and the resumed pass has ended (it
  // forgets its snapshot then); a row printed twice would show by now.
  auto everyRow = [&] {
    std::vector<std::string> jobs = cups.Listener().Jobs();
    std::set<std::string> seen(jobs.begin(), jobs.end());
    return seen.size() == nameOf.size();
  };
  // Generous: on a loaded machine each worker start takes seconds.
  const auto limit = std::chrono::steady_clock::now() + 300s;
  while (!(everyRow() && !std::filesystem::exists(settings + "SnapshotRestore.Checkpoint")) &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(200ms);
  const bool all = everyRow();
  std::this_thread::sleep_for(2s);
  Kill(second);
  std::string listing;
  for (const auto& entry : std::filesystem::directory_iterator(settings)) listing += entry.path().filename().string() + "\n";
  ASSERT_TRUE(all) << cups.Listener().JobCount() << "\n" << test::ReadFile(env.Path("second.out")) << listing
                   << "error.log:\n" << test::ReadFile(settings + "error.log") << "tkv.log:\n"
                   << test::ReadFile(settings + "tkv.log") << "print.log:\n" << test::ReadFile(settings + "print.log");

  std::vector<std::string> jobs = cups.Listener().Jobs();
  std::map<std::string, int> count;
  for (const std::string& j : jobs) ++count[j];
  int repeats = 0;
  for (const auto& [bytes, name] : nameOf) {
    EXPECT_GE(count[bytes], 1) << name << " never printed";
    EXPECT_LE(count[bytes], 2) << name;
    if (count[bytes] == 2) {
      ++repeats;
      // Only a row that was printing at the kill may come again.
      bool printedBefore = std::find(jobs.begin(), jobs.begin() + before, bytes) != jobs.begin() + before;
      EXPECT_TRUE(printedBefore) << name;
    }
  }
  // The checkpoint is written before each row is handed out: the rows in
  // flight then (one, or one per print worker, and the row being handed out)
  // may come again.
  EXPECT_LE(repeats, workers ? 3 : 1) << "rows printed before the kill came again";
  // One print.log line per job, except that the killed run may not have
  // written the line of a row it had sent.
  const std::string printLog = test::ReadFile(settings + "print.log");
  for (const auto& [bytes, name] : nameOf) {
    // The path field as the log holds it: a line break and a "%" that would
    // read as an escape are escaped.
    const int lines = Occurrences(printLog, EscapeLogPath(env.Path("rows/" + name)) + " ");
    EXPECT_GE(lines, count[bytes] == 2 ? 1 : count[bytes]) << name << "\n" << printLog;
    EXPECT_LE(lines, count[bytes]) << name << "\n" << printLog;
  }
  EXPECT_FALSE(std::filesystem::exists(env.Work() + "/marker"));
  EXPECT_FALSE(std::filesystem::exists(env.Path("rows/marker")));
  std::printf("jobs before the kill: %zu, repeated rows: %d\n", before, repeats);
  EXPECT_FALSE(std::filesystem::exists(settings + "SnapshotRestore.Checkpoint")) << "a finished pass forgets its snapshot";
}

// The settings file's flags are on when their line is there at all: no
// "SNAPSHOTPROMPTUSER" line, no question before resuming.
TEST_P(ListsProgram, AKilledPassResumesWhereItWasAtTheNextStart) { KillAndResume(env(), GetParam(), "", {}); }

// With the question on, an unattended start has no one to ask: it resumes.
TEST_P(ListsProgram, AnUnattendedStartResumesWithoutAskingTheQuestion) {
  KillAndResume(env(), GetParam(), "SNAPSHOTPROMPTUSER;1\r\n", {"-F"});
}

INSTANTIATE_TEST_SUITE_P(Modes, ListsProgram, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Workers" : "OneProcess"; });

}  // namespace
}  // namespace tkr
