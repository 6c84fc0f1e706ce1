// A benchmark program, not a test: what print workers cost and gain, against
// a CUPS scheduler of its own on 127.0.0.1 with two raw queues.
//
//   bench_workers [ROWS] [STARTS]
//
// 1. A worker's start-to-first-job time: STARTS times (10 unless given) one
//    worker is started through the slot table for one raw file, and the time
//    from the start call to the job's first and last byte at the queue's
//    device is taken; the same file sent by this process gives the same two
//    moments (the print server's own part of each time); a worker started
//    with nothing to print shows its start-up and close alone.
// 2. A list of ROWS raw rows (40 unless given) over both queues, printed by
//    the window's pass with ROVADIDIDITHREADS 4, then the same list with
//    single-process printing: wall time of each pass, until every row is
//    Done.
//
// Run it from the build's bin folder: the workers are the program beside it.
#include <cups/cups.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/argument_table.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/core/paths.h"
#include "platform/spooler/spooler.h"
#include "printengine/run_state.h"
#include "printengine/workers/print_workers.h"
#include "printengine/workers/worker_command_line.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

using namespace tkr;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class QuietHost : public PrintWorkersHost {
 public:
  void Trace(const std::string&) override {}
  std::string RowText(int, int) override { return {}; }
  std::uint64_t RowKey(int row) override { return static_cast<std::uint64_t>(row) + 1; }
  int RowOfKey(std::uint64_t key) override { return static_cast<int>(key) - 1; }
  void SetRowStatus(int, const std::string& status) override { last = status; }
  void StopOnErrorCheck(int) override {}
  std::string PrintErrorText(int error) override { return "error " + std::to_string(error); }
  void WorkerRowEnded(int, int, bool, const std::string&) override {}
  void PumpMessages() override {}
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::optional<bool> PrintWorkerProcessFound() override { return std::nullopt; }
  std::string last;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// When the job that began as job number `index` at the queue's device got
// its first and its last byte, after waiting for that last byte.
struct JobMoments {
  Clock::time_point first, last;
};
JobMoments WaitForJob(test::PrivateCups& cups, size_t index, const char* who) {
  if (!cups.Listener().WaitForJobs(index + 1, std::chrono::seconds(30))) {
    std::fprintf(stderr, "no job from %s\n", who);
    std::exit(1);
  }
  return {cups.Listener().FirstByteTimes().at(index), cups.Listener().LastByteTimes().at(index)};
}

struct Figures {
  std::vector<double> toFirst, toLast, toEnd;
};

void PrintFigures(const char* what, const std::vector<double>& v) {
  std::printf("  %-42s median %4.0f ms, best %4.0f ms\n", what, Median(v), *std::min_element(v.begin(), v.end()));
}

// The start-to-first-job time of STARTS workers, one after the other, beside
// the same file sent by this process: the difference is the worker's own cost.
// A job's arrival is taken as its first byte at the queue's device (the
// scheduler has accepted it and started its backend); the print server's part
// up to that byte is what the one-process figure shows.
void WorkerStarts(test::PrivateCups& cups, const std::string& docs, int starts) {
  PrintRunState run;
  run.g_multiUseThreads = 1;
  QuietHost host;
  PrintWorkers workers(run, host, ProgramWorkerLaunch(paths::InstallFolder() + "TarnwickRovadididi"));
  workers.QueueInitThreads();
  Figures worker, here;
  std::vector<double> bare, endAfterFirst;
  for (int i = 0; i < starts; ++i) {
    const std::string file = docs + "start" + std::to_string(i) + ".ps";
    test::WriteFile(file, "%!PS\n% start " + std::to_string(i) + "\nshowpage\n");
    WorkerRowValues row;
    row.printerUsed = "rawq";
    row.printDirect = 1;
    row.file = file;
    const size_t before = cups.Listener().JobCount();
    const auto t0 = Clock::now();
    if (workers.ProcessFile(BuildWorkerCommand(WorkerCommandKind::DirectPrint, {}, row), 0) < 0) {
      std::fprintf(stderr, "the worker did not start: %s\n", host.last.c_str());
      std::exit(1);
    }
    const JobMoments job = WaitForJob(cups, before, "a worker");
    workers.WaitUntilPrintWorkersDone();
    worker.toEnd.push_back(Ms(Clock::now() - t0));
    worker.toFirst.push_back(Ms(job.first - t0));
    worker.toLast.push_back(Ms(job.last - t0));
    endAfterFirst.push_back(worker.toEnd.back() - worker.toFirst.back());
    if (host.last != "Done") std::fprintf(stderr, "worker %d ended: %s\n", i, host.last.c_str());

    // The same kind of file sent by this process, as a row printed here is.
    const std::string own = docs + "here" + std::to_string(i) + ".ps";
    test::WriteFile(own, "%!PS\n% here " + std::to_string(i) + "\nshowpage\n");
    const size_t ownBefore = cups.Listener().JobCount();
    const auto t1 = Clock::now();
    cupsPrintFile("rawq", own.c_str(), "here", 0, nullptr);
    const JobMoments ownJob = WaitForJob(cups, ownBefore, "this process");
    here.toFirst.push_back(Ms(ownJob.first - t1));
    here.toLast.push_back(Ms(ownJob.last - t1));

    // A worker with nothing to print: its start-up and close alone.
    const auto t2 = Clock::now();
    if (workers.ProcessFile(WorkerCommand{{"-THREAD", "-s", "-S", "-W2", "-q"}}, 0) < 0) std::exit(1);
    workers.WaitUntilPrintWorkersDone();
    bare.push_back(Ms(Clock::now() - t2));
  }
  std::printf("%d worker starts, one raw file each:\n", starts);
  PrintFigures("worker start to the job's first byte:", worker.toFirst);
  PrintFigures("worker start to the job's last byte:", worker.toLast);
  PrintFigures("worker start to its end:", worker.toEnd);
  // Seen by polling the slots, at most every 100 ms: an upper bound.
  PrintFigures("worker end after its job's first byte:", endAfterFirst);
  PrintFigures("same file sent here, to its first byte:", here.toFirst);
  PrintFigures("same file sent here, to its last byte:", here.toLast);
  PrintFigures("worker with nothing to print, to its end:", bare);
  std::printf("  the worker's own part (medians, first byte): %.0f ms\n", Median(worker.toFirst) - Median(here.toFirst));
}

// One pass over ROWS raw rows; returns its wall time in ms.
double Pass(const std::string& docs, int rows, bool withWorkers, const std::string& tag) {
  auto dlg = std::make_unique<MainDialog>();
  dlg->m_GeneralSetup.multiThreadingDisabled = withWorkers ? 0 : 1;
  dlg->m_GeneralSetup.rovadididiThreads = 4;
  for (int i = 0; i < rows; ++i) {
    const std::string name = docs + tag + std::to_string(i) + ".ps";
    test::WriteFile(name, "%!PS\n% " + tag + std::to_string(i) + "\nshowpage\n");
    InsertColumns c;
    c.printDirect = "1";
    c.printerUsed = i % 2 ? "rawq2" : "rawq";
    if (dlg->m_pFileListServices->InsertItemsIntoList(name, 1, c) < 0) {
      std::fprintf(stderr, "row %s not added\n", name.c_str());
      std::exit(1);
    }
  }
  const auto t0 = Clock::now();
  dlg->m_pPrintEngineServices->ManualPrint();
  const double ms = Ms(Clock::now() - t0);
  ColorListCtrl& list = *dlg->m_pFileList;
  int done = 0;
  for (int row = 0; row < list.GetItemCount(); ++row) done += list.GetItemText(row, col::kStatus) == "Done";
  if (done != rows) std::fprintf(stderr, "%s: only %d of %d rows Done\n", tag.c_str(), done, rows);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 40;
  const int starts = argc > 2 ? std::atoi(argv[2]) : 10;
  if (rows < 1 || starts < 1) {
    std::fprintf(stderr, "usage: %s [ROWS] [STARTS]\n", argv[0]);
    return 2;
  }
  test::IsolatedEnv env;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
  test::PrivateCups cups(env);
  auto started = cups.Start();
  if (!started || !cups.AddRawQueue("rawq") || !cups.AddRawQueue("rawq2") ||
      !spooler::SystemSpooler().SetDefaultDestination("rawq")) {
    std::fprintf(stderr, "the private print server did not start: %s\n", started.message());
    return 1;
  }
  cups.RunTool({"cupsctl", "MaxJobs=0"});
  const std::string docs = env.Work() + "/docs/";
  std::filesystem::create_directories(docs);

  InstallPrinterServices();
  InstallFileListServices();
  InstallPrintEngineServices();

  WorkerStarts(cups, docs, starts);
  const double workers = Pass(docs, rows, true, "w");
  g_multiThreadingDisable = 0;
  const double single = Pass(docs, rows, false, "s");
  std::printf("%d rows over two queues: %.0f ms with up to 4 workers, %.0f ms in one process\n", rows, workers,
              single);
  return 0;
}
