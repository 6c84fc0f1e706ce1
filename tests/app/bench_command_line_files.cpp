// A benchmark program, not a test: the real program run once with many
// files named on its command line ("-F -Prawq FILES... -p -q"), printing to a
// raw queue of a private CUPS scheduler whose device stores every job, in
// each print mode (in one process, and with the default print workers). It
// checks that the run ends by itself, that every file reached the queue
// exactly once and that print.log has a line for each, and reports the run's
// wall and CPU time (its own and its workers') per file beside
// `lp -d rawq FILE` run once per file on the same files.
//
//   bench_command_line_files [--pdf | --as-one] [FILES...]    (300 and 5000 unless given)
//
// The files are one-page PostScript documents, or with --pdf one-page PDFs.
// With --as-one they are PDFs printed as one file ("ALWAYSAPPEND" ticks
// "Print pdf's as one file"): the queue must get one job with every page,
// and the peer is one `qpdf --empty --pages FILES... -- OUT` and one `lp`.
#include <sys/resource.h>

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

bool g_pdf = false;
bool g_asOne = false;

std::string Document(int i) { return g_pdf ? OnePagePdf(i) : PostScriptPage("file " + std::to_string(i)); }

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
    paths.push_back(docs + "/file " + std::to_string(i) + (g_pdf ? ".pdf" : ".ps"));
    WriteFile(paths.back(), Document(i));
    expected.insert(Document(i));
  }
  const std::string settings = env.Root() + "/config/TarnwickRovadididi/";

  // The peer: lp once per file, on the same queue; or one qpdf merge and
  // one lp of its result.
  const std::size_t lpBefore = cups.Listener().JobCount();
  double cpuBefore = ChildrenCpu();
  Clock::time_point start = Clock::now();
  int lpFailures = 0;
  ProgramOptions lo;
  lo.environment = EnvironmentWithoutDisplay();
  lo.timeout = std::chrono::minutes(30);
  if (g_asOne) {
    const std::string merged = env.Path("qpdf-merged.pdf");
    std::vector<std::string> qpdf = {"qpdf", "--empty", "--pages"};
    qpdf.insert(qpdf.end(), paths.begin(), paths.end());
    qpdf.push_back("--");
    qpdf.push_back(merged);
    if (RunProgram(qpdf, lo).exitCode != 0) ++lpFailures;
    if (RunProgram({"lp", "-d", "rawq", merged}, lo).exitCode != 0) ++lpFailures;
    cups.Listener().WaitForJobs(lpBefore + 1, std::chrono::seconds(600));
  } else {
    for (const std::string& path : paths)
      if (RunProgram({"lp", "-d", "rawq", path}, lo).exitCode != 0) ++lpFailures;
    cups.Listener().WaitForJobs(lpBefore + paths.size(), std::chrono::seconds(600));
  }
  const double lp = Seconds(start);
  const double lpCpu = ChildrenCpu() - cpuBefore;

  bool ok = true;
  for (const PrintMode& mode : kPrintModes) {
    WriteFile(settings + "general_setup.ini", std::string(mode.generalSetup) + (g_asOne ? "ALWAYSAPPEND\r\n" : ""));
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
    cpuBefore = ChildrenCpu();
    start = Clock::now();
    const ProgramRun run = RunProgram(argv, o);
    const bool arrived =
        cups.Listener().WaitForJobs(before + (g_asOne ? 1 : expected.size()), std::chrono::seconds(600));
    const double program = Seconds(start);
    const double programCpu = ChildrenCpu() - cpuBefore;
    std::vector<std::string> jobs = cups.Listener().Jobs();
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(before));
    bool once = std::multiset<std::string>(jobs.begin(), jobs.end()) == expected;
    const std::string printLog = fs::exists(settings + "print.log") ? ReadFile(settings + "print.log") : "";
    bool logged = Lines(printLog) == files;
    if (g_asOne) {
      // One job with every page.
      once = false;
      if (jobs.size() == 1) {
        const std::string job = env.Path("job.pdf");
        WriteFile(job, jobs[0]);
        ProgramOptions qo;
        qo.environment = EnvironmentWithoutDisplay();
        const ProgramRun pages = RunProgram({"qpdf", "--show-npages", job}, qo);
        once = std::atoi(pages.out.c_str()) == files;
      }
      logged = Lines(printLog) > 0;
    }
    const bool ended = !run.timedOut && run.exitCode == 1;
    std::printf("%6d %s files, %s: program %8.2f s (%7.2f ms a file, CPU %7.2f s), peer %8.2f s (%7.2f ms a file, "
                "CPU %7.2f s), %.2fx %s wall, %.2fx %s CPU; ended by itself with exit code %d: %s, %s: %s, "
                "print.log lines: %d%s\n",
                files, g_asOne ? "PDF (as one)" : g_pdf ? "PDF" : "PostScript", mode.name, program, program * 1000 / files, programCpu, lp,
                lp * 1000 / files, lpCpu, program / lp, g_asOne ? "qpdf+lp" : "lp", programCpu / lpCpu,
                g_asOne ? "qpdf+lp" : "lp", run.exitCode, ended ? "yes" : "NO",
                g_asOne ? "one job with every page" : "each printed once", arrived && once ? "yes" : "NO", Lines(printLog), lpFailures ? " (some lp runs failed)" : "");
    std::fflush(stdout);
    if (!ended) std::printf("%s\n", run.out.substr(0, 2000).c_str());
    ok = ok && ended && arrived && once && logged;
  }
  fs::remove_all(docs);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  IsolatedEnv env;
  QCoreApplication app(argc, argv);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--pdf") g_pdf = true;
    else if (std::string(argv[i]) == "--as-one") g_pdf = g_asOne = true;
    else sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {300, 5000};
  PrivateCups cups(env);
  if (!cups.Start() || !cups.AddRawQueue()) {
    std::fprintf(stderr, "the private print server did not start\n");
    return 1;
  }
  const std::string settings = env.Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  bool ok = true;
  for (int n : sizes) ok = Measure(env, cups, n) && ok;
  return ok ? 0 : 1;
}
