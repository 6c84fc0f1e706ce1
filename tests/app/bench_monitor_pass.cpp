// A benchmark program, not a test: the monitor pass of the running program
// over a folder of new files, against `find FOLDER -type f | wc -l` on the
// same folder. The pass is the window's own: its file list, print engine and
// monitor services, with the sharing check and the print-log check on and a
// print.log of 100,000 lines (of other files) plus an error.log to look in.
// Jobs go to a private CUPS scheduler's raw queue, whose listener stores them.
//
// Two figures per folder size:
//  - the pass up to its print run: a threshold above the folder's count
//    makes the pass list every file and then wait for more (best of three);
//  - one whole pass that prints every file to that queue and moves it; what it takes beyond the first figure is the print run. Only with
//    --whole: the print run's own waits make it last about a second a file.
// The pass up to its print run must stay within twice find's time.
//
//   bench_monitor_pass [--whole] [FILES...]    (10000 and 100000 unless given)
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/services.h"
#include "app/shell/timer_dispatch.h"
#include "app/support/log_writers.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "monitor/monitor_services.h"
#include "monitor/profiles/monitor_setup_file.h"
#include "platform/spooler/spooler.h"
#include "printers/main_printer_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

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
  Services().printers = [](MainDialog& d) -> std::unique_ptr<PrinterServices> {
    return std::make_unique<printers::MainPrinterServices>(d.m_PrinterSettings);
  };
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

double BestOf(int runs, const auto& fn) {
  double best = 1e9;
  fn();  // warm-up
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    fn();
    best = std::min(best, Seconds(start));
  }
  return best;
}

int FilesIn(const std::string& folder) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
  return n;
}

// False when the pass up to its print run took more than twice find's time.
bool Measure(test::IsolatedEnv& env, test::PrivateCups& cups, int files, bool wholePass) {
  const std::string watched = env.Work() + "/in-" + std::to_string(files);
  const std::string printed = env.Work() + "/printed-" + std::to_string(files);
  fs::create_directories(printed);
  MakeFiles(watched, files);
  const std::string setupIni = env.Work() + "/setup-" + std::to_string(files) + ".ini";

  const std::string command = "find '" + watched + "' -type f | wc -l > /dev/null";
  int findStatus = 0;
  const double find = BestOf(3, [&] { findStatus = std::system(command.c_str()); });

  // Up to the print run: every file listed, none printed.
  WriteSetupIni(setupIni, watched, printed, -(files + 1));
  double upToPrint = 0;
  {
    auto window = OpenWindow(setupIni);
    upToPrint = BestOf(3, [&] { window->Timers().OnTimer(2); });
    window.reset();
  }
  const size_t jobsBefore = cups.Listener().JobCount();
  const bool untouched = FilesIn(watched) == files && jobsBefore == 0;
  const bool within = upToPrint <= 2 * find;
  std::printf("files: %d\n", files);
  std::printf("  find -type f | wc -l:                %8.3f s%s\n", find, findStatus == 0 ? "" : " (find failed)");
  std::printf("  monitor pass up to its print run:    %8.3f s, %.2f times find%s\n", upToPrint, upToPrint / find,
              within ? "" : "  ** more than twice find **");
  if (!untouched) std::printf("  ** the listing pass printed or moved files **\n");
  std::fflush(stdout);

  // One whole pass: every file printed and moved.
  WriteSetupIni(setupIni, watched, printed, 0);
  double whole = 0;
  if (wholePass) {
    auto window = OpenWindow(setupIni);
    auto start = Clock::now();
    window->Timers().OnTimer(2);
    whole = Seconds(start);
    window.reset();
  }
  const size_t jobs = cups.Listener().JobCount() - jobsBefore;
  const int moved = FilesIn(printed);
  fs::remove_all(watched);
  fs::remove_all(printed);

  if (wholePass)
    std::printf("  whole pass, printing to the queue:   %8.3f s (print run %.3f s, %.2f ms a file), jobs %zu, moved %d\n",
                whole, whole - upToPrint, 1000 * (whole - upToPrint) / files, jobs, moved);
  std::fflush(stdout);
  return within && untouched && findStatus == 0;
}

}  // namespace

int main(int argc, char** argv) {
  test::IsolatedEnv env;
  QApplication app(argc, argv);
  std::vector<int> sizes;
  bool wholeAlways = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--whole") wholeAlways = true;
    else sizes.push_back(std::atoi(argv[i]));
  }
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
  WriteLogs(env.Settings());
  test::PrivateCups cups(env);
  auto started = cups.Start();
  if (!started || !cups.AddRawQueue(kPrinter) || !spooler::SystemSpooler().SetDefaultDestination(kPrinter)) {
    std::fprintf(stderr, "the private print server did not start: %s\n", started.message());
    return 1;
  }

  bool ok = true;
  for (int n : sizes) ok = Measure(env, cups, n, wholeAlways) && ok;
  return ok ? 0 : 1;
}
