// A benchmark program, not a test: the real program run once with many
// files named on its command line ("-F -Prawq FILES... -p -q"), printing in
// one process to a raw queue of a private CUPS scheduler whose device stores
// every job. It checks that the run ends by itself, that every file reached
// the queue exactly once and that print.log has a line for each, and reports
// the run's time per file beside `lp -d rawq FILE` run once per file on the
// same files.
//
//   bench_command_line_files [FILES...]    (300 and 5000 unless given)
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"
#include "tests/app/program_entry.h"

namespace fs = std::filesystem;
using namespace tkr::test;
using Clock = std::chrono::steady_clock;

namespace {

std::string Document(int i) { return PostScriptPage("file " + std::to_string(i)); }

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

bool Measure(IsolatedEnv& env, PrivateCups& cups, int files) {
  const std::string docs = env.Path("docs-" + std::to_string(files));
  fs::create_directories(docs);
  std::vector<std::string> paths;
  std::multiset<std::string> expected;
  for (int i = 0; i < files; ++i) {
    paths.push_back(docs + "/file " + std::to_string(i) + ".ps");
    WriteFile(paths.back(), Document(i));
    expected.insert(Document(i));
  }
  const std::string settings = env.Root() + "/config/TarnwickRovadididi/";
  fs::remove(settings + "print.log");

  // The program: one run with every file on its command line.
  std::vector<std::string> argv = {BinaryDir() + "/bin/TarnwickRovadididi", "-F", "-Prawq"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  argv.push_back("-p");
  argv.push_back("-q");
  ProgramOptions o;
  o.timeout = std::chrono::hours(2);
  o.mergeErrors = true;
  o.environment = EnvironmentWithoutDisplay();
  const std::size_t before = cups.Listener().JobCount();
  Clock::time_point start = Clock::now();
  const ProgramRun run = RunProgram(argv, o);
  const bool arrived = cups.Listener().WaitForJobs(before + expected.size(), std::chrono::seconds(600));
  const double program = Seconds(start);
  std::vector<std::string> jobs = cups.Listener().Jobs();
  jobs.erase(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(before));
  const bool once = std::multiset<std::string>(jobs.begin(), jobs.end()) == expected;
  const std::string printLog = fs::exists(settings + "print.log") ? ReadFile(settings + "print.log") : "";
  const bool logged = Lines(printLog) == files;
  const bool ended = !run.timedOut && run.exitCode == 1;

  // The peer: lp once per file, on the same queue.
  const std::size_t lpBefore = cups.Listener().JobCount();
  start = Clock::now();
  int lpFailures = 0;
  for (const std::string& path : paths) {
    ProgramOptions lo;
    lo.environment = EnvironmentWithoutDisplay();
    if (RunProgram({"lp", "-d", "rawq", path}, lo).exitCode != 0) ++lpFailures;
  }
  cups.Listener().WaitForJobs(lpBefore + paths.size(), std::chrono::seconds(600));
  const double lp = Seconds(start);

  std::printf("%6d files: program %8.2f s (%7.2f ms a file), lp %8.2f s (%7.2f ms a file), %.2fx lp; "
              "ended by itself with exit code %d: %s, each printed once: %s, print.log lines: %d%s\n",
              files, program, program * 1000 / files, lp, lp * 1000 / files, program / lp, run.exitCode,
              ended ? "yes" : "NO", arrived && once ? "yes" : "NO", Lines(printLog),
              lpFailures ? " (some lp runs failed)" : "");
  if (!ended) std::printf("%s\n", run.out.substr(0, 2000).c_str());
  fs::remove_all(docs);
  return ended && arrived && once && logged;
}

}  // namespace

int main(int argc, char** argv) {
  IsolatedEnv env;
  QCoreApplication app(argc, argv);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {300, 5000};
  PrivateCups cups(env);
  if (!cups.Start() || !cups.AddRawQueue()) {
    std::fprintf(stderr, "the private print server did not start\n");
    return 1;
  }
  const std::string settings = env.Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  // One process prints every row.
  WriteFile(settings + "general_setup.ini", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n");
  bool ok = true;
  for (int n : sizes) ok = Measure(env, cups, n) && ok;
  return ok ? 0 : 1;
}
