// A benchmark program, not a test: what the print engine adds to each row on
// top of the print server, against a CUPS scheduler of its own on 127.0.0.1
// with a raw socket queue.
//
//   bench_spool_road [--instant] [ROWS...]      (50 500 unless given)
//
// The queue's device is a socket listener, whose backend the scheduler runs
// for each job, so a long list keeps the scheduler busy and every request
// slower (a row through the shell makes several, a bare send one); with
// --instant the queue's jobs complete as soon as they are in (no backend),
// which shows the engine's own part alone.
//
// For each ROWS: a list of ROWS raw rows (Print Direct: the method chooser's
// raw send) and a list of ROWS shell rows (the "print" association, which
// hands the file to the print server and confirms its job in the spool wait)
// are printed by the window's pass in one process; the same files are sent
// with bare libcups calls, one after the other. Printed: the wall time of
// each, and the engine's own time per row (pass minus bare, over ROWS). The
// per-row figure should not grow with ROWS, nor with the server's job
// history, which grows by 3 x ROWS jobs each round.
#include <cups/cups.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/spooler/spooler.h"
#include "printengine/run_state.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

using namespace tkr;
using Clock = std::chrono::steady_clock;

namespace {

const char* g_queue = "rawq";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<std::string> MakeFiles(const std::string& docs, const std::string& tag, int rows) {
  std::vector<std::string> files;
  for (int i = 0; i < rows; ++i) {
    files.push_back(docs + tag + std::to_string(i) + ".ps");
    test::WriteFile(files.back(), "%!PS\n% " + tag + std::to_string(i) + "\nshowpage\n");
  }
  return files;
}

// The files sent one after the other with bare libcups; wall time in ms.
double Bare(const std::vector<std::string>& files, bool raw) {
  cups_option_t* options = nullptr;
  int n = raw ? cupsAddOption("raw", "true", 0, &options) : 0;
  const auto t0 = Clock::now();
  for (const std::string& file : files)
    if (cupsPrintFile(g_queue, file.c_str(), "bare", n, options) <= 0) {
      std::fprintf(stderr, "bare send failed: %s\n", cupsLastErrorString());
      std::exit(1);
    }
  const double ms = Ms(Clock::now() - t0);
  cupsFreeOptions(n, options);
  return ms;
}

// One pass over the files in one process, raw or through the shell
// association; wall time in ms, every row must end Done.
double Pass(const std::vector<std::string>& files, bool raw) {
  auto dlg = std::make_unique<MainDialog>();
  dlg->m_GeneralSetup.multiThreadingDisabled = 1;
  for (const std::string& file : files) {
    InsertColumns c;
    c.printDirect = raw ? "1" : "0";
    c.printerUsed = g_queue;
    if (dlg->m_pFileListServices->InsertItemsIntoList(file, 1, c) < 0) {
      std::fprintf(stderr, "row %s not added\n", file.c_str());
      std::exit(1);
    }
  }
  const auto t0 = Clock::now();
  dlg->m_pPrintEngineServices->ManualPrint();
  const double ms = Ms(Clock::now() - t0);
  ColorListCtrl& list = *dlg->m_pFileList;
  int done = 0;
  std::string other;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    const std::string status = list.GetItemText(row, col::kStatus);
    if (status == "Done") ++done;
    else if (other.empty()) other = status;
  }
  if (done != static_cast<int>(files.size())) {
    std::fprintf(stderr, "%s rows: only %d of %zu Done (%s)\n", raw ? "raw" : "shell", done, files.size(),
                 other.c_str());
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  bool instant = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--instant") instant = true;
    else counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {50, 500};
  for (int n : counts)
    if (n < 1) {
      std::fprintf(stderr, "usage: %s [--instant] [ROWS...]\n", argv[0]);
      return 2;
    }
  test::IsolatedEnv env;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
  test::PrivateCups cups(env);
  auto started = cups.Start();
  if (instant) g_queue = "instantq";
  if (!started || !(instant ? cups.AddHistoryQueue(g_queue) : cups.AddRawQueue(g_queue)) ||
      !spooler::SystemSpooler().SetDefaultDestination(g_queue)) {
    std::fprintf(stderr, "the private print server did not start: %s\n", started.message());
    return 1;
  }
  const std::string docs = env.Work() + "/docs/";
  std::filesystem::create_directories(docs);

  InstallPrinterServices();
  InstallFileListServices();
  InstallPrintEngineServices();

  std::printf("queue: %s\n%-6s %-6s %10s %10s %14s\n", instant ? "jobs complete at once" : "raw socket listener",
              "rows", "path", "pass ms", "bare ms", "engine ms/row");
  int round = 0;
  for (int rows : counts) {
    for (bool raw : {true, false}) {
      const std::string tag = std::string(raw ? "raw" : "shell") + std::to_string(round++) + "_";
      const std::vector<std::string> passFiles = MakeFiles(docs, tag + "p", rows);
      const std::vector<std::string> bareFiles = MakeFiles(docs, tag + "b", rows);
      g_multiThreadingDisable = 1;
      const double pass = Pass(passFiles, raw);
      const double bare = Bare(bareFiles, raw);
      std::printf("%-6d %-6s %10.0f %10.0f %14.1f\n", rows, raw ? "raw" : "shell", pass, bare, (pass - bare) / rows);
      std::fflush(stdout);
    }
  }
  return 0;
}
