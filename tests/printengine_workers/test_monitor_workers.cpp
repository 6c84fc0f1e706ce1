// Monitor workers: the command line a worker gets (read back by the worker's
// own command-line reading), real worker processes in their slots, exit
// codes freeing the slots, busy profiles, the busy flags and the stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "app/commandline/command_line_text.h"
#include "core/argument_table.h"
#include "app/shell/print_engine_parts.h"
#include "settings/settings_folder.h"
#include "core/mode_flags.h"
#include "platform/locks/busy_flag.h"
#include "printengine/workers/monitor_workers.h"
#include "tests/support/isolated_env.h"
#include "tests/support/wait_until.h"

using namespace tkr;

namespace {

// What a monitor worker reads from its command line: its mode switch and the
// value of each option letter.
struct WorkerReading {
  std::string mode;
  std::map<char, std::string> options;
};

WorkerReading ReadAsWorker(const WorkerCommand& command) {
  const std::vector<std::string>& args = command.arguments;
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::vector<std::string> tokens = TokensFromArgv(static_cast<int>(argv.size()), argv.data());
  WorkerReading r;
  r.mode = cmdline::TrimText(tokens.at(0));
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    cmdline::Token t = cmdline::ClassifyToken(tokens[i]);
    if (t.option) r.options[t.letter] = cmdline::CleanText(t.value);
  }
  return r;
}

TEST(MonitorWorkerCommandLine, ReadBackByTheWorker) {
  struct Case {
    bool service;
    bool debug;
    std::string printThreads;  // the profile's MONPRINTTHREADS
    int profile;
    std::string mode;
    std::string t;              // what the worker reads after "-T"
    std::string storedBack;     // what the profile keeps
  };
  const std::vector<Case> cases = {
      {false, false, "3", 0, "-MONITORTHREAD", "3", "3"},
      {true, true, "-1", 17, "-MONITORTHREADS", "8", "8"},
      {false, true, "0", 9999, "-MONITORTHREAD", "8", "8"},
      {false, false, "", 2, "-MONITORTHREAD", "8", "8"},
      {true, false, "500", 4, "-MONITORTHREADS", "64", "64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printThreads + " / " + std::to_string(c.profile));
    std::string value = c.printThreads;
    MonitorWorkerCommand command{c.service, c.debug, MonitorPrintThreads(value), c.profile};
    EXPECT_EQ(value, c.storedBack);
    const WorkerCommand built = BuildMonitorWorkerCommand(command);
    WorkerReading r = ReadAsWorker(built);
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.options['T'], c.t);
    EXPECT_EQ(r.options['u'], std::to_string(c.profile));
    EXPECT_EQ(r.options['W'], "2");
    EXPECT_TRUE(r.options.count('q') && r.options.count('s') && r.options.count('S'));
    EXPECT_EQ(r.options.count('D'), c.debug ? 1u : 0u);
    EXPECT_EQ(built.arguments.at(0), c.mode) << "token 0 is the mode switch";
  }
  MonitorWorkerCommand plain{false, false, 8, 3};
  EXPECT_EQ(BuildMonitorWorkerCommandLine(plain), "-MONITORTHREAD -s -S -W2 -T8 -u3 -q");
}

// The worker reads the settings folder its starting process reads: the
// folder travels as one token of its own, whatever it holds, and the
// working folder ("") travels too.
TEST(MonitorWorkerCommandLine, TheSettingsFolderGoesAlongWhole) {
  auto folderRead = [](const MonitorWorkerCommand& command) {
    const WorkerCommand built = BuildMonitorWorkerCommand(command);
    std::vector<const char*> argv;
    for (const std::string& a : built.arguments) argv.push_back(a.c_str());
    return ReadSettingsFolderOption(TokensFromArgv(static_cast<int>(argv.size()), argv.data()));
  };
  for (const std::string folder : {"/srv/run settings $(x) -q/", "/srv/back\\slash 'q'/", "/srv/-u9/", ""}) {
    MonitorWorkerCommand command{false, false, 8, 3, folder};
    EXPECT_EQ(folderRead(command), "yes:" + folder);
    EXPECT_EQ(ReadAsWorker(BuildMonitorWorkerCommand(command)).options['u'], "3") << folder;
  }
  EXPECT_EQ(folderRead(MonitorWorkerCommand{false, false, 8, 3}), "");
}

class RecordingHost : public MonitorWorkersHost {
 public:
  void Trace(const std::string& line) override { trace += line; }
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  bool Closing() override { return closing; }
  bool StopRequested() override { return stop && stop(); }
  void PumpMessages() override {
    ++pumps;
    if (pump) pump();
  }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  std::string trace;
  std::vector<std::string> statuses;
  bool closing = false;
  int pumps = 0;
  std::function<bool()> stop;
  std::function<void()> pump;
};

class MonitorWorkersTest : public test::IsolatedTest {
 protected:
  MonitorWorkersTest() : workers_(host_, Launch()) {
    ::setenv("TKR_FAKE_MONITOR_DIR", env().Work().c_str(), 1);
    g_multiThreadingDisable = 0;
    workers_.SetUsedSlots(4);
    workers_.MonitorQueueInitThreads();
  }
  ~MonitorWorkersTest() override {
    // Whatever a failed test left running ends here.
    workers_.StopMonitorWorkers();
    g_multiThreadingDisable = 0;
  }

  static WorkerLaunch Launch() { return ProgramWorkerLaunch(test::BinaryDir() + "/bin/test_fake_monitor_worker"); }

  MonitorWorkerStart Start(int profile, int lastProfile = 9, std::string printThreads = "8") {
    MonitorWorkerRequest r;
    r.profile = profile;
    r.lastProfile = lastProfile;
    r.folder = "/in/" + std::to_string(profile);
    r.printThreads = std::move(printThreads);
    return workers_.StartProfileWorker(r);
  }
  std::string Started(int profile) { return env().Work() + "/started-" + std::to_string(profile); }
  bool WaitStarted(int profile) {
    return test::WaitUntil([&] { return ::access(Started(profile).c_str(), F_OK) == 0; });
  }
  void Release(int profile, int code) {
    test::WriteFile(env().Work() + "/release-" + std::to_string(profile), std::to_string(code));
  }
  int SlotOf(int profile) {
    for (int i = 0; i < kMonitorWorkerSlots; ++i)
      if (workers_.SlotAt(i).profile == profile) return i;
    return -1;
  }
  // Refreshes until the profile's slot is free again; its final state.
  std::uint32_t WaitFreed(int profile) {
    const int slot = SlotOf(profile);
    EXPECT_GE(slot, 0);
    if (slot < 0) return 0;
    EXPECT_TRUE(test::WaitUntil([&] {
      workers_.RefreshMonitorWorkers();
      return workers_.IsSlotFree(slot);
    }));
    return workers_.SlotAt(slot).state;
  }

  RecordingHost host_;
  MonitorWorkers workers_;
};

TEST_F(MonitorWorkersTest, AnyEndOfAWorkerFreesItsSlot) {
  struct Case {
    int profile;
    int exitCode;  // what the worker reports; 0 here means "killed from outside"
    std::uint32_t state;
  };
  const std::vector<Case> cases = {
      {0, 1, 2001},                // the window's result 1
      {1, -1, 0xFFFFFFFFu},        // -1 after a failed default-printer switch
      {2, 1001, 1001},
      {3, 0, 2001},                // killed without a result
  };
  for (const Case& c : cases) ASSERT_EQ(Start(c.profile), MonitorWorkerStart::Started) << c.profile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    ASSERT_TRUE(WaitStarted(c.profile));
    if (c.exitCode == 0)
      ::kill(workers_.SlotAt(SlotOf(c.profile)).child.Pid(), SIGKILL);
    else
      Release(c.profile, c.exitCode);
    EXPECT_EQ(WaitFreed(c.profile), c.state);
  }
  EXPECT_EQ(workers_.MonitorWaitForAllThreadsToFinish(), 0);
  EXPECT_NE(std::find(host_.statuses.begin(), host_.statuses.end(), "Monitor: /in/1 - Done!"), host_.statuses.end());
  // A freed profile may start again.
  EXPECT_EQ(Start(0), MonitorWorkerStart::Started);
}

TEST_F(MonitorWorkersTest, OneSlotOrSingleProcessModeStartsNoWorker) {
  workers_.SetUsedSlots(1);
  EXPECT_EQ(Start(0), MonitorWorkerStart::NotInUse);
  workers_.SetUsedSlots(4);
  g_multiThreadingDisable = 1;
  EXPECT_EQ(Start(0), MonitorWorkerStart::NotInUse);
  EXPECT_EQ(workers_.MonitorWaitForAllThreadsToFinish(), 0);
  EXPECT_NE(::access(Started(0).c_str(), F_OK), 0);
  // Counts past the table are cut to it.
  workers_.SetUsedSlots(1000);
  EXPECT_EQ(workers_.UsedSlots(), kMonitorWorkersMax);
}

TEST_F(MonitorWorkersTest, ABusyProfileAndAProfileOutsideTheTableAreRefused) {
  ASSERT_EQ(Start(2, 3), MonitorWorkerStart::Started);
  ASSERT_TRUE(WaitStarted(2));
  // Its worker took the lowest free slot (0), not slot 2: still busy.
  EXPECT_EQ(SlotOf(2), 0);
  EXPECT_EQ(Start(2, 3), MonitorWorkerStart::Busy);
  EXPECT_EQ(workers_.MonitorIsThreadAvailable2(2, 3), -1);
  EXPECT_EQ(Start(0, 3), MonitorWorkerStart::Started);
  EXPECT_EQ(Start(4, 3), MonitorWorkerStart::Refused);
  EXPECT_EQ(Start(-1, 3), MonitorWorkerStart::Refused);
  EXPECT_EQ(workers_.MonitorIsThreadAvailable2(10000, 3), -1);

  // The worker got its profile and "-T8" for a MONPRINTTHREADS of -1.
  ASSERT_EQ(Start(3, 3, "-1"), MonitorWorkerStart::Started);
  ASSERT_TRUE(WaitStarted(3));
  const std::string args = test::ReadFile(Started(3));
  EXPECT_NE(args.find("\n-T8\n-u3\n-q\n"), std::string::npos) << args;
  EXPECT_EQ(args.rfind("-MONITORTHREAD\n", 0), 0u) << args;

  Release(2, 1);
  WaitFreed(2);
  EXPECT_EQ(Start(2, 3), MonitorWorkerStart::Started);
}

TEST_F(MonitorWorkersTest, StoppingEndsEveryWorkerItStartedWith2001) {
  process::Child stranger;
  process::SpawnRequest request;
  request.executable = "/bin/sleep";
  request.argv = {"sleep", "30"};
  ASSERT_TRUE(stranger.Start(request));

  for (int p = 0; p < 3; ++p) ASSERT_EQ(Start(p), MonitorWorkerStart::Started);
  for (int p = 0; p < 3; ++p) ASSERT_TRUE(WaitStarted(p));
  std::vector<pid_t> pids;
  for (int p = 0; p < 3; ++p) pids.push_back(workers_.SlotAt(SlotOf(p)).child.Pid());
  EXPECT_EQ(workers_.MonitorWaitForAllThreadsToFinish(), 3);

  workers_.StopMonitorWorkers();
  workers_.RefreshMonitorWorkers();
  for (int p = 0; p < 3; ++p) EXPECT_EQ(workers_.SlotAt(SlotOf(p)).state, 2001u) << p;
  EXPECT_EQ(workers_.MonitorWaitForAllThreadsToFinish(), 0);
  for (pid_t pid : pids) EXPECT_NE(::kill(pid, 0), 0) << "worker " << pid << " still there";
  // Only the program's own workers are ended.
  EXPECT_EQ(stranger.Poll().state, process::State::Running);
  stranger.End(0);
  stranger.Wait();
}

TEST_F(MonitorWorkersTest, AStartWaitsForAFreeSlot) {
  workers_.SetUsedSlots(2);
  ASSERT_EQ(Start(0), MonitorWorkerStart::Started);
  ASSERT_EQ(Start(1), MonitorWorkerStart::Started);
  ASSERT_TRUE(WaitStarted(0));
  EXPECT_TRUE(workers_.MonitorAllSlotsBusy());
  // The third profile waits, the window running, until a worker ends.
  host_.pump = [&] {
    if (host_.pumps == 20) Release(1, 1);
  };
  EXPECT_EQ(Start(2), MonitorWorkerStart::Started);
  EXPECT_GE(host_.pumps, 20);
  EXPECT_EQ(SlotOf(2), 1);
}

TEST_F(MonitorWorkersTest, TheBusyFlagsHoldOffOtherProcessesAndAStopEndsTheWait) {
  // Another process inside the profile test: this one waits, and gives up
  // on the stop request.
  BusyFlag other("Tarnwick MonitorIsThreadAvailable2");
  ASSERT_TRUE(other.TryAcquire());
  host_.stop = [&] { return host_.pumps >= 10; };
  EXPECT_EQ(Start(0), MonitorWorkerStart::Busy);
  EXPECT_GE(host_.pumps, 10);
  EXPECT_NE(::access(Started(0).c_str(), F_OK), 0);
  other.Release();
  host_.stop = nullptr;
  EXPECT_EQ(Start(0), MonitorWorkerStart::Started);
}

}  // namespace
