// A benchmark program, not a test: the real program given one folder on its
// command line ("-F FOLDER -q"), which lists every file of the folder as a
// row and closes, beside `find FOLDER -type f` over the same folder, in the
// same invocation. Each figure is the wall time until the process ended and
// its peak memory (ru_maxrss), so that a listing's memory can be seen to grow
// with its rows and no faster. The files are one-page PDF documents, whose
// pages the program counts as it lists them (the default settings).
//
// A second run of the program with its debug trace on ("-D") is not timed:
// its trace names every file it added, which shows that all were listed.
//
//   bench_folder_listing [FILES...]    (10000 and 100000 unless given)
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/program_entry.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr::test;
using Clock = std::chrono::steady_clock;

namespace {

struct Timed {
  int exitCode = -1;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system
  long maxRssKb = 0;
};

// Runs argv with its output thrown away and times it until it ended.
Timed Run(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Timed t;
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return t;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return t;
  t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  t.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  t.maxRssKb = usage.ru_maxrss;
  auto secondsOf = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
  t.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  return t;
}

int CountOfLinesStarting(const std::string& path, const std::string& start) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind(start, 0) == 0;
  return n;
}

bool Measure(IsolatedEnv& env, int files) {
  const std::string folder = env.Path("folder-" + std::to_string(files));
  fs::create_directories(folder);
  for (int i = 0; i < files; ++i) {
    std::ofstream out(folder + "/file " + std::to_string(i) + ".pdf", std::ios::binary);
    out << OnePagePdf(i);
  }
  const std::vector<std::string> environment = EnvironmentWithoutDisplay();
  const std::string program = BinaryDir() + "/bin/TarnwickRovadididi";
  // Warm the page cache for both sides.
  Run({"find", folder, "-type", "f"}, environment);
  // The program's own memory with nothing to list, taken from each row's share.
  const std::string empty = env.Path("empty");
  fs::create_directories(empty);
  const Timed bare = Run({program, "-F", empty, "-q"}, environment);

  std::vector<Timed> ours, finds;
  for (int round = 0; round < 3; ++round) {
    ours.push_back(Run({program, "-F", folder, "-q"}, environment));
    finds.push_back(Run({"find", folder, "-type", "f"}, environment));
  }
  auto sorted = [](std::vector<Timed> v) {
    std::sort(v.begin(), v.end(), [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    return v;
  };
  const std::vector<Timed> o = sorted(ours), f = sorted(finds);

  // The check: one traced run, untimed.
  const std::string trace = env.Root() + "/config/TarnwickRovadididi/debug.txt";
  fs::remove(trace);
  Run({program, "-D", "-F", folder, "-q"}, environment);
  const int listed = CountOfLinesStarting(trace, "file: ");
  bool ended = true;
  for (const Timed& t : ours) ended = ended && t.exitCode >= 0;

  std::printf("%7d files: program min %7.2f s median %7.2f s (%6.3f ms a file, CPU %6.2f s, peak %7.1f MB, "
              "%5.2f KB a row above an empty list's); find min %6.3f s median %6.3f s (CPU %5.3f s, peak %5.1f MB); program/find %6.1fx; "
              "ended: %s, rows listed in the traced run: %d%s\n",
              files, o[0].seconds, o[1].seconds, o[1].seconds * 1000 / files, o[1].cpuSeconds,
              o[1].maxRssKb / 1024.0, static_cast<double>(o[1].maxRssKb - bare.maxRssKb) / files, f[0].seconds, f[1].seconds,
              f[1].cpuSeconds, f[1].maxRssKb / 1024.0, o[1].seconds / f[1].seconds, ended ? "yes" : "NO", listed,
              listed == files ? "" : " (MISSING ROWS)");
  std::fflush(stdout);
  fs::remove_all(folder);
  return ended && listed == files;
}

}  // namespace

int main(int argc, char** argv) {
  IsolatedEnv env;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000};
  fs::create_directories(env.Root() + "/config/TarnwickRovadididi/");
  std::printf("bench_folder_listing: the program's build in %s; no stubs\n", BinaryDir().c_str());
  bool ok = true;
  for (int n : sizes) ok = Measure(env, n) && ok;
  return ok ? 0 : 1;
}
