// A benchmark program, not a test: one whole monitor pass of the running
// program over a folder of new files, against `find FOLDER -type f | wc -l`
// on the same folder. The pass is the window's own: its file list, print
// engine and monitor services, with the sharing check and the print-log check
// on and a print.log of 100,000 lines (of other files) plus an error.log to
// look in. It lists every file, prints each, logs it and moves it.
//
// The spooler is a recording one that takes each job at once and reports it
// done, so no print server's own speed is measured; the time spent inside it
// is reported on its own and taken off the pass. The move step is the real
// one: its quarter-second pause comes only after a try that failed, so a
// file that moves at once costs none. The pass less the spooler's time must
// stay within twice find's time.
//
// For scale it also times two bare loops over the same new files, with none
// of the program around them: the least a pass can do that logs each file
// (one stat and one print.log line to a log kept open), and the least one can
// do that also checks, moves and move-logs each file (open, fstat, read the
// first bytes, close, the print.log line, rename, the move.log line).
//
//   bench_monitor_pass [FILES...]    (10000 and 100000 unless given)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "app/shell/timer_dispatch.h"
#include "logs/log_writers.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "monitor/monitor_services.h"
#include "monitor/profiles/monitor_setup_file.h"
#include "platform/spooler/spooler.h"
#include "printengine/moves/file_mover.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;
using monitor::ProfileKey;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kPrinter = "benchq";

void MakeFiles(const std::string& folder, int files) {
  fs::create_directories(folder);
  const std::string body = "%!PS-Adobe-3.0\nshowpage\n";
  for (int i = 0; i < files; ++i) {
    std::string path = folder + "/doc" + std::to_string(i) + ".ps";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, body.data(), body.size()) != static_cast<ssize_t>(body.size())) {
      std::perror(path.c_str());
      std::exit(1);
    }
    ::close(fd);
  }
}

// 100,000 printed files of another folder, and a few failed ones.
void WriteLogs(const std::string& settings) {
  std::string lines;
  for (int i = 0; i < 100000; ++i)
    lines += FormatPrintLogLine("2026-12-01 08:00:00", 1234, "/srv/elsewhere/printed-" + std::to_string(i) + ".ps",
                                "2026-12-01 07:59:00", "2026-12-01 07:59:00", 1, kPrinter);
  FILE* f = std::fopen((settings + "print.log").c_str(), "wb");
  std::fwrite(lines.data(), 1, lines.size(), f);
  std::fclose(f);
  lines.clear();
  for (int i = 0; i < 1000; ++i)
    lines += FormatErrorLogLine("12/01/26", "08:00:00", "/srv/elsewhere/failed-" + std::to_string(i) + ".ps", "",
                                "could not be printed", kPrinter);
  f = std::fopen((settings + "error.log").c_str(), "wb");
  std::fwrite(lines.data(), 1, lines.size(), f);
  std::fclose(f);
}

void WriteSetupIni(const std::string& path, const std::string& watched, const std::string& printed, int threshold) {
  MonitorSetup setup;
  setup.settingsFile = path;
  monitor::MonitorSetupFile file(setup);
  file.AllocMonitorProfiles();
  file.LoadSetupIni();
  setup.monitor = 1;
  setup.monitorSecs = 3600;
  setup.lastProfile = 0;
  monitor::MonitorProfiles& p = file.Profiles();
  for (int k = 0; k < monitor::kProfileKeyCount; ++k)
    p.Set(0, static_cast<ProfileKey>(k), monitor::ProfileKeyInitial(static_cast<ProfileKey>(k)));
  p.Set(0, ProfileKey::MONITORPATH, watched);
  p.Set(0, ProfileKey::MONFILETYPE, ".ps");
  p.Set(0, ProfileKey::PRINTER, kPrinter);
  p.Set(0, ProfileKey::MONMOVETODIR, printed);
  p.Set(0, ProfileKey::MONTRANSFERDELAY, "0");
  p.Set(0, ProfileKey::MONCHECK_LOG, "1");
  p.Set(0, ProfileKey::THRESHOLD, std::to_string(threshold));
  if (file.SaveSetupIni() != 0) {
    std::fprintf(stderr, "setup.ini: %s\n", file.LastError().c_str());
    std::exit(1);
  }
}

// The window as the program opens it, its monitor settings read.
std::unique_ptr<MainDialog> OpenWindow(const std::string& setupIni) {
  InstallPrinterServices();
  InstallFileListServices();
  InstallPrintEngineServices();
  InstallMonitorServices();
  auto window = std::make_unique<MainDialog>();
  MainDialog& d = *window;
  d.m_GeneralSetup.multiThreadingDisabled = 1;
  d.m_GeneralSetup.rovadididiThreadsMon = 1;
  d.m_pFileList->setColumnCount(col::kColumnCount);
  d.m_MonitorSetup.settingsFile = setupIni;
  d.m_pMonitorServices->AllocMonitorProfiles();
  if (d.m_pMonitorServices->LoadSetupIni() != 1) {
    std::fprintf(stderr, "setup.ini not read\n");
    std::exit(1);
  }
  return window;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// One queue that takes every job at once and reports it printed. It keeps the
// newest few jobs as a server keeps its history, and adds up the time spent
// in its own calls.
class RecordingSpooler final : public spooler::Spooler {
 public:
  size_t accepted = 0;
  double seconds = 0;
  // When the first job came, and the time spent in here until then: the
  // pass lists and checks the whole folder before it prints its first row.
  Clock::time_point firstJob{};
  double secondsBeforeFirstJob = 0;

  std::vector<spooler::Destination> ListDestinations() override {
    Timed t(*this);
    spooler::Destination d;
    d.name = kPrinter;
    d.state = 3;
    d.deviceUri = "file:///dev/null";
    d.isDefault = true;
    return {d};
  }
  bool PrinterExists(const std::string& name) override {
    Timed t(*this);
    return name == kPrinter;
  }
  std::string PortOf(const std::string& name) override {
    Timed t(*this);
    return name == kPrinter ? "file:///dev/null" : "";
  }
  std::string GetDefaultDestination() override {
    Timed t(*this);
    return kPrinter;
  }
  bool SetDefaultDestination(const std::string& name) override {
    Timed t(*this);
    return name == kPrinter;
  }
  spooler::Options DestinationOptions(const std::string&) override { return {}; }
  bool WriteDestinationDefaults(const std::string&, const spooler::Options&) override { return true; }
  std::vector<spooler::Bin> Bins(const std::string&) override { return {}; }
  int SubmitFile(const std::string& destination, const std::string& path, const std::string& jobName,
                 const spooler::Options&, std::string& error) override {
    return Submit(destination, path, jobName, error);
  }
  int SubmitBytes(const std::string& destination, const std::string&, const std::string& jobName,
                  const spooler::Options&, std::string& error) override {
    return Submit(destination, jobName, jobName, error);
  }
  // Accepts the job at once on the one known queue; `noted` is what the
  // program's own-job record keeps for it.
  int Submit(const std::string& destination, const std::string& noted, const std::string& jobName,
             std::string& error) {
    Timed t(*this);
    if (destination != kPrinter) {
      error = "no such queue";
      return 0;
    }
    int id = Accept(jobName);
    spooler::NoteOwnJob(destination, noted, id);
    return id;
  }
  std::vector<spooler::JobInfo> ListJobs(const std::string&, bool all) override {
    Timed t(*this);
    if (!all) return {};
    return {history_.begin(), history_.end()};
  }
  bool SetJobPriority(const std::string&, int, int) override { return true; }
  std::vector<std::string> PrinterStateReasons(const std::string&) override { return {"none"}; }

 private:
  struct Timed {
    RecordingSpooler& s;
    Clock::time_point start = Clock::now();
    explicit Timed(RecordingSpooler& spooler) : s(spooler) {}
    ~Timed() { s.seconds += Seconds(start); }
  };
  int Accept(const std::string& jobName) {
    spooler::JobInfo job;
    job.id = nextId_++;
    job.name = jobName;
    job.state = 9;
    job.pages = 1;
    job.pagesPrinted = 1;
    job.created = std::time(nullptr);
    history_.push_back(job);
    if (history_.size() > 16) history_.pop_front();
    if (accepted++ == 0) {
      firstJob = Clock::now();
      secondsBeforeFirstJob = seconds;
    }
    return job.id;
  }
  std::deque<spooler::JobInfo> history_;
  int nextId_ = 1;
};

int FilesIn(const std::string& folder) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
  return n;
}

// The bare loops: the folder's new files are listed, then each is handled
// with only the system calls named above. Returns the seconds of the loop.
double BareLoop(const std::string& folder, const std::string& logs, const std::string& movedTo, bool checkAndMove) {
  fs::create_directories(movedTo);
  const int printLog = ::open((logs + "/bare-print.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int moveLog = ::open((logs + "/bare-move.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (printLog < 0 || moveLog < 0) {
    std::perror("bare logs");
    std::exit(1);
  }
  bool failed = false;
  auto start = Clock::now();
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (checkAndMove) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
      char head[4];
      failed |= fd < 0 || ::fstat(fd, &st) != 0 || ::read(fd, head, sizeof head) < 0;
      if (fd >= 0) ::close(fd);
    } else {
      failed |= ::stat(path.c_str(), &st) != 0;
    }
    const std::string line = FormatPrintLogLine("2026-12-01 08:00:00", st.st_size, path, "2026-12-01 07:59:00",
                                                "2026-12-01 07:59:00", 1, kPrinter);
    failed |= ::write(printLog, line.data(), line.size()) != static_cast<ssize_t>(line.size());
    if (!checkAndMove) continue;
    const std::string target = movedTo + "/" + name;
    failed |= ::rename(path.c_str(), target.c_str()) != 0;
    const std::string moved = FormatMoveLogLine("12/01/26", "08:00:00", st.st_size, path, target,
                                                "12/01/26 07:59:00", "12/01/26 07:59:00", 1);
    failed |= ::write(moveLog, moved.data(), moved.size()) != static_cast<ssize_t>(moved.size());
  }
  const double seconds = Seconds(start);
  ::close(printLog);
  ::close(moveLog);
  if (failed || names.empty()) {
    std::fprintf(stderr, "the bare loop over %s failed\n", folder.c_str());
    std::exit(1);
  }
  return seconds;
}

struct PassTimes {
  double pass = 0;
  double spooler = 0;
  double scan = 0;  // listing and checking the folder, less spooler time
  double Own() const { return pass - spooler; }
};

// False when the pass less its spooler time took more than twice find's time,
// or did not print and move every file.
bool Measure(test::IsolatedEnv& env, int files) {
  const std::string watched = env.Work() + "/in-" + std::to_string(files);
  const std::string printed = env.Work() + "/printed-" + std::to_string(files);
  const std::string setupIni = env.Work() + "/setup-" + std::to_string(files) + ".ini";
  MakeFiles(watched, files);

  const std::string command = "find '" + watched + "' -type f | wc -l > /dev/null";
  int findStatus = 0;
  double find = 1e9;
  std::system(command.c_str());  // warm-up
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    findStatus |= std::system(command.c_str());
    find = std::min(find, Seconds(start));
  }

  // Each run starts from the same state: the new files, the same logs.
  const int runs = files >= 50000 ? 1 : 3;
  PassTimes best;
  bool allDone = true;
  for (int run = 0; run < runs; ++run) {
    if (run > 0) MakeFiles(watched, files);
    fs::remove_all(printed);
    fs::create_directories(printed);
    WriteLogs(g_SettingsPath);
    WriteSetupIni(setupIni, watched, printed, 0);
    RecordingSpooler queue;
    spooler::SetSystemSpooler(&queue);
    PassTimes t;
    {
      auto window = OpenWindow(setupIni);
      PrintEngineParts* parts = WindowEngineParts(*window);
      if (!parts) {
        std::fprintf(stderr, "the window has no print engine\n");
        std::exit(1);
      }
      auto start = Clock::now();
      window->Timers().OnTimer(2);
      t.pass = Seconds(start);
      t.spooler = queue.seconds;
      if (queue.accepted > 0)
        t.scan = std::chrono::duration<double>(queue.firstJob - start).count() - queue.secondsBeforeFirstJob;
      window.reset();
    }
    spooler::SetSystemSpooler(nullptr);
    const int moved = FilesIn(printed);
    const bool done = queue.accepted == static_cast<size_t>(files) && moved == files && FilesIn(watched) == 0;
    if (!done)
      std::printf("  ** run %d printed %zu and moved %d of %d files **\n", run + 1, queue.accepted, moved, files);
    allDone = allDone && done;
    if (run == 0 || t.Own() < best.Own()) best = t;
  }
  // The bare loops, best of the same number of runs, each on new files.
  double bareLog = 1e9, bareMove = 1e9;
  for (int run = 0; run < runs; ++run) {
    MakeFiles(watched, files);
    bareLog = std::min(bareLog, BareLoop(watched, env.Work(), printed, false));
    bareMove = std::min(bareMove, BareLoop(watched, env.Work(), printed, true));
    fs::remove_all(printed);
  }
  fs::remove(env.Work() + "/bare-print.log");
  fs::remove(env.Work() + "/bare-move.log");
  fs::remove_all(watched);
  fs::remove_all(printed);

  const bool within = best.Own() <= 2 * find;
  std::printf("files: %d\n", files);
  std::printf("  find -type f | wc -l:           %8.3f s%s\n", find, findStatus == 0 ? "" : " (find failed)");
  std::printf("  whole pass (best of %d):         %8.3f s\n", runs, best.pass);
  std::printf("  of it in the stubbed spooler:   %8.3f s\n", best.spooler);
  std::printf("  pass less spooler:              %8.3f s, %.2f times find, %.1f us a file%s\n", best.Own(),
              best.Own() / find, 1e6 * best.Own() / files, within ? "" : "  ** more than twice find **");
  std::printf("    listing and checks (to the first job): %8.3f s, %.2f times find, %.1f us a file\n", best.scan,
              best.scan / find, 1e6 * best.scan / files);
  std::printf("    printing, logging and moving:          %8.3f s, %.1f us a file\n", best.Own() - best.scan,
              1e6 * (best.Own() - best.scan) / files);
  std::printf("  bare loop, stat and log each file:        %8.3f s, %.2f times find, %.1f us a file\n", bareLog,
              bareLog / find, 1e6 * bareLog / files);
  std::printf("  bare loop, check, log, move and log each: %8.3f s, %.2f times find, %.1f us a file\n", bareMove,
              bareMove / find, 1e6 * bareMove / files);
  std::fflush(stdout);
  return within && allDone && findStatus == 0;
}

}  // namespace

int main(int argc, char** argv) {
  test::IsolatedEnv env;
  QApplication app(argc, argv);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000};
  for (int n : sizes)
    if (n < 1) {
      std::fprintf(stderr, "FILES must be at least 1\n");
      return 2;
    }

  g_PrintWorkerMode = 0;
  g_MonitorWorkerMode = 0;
  g_ServiceMode = 1;  // no message boxes
  g_SettingsPath = env.Settings();
  fs::create_directories(env.Settings());
  fs::create_directories(env.Work());

  bool ok = true;
  for (int n : sizes) ok = Measure(env, n) && ok;
  return ok ? 0 : 1;
}
