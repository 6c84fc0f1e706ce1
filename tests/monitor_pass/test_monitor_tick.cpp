// The monitor tick against a recording host: passes never overlap, the
// interval counts from the end of the last pass, a pass that throws ends
// only itself, and the choice between passes in this process and monitor
// workers.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/shell/monitor_tick.h"
#include "core/mode_flags.h"
#include "monitor/monitor_services.h"
#include "monitor/pass/monitor_pass.h"
#include "tests/monitor_pass/recording_pass_host.h"

using namespace tkr;
using tkr::monitor::ProfileKey;
using tkr::test::CountLogged;
using tkr::test::Logged;

namespace {

// Stands in for the window around the tick. The public fields are the answers a test prepares.
// Calls whose order matters go to log_, while status texts and traces have lists of their own, so
// that tests can compare the whole log without them.
class RecordingTickHost : public MonitorTickHost {
 public:
  explicit RecordingTickHost(std::vector<std::string>& log) : log_(log) {}

  bool closing = false;
  bool reloadPending = false;
  std::string settingsFolder;
  bool cleanEveryTick = false;
  bool reopenOk = true;
  int singleProcess = 0;
  int workersAllowed = 1;
  bool traceOn = false;
  // Real profile storage, so a value that the tick corrects and writes back can be read again by
  // the test.
  monitor::MonitorProfiles profiles;
  std::function<void(int)> pass;  // the pass of a profile; unset: logged only
  std::vector<std::string> statuses;
  std::vector<std::string> traces;

  bool Closing() override { return closing; }
  bool ScheduledJobRunning() override { return scheduledJob; }
  bool scheduledJob = false;
  // Asking takes the request away, so one request leads to one reload. A flag that is still set
  // afterwards shows that the tick never asked.
  bool TakeReloadPending() override {
    bool was = reloadPending;
    reloadPending = false;
    return was;
  }
  void Init2() override { log_.push_back("Init2"); }
  void WriteAppLog(const std::string& text) override { log_.push_back("applog " + text); }
  void ForgetLastPassOptions() override { log_.push_back("ForgetLastPassOptions"); }
  void KillMonitorTimer() override { log_.push_back("KillMonitorTimer"); }
  void StartMonitorTimer(int secs) override { log_.push_back("StartMonitorTimer " + std::to_string(secs)); }
  void StartMonitorCountdown(int secs) override { log_.push_back("Countdown " + std::to_string(secs)); }
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void ShowListBackground() override { log_.push_back("ShowListBackground"); }
  void ClearListBackground() override { log_.push_back("ClearListBackground"); }
  bool TraceOn() override { return traceOn; }
  void Trace(const std::string& line) override { traces.push_back(line); }
  bool CleanPrintLogEveryTick() override { return cleanEveryTick; }
  void RunScheduledLogCleanup() override { log_.push_back("RunScheduledLogCleanup"); }
  bool ReopenPrintLog() override { return reopenOk; }
  void ShowPrintLogError() override { log_.push_back("ShowPrintLogError"); }
  int SingleProcessSetting() override { return singleProcess; }
  int MonitorWorkersAllowed() override { return workersAllowed; }
  std::string ProfileValue(int profile, ProfileKey key) override { return profiles.Get(profile, key); }
  void SetProfileValue(int profile, ProfileKey key, const std::string& value) override {
    profiles.Set(profile, key, value);
  }
  std::string SettingsFolder() override { return settingsFolder; }
  void CheckForNewFilesInDir(int profile) override {
    // Logged before the pass runs, so that a pass which throws still leaves its entry.
    log_.push_back("Pass " + std::to_string(profile));
    if (pass) pass(profile);
  }

 private:
  std::vector<std::string>& log_;
};

// Keeps the commands instead of starting processes, so a test can see which profiles got a worker
// and with what values.
class RecordingWorkers : public MonitorWorkerQueue {
 public:
  explicit RecordingWorkers(std::vector<std::string>& log) : log_(log) {}
  std::set<int> busy;
  std::vector<MonitorWorkerCommand> started;

  // A busy profile gets -1, meaning no free worker; any other gets its own number as the slot. The
  // second argument plays no part here.
  int MonitorIsThreadAvailable2(int profile, int) override { return busy.count(profile) ? -1 : profile; }
  bool MonitorItemMayStart(int) override { return true; }
  void MonitorProcessFile(const MonitorWorkerCommand& command) override {
    log_.push_back("Worker " + std::to_string(command.profile));
    // Stored as a copy, so the command can still be read after the call has returned.
    started.push_back(command);
  }

 private:
  std::vector<std::string>& log_;
};

class MonitorTickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFlags();
    setup_.monitor = 1;
    setup_.monitorSecs = 30;
    // The index of the last profile, not a count: the walk covers 0, 1 and 2, which is why one
    // full tick gives three passes.
    setup_.lastProfile = 2;
    host_.profiles.Alloc();
    for (int p = 0; p <= 2; ++p) host_.profiles.Set(p, ProfileKey::MONITORPATH, "/watch" + std::to_string(p));
  }
  void TearDown() override { ResetFlags(); }
  static void ResetFlags() {
    g_bStop = false;
    g_ServiceMode = 0;
    g_ConfigOnlyMode = 0;
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    // The tick itself writes this global, so it has to be put back like the mode flags.
    g_multiThreadingDisable = 0;
  }

  std::vector<std::string> log_;
  MonitorSetup setup_;
  RecordingTickHost host_{log_};
  RecordingWorkers workers_{log_};
  // Comes last because it is built from host_ and setup_. It must see later changes to setup_,
  // since SetUp and the tests fill that in after the tick exists.
  MonitorTick tick_{host_, setup_};
};

TEST_F(MonitorTickTest, ATickDuringAPassDoesNothingSoPassesNeverOverlap) {
  // depth is the number of passes open right now and deepest the highest it got; a nested walk
  // would take it to 2.
  int depth = 0, deepest = 0;
  host_.traceOn = true;
  host_.pass = [&](int) {
    ++depth;
    deepest = std::max(deepest, depth);
    EXPECT_TRUE(tick_.PassRunning());
    tick_.Tick();  // timer 2 started by something else while the pass lets messages run
    --depth;
  };
  tick_.Tick();
  EXPECT_EQ(deepest, 1);
  // One pass for each profile. The three ticks called from inside the passes added none.
  EXPECT_EQ(CountLogged(log_, "Pass"), 3);
  // The inner ticks return before even this first step, so they cannot wipe what the running walk
  // relies on.
  EXPECT_EQ(CountLogged(log_, "ForgetLastPassOptions"), 1);
  EXPECT_FALSE(tick_.PassRunning());
  // The next tick runs again.
  tick_.Tick();
  EXPECT_EQ(CountLogged(log_, "Pass"), 6);
}

TEST_F(MonitorTickTest, TheIntervalStartsAgainAtTheEndOfTheLastPass) {
  // Real passes: each stops timer 2 when it begins and starts it at its end.
  monitor::MonitorRunState state;
  test::RecordingPassHost passHost(log_);
  // Profile 0 finds one file, profile 1 none and profile 2 two, so there are two print runs, and a
  // pass without files is covered as well.
  passHost.scanCounts = {1, 0, 2};
  for (int p = 0; p <= 2; ++p) host_.profiles.Set(p, ProfileKey::PRINTER, "P1");
  // The passes use the host of the pass tests but write to the same log_, so starts made by the
  // tick and by the passes can be told apart by their place in one sequence.
  host_.pass = [&](int p) { monitor::MonitorPass(passHost, host_.profiles, setup_, state).CheckForNewFilesInDir(p); };
  tick_.Tick();
  ASSERT_EQ(CountLogged(log_, "OnButtonPrintFromMon"), 2);
  // Nothing starts the tick while a pass runs: between a pass's stop and
  // its own start again there is no other start.
  bool stopped = false;
  // Stops and starts must take turns, beginning with a stop. Two stops in a row would mean
  // overlapping passes, and two starts in a row a start that belongs to no pass.
  for (const std::string& call : log_) {
    if (call == "KillMonitorTimer") {
      EXPECT_FALSE(stopped) << "a pass began while another ran";
      stopped = true;
    } else if (call == "StartMonitorTimer 30") {
      EXPECT_TRUE(stopped) << "the tick was started outside a pass's end";
      stopped = false;
    }
  }
  // The last entry comes from the end step of the last pass; the tick logs nothing after the walk
  // that would begin the interval anew.
  EXPECT_EQ(log_.back(), "UpdateStatusBar");
  auto lastStart = std::find(log_.rbegin(), log_.rend(), "StartMonitorTimer 30");
  auto lastPrint = std::find(log_.rbegin(), log_.rend(), "OnButtonPrintFromMon 2");
  // These are distances from the end of the log, so the smaller one happened later: the timer
  // started after the last print run.
  EXPECT_LT(lastStart - log_.rbegin(), lastPrint - log_.rbegin());
}

TEST_F(MonitorTickTest, APassThatThrowsEndsOnlyItselfAndTheTickIsStartedAgain) {
  // With profile 1 throwing, the walk must still reach profile 2. With profile 2 throwing, no
  // later pass is left to start the timer, so the tick has to do it.
  for (int thrower : {1, 2}) {
    SCOPED_TRACE("throwing profile " + std::to_string(thrower));
    log_.clear();
    host_.pass = [&](int p) {
      // As a real pass does, this one stops the timer first. The throwing profile never gets to
      // its own start below.
      log_.push_back("KillMonitorTimer");
      if (p == thrower) {
        if (p == 1) throw std::runtime_error("disk gone");
        // An int is not a std::exception, so a handler for that type alone would let it through
        // and end the walk.
        throw 42;
      }
      log_.push_back("StartMonitorTimer 30");
    };
    tick_.Tick();
    EXPECT_TRUE(Logged(log_, "Pass 0"));
    EXPECT_TRUE(Logged(log_, "Pass 1"));
    EXPECT_TRUE(Logged(log_, "Pass 2"));
    // The tick is not left stopped, whichever pass threw.
    auto lastStop = std::find(log_.rbegin(), log_.rend(), "KillMonitorTimer");
    auto lastStart = std::find(log_.rbegin(), log_.rend(), "StartMonitorTimer 30");
    // Measured from the end of the log: the last start has to come after the last stop.
    EXPECT_LT(lastStart - log_.rbegin(), lastStop - log_.rbegin());
    // The mark must be taken back even when a pass throws, or every later tick would take itself
    // for a nested one and do nothing. The second round of this loop uses the same tick and would
    // notice.
    EXPECT_FALSE(tick_.PassRunning());
  }
}

TEST_F(MonitorTickTest, TheWalkStopsBetweenProfilesWhenTheWindowCloses) {
  host_.pass = [&](int p) {
    // Closing is seen after profile 0 has finished, so profiles 1 and 2 are not begun.
    if (p == 0) host_.closing = true;
  };
  tick_.Tick();
  EXPECT_EQ(CountLogged(log_, "Pass"), 1);
}

TEST_F(MonitorTickTest, PassesRunInThisProcessUnlessTwoOrMoreMonitorWorkersMayRun) {
  struct Case {
    const char* what;
    int singleProcess, workersAllowed;
    bool queue;
    unsigned char printWorker;
    bool workers;
  };
  // Workers need all of it at once: a joined queue, at least two allowed, no wish for a single
  // process and a process that is not a print worker. Each later case takes away one of these.
  const Case cases[] = {{"four workers", 0, 4, true, 0, true},
                        {"one worker", 0, 1, true, 0, false},
                        {"single process wanted", 1, 4, true, 0, false},
                        {"in a print worker", 0, 4, true, 1, false},
                        {"monitor workers not joined", 0, 4, false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    host_.singleProcess = c.singleProcess;
    host_.workersAllowed = c.workersAllowed;
    g_PrintWorkerMode = c.printWorker;
    // A null queue stands for monitor workers that were not joined; the tick then falls back to
    // passes of its own.
    tick_.SetWorkerQueue(c.queue ? &workers_ : nullptr);
    tick_.Tick();
    EXPECT_EQ(CountLogged(log_, "Worker"), c.workers ? 3 : 0);
    EXPECT_EQ(CountLogged(log_, "Pass"), c.workers ? 0 : 3);
    // The tick sets this anew each time: it is 1 for the third and fourth case and must be 0 again
    // in the fifth. One worker allowed does not raise it.
    EXPECT_EQ(g_multiThreadingDisable, c.singleProcess || c.printWorker ? 1 : 0);
  }
}

TEST_F(MonitorTickTest, AProfileWhoseWorkerStillRunsWaitsForTheNextTick) {
  host_.workersAllowed = 4;
  tick_.SetWorkerQueue(&workers_);
  workers_.busy = {1};
  tick_.Tick();
  // The whole walk in order. Starting a worker starts the timer again each time, since no pass in
  // this process will do it. The busy profile 1 leaves no entry here, only the status text checked
  // below.
  EXPECT_EQ(log_, (std::vector<std::string>{"ForgetLastPassOptions", "ClearListBackground", "ShowListBackground",
                                            "Worker 0", "StartMonitorTimer 30", "Countdown 30", "Worker 2",
                                            "StartMonitorTimer 30", "Countdown 30"}));
  EXPECT_NE(std::find(host_.statuses.begin(), host_.statuses.end(), "Monitor (1) running/waiting to finish: /watch1"),
            host_.statuses.end());
  EXPECT_NE(std::find(host_.statuses.begin(), host_.statuses.end(), "Monitor: /watch2"), host_.statuses.end());
}

// The worker gets the mode, the trace switch, its print workers, its
// profile and the settings folder as values, and the trace line shows the
// whole command it starts with.
TEST_F(MonitorTickTest, TheWorkerCommandCarriesModeTraceThreadsProfileAndSettingsFolder) {
  struct Case {
    bool service;
    bool trace;
    std::string threads;  // the profile's MONPRINTTHREADS
    std::string folder;   // the settings folder of this process
    int printThreads;
    // The number is corrected before use and written back to the profile: -1 becomes 8, 3 stays as
    // it is, and 500 is cut to 64.
    std::string storedBack;
    std::string line;
  };
  const std::vector<Case> cases = {
      {true, true, "-1", "/srv/tkr settings/", 8, "8", "-MONITORTHREADS -D -s -S -W2 -T8 -u1 -V/srv/tkr settings/ -q"},
      {false, false, "3", "", 3, "3", "-MONITORTHREAD -s -S -W2 -T3 -u1 -V -q"},
      {false, false, "500", "/cfg/", 64, "64", "-MONITORTHREAD -s -S -W2 -T64 -u1 -V/cfg/ -q"},
  };
  host_.workersAllowed = 4;
  tick_.SetWorkerQueue(&workers_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threads + " " + c.folder);
    workers_.started.clear();
    host_.traces.clear();
    g_ServiceMode = c.service ? 1 : 0;
    host_.traceOn = c.trace;
    host_.settingsFolder = c.folder;
    host_.profiles.Set(1, ProfileKey::MONPRINTTHREADS, c.threads);
    // Called for one profile directly, without the walk, so exactly one command is started for
    // each case.
    tick_.MonitorThreadedCheckForNewFilesInDir(1);
    EXPECT_EQ(host_.profiles.Get(1, ProfileKey::MONPRINTTHREADS), c.storedBack);
    ASSERT_EQ(workers_.started.size(), 1u);
    const MonitorWorkerCommand& started = workers_.started[0];
    EXPECT_EQ(started.serviceMode, c.service);
    EXPECT_EQ(started.debugTrace, c.trace);
    EXPECT_EQ(started.printThreads, c.printThreads);
    EXPECT_EQ(started.profile, 1);
    // The folder must be present as a value even when it is empty: an empty folder is not the same
    // as none given.
    EXPECT_EQ(started.settingsFolder, std::optional<std::string>(c.folder));
    // The line is built again from the command the worker received, so the text kept for the trace
    // cannot drift away from what was started.
    EXPECT_EQ(tick_.LastWorkerCommandLine(), BuildMonitorWorkerCommandLine(started));
    // The folder goes in as it is, with its blank and without quotes; an empty one leaves a bare
    // -V.
    EXPECT_NE(tick_.LastWorkerCommandLine().find(" -V" + c.folder + " "), std::string::npos);
    if (c.trace) {
      EXPECT_NE(std::find(host_.traces.begin(), host_.traces.end(),
                          "g_MonitorThreadFileRunParams: " + tick_.LastWorkerCommandLine() + "\r\n"),
                host_.traces.end());
    }
  }
}

TEST_F(MonitorTickTest, APendingReloadIsCarriedOutInsteadOfTheWalk) {
  host_.reloadPending = true;
  tick_.Tick();
  // The timer stops before the reload begins. Nothing of the walk follows, not even the clearing
  // of the list background.
  EXPECT_EQ(log_, (std::vector<std::string>{"ForgetLastPassOptions", "KillMonitorTimer", "Countdown -1", "Init2"}));
}

// A scheduled job fills and prints the main list: the walk and a waiting
// reload are left for the next tick, whose timer keeps running.
TEST_F(MonitorTickTest, AScheduledJobKeepsTheWalkAndTheReloadForTheNextTick) {
  host_.scheduledJob = true;
  host_.reloadPending = true;
  tick_.Tick();
  // The tick returns before its first logged step. The timer is not stopped either, so the next
  // tick comes by itself.
  EXPECT_TRUE(log_.empty());
  // The request was not even taken; had the tick taken it and then returned, the reload would be
  // lost.
  EXPECT_TRUE(host_.reloadPending);
  host_.scheduledJob = false;
  tick_.Tick();
  EXPECT_TRUE(Logged(log_, "Init2"));
}

TEST_F(MonitorTickTest, MonitoringOffStopsTheTickAfterOneLastWalk) {
  setup_.monitor = 0;
  tick_.Tick();
  EXPECT_TRUE(Logged(log_, "KillMonitorTimer"));
  EXPECT_TRUE(Logged(log_, "Countdown -1"));
  // Switching monitoring off stops the timer but does not cut this tick short: each of the three
  // profiles still gets its pass.
  EXPECT_EQ(CountLogged(log_, "Pass"), 3);
}

TEST_F(MonitorTickTest, NoProfilesLeavesTheTickRunningAsItWas) {
  // With no profile there is no pass to stop the timer and start it again, so the tick must leave
  // it alone. The exact log shows neither a stop nor a start.
  setup_.lastProfile = -1;
  tick_.Tick();
  EXPECT_EQ(log_, (std::vector<std::string>{"ForgetLastPassOptions", "ClearListBackground"}));
}

TEST_F(MonitorTickTest, ThePrintLogCleanUpReportsAPrintLogThatCannotBeReopenedOutsideTheService) {
  host_.cleanEveryTick = true;
  // The clean-up itself runs; only opening the print log again afterwards fails.
  host_.reopenOk = false;
  tick_.Tick();
  EXPECT_TRUE(Logged(log_, "RunScheduledLogCleanup"));
  EXPECT_TRUE(Logged(log_, "ShowPrintLogError"));
  // The error is reported, but the walk goes on and all three profiles get their pass.
  EXPECT_EQ(CountLogged(log_, "Pass"), 3);

  log_.clear();
  // In service mode the clean-up still runs, but the failure is not shown.
  g_ServiceMode = 1;
  tick_.Tick();
  EXPECT_TRUE(Logged(log_, "RunScheduledLogCleanup"));
  EXPECT_FALSE(Logged(log_, "ShowPrintLogError"));
}

}  // namespace
