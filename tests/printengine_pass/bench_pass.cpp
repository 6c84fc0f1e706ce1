// A benchmark program, not a test: a print pass of N rows (1000 unless
// given) whose print step submits each file with libcups to the queue named
// on the command line, against bare libcups submissions of the same files.
// It prints both times, the difference per row, and the pass's own time per
// row outside the submissions. Any deliberate wait of the pass runs on the
// pass's own clock and costs no time here; its length on that clock is
// reported apart (none is expected).
//
//   bench_pass QUEUE [ROWS]
//
// CUPS_SERVER chooses the scheduler as for any CUPS client. 2 x ROWS jobs are
// submitted: the scheduler's MaxJobs must allow them (cupsctl MaxJobs=0).
#include <cups/cups.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mode_flags.h"
#include "platform/core/paths.h"
#include "settings/general_setup.h"
#include "tests/printengine_pass/recording_pass.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The job id, or 0; the first failure's reason is printed (a scheduler's
// job limit, MaxJobs, shows here).
int Submit(const std::string& queue, const std::string& path) {
  static bool told = false;
  int id = cupsPrintFile(queue.c_str(), path.c_str(), tkr::BareFileName(path).c_str(), 0, nullptr);
  if (id <= 0 && !told) {
    told = true;
    std::fprintf(stderr, "submission failed: %s\n", cupsLastErrorString());
  }
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s QUEUE [ROWS]\n", argv[0]);
    return 2;
  }
  const std::string queue = argv[1];
  const int rows = argc > 2 ? std::atoi(argv[2]) : 1000;
  if (rows < 1) {
    std::fprintf(stderr, "ROWS must be at least 1\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  std::string folder = tkr::paths::PrivateWorkFolder() + "bench-pass-XXXXXX";
  std::vector<char> buf(folder.begin(), folder.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  folder = std::string(buf.data()) + "/";
  tkr::g_SettingsPath = folder;

  std::vector<std::string> files;
  for (int i = 0; i < rows; ++i) {
    std::string path = folder + "doc" + std::to_string(i) + ".ps";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      std::perror(path.c_str());
      return 1;
    }
    std::fprintf(f, "%%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont\n72 720 moveto (row %d) show\nshowpage\n",
                 i);
    std::fclose(f);
    files.push_back(path);
  }

  // Bare submissions.
  int bareFailed = 0;
  auto t0 = Clock::now();
  for (const auto& path : files) bareFailed += Submit(queue, path) <= 0;
  double bare = Seconds(Clock::now() - t0);

  // The pass over a list of the same files.
  tkr::test::FakeSpooler spooler;
  spooler.Add(queue);
  spooler.defaultName = queue;
  tkr::ColorListCtrl list;
  list.setColumnCount(tkr::col::kColumnCount);
  tkr::GeneralSetup settings;
  settings.multiThreadingDisabled = 1;
  tkr::PrintRunState state;
  tkr::test::RecordingHost host(spooler);
  host.Printer().CopyDefaultMfcPrinter2();
  tkr::test::RecordingSteps steps(state, list);
  int passFailed = 0;
  Clock::duration inSubmit{};
  steps.inside["PrintRowByMethod"] = [&](int) {
    auto s0 = Clock::now();
    passFailed += Submit(queue, state.printFilename) <= 0;
    inSubmit += Clock::now() - s0;
  };
  for (const auto& path : files) {
    int row = list.InsertItem(list.GetItemCount(), "Yes");
    list.SetItemText(row, tkr::col::kFilename, path);
    list.SetItemText(row, tkr::col::kStatus, "Ready.");
    list.SetItemText(row, tkr::col::kPages, "1");
  }
  tkr::PrintPass pass(tkr::PassParts{list, settings, state, host, steps});
  t0 = Clock::now();
  pass.ManualPrint();
  double passTime = Seconds(Clock::now() - t0);

  std::printf("rows: %d, queue: %s\n", rows, queue.c_str());
  std::printf("bare libcups: %.3f s, %.3f ms per row, %d failed\n", bare, bare * 1000 / rows, bareFailed);
  std::printf("print pass:   %.3f s, %.3f ms per row, %d failed\n", passTime, passTime * 1000 / rows, passFailed);
  std::printf("overhead per row against bare: %.3f ms\n", (passTime - bare) * 1000 / rows);
  // The scheduler slows down as its queue fills, so the comparison above
  // depends on which run goes first; the pass's own time per row, outside
  // its submissions, does not.
  std::printf("pass time outside the submissions: %.3f ms per row\n",
              (passTime - Seconds(inSubmit)) * 1000 / rows);
  std::printf("deliberate waits on the pass clock (not spent here): %.1f s\n", host.sleptMs / 1000.0);

  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return bareFailed || passFailed ? 1 : 0;
}
