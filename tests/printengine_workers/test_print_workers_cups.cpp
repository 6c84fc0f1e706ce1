// Real print workers: the window's list prints through copies of the program
// started as print workers, to a private CUPS scheduler.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <thread>

#include <QDialog>
#include <QLineEdit>

#include "core/argument_table.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/log_services_host.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "logs/log_writers.h"
#include "core/settings_folder.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/locks/busy_flag.h"
#include "platform/spooler/spooler.h"
#include "printengine/methods/worker_handled_type.h"
#include "printengine/run_state.h"
#include "printengine/workers/print_workers.h"
#include "printengine/workers/worker_command_line.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

using namespace tkr;
using namespace std::chrono_literals;

namespace {

// This process's children that run the program as print workers.
std::vector<pid_t> LiveWorkers() {
  // This process's own children as the kernel lists them for each of its
  // threads: far cheaper than reading every process of the machine, which
  // the watcher below does every few milliseconds. Without those lists,
  // every process is a candidate.
  std::vector<pid_t> candidates;
  bool listed = false;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* t = ::readdir(tasks)) {
      if (t->d_name[0] == '.') continue;
      std::ifstream list(std::string("/proc/self/task/") + t->d_name + "/children");
      listed = listed || list.is_open();
      for (pid_t pid; list >> pid;) candidates.push_back(pid);
    }
    ::closedir(tasks);
  }
  if (!listed) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return {};
    while (dirent* e = ::readdir(proc))
      if (pid_t pid = std::atoi(e->d_name); pid > 0) candidates.push_back(pid);
    ::closedir(proc);
  }
  std::vector<pid_t> out;
  const pid_t self = ::getpid();
  for (pid_t pid : candidates) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 >= line.size()) continue;
    char state = line[close + 2];
    pid_t parent = std::atoi(line.c_str() + close + 4);
    if (parent != self || state == 'Z') continue;
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    if (argv0 == "-THREAD") out.push_back(pid);
  }
  return out;
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class PrintWorkersCups : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue("rawq"));
    ASSERT_TRUE(cups.AddRawQueue("rawq2"));
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    dlg = std::make_unique<MainDialog>();
    dlg->m_GeneralSetup.multiThreadingDisabled = 0;
    dlg->m_GeneralSetup.rovadididiThreads = 4;
    docs = env().Work() + "/docs/";
    std::filesystem::create_directories(docs);
  }
  void TearDown() override {
    dlg.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
  }

  // A raw (Print Direct) row for `printer`; returns its bytes. `forWorker`:
  // the document is large enough for a print worker to take its row (the
  // rest of the file is a hole, so it costs no disk); a small one prints in
  // this process.
  std::string AddRawRow(const std::string& name, const std::string& printer, const std::string& moveTo = "",
                        bool forWorker = false) {
    std::string bytes = "%!PS\n% row " + name + "\nshowpage\n";
    test::WriteFile(docs + name, bytes);
    if (forWorker) {
      std::filesystem::resize_file(docs + name, static_cast<std::uintmax_t>(kDirectSpoolHereLimit) + 1);
      bytes.resize(static_cast<std::size_t>(kDirectSpoolHereLimit) + 1, '\0');
    }
    InsertColumns c;
    c.printDirect = "1";
    c.printerUsed = printer;
    c.moveTo = moveTo;
    EXPECT_GE(dlg->m_pFileListServices->InsertItemsIntoList(docs + name, 1, c), 0) << name;
    return bytes;
  }

  test::PrivateCups cups{env()};
  std::unique_ptr<MainDialog> dlg;
  std::string docs;
};

// Forty raw rows over two queues: each prints exactly once, each row ends
// "Done" and its file is moved once. The small rows print in this process;
// the eight large ones go to workers, one each, never more than four at a
// time.
TEST_F(PrintWorkersCups, FortyRowsOverTwoQueuesPrintOnceEachWithAtMostFourWorkers) {
  const std::string printed = env().Work() + "/printed";
  std::filesystem::create_directories(printed);
  std::multiset<std::string> expected;
  std::multiset<std::string> large;
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "row%02d.ps", i);
    const bool forWorker = i % 5 == 0;
    expected.insert(AddRawRow(name, i % 2 ? "rawq2" : "rawq", printed, forWorker));
    paths.push_back(docs + name);
    if (forWorker) large.insert(docs + name);
  }
  std::atomic<bool> done{false};
  std::atomic<size_t> most{0};
  std::atomic<long long> firstJobMs{-1};
  std::mutex seenLock;
  std::map<pid_t, std::string> workerFiles;
  const auto start = std::chrono::steady_clock::now();
  std::thread watcher([&] {
    while (!done) {
      if (firstJobMs < 0 && cups.Listener().JobCount() > 0)
        firstJobMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                         .count();
      const std::vector<pid_t> live = LiveWorkers();
      if (live.size() > most) most = live.size();
      for (pid_t pid : live) {
        std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
        std::string all((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
        for (const std::string& path : paths)
          if (all.find(path) != std::string::npos) {
            std::lock_guard<std::mutex> hold(seenLock);
            workerFiles[pid] = path;
          }
      }
      std::this_thread::sleep_for(2ms);
    }
  });
  dlg->m_pPrintEngineServices->ManualPrint();
  const auto wall = std::chrono::steady_clock::now() - start;
  done = true;
  watcher.join();

  ASSERT_TRUE(cups.Listener().WaitForJobs(40, 120s));
  std::this_thread::sleep_for(500ms);  // a 41st job would show here
  std::vector<std::string> jobs = cups.Listener().Jobs();
  EXPECT_TRUE(std::multiset<std::string>(jobs.begin(), jobs.end()) == expected) << "each row's job, once";
  ColorListCtrl& list = *dlg->m_pFileList;
  for (int row = 0; row < list.GetItemCount(); ++row)
    EXPECT_EQ(list.GetItemText(row, col::kStatus), "Done") << list.GetItemText(row, col::kFilename);
  std::multiset<std::string> moved;
  for (const auto& entry : std::filesystem::directory_iterator(printed)) moved.insert(test::ReadFile(entry.path()));
  EXPECT_TRUE(moved == expected) << "each file, moved once";
  EXPECT_TRUE(std::filesystem::is_empty(docs));
  std::multiset<std::string> byWorkers;
  for (const auto& entry : workerFiles) byWorkers.insert(entry.second);
  EXPECT_EQ(byWorkers, large) << "the large rows, and only they, went to workers, one each";
  EXPECT_LE(most.load(), 4u);
  std::printf("40 rows, 8 of them through up to %zu workers: %lld ms; first job after %lld ms\n", most.load(),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()),
              firstJobMs.load());
}

// A priority typed as 150 is held at 99 and reaches the print server as the
// job's own priority, whether a worker or this process sends the row; a row
// without one keeps the queue's default.
TEST_F(PrintWorkersCups, ARowsPriorityBecomesItsJobsPriority) {
  const std::string hostile = "-q\"u'o\\te $(touch x)\nline.ps";
  int lastJob = 0;
  for (const bool withWorkers : {true, false}) {
    SCOPED_TRACE(withWorkers ? "print workers" : "this process");
    dlg->m_GeneralSetup.multiThreadingDisabled = withWorkers ? 0 : 1;
    const std::string mark = withWorkers ? "w-" : "s-";
    AddRawRow(mark + hostile, "rawq");
    AddRawRow(mark + "plain.ps", "rawq");
    ColorListCtrl& list = *dlg->m_pFileList;
    list.clearSelection();
    list.selectRow(0);
    test::ModalAnswers answers;
    answers.Then([](QDialog& d) {
      d.findChild<QLineEdit*>()->setText("150");
      d.accept();
    });
    dlg->m_Commands.Run(33049);
    ASSERT_EQ(list.GetItemText(0, col::kPriority), "99");

    dlg->m_pPrintEngineServices->ManualPrint();
    ASSERT_TRUE(cups.Listener().WaitForJobs(withWorkers ? 2 : 4, 60s));
    for (int row = 0; row < list.GetItemCount(); ++row)
      EXPECT_EQ(list.GetItemText(row, col::kStatus), "Done") << list.GetItemText(row, col::kFilename);
    std::vector<spooler::JobInfo> jobs;
    ASSERT_TRUE(spooler::SystemSpooler().ReadJobs("rawq", jobs));
    // The jobs of this round, plain.ps's first; workers may send in either
    // order, and the server names a job whose name holds a newline "Untitled".
    std::erase_if(jobs, [&](const spooler::JobInfo& j) { return j.id <= lastJob; });
    ASSERT_EQ(jobs.size(), 2u);
    for (const spooler::JobInfo& j : jobs) lastJob = std::max(lastJob, j.id);
    if (jobs[1].name == docs + mark + "plain.ps") std::swap(jobs[0], jobs[1]);
    EXPECT_EQ(jobs[0].name, docs + mark + "plain.ps");
    EXPECT_EQ(jobs[0].priority, 50);
    EXPECT_EQ(jobs[1].priority, 99) << jobs[1].name;
    dlg->m_Commands.Run(32785);  // Clear ALL before the next round
    ASSERT_EQ(list.GetItemCount(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists("x"));
}

int PdfPages(const std::string& bytes) {
  int pages = 0;
  for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  return pages;
}

// "When finished printing Print report on current list": of 200 rows one is
// selected; it prints, then the report of all 200 rows follows as a job of
// three A4 pages named "print_report".
TEST_F(PrintWorkersCups, AfterTheRunTheReportOfTheWholeListIsPrinted) {
  dlg.reset();
  Services().logs = MakeLogServices;
  dlg = std::make_unique<MainDialog>();
  const std::string hostile = "-q\"u'o\\te $(touch x)\nline.ps";
  std::size_t jobsBefore = 0;
  for (const bool withWorkers : {true, false}) {
    SCOPED_TRACE(withWorkers ? "print workers" : "this process");
    dlg->m_GeneralSetup.multiThreadingDisabled = withWorkers ? 0 : 1;
    dlg->m_GeneralSetup.rovadididiThreads = 4;
    dlg->m_GeneralSetup.generateAndPrintList = 1;
    const std::string mark = withWorkers ? "w" : "s";
    std::string document;
    for (int i = 0; i < 200; ++i) {
      const std::string bytes = AddRawRow(mark + std::to_string(i) + (i == 100 ? hostile : ".ps"), "rawq");
      if (i == 100) document = bytes;
    }
    ColorListCtrl& list = *dlg->m_pFileList;
    ASSERT_EQ(list.GetItemCount(), 200);
    for (int row = 0; row < 200; ++row) list.SetItemText(row, col::kSelected, row == 100 ? "Yes" : "No");

    dlg->m_pPrintEngineServices->ManualPrint();

    ASSERT_TRUE(cups.Listener().WaitForJobs(jobsBefore + 2, 60s));
    std::this_thread::sleep_for(500ms);  // a third job would show here
    const std::vector<std::string> jobs = cups.Listener().Jobs();
    ASSERT_EQ(jobs.size(), jobsBefore + 2);
    EXPECT_TRUE(jobs[jobsBefore] == document) << "the document is not the first job";
    EXPECT_EQ(PdfPages(jobs[jobsBefore + 1]), 3);
    EXPECT_EQ(list.GetItemText(100, col::kStatus), "Done");
    std::vector<spooler::JobInfo> queued;
    ASSERT_TRUE(spooler::SystemSpooler().ReadJobs("rawq", queued));
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().name, "print_report");
    jobsBefore = jobs.size();
    dlg->m_Commands.Run(32785);
  }
  EXPECT_FALSE(std::filesystem::exists("x"));
}

// A worker killed in the middle of its row leaves that row in error, its file
// where it was; the other row, printed by this process, is not touched.
TEST_F(PrintWorkersCups, AWorkerKilledMidRowLeavesItsRowInErrorAndItsFileUnmoved) {
  ASSERT_TRUE(cups.AddStoppedQueue("stopq"));
  const std::string printed = env().Work() + "/printed";
  std::filesystem::create_directories(printed);
  AddRawRow("hangs.ps", "stopq", printed, true);
  const std::string good = AddRawRow("good.ps", "rawq");

  // The workers read their settings from the settings folder: each pauses
  // three seconds before it sends its row, so a worker is killed in the
  // middle of its row, never after it has moved its file.
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  std::filesystem::create_directories(settings);
  test::WriteFile(settings + "general_setup.ini", "PAUSE1BEFORE;3\r\n");

  std::atomic<bool> done{false};
  std::atomic<int> killed{0};
  std::thread killer([&] {
    // The hanging row's worker is the one whose command line names stopq.
    while (!done && !killed) {
      for (pid_t pid : LiveWorkers()) {
        std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
        std::string all((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
        if (all.find("stopq") == std::string::npos) continue;
        ::kill(pid, SIGKILL);
        killed = pid;
      }
      std::this_thread::sleep_for(20ms);
    }
  });
  dlg->m_pPrintEngineServices->ManualPrint();
  done = true;
  killer.join();
  ASSERT_NE(killed.load(), 0) << "the hanging worker was never seen";

  ColorListCtrl& list = *dlg->m_pFileList;
  const std::string status = list.GetItemText(0, col::kStatus);
  EXPECT_EQ(status.rfind("Error - ", 0), 0u) << status;
  EXPECT_NE(status.find("signal 9"), std::string::npos) << status;
  EXPECT_TRUE(std::filesystem::exists(docs + "hangs.ps"));
  EXPECT_FALSE(std::filesystem::exists(printed + "/hangs.ps"));
  EXPECT_EQ(list.GetItemText(1, col::kStatus), "Done");
  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_EQ(cups.Listener().Jobs().front(), good);
}

// A worker's row gets its log line from the worker's result, never at the
// hand-over: a row the queue refused is in error.log and not in print.log,
// and a printed row's print.log line still carries the facts of its file
// although the worker has moved it by then.
TEST_F(PrintWorkersCups, AWorkerRowIsLoggedByItsResult) {
  ASSERT_TRUE(cups.AddRawQueue("refq"));
  ASSERT_EQ(cups.RunTool({"cupsreject", "refq"}).exitCode, 0);
  const std::string printed = env().Work() + "/printed", errors = env().Work() + "/errors";
  std::filesystem::create_directories(printed);
  std::filesystem::create_directories(errors);
  dlg->m_GeneralSetup.errorLog = 1;
  const std::string good = AddRawRow("good.ps", "rawq", printed, true);
  AddRawRow("refused.ps", "refq", printed, true);
  dlg->m_pFileList->SetItemText(1, col::kMoveToOnError, errors);

  dlg->m_pPrintEngineServices->ManualPrint();

  ColorListCtrl& list = *dlg->m_pFileList;
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "Done");
  EXPECT_EQ(list.GetItemText(1, col::kStatus).rfind("Error - ", 0), 0u) << list.GetItemText(1, col::kStatus);
  EXPECT_TRUE(test::ReadFile(printed + "/good.ps") == good) << "good.ps moved whole";
  EXPECT_TRUE(std::filesystem::exists(errors + "/refused.ps"));

  const std::string printLog = test::ReadFile(g_SettingsPath + "print.log");
  const std::string errorLog = test::ReadFile(g_SettingsPath + "error.log");
  EXPECT_EQ(Occurrences(printLog, docs + "good.ps"), 1) << printLog;
  EXPECT_EQ(Occurrences(printLog, "refused.ps"), 0) << printLog;
  EXPECT_EQ(Occurrences(errorLog, docs + "refused.ps"), 1) << errorLog;
  EXPECT_EQ(Occurrences(errorLog, "good.ps"), 0) << errorLog;
  // good.ps's line carries the file's size, read before the worker moved it.
  const std::size_t at = printLog.find(docs + "good.ps");
  ASSERT_NE(at, std::string::npos);
  const std::size_t begin = printLog.rfind('\n', at) == std::string::npos ? 0 : printLog.rfind('\n', at) + 1;
  PrintLogEntry entry;
  ASSERT_TRUE(ParsePrintLogLine(printLog.substr(begin, printLog.find('\n', at) - begin), entry)) << printLog;
  EXPECT_EQ(entry.size, static_cast<long long>(good.size()));
}

// Rows printed through their shell print verb: the large image rows go to
// workers, which print them through their own shell stage; the text row, a
// type no worker takes, is printed by this process once the workers before
// it have ended; the small image, which the print server takes as it is,
// is sent by this process at once. Every row is printed once and ends
// "Done".
TEST_F(PrintWorkersCups, ShellVerbRowsOfWorkerTypesPrintThroughWorkersAndTextInThisProcess) {
  auto large = [](std::string head) {
    head.resize(static_cast<std::size_t>(kDirectSpoolHereLimit) + 1, 'i');
    return head;
  };
  const std::vector<std::pair<std::string, std::string>> files = {
      {"photo.png", large(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\0'))},
      {"notes.txt", "plain text printed by the window's own process\n"},
      {"scan.JPG", large(std::string("\xff\xd8\xff\xe0", 4) + std::string(32, 'j'))},
      {"small.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 's')},
  };
  for (const auto& [name, bytes] : files) {
    test::WriteFile(docs + name, bytes);
    ASSERT_GE(dlg->m_pFileListServices->InsertItemsIntoList(docs + name, 1, InsertColumns{}), 0) << name;
  }

  // Which files the workers were started for, by worker process.
  std::atomic<bool> done{false};
  std::mutex seenLock;
  std::map<pid_t, std::string> workerFiles;
  std::thread watcher([&] {
    while (!done) {
      for (pid_t pid : LiveWorkers()) {
        std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
        std::string all((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
        for (const auto& entry : files)
          if (all.find(docs + entry.first) != std::string::npos) {
            std::lock_guard<std::mutex> hold(seenLock);
            workerFiles[pid] = entry.first;
          }
      }
      std::this_thread::sleep_for(2ms);
    }
  });
  dlg->m_pPrintEngineServices->ManualPrint();
  done = true;
  watcher.join();

  ASSERT_TRUE(cups.Listener().WaitForJobs(files.size(), 120s));
  std::this_thread::sleep_for(500ms);  // a fifth job would show here
  std::vector<std::string> jobs = cups.Listener().Jobs();
  std::multiset<std::string> expected;
  for (const auto& entry : files) expected.insert(entry.second);
  EXPECT_TRUE(std::multiset<std::string>(jobs.begin(), jobs.end()) == expected) << "each row's job, once";

  std::multiset<std::string> byWorkers;
  for (const auto& entry : workerFiles) byWorkers.insert(entry.second);
  EXPECT_EQ(byWorkers, (std::multiset<std::string>{"photo.png", "scan.JPG"}));
  // The text was printed after the worker before it had ended.
  ASSERT_EQ(jobs.size(), files.size());
  EXPECT_TRUE(jobs[0] == files[0].second) << "the photo's job is not the first";

  ColorListCtrl& list = *dlg->m_pFileList;
  ASSERT_EQ(list.GetItemCount(), 4);
  for (int row = 0; row < list.GetItemCount(); ++row)
    EXPECT_EQ(list.GetItemText(row, col::kStatus), "Done") << list.GetItemText(row, col::kFilename);
  // One print.log line each, whichever process printed the row.
  const std::string printLog = test::ReadFile(g_SettingsPath + "print.log");
  for (const auto& entry : files) EXPECT_EQ(Occurrences(printLog, docs + entry.first), 1) << printLog;
}

}  // namespace

namespace {

// The slot table on its own, with real worker processes.
class RecordingWorkerHost : public PrintWorkersHost {
 public:
  void Trace(const std::string& line) override { traces.push_back(line); }
  std::string RowText(int row, int column) override { return cells[{row, column}]; }
  // Rows keep their place unless a test moves them.
  std::uint64_t RowKey(int row) override { return static_cast<std::uint64_t>(row) + 1; }
  int RowOfKey(std::uint64_t key) override {
    auto moved = rowMoves.find(static_cast<int>(key) - 1);
    return moved != rowMoves.end() ? moved->second : static_cast<int>(key) - 1;
  }
  void SetRowStatus(int row, const std::string& status) override { statuses[row] = status; }
  void StopOnErrorCheck(int row) override { errorChecks.push_back(row); }
  std::string PrintErrorText(int error) override { return "error text " + std::to_string(error); }
  void WorkerRowEnded(int slot, int row, bool printed, const std::string& text) override {
    ended.push_back(std::to_string(slot) + "/" + std::to_string(row) + (printed ? " printed" : " failed: " + text));
  }
  void PumpMessages() override {}
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::optional<bool> PrintWorkerProcessFound() override { return std::nullopt; }

  std::map<std::pair<int, int>, std::string> cells;
  std::map<int, std::string> statuses;
  std::vector<int> errorChecks;
  std::vector<std::string> ended;
  std::vector<std::string> traces;
  std::map<int, int> rowMoves;  // row at hand-over -> row now (-1: gone)
};

class WorkerSlots : public PrintWorkersCups {
 protected:
  WorkerCommand RawLine(const std::string& file, const std::string& printer) {
    WorkerRowValues row;
    row.printerUsed = printer;
    row.printDirect = 1;
    row.file = file;
    return BuildWorkerCommand(WorkerCommandKind::DirectPrint, {}, row);
  }
  PrintRunState run;
  RecordingWorkerHost host;
};

// Stopped workers end with 2001 and their rows read as error 1; a worker
// that cannot be started frees its slot and says so on its row.
TEST_F(WorkerSlots, StoppedWorkersReadAsErrorOneAndAFailedStartGivesTheSlotBack) {
  ASSERT_TRUE(cups.AddStoppedQueue("stopq"));
  run.g_multiUseThreads = 2;
  PrintWorkers workers(run, host, ProgramWorkerLaunch(test::BinaryDir() + "/bin/TarnwickRovadididi"));
  workers.QueueInitThreads();
  AddRawRow("a.ps", "stopq");
  AddRawRow("b.ps", "stopq");
  EXPECT_EQ(workers.ProcessFile(RawLine(docs + "a.ps", "stopq"), 0), 0);
  EXPECT_EQ(workers.ProcessFile(RawLine(docs + "b.ps", "stopq"), 1), 1);
  EXPECT_EQ(host.statuses[0], "Running");
  EXPECT_TRUE(workers.AllSlotsBusy());
  EXPECT_EQ(workers.WaitForAllThreadsToFinish(), 2);

  workers.StopPrintWorkers();
  workers.WaitUntilPrintWorkersDone();
  EXPECT_EQ(host.statuses[0], "Error - error text 1");
  EXPECT_EQ(host.statuses[1], "Error - error text 1");
  EXPECT_EQ(host.errorChecks, (std::vector<int>{0, 1}));
  EXPECT_EQ(host.ended, (std::vector<std::string>{"0/0 failed: error text 1", "1/1 failed: error text 1"}));
  EXPECT_EQ(workers.SlotAt(0).state, 2001u);
  EXPECT_FALSE(workers.AllSlotsBusy());

  PrintWorkers missing(run, host, ProgramWorkerLaunch(env().Work() + "/no/such/program"));
  missing.QueueInitThreads();
  EXPECT_EQ(missing.ProcessFile(RawLine(docs + "a.ps", "rawq"), 5), kNoWorkerStarted);
  EXPECT_EQ(host.statuses[5], "Error Creating Thread - Check TKV Installation");
  EXPECT_TRUE(missing.IsSlotFree(0));
  EXPECT_FALSE(missing.SlotAt(0).startError.empty());
  EXPECT_EQ(missing.WaitForAllThreadsToFinish(), 0);
  EXPECT_EQ(host.ended.size(), 2u) << "a worker that never started has no result";
}

// Another process holds the queue's busy flag: a Stop ends the wait for it,
// and the row is left to this process, no worker started.
TEST_F(WorkerSlots, AStopEndsTheWaitForABusyFlag) {
  run.g_multiUseThreads = 2;
  PrintWorkers workers(run, host, ProgramWorkerLaunch(test::BinaryDir() + "/bin/TarnwickRovadididi"));
  workers.QueueInitThreads();
  AddRawRow("a.ps", "rawq");
  BusyFlag held("Tarnwick ProcessFile");
  ASSERT_TRUE(held.TryAcquire());
  auto queued = std::async(std::launch::async, [&] { return workers.ProcessFile(RawLine(docs + "a.ps", "rawq"), 0); });
  std::this_thread::sleep_for(100ms);
  g_bStop = true;
  const bool ended = queued.wait_for(30s) == std::future_status::ready;
  held.Release();
  EXPECT_TRUE(ended) << "the wait went on after the Stop";
  EXPECT_EQ(queued.get(), kNoWorkerStarted);
  EXPECT_TRUE(workers.IsSlotFree(0));
  EXPECT_TRUE(LiveWorkers().empty());
}

}  // namespace
