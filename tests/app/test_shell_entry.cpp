// The program entry, run for real: the probe copy of the main program is
// started as a child process for each case and writes back its run modes,
// argument table and window state.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/instance_channel.h"
#include "tests/app/probe_support.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

namespace fs = std::filesystem;
using tkr::process::Child;
using tkr::process::State;
using namespace tkr::test;

namespace {

// Fixture for runs of the probe, each judged by the lines it leaves in a file. RunProbe serves
// runs that end by themselves. Tests that must act on a live probe start it through StartProbe or
// StartWaiting and keep the Child to poll, signal and await it.
class Entry : public IsolatedTest {
 protected:
  // A test that runs several probes passes a different name for each, so that their records stay
  // apart.
  std::string Out(const std::string& name = "probe.txt") { return env().Path(name); }

  // Runs the probe to its end and returns what it wrote.
  std::vector<std::string> RunProbe(std::vector<std::string> args, const std::string& out,
                                    ProbeOptions o = {}) {
    // The program path and the arguments replace whatever argv the caller's options held, and out
    // is replaced likewise. What counts in the options passed in is the rest, such as answer,
    // action and handover.
    o.argv = {ProbeProgram()};
    for (auto& a : args) o.argv.push_back(a);
    o.out = out;
    Child c;
    if (!StartProbe(c, o)) return {};
    auto s = WaitWithin(c, 60);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. The
    // lines written so far are thus still returned when the probe ended badly.
    EXPECT_EQ(s.state, State::Exited) << s.detail;
    return ReadLines(out);
  }

  // Starts a "-FW" probe writing to Out() and gives it time to begin
  // waiting; false when it could not be started.
  bool StartWaiting(Child& waiter, std::vector<std::string> extra = {}) {
    ProbeOptions o;
    o.argv = {ProbeProgram(), "-FW"};
    for (auto& a : extra) o.argv.push_back(a);
    o.out = Out();
    // The child belongs to the caller, who can go on polling and signalling it after this returns.
    if (!StartProbe(waiter, o)) return false;
    // Ready once it catches SIGTERM as its close request (a fixed pause was
    // too short on a busy machine: the signal then ended it unhandled).
    return CatchesSigterm(waiter.Pid(), 60);
  }

  // Polls the kernel's process status until the SIGTERM handler is in place. A process that has
  // already gone has no status file to read, so this too ends in false, after the full time.
  static bool CatchesSigterm(pid_t pid, int seconds) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        // The text after the seven characters of "SigCgt:" is a hexadecimal mask in which signal n
        // has bit n-1. SIGTERM is 15, so its bit is 0x4000: a mask of 0000000000004002 gives true,
        // 0000000000000002 gives false. The tab before the digits is skipped by stoull.
        unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        if (mask & (1ULL << (SIGTERM - 1))) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

// One command line after the program path and the complete flags line it must give. Comparing the
// complete line also catches a flag that was set without being asked for.
struct ModeCase {
  std::vector<std::string> args;
  std::string flags;  // the probe's flags line
};

// Builds the line in the order the probe prints it. configservice and nomovelog stay 0 here
// because no mode case sets them; tests that expect either one write their line out in full.
std::string Flags(int service, int configonly, int printworker, int monitorworker, int nologs, int noconfigs,
                  int netlog, int handover, int mtdisable) {
  return "flags service=" + std::to_string(service) + " configonly=" + std::to_string(configonly) +
         " configservice=0 printworker=" + std::to_string(printworker) +
         " monitorworker=" + std::to_string(monitorworker) + " nologs=" + std::to_string(nologs) +
         " nomovelog=0 noconfigs=" + std::to_string(noconfigs) + " netlog=" + std::to_string(netlog) +
         " handover=" + std::to_string(handover) + " mtdisable=" + std::to_string(mtdisable);
}

}  // namespace

// The pairs fix how options combine. A later "-FS" clears the configonly set by "-FC", while a
// later "-FC" leaves service on. Of "-THREAD" and "-MONITORTHREAD" the later one decides,
// including nologs and mtdisable, which the monitor option sets back to 0.
TEST_F(Entry, EveryModeOptionSetsExactlyItsFlags) {
  //                                            svc cfg prt mon nlg ncf net hnd mtd
  const std::vector<ModeCase> cases = {
      {{"file.pdf"}, Flags(0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {{"-FW"}, Flags(0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {{"-FWAIT"}, Flags(0, 0, 0, 0, 0, 0, 0, 0, 0)},
      {{"-FSL"}, Flags(1, 0, 0, 0, 0, 0, 1, 0, 0)},
      {{"-FS"}, Flags(1, 0, 0, 0, 0, 0, 0, 0, 0)},
      {{"-THREADS", "-p"}, Flags(1, 0, 1, 0, 1, 1, 0, 0, 1)},
      {{"-THREAD", "-p"}, Flags(0, 0, 1, 0, 1, 1, 0, 0, 1)},
      {{"-MONITORTHREADS", "-u1"}, Flags(1, 0, 0, 1, 0, 1, 0, 0, 0)},
      {{"-MONITORTHREAD", "-u1"}, Flags(0, 0, 0, 1, 0, 1, 0, 0, 0)},
      {{"-FC"}, Flags(0, 1, 0, 0, 0, 0, 0, 0, 0)},
      {{"-FC", "-FS"}, Flags(1, 0, 0, 0, 0, 0, 0, 0, 0)},
      {{"-FS", "-FC"}, Flags(1, 1, 0, 0, 0, 0, 0, 0, 0)},
      {{"-FC", "-THREADS"}, Flags(1, 0, 1, 0, 1, 1, 0, 0, 1)},
      {{"-THREAD", "-MONITORTHREAD"}, Flags(0, 0, 0, 1, 0, 1, 0, 0, 0)},
      {{"-MONITORTHREAD", "-THREAD"}, Flags(0, 0, 1, 0, 1, 1, 0, 0, 1)},
      {{"-F", "-fParams"}, Flags(0, 0, 0, 0, 0, 0, 0, 1, 0)},
      // Options are case-sensitive and tested on the token's start only.
      {{"-F", "-thread", "-fs", "x-FS"}, Flags(0, 0, 0, 0, 0, 0, 0, 1, 0)},
  };
  // A few probes at a time, each in a world of its own (settings, runtime
  // folder and home), so that no start finds another's instance.
  constexpr std::size_t kAtOnce = 4;
  // The 17 cases run in groups starting at 0, 4, 8, 12 and 16, the last holding a single case.
  for (std::size_t first = 0; first < cases.size(); first += kAtOnce) {
    const std::size_t end = std::min(cases.size(), first + kAtOnce);
    // Sized once for the group, so no Child has to move while its process runs. Case n sits in
    // slot n - first: case 9 belongs to the group from 8 and uses slot 1.
    std::vector<Child> probes(end - first);
    for (std::size_t n = first; n < end; ++n) {
      const std::string world = env().Path("mode" + std::to_string(n));
      for (const char* sub : {"/home", "/runtime", "/config"}) fs::create_directories(world + sub);
      // The XDG rules want the runtime folder open to its owner alone (mode 0700), whereas
      // create_directories leaves the rights to the umask.
      fs::permissions(world + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
      ProbeOptions o;
      o.argv = {ProbeProgram()};
      for (const auto& a : cases[n].args) o.argv.push_back(a);
      o.out = world + "/probe.txt";
      o.environment = {"HOME=" + world + "/home", "XDG_RUNTIME_DIR=" + world + "/runtime",
                       "XDG_CONFIG_HOME=" + world + "/config"};
      ASSERT_TRUE(StartProbe(probes[n - first], o));
    }
    // Waiting starts after the whole group has been started; waiting inside the first loop would
    // run the probes one by one.
    for (std::size_t n = first; n < end; ++n) {
      auto s = WaitWithin(probes[n - first], 60);
      std::string shown;
      // The options are joined for the failure texts, since a failed check in a loop would not
      // tell which case it was.
      for (const auto& a : cases[n].args) shown += a + " ";
      EXPECT_EQ(s.state, State::Exited) << s.detail << " options: " << shown;
      auto lines = ReadLines(env().Path("mode" + std::to_string(n)) + "/probe.txt");
      EXPECT_EQ(LineStarting(lines, "flags"), cases[n].flags) << "options: " << shown;
      EXPECT_EQ(CountStarting(lines, "message"), 0) << "options: " << shown;
    }
  }
}

TEST_F(Entry, SwitchFilesInTheWorkingFolderAfterDashI) {
  // The folder follows "-i" as given: its quote, backslash and the blank at
  // its end are part of its name.
  std::string folder = env().Path("job \"folder\" back\\slash ");
  fs::create_directories(folder);
  // Both files are empty: it is their presence in the folder that switches, not their content.
  WriteFile(folder + "/nologs", "");
  WriteFile(folder + "/noconfigs", "");
  auto lines = RunProbe({"-F", "-i" + folder}, Out());
  // The blank in the "cwd " prefix is part of the line, and the folder's own closing blank must be
  // there at the end too.
  EXPECT_EQ(LineStarting(lines, "cwd "), "cwd " + folder);
  // The files turn on nomovelog besides nologs and noconfigs, which the "-THREAD" option does not
  // do. Flags() holds nomovelog at 0, so the line is spelled out.
  EXPECT_EQ(LineStarting(lines, "flags"),
            "flags service=0 configonly=0 configservice=0 printworker=0 monitorworker=0 nologs=1 "
            "nomovelog=1 noconfigs=1 netlog=0 handover=0 mtdisable=0");
  // Two blanks stand before the bracket: the one that ends the folder's name and the one that
  // closes each token in the table.
  EXPECT_NE(IndexOf(lines, "arg [-i" + folder + " ]"), -1);
}

TEST_F(Entry, ArgumentTableFromTheRealArgumentVector) {
  // "-iw" names a relative folder, which is looked up from the working folder, so it has to exist
  // there before the start.
  fs::create_directories(env().Work() + "/w");
  auto lines = RunProbe({"", "-p", "\"/a b/c.pdf\"", "-iw", "-F"}, Out());
  // The program and five arguments make 6, the empty argument included. A fatal check, because the
  // next line indexes from the position of this very line.
  ASSERT_EQ(LineStarting(lines, "argcount"), "argcount 6");
  EXPECT_EQ(lines[IndexOf(lines, "argcount 6") + 1], "arg [" + ProbeProgram() + " ]");
  EXPECT_NE(IndexOf(lines, "arg [ ]"), -1);   // an empty element: the single-blank token
  EXPECT_NE(IndexOf(lines, "arg [-p ]"), -1);
  // The quotes are kept as characters of the token; they are not taken off as a shell would do.
  EXPECT_NE(IndexOf(lines, "arg [\"/a b/c.pdf\" ]"), -1);
  EXPECT_NE(IndexOf(lines, "arg [-iw ]"), -1);
  EXPECT_EQ(LineStarting(lines, "cwd "), "cwd " + env().Work() + "/w");
}

TEST_F(Entry, AnEmptyArgumentTextRunsNoCommandLine) {
  // Only the program path: the table stays empty and the command line is not
  // carried out, so the window stays up until it is closed.
  ProbeOptions o;
  // argv is left as ProbeOptions has it, unlike in RunProbe, so no argument is added here.
  o.out = Out();
  o.answer = "ok";
  Child c;
  ASSERT_TRUE(StartProbe(c, o));
  ASSERT_TRUE(WaitForInstanceSocket(c.Pid(), 30));
  // Gives a command line that was wrongly carried out time to write its flags line. Without the
  // pause the next check could pass just because it looked too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(LineStarting(ReadLines(Out()), "flags"), "");
  ::kill(c.Pid(), SIGTERM);
  auto s = WaitWithin(c, 30);
  EXPECT_EQ(s.state, State::Exited) << s.detail;
  // In these tests 1 is the code of an ordinary close and no sign of failure.
  EXPECT_EQ(s.exitCode, 1);
  auto lines = ReadLines(Out());
  EXPECT_EQ(CountStarting(lines, "message"), 0);
  EXPECT_EQ(LineStarting(lines, "exit"), "exit 1");
}

TEST_F(Entry, EveryArgumentArrivesWholeHoweverManyAndLongTheyAre) {
  std::vector<std::string> args = {"-F"};
  // Gives f0.pdf to f2998.pdf, 3000 arguments together with "-F". The long text makes 3001, and
  // the program path brings the table to the 3002 checked below.
  for (int i = 0; i < 2999; ++i) args.push_back("f" + std::to_string(i) + ".pdf");
  // Index 5 comes after "-F" and f0 to f3, so the 600 characters become token 6, counting the
  // program as token 0. Being amid short names, a cut or split there would also show in the count.
  args.insert(args.begin() + 5, std::string(600, 'x'));
  auto lines = RunProbe(args, Out());
  EXPECT_EQ(LineStarting(lines, "argcount"), "argcount 3002");
  // Token 0 is the program, then "-F", then f0..f2, the long one whole, f3...
  EXPECT_NE(IndexOf(lines, "arg [" + std::string(600, 'x') + " ]"), -1);
  EXPECT_NE(IndexOf(lines, "arg [f3.pdf ]"), -1);
  // The last argument of all; finding it shows that the end of the list was not dropped.
  EXPECT_NE(IndexOf(lines, "arg [f2998.pdf ]"), -1);
  EXPECT_EQ(CountStarting(lines, "message"), 0);
  EXPECT_EQ(LineStarting(lines, "exit"), "exit 1");
}

// ---------------------------------------------------------------- second starts

class SecondStart : public Entry {
 protected:
  // Brings up the instance that the second start will meet. It writes to first.txt, which leaves
  // Out() to the second. If an ASSERT fails here, gtest skips the test body but still runs
  // TearDown.
  void SetUp() override {
    ProbeOptions o;
    o.out = Out("first.txt");
    o.action = "stay";
    ASSERT_TRUE(StartProbe(first_, o));
    // The second start must find a listening instance. Started any earlier, it could take itself
    // for the first and the question would not come.
    ASSERT_TRUE(WaitForInstanceSocket(first_.Pid(), 30)) << "the first instance never listened";
  }
  void TearDown() override {
    // A test may have ended the first instance itself, so it is polled before the signal is sent
    // to its process number.
    if (first_.Poll().state == State::Running) {
      ::kill(first_.Pid(), SIGTERM);
      WaitWithin(first_, 30);
    }
  }
  // The instance already running when the test body begins; tests check that it survives, or end
  // it to release a waiting start.
  Child first_;
};

// The probe records a message box on one line: the title in brackets, then the text.
const char* kQuestion =
    "message [Tarnwick Rovadididi] Tarnwick Rovadididi is already running!, do you want to start "
    "another process (not recommended) ?";

TEST_F(SecondStart, NoEndsTheSecondWithExitCodeOne) {
  ProbeOptions o;
  o.answer = "no";
  auto lines = RunProbe({"file.pdf"}, Out(), o);
  EXPECT_NE(IndexOf(lines, kQuestion), -1);
  EXPECT_EQ(LineStarting(lines, "flags"), "");  // never got its window up
  EXPECT_EQ(LineStarting(lines, "exit"), "exit 1");
  // Refusing the second start must leave the first instance alone.
  EXPECT_EQ(first_.Poll().state, State::Running);
}

TEST_F(SecondStart, YesStartsAnotherProcess) {
  ProbeOptions o;
  o.answer = "yes";
  // 7 differs from the 1 that a refused start returns, so the exit code itself shows that the
  // second ran its own window to the end.
  o.action = "result:7";
  auto lines = RunProbe({"file.pdf"}, Out(), o);
  EXPECT_NE(IndexOf(lines, kQuestion), -1);
  EXPECT_NE(LineStarting(lines, "window visible=1"), "");
  EXPECT_EQ(LineStarting(lines, "exit"), "exit 7");
}

TEST_F(SecondStart, AnUnattendedOptionNeverAsks) {
  auto lines = RunProbe({"-F", "file.pdf"}, Out());
  EXPECT_EQ(CountStarting(lines, "message"), 0);
  // A flags line means the second start went all the way through beside the first, not that it
  // quietly gave up.
  EXPECT_NE(LineStarting(lines, "flags"), "");
  EXPECT_EQ(LineStarting(lines, "exit"), "exit 1");
}

TEST_F(SecondStart, DashFHandsTheFilesOverWithoutAsking) {
  ProbeOptions o;
  // Lets the hand-over succeed; the next test leaves this at its default and gets the error
  // message instead.
  o.handover = true;
  auto lines = RunProbe({"-fx", "file.pdf", "-o3"}, Out(), o);
  EXPECT_EQ(CountStarting(lines, "message"), 0);
  // The 4 matches the complete argument table: the program, "-fx", "file.pdf" and "-o3".
  EXPECT_EQ(LineStarting(lines, "handover"), "handover 4");
  EXPECT_EQ(LineStarting(lines, "flags"), "");
  EXPECT_EQ(LineStarting(lines, "exit"), "exit 1");
}

TEST_F(SecondStart, DashFWithoutAHandOverSaysSo) {
  auto lines = RunProbe({"-fx", "file.pdf"}, Out());
  EXPECT_NE(IndexOf(lines, "message [Tarnwick Rovadididi] Another Tarnwick Rovadididi is running, and "
                           "the files could not be handed over to it."),
            -1);
  // The exit code is the same as after a successful hand-over, so it is the message that tells the
  // two apart.
  EXPECT_EQ(LineStarting(lines, "exit"), "exit 1");
}

TEST_F(SecondStart, DashFWWaitsUntilTheOthersHaveEnded) {
  Child waiter;
  ASSERT_TRUE(StartWaiting(waiter));
  // Both looks at the waiter must come before the first instance is ended, as it may go on at once
  // afterwards.
  EXPECT_EQ(waiter.Poll().state, State::Running);
  EXPECT_EQ(LineStarting(ReadLines(Out()), "flags"), "");  // still waiting
  ::kill(first_.Pid(), SIGTERM);
  auto firstEnd = WaitWithin(first_, 30);
  EXPECT_EQ(firstEnd.state, State::Exited);
  EXPECT_EQ(firstEnd.exitCode, 1);  // SIGTERM took the normal close path
  auto s = WaitWithin(waiter, 30);
  EXPECT_EQ(s.state, State::Exited);
  EXPECT_NE(LineStarting(ReadLines(Out()), "flags"), "");
}

TEST_F(SecondStart, SigtermWhileWaitingClosesWithoutStarting) {
  Child waiter;
  ASSERT_TRUE(StartWaiting(waiter, {"file.pdf"}));
  // Fatal, since a waiter that had already ended would leave nothing to signal and the exit code
  // below would say nothing about the wait.
  ASSERT_EQ(waiter.Poll().state, State::Running);
  ::kill(waiter.Pid(), SIGTERM);
  auto s = WaitWithin(waiter, 30);
  EXPECT_EQ(s.state, State::Exited) << s.detail;
  EXPECT_EQ(s.exitCode, 1);
  auto lines = ReadLines(Out());
  EXPECT_EQ(LineStarting(lines, "flags"), "");  // its command line never ran
  EXPECT_EQ(LineStarting(lines, "exit"), "exit 1");
  EXPECT_EQ(first_.Poll().state, State::Running);
}

TEST_F(Entry, ConfigurationOnlyWhileTheServiceRunnerRuns) {
  // A process whose program file is named like the service runner.
  fs::create_directories(env().Path("svc"));
  // A copy of sleep gives a harmless process with the wanted program file name. Its 60 seconds
  // also bound its life should the test not reach End.
  fs::copy_file("/bin/sleep", env().Path("svc/TKVNTService"));
  Child runner;
  tkr::process::SpawnRequest r;
  r.executable = env().Path("svc/TKVNTService");
  r.argv = {"TKVNTService", "60"};
  ASSERT_TRUE(runner.Start(r));
  auto lines = RunProbe({"file.pdf"}, Out());
  // Ended only after the probe has finished, because the probe has to find the runner alive during
  // its start.
  runner.End(0);
  // Both configonly and configservice come on from a plain "file.pdf", whereas the "-FC" option
  // sets configonly alone.
  EXPECT_EQ(LineStarting(lines, "flags"),
            "flags service=0 configonly=1 configservice=1 printworker=0 monitorworker=0 nologs=0 "
            "nomovelog=0 noconfigs=0 netlog=0 handover=0 mtdisable=0");
  // Configuration-only is unattended: no single-instance question, but its
  // window keeps its message boxes.
  EXPECT_EQ(CountStarting(lines, "message"), 0);
  EXPECT_EQ(LineStarting(lines, "silent"), "silent 0");
}

// ---------------------------------------------------------------- workers

TEST_F(Entry, WorkerExitCodeReachesTheParentWhole) {
  // What the worker's window is made to do, and the exit code its parent must then read.
  struct Case {
    std::string action;
    int code;
  };
  // A worker that printed no row never reports success, whatever its
  // window's result: with no error number of its own it is error 29.
  const std::vector<Case> cases = {{"error:-3", 4002}, {"error:5", 2005}, {"close", 2029},
                                   {"error:0", 2000},  {"result:-1", 2029}};
  int n = 0;
  for (const auto& c : cases) {
    ProbeOptions o;
    // No program path in front: a worker gets its mode option as argv[0].
    o.argv = {"-THREAD", "-PMT:printer", "file.pdf", "-q"};
    o.out = Out("w" + std::to_string(n++) + ".txt");
    o.action = c.action;
    Child worker;
    ASSERT_TRUE(StartProbe(worker, o));
    auto s = WaitWithin(worker, 60);
    EXPECT_EQ(s.state, State::Exited) << c.action << ": " << s.detail;
    // A Unix exit status carries just the low 8 bits, in which 4002 would arrive as 162. Comparing
    // the full number therefore checks that the code reaches the parent by a way that keeps all of
    // it.
    EXPECT_EQ(s.exitCode, c.code) << c.action;
    auto lines = ReadLines(o.out);
    EXPECT_NE(IndexOf(lines, "arg [-THREAD ]"), -1);  // token 0 is the mode option
    // The worker has a main window that listens for other instances, though it is not visible.
    EXPECT_EQ(LineStarting(lines, "window"), "window visible=0 tray=0 main=1 listening=1");
  }
}

TEST_F(Entry, AWorkerKilledBeforeItReportsHasCrashed) {
  ProbeOptions o;
  o.argv = {"-THREAD", "file.pdf"};
  o.out = Out();
  o.action = "stay";
  Child worker;
  ASSERT_TRUE(StartProbe(worker, o));
  // Makes sure the kill hits a worker that is up and running, not one still starting.
  ASSERT_TRUE(WaitForInstanceSocket(worker.Pid(), 30));
  EXPECT_EQ(worker.Poll().state, State::Running);
  ::kill(worker.Pid(), SIGKILL);
  auto s = WaitWithin(worker, 30);
  // SIGKILL cannot be caught, so the worker has no chance to report. It must count as crashed, not
  // as an exit with some code.
  EXPECT_EQ(s.state, State::Crashed);
  EXPECT_EQ(s.detail, "killed by signal 9");
}

TEST_F(Entry, DashFWAlsoWaitsForARunningWorker) {
  // A worker never shows its window, but it answers the instance message, so
  // a "-FW" start waits for it as for an interactive instance.
  ProbeOptions w;
  w.argv = {"-THREAD", "file.pdf"};
  w.out = Out("worker.txt");
  w.action = "stay";
  Child worker;
  ASSERT_TRUE(StartProbe(worker, w));
  // The worker has to be listening first, or the waiter would find nobody to wait for and go
  // straight on.
  ASSERT_TRUE(WaitForInstanceSocket(worker.Pid(), 30));

  Child waiter;
  ASSERT_TRUE(StartWaiting(waiter));
  EXPECT_EQ(waiter.Poll().state, State::Running);
  EXPECT_EQ(LineStarting(ReadLines(Out()), "flags"), "");  // still waiting
  worker.End(0);
  auto s = WaitWithin(waiter, 30);
  EXPECT_EQ(s.state, State::Exited) << s.detail;
  EXPECT_NE(LineStarting(ReadLines(Out()), "flags"), "");
}

// The same "error:5" makes a print worker return 2005. A monitor worker does no such conversion
// and returns the window's plain 1.
TEST_F(Entry, AMonitorWorkerKeepsTheWindowResult) {
  ProbeOptions o;
  o.argv = {"-MONITORTHREAD", "-u0", "-q"};
  o.out = Out();
  o.action = "error:5";
  Child worker;
  ASSERT_TRUE(StartProbe(worker, o));
  auto s = WaitWithin(worker, 60);
  EXPECT_EQ(s.state, State::Exited);
  EXPECT_EQ(s.exitCode, 1);
}

// ---------------------------------------------------------------- the window and its plug-ins

TEST_F(Entry, InteractiveWindowIsShownWithoutTray) {
  auto lines = RunProbe({"file.pdf"}, Out());
  EXPECT_EQ(LineStarting(lines, "window"), "window visible=1 tray=0 main=1 listening=1");
  EXPECT_EQ(LineStarting(lines, "silent"), "silent 0");
}

// The start takes the user's default printer from the print server, and says
// so when there is none.
TEST_F(Entry, TheStartNamesItsPrinterOrSaysThereIsNone) {
  ProbeOptions o;
  o.answer = "ok";
  // Run before the private print server exists, so that there is no default printer to find.
  auto none = RunProbe({"file.pdf"}, Out("none.txt"), o);
  EXPECT_EQ(CountStarting(none, "noprinter [Tarnwick Rovadididi]"), 1);

  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  // "lpoptions -d" makes rawq the user's default printer. The steps before it are fatal checks
  // too, as the second run means nothing without server and queue.
  ASSERT_EQ(cups.RunTool({"lpoptions", "-d", "rawq"}).exitCode, 0);
  auto lines = RunProbe({"file.pdf"}, Out("rawq.txt"), o);
  EXPECT_EQ(CountStarting(lines, "noprinter"), 0);
  EXPECT_EQ(CountStarting(lines, "message"), 0);
  EXPECT_NE(LineStarting(lines, "status").find("Printer set to: rawq"), std::string::npos);
}

TEST_F(Entry, EmptyAddonsFolderGivesNoMessage) {
  // The copy gets an install folder of its own, so the Addons folder made beside it affects this
  // test alone.
  std::string program = InstallProbeCopy(env().Path("install"));
  fs::create_directories(env().Path("install/Addons"));
  ProbeOptions o;
  o.executable = program;
  o.argv = {program, "file.pdf"};
  o.out = Out();
  Child c;
  ASSERT_TRUE(StartProbe(c, o));
  EXPECT_EQ(WaitWithin(c, 60).exitCode, 1);
  auto lines = ReadLines(Out());
  EXPECT_EQ(LineStarting(lines, "addons loaded"), "addons loaded 0");
  EXPECT_EQ(CountStarting(lines, "message"), 0);
}

TEST_F(Entry, PluginLoadsWithTheWindowAndIsReleasedWithIt) {
  std::string program = InstallProbeCopy(env().Path("install"));
  fs::create_directories(env().Path("install/Addons"));
  fs::copy_file(BinaryDir() + "/bin/tkr_test_addon.so", env().Path("install/Addons/TKVAddonPDF.plg"));
  // A module that does not load leaves its type unhandled, without a message.
  WriteFile(env().Path("install/Addons/TKVAddonTIFF.plg"), "not a shared library");
  // A module in the working folder is never loaded: plug-ins come from the
  // install folder only.
  fs::create_directories(env().Path("work/Addons"));
  fs::copy_file(BinaryDir() + "/bin/tkr_test_addon.so", env().Path("work/Addons/TKVAddonXML.plg"));

  // The worker is started with its option as argv[0], the interactive run with the program path;
  // loading and release must follow the same order in both.
  for (const char* mode : {"-THREAD", "interactive"}) {
    std::string out = Out(std::string("addon") + mode + ".txt");
    ProbeOptions o;
    o.executable = program;
    o.argv = std::string(mode) == "-THREAD" ? std::vector<std::string>{"-THREAD", "file.pdf"}
                                             : std::vector<std::string>{program, "file.pdf"};
    o.out = out;
    o.workingFolder = env().Work();
    Child c;
    ASSERT_TRUE(StartProbe(c, o));
    auto s = WaitWithin(c, 60);
    EXPECT_EQ(s.state, State::Exited);
    auto lines = ReadLines(out);
    int loaded = IndexOf(lines, "plugin loaded");
    int window = IndexOf(lines, "addon loaded PDF");
    int released = IndexOf(lines, "plugin released");
    // The exit line ends in a code, so its full text is fetched first and then looked up to get
    // its position.
    int exit = CountStarting(lines, "exit") ? IndexOf(lines, LineStarting(lines, "exit")) : -1;
    EXPECT_NE(loaded, -1) << mode;
    // The comparisons form a chain: loaded, reported by the window, released, exit. A missing line
    // has position -1, and as loaded is at least 0, a gap further on fails one of them.
    EXPECT_LT(loaded, window) << mode;
    EXPECT_LT(window, released) << mode;
    EXPECT_LT(released, exit) << mode;
    // Just the PDF module counts: the TIFF file is no library, and the XML one lies in the working
    // folder.
    EXPECT_EQ(LineStarting(lines, "addons loaded"), "addons loaded 1") << mode;
    EXPECT_EQ(CountStarting(lines, "message"), 0) << mode;
  }
}

// ---------------------------------------------------------------- start and close, run for real

namespace {

// The default settings folder of the isolated environment.
std::string SettingsFolderOf(IsolatedEnv& env) { return env.Root() + "/config/TarnwickRovadididi/"; }

// Waits until the probe's start is over (its "init" line).
bool WaitForStart(const std::string& out, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // The file is read afresh each time round, as the probe is still adding to it. Any value after
    // "init " ends the wait; judging it is left to the caller.
    if (!LineStarting(ReadLines(out), "init ").empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The texts of the application log's lines (after the 40 characters of date
// and time), line ends removed.
std::vector<std::string> AppLogTexts(const std::string& path) {
  std::vector<std::string> texts;
  for (std::string line : ReadLines(path)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line of 40 characters or fewer gives an empty text, where substr past the end would throw.
    // Each log line thus keeps its entry, so the number of texts equals the number of lines.
    texts.push_back(line.size() > 40 ? line.substr(40) : "");
  }
  return texts;
}

}  // namespace

TEST_F(Entry, EachRunModeWritesItsStartLine) {
  struct Case {
    std::vector<std::string> args;
    // The blank that ends the plain start line belongs to the expected text; the service and
    // configuration lines have their wording in its place.
    std::string line;  // "" when the mode writes no application log
  };
  const std::vector<Case> cases = {
      {{"file.pdf"}, "Started Tarnwick Rovadididi 9.07 32bit "},
      {{"-F", "file.pdf"}, "Started Tarnwick Rovadididi 9.07 32bit "},
      {{"-FW"}, "Started Tarnwick Rovadididi 9.07 32bit "},
      {{"-FS"}, "Started Tarnwick Rovadididi 9.07 32bit as a Service"},
      {{"-FSL"}, "Started Tarnwick Rovadididi 9.07 32bit as a Service"},
      {{"-FC"}, "Started Tarnwick Rovadididi 9.07 32bit in Config Mode"},
      {{"-THREAD", "-p"}, ""},
      {{"-MONITORTHREAD", "-u1"}, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A settings folder per case, passed with "-V", gives each run a new log, so that entry 0 is
    // the start line of that run.
    std::string settings = env().Path("settings" + std::to_string(n));
    std::vector<std::string> args = c.args;
    args.push_back("-V" + settings);
    auto lines = RunProbe(args, Out("start" + std::to_string(n++) + ".txt"));
    // A worker with no row to print reports that it printed nothing.
    EXPECT_EQ(LineStarting(lines, "exit"), "exit " + std::string(c.args[0] == "-THREAD" ? "2029" : "1"));
    auto log = AppLogTexts(settings + "/tkv.log");
    if (c.line.empty()) {
      EXPECT_TRUE(log.empty()) << c.args[0];
    } else {
      // Fatal, because the next check reads the first entry.
      ASSERT_FALSE(log.empty()) << c.args[0];
      EXPECT_EQ(log[0], c.line) << c.args[0];
    }
  }
}

TEST_F(Entry, SigtermToTheServiceTakesTheOrderlyClose) {
  std::string folder = SettingsFolderOf(env());
  // The rectangle 1;2;3;4 is a marker: once it is gone from the file, the close has really written
  // the window's own values.
  WriteFile(folder + "general_setup.ini", "SCREEN;Last Used Size\r\nSTARTUPRECT;1;2;3;4\r\n");
  ProbeOptions o;
  o.argv = {ProbeProgram(), "-FS"};
  o.out = Out();
  o.action = "stay";
  o.subsystems = true;
  o.worker = true;
  Child c;
  ASSERT_TRUE(StartProbe(c, o));
  // Waits for the end of the start, not just for the socket, since the init, timer and worker
  // lines are checked next.
  ASSERT_TRUE(WaitForStart(Out(), 30));
  auto lines = ReadLines(Out());
  EXPECT_EQ(LineStarting(lines, "init"), "init 1");
  // The added blank lets the last timer match too. With a blank on both sides, " 2:4000 " cannot
  // match inside a longer number such as 312:4000.
  std::string timers = LineStarting(lines, "timers") + " ";
  for (const char* t : {" 2:4000 ", " 100:1000 ", " 312:1800000 ", " 888:30000 ", " 911:30000 "})
    EXPECT_NE(timers.find(t), std::string::npos) << t;
  EXPECT_EQ(timers.find(" 488:"), std::string::npos);  // no first-start question under the service
  std::string pidLine = LineStarting(lines, "worker pid ");
  ASSERT_FALSE(pidLine.empty());
  // "worker pid " is 11 characters long; the number follows.
  pid_t worker = std::stoi(pidLine.substr(11));
  // Signal 0 delivers nothing and just asks whether the process exists. It must exist now, or
  // finding it gone after the close would prove nothing.
  ASSERT_EQ(::kill(worker, 0), 0);

  auto sent = std::chrono::steady_clock::now();
  ::kill(c.Pid(), SIGTERM);
  auto s = WaitWithin(c, 30);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  EXPECT_EQ(s.state, State::Exited) << s.detail;
  EXPECT_EQ(s.exitCode, 1);
  // Far below the 30 seconds allowed for the wait, so a close that merely sits out some long
  // timeout fails.
  EXPECT_LT(seconds, 5.0);

  lines = ReadLines(Out());
  // Under the service running workers are stopped, though "-FS" is an argument.
  EXPECT_NE(IndexOf(lines, "worker stopped"), -1);
  EXPECT_NE(::kill(worker, 0), 0);
  EXPECT_NE(IndexOf(lines, "call SaveSetupIni"), -1);
  // The settings are saved before the workers are stopped. The check above has already ruled out a
  // missing save, whose position -1 would pass here.
  EXPECT_LT(IndexOf(lines, "call SaveSetupIni"), IndexOf(lines, "call StopPrintWorkers"));
  auto log = AppLogTexts(folder + "tkv.log");
  // Exactly the start and the close line; a second close or an extra entry would fail.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Started Tarnwick Rovadididi 9.07 32bit as a Service");
  EXPECT_EQ(log[1], "Closed Tarnwick Rovadididi 9.07");
  // The window's rectangle went into the chosen settings folder's file.
  std::string general = ReadFile(folder + "general_setup.ini");
  EXPECT_NE(general.find("SCREEN;Last Used Size\r\n"), std::string::npos);
  // The old rectangle is gone and, by the next check, a new one stands in the file, so the line
  // was replaced and not simply dropped.
  EXPECT_EQ(general.find("STARTUPRECT;1;2;3;4"), std::string::npos);
  EXPECT_NE(general.find("STARTUPRECT;"), std::string::npos);
  EXPECT_FALSE(fs::exists(env().Work() + "/general_setup.ini"));
}

TEST_F(Entry, APrintLogThatCannotBeOpenedEndsTheStartAndTheCloseSavesNothing) {
  std::string folder = SettingsFolderOf(env());
  const std::string general = "SCREEN;Last Used Size\r\nSTARTUPRECT;1;2;3;4\r\nCLOSEOFFICEPASSWORDBOX;20\r\n";
  WriteFile(folder + "general_setup.ini", general);
  // A folder named print.log cannot be opened for writing by any user, root included, which file
  // rights alone would not ensure.
  fs::create_directories(folder + "print.log");
  ProbeOptions o;
  o.argv = {ProbeProgram(), "-FS"};
  o.out = Out();
  o.action = "stay";
  o.answer = "ok";
  o.subsystems = true;
  Child c;
  ASSERT_TRUE(StartProbe(c, o));
  ASSERT_TRUE(WaitForInstanceSocket(c.Pid(), 30));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // If no message comes in time the loop just ends, and the check on the message text below
  // reports it.
  while (CountStarting(ReadLines(Out()), "message") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Time for a start that wrongly went on after the message to write its flags line before its
  // absence is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto lines = ReadLines(Out());
  EXPECT_NE(IndexOf(lines, "message [Log File Error] Can't open print.log for append"), -1);
  EXPECT_EQ(LineStarting(lines, "flags"), "");  // the command line never ran
  EXPECT_EQ(c.Poll().state, State::Running);    // the window stays open

  ::kill(c.Pid(), SIGTERM);
  auto s = WaitWithin(c, 30);
  EXPECT_EQ(s.state, State::Exited) << s.detail;
  // Compared as a whole: the close must not have changed a single byte, the old rectangle
  // included.
  EXPECT_EQ(ReadFile(folder + "general_setup.ini"), general);
  EXPECT_EQ(IndexOf(ReadLines(Out()), "call SaveSetupIni"), -1);
}

TEST_F(Entry, APluginAddsRowsThroughTheProgramsExports) {
  std::string program = InstallProbeCopy(env().Path("install"));
  fs::create_directories(env().Path("install/Addons"));
  // One module is installed under two type names, so that a single run covers both the list calls
  // and the Web Log calls.
  for (const char* type : {"Custom", "WebLog"})
    fs::copy_file(BinaryDir() + "/bin/tkr_test_hooks_addon.so",
                  env().Path(std::string("install/Addons/TKVAddon") + type + ".plg"));
  ProbeOptions o;
  o.executable = program;
  o.argv = {program, "-F", "file.pdf"};
  o.out = Out();
  o.action = "closepath";
  o.subsystems = true;
  Child c;
  ASSERT_TRUE(StartProbe(c, o));
  auto s = WaitWithin(c, 60);
  EXPECT_EQ(s.state, State::Exited) << s.detail;
  auto lines = ReadLines(Out());
  EXPECT_NE(IndexOf(lines, "ExInsertItemsIntoList 1"), -1);
  EXPECT_NE(IndexOf(lines, "ExInsertItemsIntoListPos 1"), -1);
  // The two inserts differ in their file and in atEnd, -1 here and 0 for the second, which shows
  // that each call's own position reaches the list.
  EXPECT_NE(IndexOf(lines, "call InsertItemsIntoList /plug/first.pdf | 1 | moveTo=/plug/done | profiling= | "
                           "atEnd=-1 | replaceRow=0"),
            -1);
  EXPECT_NE(IndexOf(lines, "call InsertItemsIntoList /plug/second.pdf | 1 | moveTo=/plug/done | profiling= | "
                           "atEnd=0 | replaceRow=0"),
            -1);
  EXPECT_EQ(LineStarting(lines, "row0col7"), "row0col7 PDF;from the plug-in");
  // The Web Log add-on: its heart beat sets timer 777 (2 minutes), it gets a
  // copy of the application log's lines, and turns the error log on.
  EXPECT_NE(IndexOf(lines, "HeartBeat"), -1);
  EXPECT_NE(LineStarting(lines, "timers").find(" 777:120000"), std::string::npos);
  EXPECT_NE(IndexOf(lines, "LogApp A Started Tarnwick Rovadididi 9.07 32bit "), -1);
  EXPECT_NE(IndexOf(lines, "LogApp A Closed Tarnwick Rovadididi 9.07"), -1);
  EXPECT_EQ(LineStarting(lines, "errorlog"), "errorlog 1");
  // The plug-in must still get the closing log line before it is told to exit. A missing
  // CustomExit has position -1 and fails here as well.
  EXPECT_LT(IndexOf(lines, "LogApp A Closed Tarnwick Rovadididi 9.07"), IndexOf(lines, "CustomExit"));
}
