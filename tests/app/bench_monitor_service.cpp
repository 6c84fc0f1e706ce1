// A benchmark program, not a test: the real program run unattended ("-FS")
// with a monitored folder, given many small new PostScript files at once,
// timed from the moment they are all in the folder until the last has been
// moved and its job has reached the queue; beside a shell loop of
// `lp -d rawq FILE` and `mv FILE DONE/` per file, on the same number of
// files, in the same invocation. Both print to a raw queue of a private CUPS
// scheduler whose device hands every job to a listener; nothing is stubbed.
// The program runs with its default settings (print and monitor workers
// included) and a profile that prints every file of the folder to the raw
// queue and moves it.
//
// The profile's transfer delay (how long a file's size must hold before it
// is printed) is 0 unless --delay=SECONDS is given: the pass waits it out
// for each file in turn, so with the monitor tests' one second 1,000 files
// take more than 1,000 s whatever else the pass does.
//
//   bench_monitor_service [--delay=SECONDS] [FILES...]    (1000 unless given)
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "monitor/profiles/monitor_profiles.h"
#include "platform/process/process.h"
#include "tests/app/probe_support.h"
#include "tests/app/program_entry.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using namespace tkr::test;
using tkr::monitor::ProfileKey;
using Clock = std::chrono::steady_clock;

namespace {

std::size_t Entries(const std::string& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
  return n;
}

// Small documents written into `staging`, then renamed into `into` one
// after the other: the folder gets them all within a few milliseconds.
void DropFiles(const std::string& staging, const std::string& into, int files, const std::string& tag) {
  fs::create_directories(staging);
  for (int i = 0; i < files; ++i)
    WriteFile(staging + "/" + tag + std::to_string(i) + ".ps", PostScriptPage(tag + " " + std::to_string(i)));
  for (int i = 0; i < files; ++i) {
    const std::string name = "/" + tag + std::to_string(i) + ".ps";
    fs::rename(staging + name, into + name);
  }
}

int g_delay = 0;

void WriteSetup(const std::string& settings, const std::string& watched, const std::string& printed) {
  std::map<ProfileKey, std::string> values = {{ProfileKey::MONCHECK_LOG, "0"},
                                              {ProfileKey::MONITORPATH, watched},
                                              {ProfileKey::PRINTER, "rawq"},
                                              {ProfileKey::MONMOVETODIR, printed},
                                              {ProfileKey::SORTON, "Filename Alphabetically"},
                                              {ProfileKey::MONFILETYPE, ""},
                                              {ProfileKey::MONTRANSFERDELAY, std::to_string(g_delay)},
                                              {ProfileKey::REPEATCOPIES, "1"}};
  std::string text = "SOUND;0\r\nMONITOR;1\r\nMONITORSECS;2\r\n";
  for (int k = 0; k < tkr::monitor::kProfileKeyCount; ++k) {
    auto key = static_cast<ProfileKey>(k);
    auto given = values.find(key);
    text += std::string(tkr::monitor::ProfileKeyName(key)) + ";0;" + (given == values.end() ? "" : given->second) +
            "\r\n";
  }
  WriteFile(settings + "setup.ini", text);
}

bool Measure(IsolatedEnv& env, PrivateCups& cups, int files) {
  const std::string tag = "f" + std::to_string(files) + "-";
  // The peer: one shell loop, lp and mv per file.
  const std::string peerIn = env.Path("peer-in-" + tag), peerDone = env.Path("peer-done-" + tag);
  fs::create_directories(peerIn);
  fs::create_directories(peerDone);
  DropFiles(env.Path("peer-staging-" + tag), peerIn, files, tag);
  std::size_t before = cups.Listener().JobCount();
  double cpuBefore = ChildrenCpu();
  Clock::time_point start = Clock::now();
  ProgramOptions lo;
  lo.environment = EnvironmentWithoutDisplay();
  lo.timeout = std::chrono::hours(1);
  const ProgramRun loop = RunProgram(
      {"/bin/sh", "-c", "for f in \"$1\"/*; do lp -d rawq \"$f\" >/dev/null && mv \"$f\" \"$2\"/ || exit 1; done", "sh",
       peerIn, peerDone},
      lo);
  const bool peerArrived = cups.Listener().WaitForJobs(before + files, std::chrono::seconds(600));
  const double peer = Seconds(start);
  const double peerCpu = ChildrenCpu() - cpuBefore;
  const bool peerOk = loop.exitCode == 0 && peerArrived && Entries(peerDone) == static_cast<std::size_t>(files);

  // The program: "-FS", a folder it watches, the files dropped at once.
  const std::string settings = env.Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  const std::string in = env.Path("in-" + tag), printed = env.Path("printed-" + tag);
  fs::create_directories(in);
  fs::create_directories(printed);
  WriteSetup(settings, in, printed);
  fs::create_directories(env.Path("elsewhere"));
  tkr::process::Child program;
  tkr::process::SpawnRequest r;
  r.executable = BinaryDir() + "/bin/TarnwickRovadididi";
  r.argv = {r.executable, "-FS"};
  r.workingFolder = env.Path("elsewhere");
  r.kind = tkr::process::ChildKind::OwnWorker;
  std::string error;
  if (!program.Start(r, &error) || !WaitForInstanceSocket(program.Pid(), 120)) {
    std::fprintf(stderr, "the program did not start: %s\n", error.c_str());
    return false;
  }
  before = cups.Listener().JobCount();
  DropFiles(env.Path("staging-" + tag), in, files, tag);
  start = Clock::now();
  const auto limit = start + std::chrono::minutes(30);
  while ((Entries(printed) < static_cast<std::size_t>(files) || cups.Listener().JobCount() < before + files) &&
         Clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double took = Seconds(start);
  const std::size_t moved = Entries(printed), jobs = cups.Listener().JobCount() - before;
  cpuBefore = ChildrenCpu();
  ::kill(program.Pid(), SIGTERM);
  const tkr::process::Status end = program.Wait();
  // The program's CPU, its workers' included, reaches this process once it
  // has been waited for; it was started after the peer's was counted.
  const double programCpu = ChildrenCpu() - cpuBefore;
  const bool ok = moved == static_cast<std::size_t>(files) && jobs == static_cast<std::size_t>(files);
  std::printf("%6d files, transfer delay %d s: \"-FS\" program %8.2f s until the last was moved (%6.2f ms a file, CPU %7.2f s); "
              "lp + mv loop %8.2f s (%6.2f ms a file, CPU %7.2f s); %.2fx the loop's time, goal 0.5x or less; "
              "moved %zu, jobs %zu: %s; loop: %s; program ended: %s\n",
              files, g_delay, took, took * 1000 / files, programCpu, peer, peer * 1000 / files, peerCpu, took / peer,
              moved, jobs, ok ? "every file once" : "WRONG", peerOk ? "ok" : "FAILED",
              end.state == tkr::process::State::Exited ? "in order" : end.detail.c_str());
  std::fflush(stdout);
  return ok && peerOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--delay=", 0) == 0) g_delay = std::atoi(arg.c_str() + 8);
    else counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {1000};
  bool ok = true;
  for (int files : counts) {
    IsolatedEnv env;
    PrivateCups cups(env);
    if (!cups.Start() || !cups.AddRawQueue()) {
      std::fprintf(stderr, "the private CUPS scheduler did not start\n");
      return 2;
    }
    ok = Measure(env, cups, files) && ok;
  }
  return ok ? 0 : 1;
}
