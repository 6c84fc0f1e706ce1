// Handing rows to print workers, end to end: a table of rows printed through
// the command line's print with two workers and with four, workers stopped and
// killed around their send, a worker past its time limit, results reaching
// their own rows after the list changed, and hostile file names dropped by
// another user into a folder the real program prints.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <thread>

#include "core/argument_table.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "app/commandline/command_line.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/filelist_services.h"
#include "platform/core/regular_file.h"
#include "platform/spooler/spooler.h"
#include "printengine/methods/worker_handled_type.h"
#include "printengine/run_state.h"
#include "printengine/workers/print_workers.h"
#include "printengine/workers/worker_command_line.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

using namespace tkr;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The print workers running now (any parent), with their argument vectors.
std::map<pid_t, std::vector<std::string>> RunningWorkers() {
  std::map<pid_t, std::vector<std::string>> out;
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  while (dirent* e = ::readdir(proc)) {
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    // Read with plain calls: a process may end while it is read.
    std::string all;
    int fd = ::open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) all.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    if (all.rfind(std::string("-THREAD\0", 8), 0) != 0) continue;
    std::vector<std::string> argv;
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t end = all.find('\0', at);
      if (end == std::string::npos) end = all.size();
      argv.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    out[pid] = argv;
  }
  ::closedir(proc);
  return out;
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string Slurp(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec) ? test::ReadFile(path) : std::string();
}

// A document too large to send from the main process: its row goes to a
// print worker. The rest of the file is a hole, so it costs no disk.
std::string WorkerSized(std::string bytes) {
  bytes.resize(static_cast<std::size_t>(kDirectSpoolHereLimit) + 1, '\0');
  return bytes;
}

void WriteWorkerSized(const std::string& path, const std::string& head) {
  test::WriteFile(path, head);
  fs::resize_file(path, static_cast<std::uintmax_t>(kDirectSpoolHereLimit) + 1);
}

// A path longer than the kernel takes in one call, made folder by folder.
std::string MakeLongPath(const std::string& base, std::size_t length, const std::string& fileName,
                         const std::string& bytes) {
  std::string path = base;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  while (path.size() + 1 + fileName.size() < length) {
    std::string part(std::min<std::size_t>(200, length - path.size() - 2 - fileName.size()), 'd');
    if (part.empty()) break;
    ::mkdirat(dir, part.c_str(), 0755);
    int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(dir);
    dir = next;
    path += "/" + part;
  }
  int fd = ::openat(dir, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    (void)!::write(fd, bytes.data(), bytes.size());
    ::close(fd);
  }
  ::close(dir);
  return path + "/" + fileName;
}

bool LongPathExists(const std::string& path) {
  // Walks the path from "/" one component at a time.
  int dir = ::open("/", O_RDONLY | O_DIRECTORY);
  std::size_t at = 1;
  bool found = false;
  while (dir >= 0) {
    std::size_t slash = path.find('/', at);
    std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (slash == std::string::npos) {
      struct stat st {};
      found = ::fstatat(dir, part.c_str(), &st, 0) == 0;
      break;
    }
    int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(dir);
    dir = next;
    at = slash + 1;
  }
  if (dir >= 0) ::close(dir);
  return found;
}

class WorkerHandoff : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue("rawq"));
    // The second raw queue has a listener of its own.
    ASSERT_EQ(cups.RunTool({"lpadmin", "-p", "rawq2", "-E", "-v", second.DeviceUri(), "-m", "raw"}).exitCode, 0);
    ASSERT_TRUE(cups.AddRawQueue("refq"));
    ASSERT_EQ(cups.RunTool({"cupsreject", "refq"}).exitCode, 0);
    settings = env().Root() + "/config/TarnwickRovadididi/";
    fs::create_directories(settings);
    // The window's logs go where its workers write theirs.
    g_SettingsPath = settings;
    docs = env().Work() + "/docs/";
    printed = env().Work() + "/printed/";
    fs::create_directories(docs);
    fs::create_directories(printed);
  }
  void TearDown() override {
    dlg.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
    FreeArgumentTable();
  }

  void MakeWindow(int workers) {
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    dlg = std::make_unique<MainDialog>();
    dlg->m_GeneralSetup.multiThreadingDisabled = 0;
    dlg->m_GeneralSetup.rovadididiThreads = workers;
    dlg->m_GeneralSetup.errorLog = 1;
    // A pause before each row is the workers' alone (they read the settings
    // file); this process hands its rows over at once.
    dlg->m_GeneralSetup.pause1Before = 0;
  }

  // The command line's own print: "-F -P<printer> -p", read from the
  // argument table as the program reads its command line.
  void CommandLinePrint(const std::string& printer) {
    AllocateArgumentTable();
    for (const char* token : {"TarnwickRovadididi", "-F"}) AppendArgument(std::string(token) + " ");
    AppendArgument("-P" + printer + " ");
    AppendArgument("-p ");
    RunCommandLine(*dlg);
  }

  int AddRow(const std::string& path, const std::string& printer = {}) {
    InsertColumns c;
    c.moveTo = printed;
    c.printerUsed = printer;
    return dlg->m_pFileListServices->InsertItemsIntoList(path, 1, c);
  }

  test::PrivateCups cups{env()};
  test::JobListener second;
  std::unique_ptr<MainDialog> dlg;
  std::string settings, docs, printed;
};

// What became of one row, in the words the table compares.
struct RowOutcome {
  std::string status;
  std::string queue;  // "rawq", "rawq2", "none", or "2 jobs"
  bool moved = false;
  bool inPlace = false;
  int printLog = 0;
  int errorLog = 0;
  int moveLog = 0;
  bool operator==(const RowOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RowOutcome& o) {
  return os << "{" << o.status << " | " << o.queue << " | moved " << o.moved << " | in place " << o.inPlace
            << " | print.log " << o.printLog << " | error.log " << o.errorLog << " | move.log " << o.moveLog << "}";
}

struct TableRow {
  std::string name;    // what the row is called in the table
  std::string path;    // the file as the list holds it
  std::string bytes;   // what the printer gets
  std::string printer; // the row's own printer
  bool missing = false;
  bool printsOnRawq2 = false;
  bool fails = false;
  bool unopenable = false;  // longer than any system call takes
};

// Every row of the table, printed through the command line with `workers`
// print workers; the default printer of the user is rawq2 while the command
// line names rawq.
std::map<std::string, RowOutcome> RunTable(WorkerHandoff& t, int workers, test::PrivateCups& cups,
                                           test::JobListener& second, const std::string& docs,
                                           const std::string& printed, std::vector<TableRow>& rows,
                                           std::unique_ptr<MainDialog>& dlg,
                                           const std::function<void(int)>& makeWindow,
                                           const std::function<void(const std::string&)>& print) {
  const std::string samples = test::SourceDir() + "/samples/batch/";
  rows.clear();
  auto ps = [](const std::string& tag) { return "%!PS\n% " + tag + "\nshowpage\n"; };
  auto add = [&](const std::string& name, const std::string& path, const std::string& bytes,
                 const std::string& printer = {}) {
    TableRow r;
    r.name = name;
    r.path = path;
    r.bytes = bytes;
    r.printer = printer;
    rows.push_back(r);
  };
  add("a.pdf", docs + "a.pdf", test::ReadFile(samples + "01-welcome.pdf"));
  add("n.ps", docs + "n.ps", ps("n"));
  add("img.png", docs + "img.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'p'));
  add("t.txt", docs + "t.txt", "plain text row\n");
  add("quote", docs + "q\"uote.ps", ps("quote"));
  add("substitution", docs + "$(touch x).ps", ps("substitution"));
  add("leading dash", docs + "-r.ps", ps("dash"));
  // These two are large enough for a worker; the rest print in this process.
  add("second queue", docs + "second.ps", WorkerSized(ps("second")), "rawq2");
  rows.back().printsOnRawq2 = true;
  add("refused", docs + "refused.ps", WorkerSized(ps("refused")), "refq");
  rows.back().fails = true;
  add("missing", docs + "missing.ps", ps("missing"));
  rows.back().missing = rows.back().fails = true;
  TableRow longRow;
  longRow.name = "5000 characters";
  longRow.bytes = ps("long");
  longRow.path = MakeLongPath(docs, 5000, "long.ps", longRow.bytes);
  longRow.fails = longRow.unopenable = true;

  for (TableRow& r : rows) {
    if (r.bytes.size() > static_cast<std::size_t>(kDirectSpoolHereLimit))
      WriteWorkerSized(r.path, r.bytes.substr(0, r.bytes.find('\0')));
    else
      test::WriteFile(r.path, r.bytes);
  }
  rows.push_back(longRow);

  dlg.reset();
  makeWindow(workers);
  EXPECT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq2"));
  std::map<std::string, int> listed;
  for (const TableRow& r : rows) {
    InsertColumns c;
    c.moveTo = printed;
    c.printerUsed = r.printer;
    listed[r.name] = dlg->m_pFileListServices->InsertItemsIntoList(r.path, 1, c);
  }
  for (const TableRow& r : rows)
    if (r.missing) fs::remove(r.path);

  EXPECT_EQ(static_cast<size_t>(dlg->m_pFileList->GetItemCount()), rows.size()) << "rows listed";

  const size_t firstA = cups.Listener().JobCount(), firstB = second.JobCount();
  const auto start = std::chrono::steady_clock::now();
  print("rawq");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, 120s) << "the run did not end in time";

  size_t expectA = 0, expectB = 0;
  for (const TableRow& r : rows) {
    if (r.fails) continue;
    (r.printsOnRawq2 ? expectB : expectA)++;
  }
  cups.Listener().WaitForJobs(firstA + expectA, 30s);
  second.WaitForJobs(firstB + expectB, 30s);
  std::this_thread::sleep_for(1s);  // room for a job that should not come
  std::vector<std::string> onA = cups.Listener().Jobs(), onB = second.Jobs();
  onA.erase(onA.begin(), onA.begin() + static_cast<long>(std::min(firstA, onA.size())));
  onB.erase(onB.begin(), onB.begin() + static_cast<long>(std::min(firstB, onB.size())));

  const std::string printLog = Slurp(g_SettingsPath + "print.log");
  const std::string errorLog = Slurp(g_SettingsPath + "error.log");
  const std::string moveLog = Slurp(g_SettingsPath + "move.log");
  std::map<std::string, RowOutcome> out;
  ColorListCtrl& list = *dlg->m_pFileList;
  for (const TableRow& r : rows) {
    RowOutcome o;
    int row = -1;
    for (int i = 0; i < list.GetItemCount(); ++i)
      if (list.GetItemText(i, col::kFilename) == r.path) row = i;
    o.status = row < 0 ? "(not in the list)" : list.GetItemText(row, col::kStatus);
    if (row >= 0 && list.GetItemText(row, col::kSelected) != "Yes") o.status += " (not selected)";
    const int a = static_cast<int>(std::count(onA.begin(), onA.end(), r.bytes));
    const int b = static_cast<int>(std::count(onB.begin(), onB.end(), r.bytes));
    o.queue = a + b > 1 ? std::to_string(a + b) + " jobs" : a ? "rawq" : b ? "rawq2" : "none";
    const std::string base = r.path.substr(r.path.rfind('/') + 1);
    o.moved = fs::exists(printed + base);
    o.inPlace = r.path.size() > 4000 ? LongPathExists(r.path) : fs::exists(r.path);
    o.printLog = Occurrences(printLog, r.path);
    o.errorLog = Occurrences(errorLog, r.path);
    o.moveLog = Occurrences(moveLog, r.path);
    out[r.name] = o;
  }
  // Every job that came is one of the table's.
  EXPECT_EQ(onA.size() + onB.size(), [&] {
    size_t n = 0;
    for (const auto& [name, o] : out) n += o.queue == "rawq" || o.queue == "rawq2" ? 1 : 0;
    return n;
  }()) << "a job that belongs to no row, or one printed twice";
  (void)t;
  return out;
}

// The table: every printed row once, on its own queue, moved, with one
// print.log and one move.log line; every failed row in error, with no
// print.log line and its file where it was. Run with two workers and with
// four against the same scheduler: each row ends the same way in both, the
// rows workers take and those this process prints. (With one the main
// process prints every row itself.)
TEST_F(WorkerHandoff, EveryRowOfTheTableEndsRightAndTheSameWithTwoOrFourWorkers) {
  std::map<int, std::map<std::string, RowOutcome>> byMode;
  std::vector<TableRow> rows;
  for (int workers : {2, 4}) {
    const std::string modeDocs = docs + "w" + std::to_string(workers) + "/";
    const std::string modePrinted = printed + "w" + std::to_string(workers) + "/";
    fs::create_directories(modeDocs);
    fs::create_directories(modePrinted);
    byMode[workers] = RunTable(
        *this, workers, cups, second, modeDocs, modePrinted, rows, dlg, [this](int n) { MakeWindow(n); },
        [this](const std::string& printer) { CommandLinePrint(printer); });
    for (const TableRow& r : rows)
      std::printf("%d worker(s): %-16s %s\n", workers, r.name.c_str(),
                  ::testing::PrintToString(byMode[workers][r.name]).c_str());
  }
  for (const TableRow& r : rows) {
    SCOPED_TRACE(r.name);
    const RowOutcome& o = byMode[4][r.name];
    EXPECT_EQ(byMode[2][r.name], o) << "two workers and four ended the row differently";
    if (r.fails) {
      // "No File." is the pass's own word for a file that is not there.
      const bool inError = o.status.rfind("Error - ", 0) == 0 || o.status == "No File.";
      if (r.unopenable) {
        EXPECT_EQ(o.status.rfind("Done", 0), std::string::npos) << o;
      } else {
        EXPECT_TRUE(inError) << o;
      }
      EXPECT_EQ(o.queue, "none") << o;
      EXPECT_EQ(o.printLog, 0) << o;
      if (o.status.rfind("Error - ", 0) == 0) {
        EXPECT_EQ(o.errorLog, 1) << o;
      }
      EXPECT_FALSE(o.moved) << o;
      if (!r.missing) {
        EXPECT_TRUE(o.inPlace) << o;
      }
    } else {
      EXPECT_EQ(o.status, "Done") << o;
      EXPECT_EQ(o.queue, r.printsOnRawq2 ? "rawq2" : "rawq") << o;
      EXPECT_EQ(o.printLog, 1) << o;
      EXPECT_EQ(o.errorLog, 0) << o;
      EXPECT_TRUE(o.moved) << o;
      EXPECT_FALSE(o.inPlace) << o;
      EXPECT_EQ(o.moveLog, 1) << o;
    }
  }
}

// ---------------------------------------------------------------- stopping workers

// The row's worker is stopped (SIGTERM) while it waits before its send, after
// its job reached CUPS, or killed (SIGKILL): the row shows "Done" only when
// its job is in CUPS, and the run ends by itself.
TEST_F(WorkerHandoff, AStoppedOrKilledWorkerNeverLeavesADoneRowWithoutItsJob) {
  ASSERT_TRUE(cups.AddStoppedQueue("stopq"));
  struct Case {
    const char* what;
    int signal;
    bool afterSend;
    int pauseBefore;
    int pauseAfter;  // keeps the worker alive after its send, so the signal finds it there
  };
  const std::vector<Case> cases = {
      {"SIGTERM before the send", SIGTERM, false, 20, 0},
      {"SIGTERM after the send", SIGTERM, true, 0, 20},
      {"SIGKILL after the send", SIGKILL, true, 0, 20},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(settings + "general_setup.ini", "PAUSE1BEFORE;" + std::to_string(c.pauseBefore) +
                                                        "\r\nPAUSE1AFTER;" + std::to_string(c.pauseAfter) + "\r\n");
    MakeWindow(2);
    const std::string file = docs + "row" + std::to_string(++number) + ".ps";
    WriteWorkerSized(file, "%!PS\n% " + std::string(c.what) + "\nshowpage\n");
    ASSERT_GE(AddRow(file, "stopq"), 0);
    auto jobsInCups = [&] {
      return cups.RunTool({"lpstat", "-o", "stopq"}).output.find("stopq-") != std::string::npos;
    };
    const int jobsBefore = static_cast<int>(Occurrences(cups.RunTool({"lpstat", "-o", "stopq"}).output, "stopq-"));
    std::atomic<bool> done{false};
    std::atomic<bool> signalled{false};
    std::thread stopper([&] {
      const auto until = std::chrono::steady_clock::now() + 60s;
      while (!done && !signalled && std::chrono::steady_clock::now() < until) {
        auto workers = RunningWorkers();
        for (const auto& [pid, argv] : workers) {
          if (std::find(argv.begin(), argv.end(), file) == argv.end()) continue;
          const int jobsNow = Occurrences(cups.RunTool({"lpstat", "-o", "stopq"}).output, "stopq-");
          if (c.afterSend ? jobsNow <= jobsBefore : jobsNow != jobsBefore) continue;
          if (!c.afterSend) std::this_thread::sleep_for(1s);  // well inside its pause
          ::kill(pid, c.signal);
          signalled = true;
        }
        std::this_thread::sleep_for(20ms);
      }
    });
    const auto start = std::chrono::steady_clock::now();
    CommandLinePrint("rawq");
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    stopper.join();
    EXPECT_TRUE(signalled) << "the worker was never seen";
    EXPECT_LT(took, 90s);
    const std::string status = dlg->m_pFileList->GetItemText(0, col::kStatus);
    const int jobsAfter = Occurrences(cups.RunTool({"lpstat", "-o", "stopq"}).output, "stopq-");
    if (status == "Done") {
      EXPECT_GT(jobsAfter, jobsBefore) << "Done without a job in CUPS";
    }
    if (!c.afterSend) {
      EXPECT_EQ(status.rfind("Error - ", 0), 0u) << status;
      EXPECT_EQ(jobsAfter, jobsBefore);
      EXPECT_TRUE(fs::exists(file)) << "a row that did not print stays where it was";
      EXPECT_EQ(Occurrences(Slurp(g_SettingsPath + "print.log"), file), 0);
    }
    if (c.signal == SIGKILL) {
      EXPECT_EQ(status.rfind("Error - ", 0), 0u) << status;
    }
    (void)jobsInCups;
    dlg.reset();
  }
}

// ---------------------------------------------------------------- the slot table

class RecordingHost : public PrintWorkersHost {
 public:
  void Trace(const std::string&) override {}
  std::string RowText(int, int) override { return {}; }
  std::uint64_t RowKey(int row) override { return static_cast<std::uint64_t>(row) + 100; }
  int RowOfKey(std::uint64_t key) override {
    const int handed = static_cast<int>(key) - 100;
    auto moved = rowMoves.find(handed);
    return moved != rowMoves.end() ? moved->second : handed;
  }
  void SetRowStatus(int row, const std::string& status) override { statuses[row] = status; }
  void StopOnErrorCheck(int) override {}
  std::string PrintErrorText(int error) override { return "error text " + std::to_string(error); }
  void WorkerRowEnded(int, int row, bool printed, const std::string& text) override {
    ended.push_back(std::to_string(row) + (printed ? " printed" : " failed: " + text));
  }
  void PumpMessages() override {}
  void SleepMs(int ms) override {
    sleptMs += ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  int sleptMs = 0;
  std::optional<bool> PrintWorkerProcessFound() override {
    ++foundAsked;
    return processFound;
  }
  std::optional<bool> processFound;  // the CloseApp add-on's answer; none: no add-on
  int foundAsked = 0;
  std::map<int, std::string> statuses;
  std::vector<std::string> ended;
  std::map<int, int> rowMoves;
};

WorkerCommand RawCommand(const std::string& file, const std::string& printer) {
  WorkerRowValues row;
  row.printerUsed = printer;
  row.printDirect = 1;
  row.file = file;
  return BuildWorkerCommand(WorkerCommandKind::DirectPrint, {}, row);
}

// A worker still busy at its limit is ended; its row fails with the reason,
// nothing is printed, its file stays; the wait for the workers ends with it
// (Stop ends the wait earlier).
TEST_F(WorkerHandoff, AWorkerPastItsLimitIsEndedAndItsRowFails) {
  test::WriteFile(settings + "general_setup.ini", "PAUSE1BEFORE;60\r\n");
  const std::string file = docs + "slow.ps";
  test::WriteFile(file, "%!PS\n% slow\nshowpage\n");
  PrintRunState run;
  run.g_multiUseThreads = 2;
  RecordingHost host;
  PrintWorkers workers(run, host, ProgramWorkerLaunch(test::BinaryDir() + "/bin/TarnwickRovadididi"));
  workers.QueueInitThreads();
  ASSERT_EQ(workers.ProcessFile(RawCommand(file, "rawq"), 0, 2s), 0);
  // Stop ends a wait at once; the worker goes on with its row.
  EXPECT_FALSE(workers.WaitUntilPrintWorkersDone([] { return true; }));
  EXPECT_EQ(workers.WaitForAllThreadsToFinish(), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(workers.WaitUntilPrintWorkersDone());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, 15s);
  EXPECT_EQ(host.statuses[0], "Error - The print worker did not finish its row within 2 seconds and was ended.");
  EXPECT_EQ(host.ended, (std::vector<std::string>{
                            "0 failed: The print worker did not finish its row within 2 seconds and was ended."}));
  EXPECT_TRUE(fs::exists(file));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(cups.Listener().JobCount(), 0u);
}

// The CloseApp add-on finds no print worker while one still prints its row
// (it sees the processes by another name, say): the slot is read again a
// second later, and counts as running until its worker's own result is in.
// The row never becomes "Done" on the add-on's word.
TEST_F(WorkerHandoff, AWorkerTheCloseAppAddonCannotFindCountsUntilItsResultIsIn) {
  test::WriteFile(settings + "general_setup.ini", "PAUSE1BEFORE;4\r\n");
  const std::string file = docs + "-held \"q\" $(touch x)\nrow.ps";
  test::WriteFile(file, "%!PS\n% held\nshowpage\n");
  PrintRunState run;
  run.g_multiUseThreads = 2;
  RecordingHost host;
  host.processFound = false;
  PrintWorkers workers(run, host, ProgramWorkerLaunch(test::BinaryDir() + "/bin/TarnwickRovadididi"));
  workers.QueueInitThreads();
  ASSERT_EQ(workers.ProcessFile(RawCommand(file, "rawq"), 0), 0);
  host.sleptMs = 0;
  EXPECT_EQ(workers.WaitForAllThreadsToFinish(), 1);
  EXPECT_EQ(host.foundAsked, 1);
  EXPECT_EQ(host.sleptMs, 1000);
  EXPECT_EQ(host.statuses[0], "Running");
  EXPECT_TRUE(host.ended.empty());
  EXPECT_TRUE(workers.WaitUntilPrintWorkersDone());
  EXPECT_EQ(host.ended, (std::vector<std::string>{"0 printed"}));
  EXPECT_EQ(host.statuses[0], "Done");
  EXPECT_TRUE(cups.Listener().WaitForJobs(1));
  // Without the add-on (or when it finds the worker) nothing waits.
  host.processFound.reset();
  ASSERT_EQ(workers.ProcessFile(RawCommand(file, "rawq"), 1), 0);
  host.sleptMs = 0;
  EXPECT_EQ(workers.WaitForAllThreadsToFinish(), 1);
  host.processFound = true;
  EXPECT_EQ(workers.WaitForAllThreadsToFinish(), 1);
  EXPECT_EQ(host.sleptMs, 0);
  EXPECT_TRUE(workers.WaitUntilPrintWorkersDone());
}

// A print worker gets the identity of the file its parent's scan found: it
// prints that file, and refuses, saying why, a file put at the same path
// since (swapped in while the row waited); that one is neither printed nor
// moved.
TEST_F(WorkerHandoff, AWorkerPrintsOnlyTheFileTheScanFound) {
  const std::string kept = docs + "-kept 'q' $(touch x)\nrow.ps";
  const std::string swapped = docs + "-swapped \\ \"q\".ps";
  test::WriteFile(kept, "%!PS\n% kept\nshowpage\n");
  test::WriteFile(swapped, "%!PS\n% found\nshowpage\n");
  RememberScannedFile(kept);
  RememberScannedFile(swapped);
  test::WriteFile(docs + "other.ps", "%!PS\n% other\nshowpage\n");
  ASSERT_EQ(::rename((docs + "other.ps").c_str(), swapped.c_str()), 0);
  PrintRunState run;
  run.g_multiUseThreads = 2;
  RecordingHost host;
  PrintWorkers workers(run, host, ProgramWorkerLaunch(test::BinaryDir() + "/bin/TarnwickRovadididi"));
  workers.QueueInitThreads();
  const std::size_t before = cups.Listener().JobCount();
  for (const std::string& file : {kept, swapped}) {
    WorkerCommand command = RawCommand(file, "rawq");
    const std::string entry = ScannedFileEntry(file);
    ASSERT_FALSE(entry.empty());
    command.environment.push_back(entry);
    const int row = file == kept ? 0 : 1;
    ASSERT_GE(workers.ProcessFile(command, row), 0);
  }
  EXPECT_TRUE(workers.WaitUntilPrintWorkersDone());
  ForgetScannedFile(kept);
  ForgetScannedFile(swapped);
  ASSERT_EQ(host.ended.size(), 2u);
  EXPECT_EQ(std::count(host.ended.begin(), host.ended.end(), "0 printed"), 1) << ::testing::PrintToString(host.ended);
  EXPECT_EQ(host.statuses[1].rfind("Error - ", 0), 0u) << host.statuses[1];
  EXPECT_NE(host.statuses[1].find("was replaced after it was found"), std::string::npos) << host.statuses[1];
  ASSERT_TRUE(cups.Listener().WaitForJobs(before + 1));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(cups.Listener().JobCount(), before + 1);
  EXPECT_EQ(test::ReadFile(swapped), "%!PS\n% other\nshowpage\n");
}

// Rows were removed and moved while their workers ran (a printed row taken
// out of the list, a Stop): each result reaches the row it belongs to, and a
// row that left the list gets none.
TEST_F(WorkerHandoff, AResultReachesItsOwnRowAfterTheListChanged) {
  PrintRunState run;
  run.g_multiUseThreads = 2;
  RecordingHost host;
  PrintWorkers workers(run, host, ProgramWorkerLaunch(test::BinaryDir() + "/bin/TarnwickRovadididi"));
  workers.QueueInitThreads();
  test::WriteFile(docs + "first.ps", "%!PS\n% first\nshowpage\n");
  test::WriteFile(docs + "second.ps", "%!PS\n% second\nshowpage\n");
  ASSERT_EQ(workers.ProcessFile(RawCommand(docs + "first.ps", "rawq"), 3), 0);
  ASSERT_EQ(workers.ProcessFile(RawCommand(docs + "second.ps", "refq"), 7), 1);
  host.statuses.clear();
  host.rowMoves[3] = -1;  // the first row left the list
  host.rowMoves[7] = 2;   // the second row is now row 2
  workers.WaitUntilPrintWorkersDone();
  EXPECT_EQ(host.statuses.count(3), 0u);
  EXPECT_EQ(host.statuses.count(7), 0u);
  ASSERT_EQ(host.statuses.count(2), 1u);
  EXPECT_EQ(host.statuses[2].rfind("Error - ", 0), 0u) << host.statuses[2];
  EXPECT_EQ(host.statuses.size(), 1u);
  ASSERT_EQ(host.ended.size(), 2u);
  EXPECT_EQ(std::count(host.ended.begin(), host.ended.end(), "-1 printed"), 1) << ::testing::PrintToString(host.ended);
}

// ---------------------------------------------------------------- hostile names

// Another user drops files whose names once became worker options (a "-m"
// that moved the attacker's file over a root-owned one, a "-l" that emptied
// print.log) into a folder the real program prints with four workers: each
// worker gets the name as one argument, each file prints once, the victim
// keeps its bytes and print.log keeps its lines. The documents are large
// enough for workers to take them.
TEST_F(WorkerHandoff, HostileNamesDroppedByAnotherUserPrintOnceAndChangeNothingElse) {
  // A shared drop folder the other user can write to; the victim stays in
  // our own folder, out of that user's reach.
  char dropTemplate[] = "/tmp/tkr-drop-XXXXXX";
  ASSERT_NE(::mkdtemp(dropTemplate), nullptr);
  const std::string drop = dropTemplate;
  struct RemoveDrop {
    std::string path;
    ~RemoveDrop() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } removeDrop{drop};
  ::chmod(drop.c_str(), 01777);
  const std::string victim = fs::current_path().string() + "/victim.conf";
  test::WriteFile(victim, "root's own settings\n");
  ::chmod(victim.c_str(), 0644);
  test::WriteFile(settings + "general_setup.ini", "ROVADIDIDITHREADS;4\r\n");
  const std::string seeded = "an earlier line of print.log that must stay";
  test::WriteFile(settings + "print.log", seeded + "\r\n");

  const std::vector<std::string> names = {
      // A name holds no "/": the target is the program's working folder.
      "payload\" -mvictim.conf \"z.ps",
      "x\" -l \"y.ps",
      "q\"uote.ps",
      "back\\slash\\\" -l \\\"b.ps",
      "new\nline -l.ps",
      "$(touch marker).ps",
      "-r.ps",
      "payload",
  };
  const int rc = test::RunAsOtherUser([&] {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string path = drop + "/" + names[i];
      const std::string bytes =
          names[i] == "payload" ? std::string("ATTACKER BYTES\n") : "%!PS\n% dropped " + std::to_string(i) + "\nshowpage\n";
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) return 10 + static_cast<int>(i);
      if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 50;
      // Each document large enough for a worker of its own.
      if (names[i] != "payload" && ::ftruncate(fd, kDirectSpoolHereLimit + 1) != 0) return 60;
      ::close(fd);
    }
    return 0;
  });
  ASSERT_EQ(rc, 0);
  std::map<std::string, std::string> bytesOf;
  for (const std::string& n : names) bytesOf[drop + "/" + n] = test::ReadFile(drop + "/" + n);

  std::atomic<bool> done{false};
  std::mutex seenLock;
  std::vector<std::vector<std::string>> seen;
  std::thread watcher([&] {
    std::set<pid_t> known;
    while (!done) {
      for (const auto& [pid, argv] : RunningWorkers()) {
        if (!known.insert(pid).second) continue;
        std::lock_guard<std::mutex> hold(seenLock);
        seen.push_back(argv);
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  std::vector<std::string> argv = {test::BinaryDir() + "/bin/TarnwickRovadididi", "-F", "-Prawq", drop + "/*", "-p",
                                    "-q"};
  test::ProgramOptions o;
  o.timeout = 240s;
  o.mergeErrors = true;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
      continue;
    o.environment.push_back(entry);
  }
  auto run = test::RunProgram(argv, o);
  done = true;
  watcher.join();
  ASSERT_FALSE(run.timedOut) << run.out;

  EXPECT_EQ(test::ReadFile(victim), "root's own settings\n") << "the victim was overwritten";
  struct stat st {};
  ASSERT_EQ(::stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  const std::string printLog = Slurp(settings + "print.log");
  EXPECT_NE(printLog.find(seeded), std::string::npos) << "print.log was emptied";
  EXPECT_FALSE(fs::exists(env().Work() + "/marker")) << "a name ran as a command";

  // "payload" has no type the program prints: it is the attacker's file, not
  // a document, and stays a failed row.
  auto document = [](const std::string& path) { return path.ends_with(".ps"); };
  std::multiset<std::string> expected;
  for (const auto& [path, bytes] : bytesOf)
    if (document(path)) expected.insert(bytes);
  ASSERT_TRUE(cups.Listener().WaitForJobs(expected.size(), 60s)) << cups.Listener().JobCount();
  std::this_thread::sleep_for(1s);
  std::vector<std::string> jobs = cups.Listener().Jobs();
  std::multiset<std::string> got(jobs.begin(), jobs.end());
  EXPECT_TRUE(got == expected) << "each dropped file prints once, as itself";

  std::lock_guard<std::mutex> hold(seenLock);
  for (const auto& [path, bytes] : bytesOf) {
    SCOPED_TRACE(path);
    int holding = 0;
    for (const auto& workerArgv : seen) {
      holding += static_cast<int>(std::count(workerArgv.begin(), workerArgv.end(), path));
      for (const std::string& a : workerArgv) {
        EXPECT_TRUE(a.rfind("-m", 0) != 0 && a.rfind("-l", 0) != 0 && a.rfind("-r", 0) != 0) << a;
      }
    }
    EXPECT_EQ(holding, document(path) ? 1 : 0) << "the name is one argument of one worker";
    if (path.find('\n') == std::string::npos) {
      // The path field is padded with blanks: "payload" is not "payload\"...".
      EXPECT_EQ(Occurrences(printLog, path + " "), document(path) ? 1 : 0) << printLog;
    }
  }
}

}  // namespace
