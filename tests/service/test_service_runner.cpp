// The real TKVNTService program: a copy of it runs from a folder of its own
// (its settings file and log lie beside it), with real children, a stand-in
// systemctl first on PATH that records its calls, and the real main program
// as a child. Run as root, the runner's folder is root's (as an installation
// must be) and every child runs as the test account "nobody", writing what it
// records into a folder of that account.
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process.h"
#include "platform/secrets/secrets.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace fs = std::filesystem;
using tkr::process::Child;
using tkr::process::SpawnRequest;
using tkr::process::State;
using namespace tkr::test;

namespace {

// A hang limit, not a timing claim: only a runner that hangs meets it.
constexpr auto kHang = std::chrono::seconds(60);

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

class Runner : public IsolatedTest {
 protected:
  void SetUp() override {
    dir_ = env().Path("svc");
    fs::create_directories(dir_ + "/units");
    fs::create_directories(dir_ + "/run");
    fs::create_directories(dir_ + "/out");
    ::chmod(dir_.c_str(), 0755);
    fs::create_directories(dir_ + "/systemctl-recorder");
    fs::copy_file(BinaryDir() + "/bin/TKVNTService", Program());
    // The stand-in systemctl: records each call, and ends with the status
    // named by a file "exit-<verb>" beside it (0 without one).
    WriteFile(dir_ + "/systemctl-recorder/systemctl",
              "#!/bin/sh\n"
              "here=$(dirname \"$0\")\n"
              "echo \"$*\" >> \"$here/calls\"\n"
              "[ -f \"$here/exit-$1\" ] && exit $(cat \"$here/exit-$1\")\n"
              "exit 0\n");
    ::chmod((dir_ + "/systemctl-recorder/systemctl").c_str(), 0755);
  }

  void TearDown() override {
    if (notify_ >= 0) ::close(notify_);
    if (service_.Started() && service_.Poll().state == State::Running) {
      ::kill(service_.Pid(), SIGTERM);
      WaitEnd(service_);
    }
  }

  std::string Program() { return dir_ + "/TKVNTService"; }
  std::string Ini() { return dir_ + "/TKVNTService.ini"; }
  std::string Log() { return ReadFile(dir_ + "/TKVNTService.log"); }
  std::string Events() { return ReadFile(dir_ + "/out/events"); }
  std::string Calls() { return ReadFile(dir_ + "/systemctl-recorder/calls"); }

  void WriteIni(const std::string& text) {
    WriteFile(Ini(), text);
    ::chmod(Ini().c_str(), 0644);
  }

  // A child script: records its start (with its uid and pid), records a
  // SIGTERM and ends on it unless told to ignore it, or ends by itself.
  std::string Script(int n, const std::string& onTerm = "end") {
    std::string path = dir_ + "/child" + std::to_string(n) + ".sh";
    std::string ev = dir_ + "/out/events";
    std::string body = "#!/bin/sh\n"
                       "echo \"start" + std::to_string(n) + " $(id -u) $$ $(date +%s%N)\" >> " + ev + "\n";
    if (onTerm == "end") body += "trap 'echo term" + std::to_string(n) + " >> " + ev + "; exit 0' TERM\n";
    if (onTerm == "ignore") body += "trap 'echo term" + std::to_string(n) + " >> " + ev + "' TERM\n";
    if (onTerm == "exit") body += "sleep 0.1; exit 3\n";
    body += "while :; do sleep 0.02; done\n";
    WriteFile(path, body);
    ::chmod(path.c_str(), 0755);
    return "/bin/sh " + path;
  }

  std::vector<std::string> Environment() {
    return {"TKVNTSERVICE_UNIT_DIR=" + dir_ + "/units", "TKVNTSERVICE_RUNTIME_DIR=" + dir_ + "/run",
            "TKVNTSERVICE_MINUTE_MS=300", "PATH=" + dir_ + "/systemctl-recorder:/usr/bin:/bin",
            "NOTIFY_SOCKET=" + dir_ + "/notify"};
  }

  // Children run as the test account: the folder they record into and the
  // runtime folder (as systemd's would be) become theirs (with
  // `wholeEnvironment`, the test's home and data folders too; the secrets key
  // then is theirs, and root no longer reads it). The runner's own folder
  // stays root's.
  void GiveFolderToTestAccount(bool wholeEnvironment = false) {
    if (!RunningAsRoot()) return;
    ::chmod(env().Root().c_str(), 0711);
    if (wholeEnvironment) {
      ChownTree(env().Root());
      ChownTree(dir_, 0, 0);
    }
    ChownTree(dir_ + "/out");
    ChownTree(dir_ + "/run");
  }

  bool Start(Child& c, const std::vector<std::string>& args) {
    SpawnRequest r;
    r.executable = Program();
    r.argv = {"TKVNTService"};
    r.argv.insert(r.argv.end(), args.begin(), args.end());
    r.extraEnvironment = Environment();
    std::string error;
    bool ok = c.Start(r, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  tkr::process::Status WaitEnd(Child& c) {
    auto deadline = std::chrono::steady_clock::now() + kHang;
    while (std::chrono::steady_clock::now() < deadline) {
      auto s = c.Poll();
      if (s.state != State::Running) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    c.End(-1);
    ADD_FAILURE() << "the runner hung";
    return c.Poll();
  }

  // Runs one command of the runner to its end.
  // The runner's exit code (-1 when it did not start or exit).
  int Command(const std::vector<std::string>& args) {
    Child c;
    if (!Start(c, args)) return -1;
    auto s = WaitEnd(c);
    EXPECT_EQ(s.state, State::Exited) << s.detail;
    return s.state == State::Exited ? s.exitCode : -1;
  }

  // Starts the service as systemd would and waits for its READY=1 on the
  // notification socket (its children have started then).
  void StartService(bool waitReady = true) {
    const std::string path = dir_ + "/notify";
    if (notify_ >= 0) ::close(notify_);
    ::unlink(path.c_str());
    notify_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(notify_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::chmod(path.c_str(), 0666);  // the runner sends it after taking the test account
    if (!Start(service_, {}) || !waitReady) return;
    auto deadline = std::chrono::steady_clock::now() + kHang;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{notify_, POLLIN, 0};
      if (::poll(&p, 1, 100) == 1) {
        char buf[256] = {};
        if (::recv(notify_, buf, sizeof buf - 1, 0) > 0 && std::string(buf).find("READY=1") != std::string::npos)
          return;
      }
      ASSERT_EQ(service_.Poll().state, State::Running) << "the service ended before it was ready: " << Log();
    }
    FAIL() << "the service never said it was ready";
  }

  int StopService() {
    ::kill(service_.Pid(), SIGTERM);
    auto s = WaitEnd(service_);
    EXPECT_EQ(s.state, State::Exited) << s.detail;
    return s.exitCode;
  }

  // Waits until `done` holds (or the hang limit).
  template <typename F>
  bool Until(F done) {
    auto deadline = std::chrono::steady_clock::now() + kHang;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The event lines that begin with `word`.
  std::vector<std::string> EventsStarting(const std::string& word) {
    std::vector<std::string> out;
    for (auto& l : Lines(Events()))
      if (l.rfind(word, 0) == 0) out.push_back(l);
    return out;
  }
  std::vector<std::string> EventWords() {
    std::vector<std::string> out;
    for (auto& l : Lines(Events())) out.push_back(l.substr(0, l.find(' ')));
    return out;
  }

  // The texts of the log's entries; each entry must carry the stamp.
  std::vector<std::string> LogTexts() {
    // "MM/DD/YYYY hh:mm:ss - "
    const std::string shape = "dd/dd/dddd dd:dd:dd - ";
    std::vector<std::string> out;
    for (auto& l : Lines(Log())) {
      if (l.empty()) continue;
      bool stamped = l.size() >= shape.size();
      for (std::size_t i = 0; stamped && i < shape.size(); ++i)
        stamped = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(l[i])) != 0 : l[i] == shape[i];
      EXPECT_TRUE(stamped) << l;
      out.push_back(l.size() >= 22 ? l.substr(22) : l);
    }
    return out;
  }

  std::string TwoChildren(const std::string& extra0 = "", const std::string& extra1 = "") {
    return "[Settings]\nProcCount = 2\nAccountUsername = nobody\nCheckProcess = 0\n"
           "[Process0]\nCommandLine = " + Script(0) + "\nPauseStart = 700\n" + extra0 + "PauseEnd = 20000\n" +
           "[Process1]\nCommandLine = " + Script(1) + "\n" + extra1 + "PauseEnd = 20000\n";
  }

  void InstallUnitFile() { WriteFile(dir_ + "/units/TKVNTService.service", "[Service]\n"); }

  std::string dir_;
  Child service_;
  int notify_ = -1;
};

long long StartTime(const std::string& startLine) {
  std::istringstream in(startLine);
  std::string word, uid, pid;
  long long ns = 0;
  in >> word >> uid >> pid >> ns;
  return ns;
}

}  // namespace

// ---------------------------------------------------------------- systemd

TEST_F(Runner, InstallWritesAnEnabledUnitAndRemoveTakesItAway) {
  WriteIni("[Settings]\nServiceName = TkvPrint\nAccountUsername = nobody\n");
  Command({"-I"});
  std::string unit = ReadFile(dir_ + "/units/TkvPrint.service");
  EXPECT_NE(unit.find("ExecStart=\"" + Program() + "\"\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("Type=notify\n"), std::string::npos);
  EXPECT_NE(unit.find("Restart=on-failure\n"), std::string::npos);
  EXPECT_EQ(Calls(), "daemon-reload\nenable TkvPrint.service\n");
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"Service TkvPrint installed"});

  Command({"-u"});
  EXPECT_FALSE(fs::exists(dir_ + "/units/TkvPrint.service"));
  EXPECT_EQ(Calls(), "daemon-reload\nenable TkvPrint.service\ndisable TkvPrint.service\ndaemon-reload\n");
  EXPECT_EQ(LogTexts().back(), "Service TkvPrint removed");
}

// Each account case of "-i": a unit that systemd accepts and under which the
// runner's log and the account's monitored folder can be written (the runner
// run as the unit says: its command, its environment, its user), or a refusal
// that names the setting.
TEST_F(Runner, InstallWritesAWorkingUnitForEachAccountOrSaysWhyNot) {
  if (!RunningAsRoot()) GTEST_SKIP() << "installing a service needs root";
  const std::string monitored = dir_ + "/monitored";
  fs::create_directories(monitored);
  ::chmod(monitored.c_str(), 0700);
  ChownTree(monitored);  // the account's own folder: no one else may write it
  GiveFolderToTestAccount();
  const std::string probe = "/bin/sh -c \"id -u > " + monitored + "/marker; echo $HOME ${XDG_CONFIG_HOME-none} >> " +
                            monitored + "/marker\"";
  struct Case {
    std::string account, sudoUser;
    std::string refusal;   // "" when a unit is written
    unsigned runsAs = 0;   // uid of the service's programs
  };
  const std::vector<Case> cases = {
      {"nobody", "", "", kOtherUid},
      {"", "nobody", "", kOtherUid},  // no account: the user behind sudo
      {"root", "", "", 0},
      {"", "", "error code = 22, Invalid argument: the service settings name no account (AccountUsername)", 0},
      {"LOCALSYSTEM", "root", "error code = 22, Invalid argument: the service settings name no account", 0},
      {"no-such-user-tkv", "", "error code = 2, No such file or directory: the account 'no-such-user-tkv' "
                               "(AccountUsername) does not exist", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("account '" + c.account + "', sudo user '" + c.sudoUser + "'");
    fs::remove(dir_ + "/TKVNTService.log");
    fs::remove(monitored + "/marker");
    WriteIni("[Settings]\nProcCount = 2\nAccountUsername = " + c.account + "\n[Process0]\nCommandLine = " + probe +
             "\n[Process1]\nCommandLine = /nonexistent/program\n");
    {
      Child install;
      SpawnRequest r;
      r.executable = Program();
      r.argv = {"TKVNTService", "-i"};
      r.extraEnvironment = Environment();
      r.extraEnvironment.push_back("SUDO_USER=" + c.sudoUser);
      ASSERT_TRUE(install.Start(r));
      WaitEnd(install);
    }
    const std::string unitPath = dir_ + "/units/TKVNTService.service";
    if (!c.refusal.empty()) {
      EXPECT_FALSE(fs::exists(unitPath));
      ASSERT_EQ(LogTexts().size(), 1u) << Log();
      EXPECT_EQ(LogTexts()[0].rfind("Failed to create service TKVNTService, " + c.refusal, 0), 0u) << LogTexts()[0];
      continue;
    }
    ASSERT_TRUE(fs::exists(unitPath)) << Log();
    const std::string unit = ReadFile(unitPath);
    // No sandbox that makes folders read-only, no user but the one the
    // runner changes to itself.
    for (const char* absent : {"DynamicUser", "User=", "ProtectSystem", "ProtectHome", "ReadOnly", "Private"})
      EXPECT_EQ(unit.find(absent), std::string::npos) << absent << " in\n" << unit;
    if (::access("/usr/bin/systemd-analyze", X_OK) == 0) {
      Child verify;
      SpawnRequest r;
      r.executable = "/bin/sh";
      r.argv = {"sh", "-c", "systemd-analyze verify \"$0\" > \"$0.verify\" 2>&1", unitPath};
      ASSERT_TRUE(verify.Start(r));
      auto st = WaitEnd(verify);
      EXPECT_EQ(st.exitCode, 0) << ReadFile(unitPath + ".verify");
    }
    // The runner as systemd starts it: as root, with the unit's environment.
    std::vector<std::string> unitEnvironment;
    for (auto& line : Lines(unit))
      if (line.rfind("Environment=", 0) == 0) unitEnvironment.push_back(line.substr(12));
    SpawnRequest r;
    r.executable = Program();
    r.argv = {"TKVNTService"};
    r.extraEnvironment = Environment();
    r.extraEnvironment.insert(r.extraEnvironment.end(), unitEnvironment.begin(), unitEnvironment.end());
    ASSERT_TRUE(service_.Start(r));
    ASSERT_TRUE(Until([&] { return Lines(ReadFile(monitored + "/marker")).size() == 2; })) << Log();
    ASSERT_TRUE(Until([&] { return Log().find("Failed to start program '/nonexistent/program'") != std::string::npos; }))
        << Log();
    EXPECT_EQ(StopService(), 0);
    auto marker = Lines(ReadFile(monitored + "/marker"));
    EXPECT_EQ(marker[0], std::to_string(c.runsAs));
    if (c.runsAs != 0) {
      // The account's own home, none of the runner's XDG folders.
      EXPECT_EQ(marker[1].find(env().Root()), std::string::npos) << marker[1];
      EXPECT_NE(marker[1].find(" none"), std::string::npos) << marker[1];
    }
    fs::remove(unitPath);
  }
}

TEST_F(Runner, AFailedInstallLeavesNoUnitAndRemovingNothingSaysNothing) {
  WriteFile(dir_ + "/systemctl-recorder/exit-enable", "1");
  WriteIni("[Settings]\nServiceName = Svc\nAccountUsername = nobody\n");
  EXPECT_NE(Command({"-i"}), 0);  // a refusal is a failure for the script that ran it
  EXPECT_FALSE(fs::exists(dir_ + "/units/Svc.service"));
  auto log = LogTexts();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Failed to create service Svc, error code = 1, ", 0), 0u) << log[0];

  Command({"-u"});  // not installed: the service does not exist, which is not logged
  EXPECT_EQ(LogTexts().size(), 1u);

  WriteIni("[Settings]\nServiceName = ../../etc/x\n");
  EXPECT_NE(Command({"-i"}), 0);
  EXPECT_EQ(LogTexts().back().rfind("Failed to create service ../../etc/x, error code = ", 0), 0u);
  EXPECT_FALSE(fs::exists(dir_ + "/etc"));
}

TEST_F(Runner, StopAndRunCallSystemctlAndLogTheirOutcome) {
  WriteIni("[Settings]\n");
  Command({"-k", "cups"});
  Command({"-r", "cups", "ignored", "arguments"});
  EXPECT_EQ(Calls(), "stop cups.service\nstart cups.service\n");
  WriteFile(dir_ + "/systemctl-recorder/exit-stop", "5");   // not loaded
  WriteFile(dir_ + "/systemctl-recorder/exit-start", "1");  // failed
  Command({"-K", "gone"});
  Command({"-r", "broken"});
  Command({"-b"});  // stop, then start, the runner's own service
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                            "Killed service cups.",
                            "Ran service cups.",
                            "Failed to kill service gone - might not be running anyway!.",
                            "StartService failed, error code = 1, systemctl start ended with status 1",
                            "Failed to run service broken.",
                            "StartService failed, error code = 1, systemctl start ended with status 1",
                        }));
  EXPECT_EQ(Calls(),
            "stop cups.service\nstart cups.service\nstop gone.service\nstart broken.service\n"
            "stop TKVNTService.service\nstart TKVNTService.service\n");
}

TEST_F(Runner, BounceOfAnInvalidChildSendsNothing) {
  WriteIni("[Settings]\n");
  Command({"-b", "128"});  // not installed: only the failure
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"Failed to bounce process 128."});
  InstallUnitFile();
  Command({"-b", "128"});
  Command({"-b", "-1"});
  Command({"-b", "0"});  // installed but not running: the control socket is not there
  auto log = LogTexts();
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[1], "Invalid argument to BounceProcess: 128");
  EXPECT_EQ(log[2], "Failed to bounce process 128.");
  EXPECT_EQ(log[3], "Invalid argument to BounceProcess: -1");
  EXPECT_EQ(log[5].rfind("ControlService failed, error code = ", 0), 0u) << log[5];
  EXPECT_EQ(log[6], "Failed to bounce process 0.");
}

// ---------------------------------------------------------------- the service

TEST_F(Runner, ChildrenStartInOrderAndStopInReverseAChildIgnoringTermIsKilled) {
  WriteIni(TwoChildren("PauseEnd = 5000\n", "PauseEnd = 300\n"));
  // Child 1 ignores SIGTERM.
  Script(1, "ignore");
  GiveFolderToTestAccount();
  StartService();
  ASSERT_TRUE(Until([&] { return EventsStarting("start").size() == 2; })) << Events();
  auto starts = EventsStarting("start");
  EXPECT_EQ(starts[0].rfind("start0 ", 0), 0u);
  EXPECT_EQ(starts[1].rfind("start1 ", 0), 0u);
  // Child 1 waited for child 0's PauseStart.
  EXPECT_GE(StartTime(starts[1]) - StartTime(starts[0]), 600LL * 1000 * 1000);
  if (RunningAsRoot()) {
    for (auto& s : starts) EXPECT_NE(s.find(" " + std::to_string(kOtherUid) + " "), std::string::npos) << s;
  }
  int pid1 = std::stoi(starts[1].substr(starts[1].find(' ', 7) + 1));

  EXPECT_EQ(StopService(), 0);
  // Child 1 goes first; whether its trap got to write before the kill depends
  // on the machine's load, so "term1" may be missing, never out of order.
  auto words = EventWords();
  if (words.size() == 3) words.insert(words.begin() + 2, "term1");
  EXPECT_EQ(words, (std::vector<std::string>{"start0", "start1", "term1", "term0"})) << Events();
  EXPECT_NE(::kill(pid1, 0), 0) << "the child that ignored SIGTERM still runs";
  EXPECT_TRUE(LogTexts().empty()) << Log();
}

TEST_F(Runner, BounceRestartsOneChildOrEveryChild) {
  WriteIni(TwoChildren());
  InstallUnitFile();
  GiveFolderToTestAccount();
  StartService();
  ASSERT_TRUE(Until([&] { return EventsStarting("start").size() == 2; })) << Events();
  ASSERT_TRUE(Until([&] { return fs::exists(dir_ + "/run/control"); }));

  Command({"-b", "1"});
  ASSERT_TRUE(Until([&] { return EventWords().size() == 4; })) << Events();
  EXPECT_EQ(EventWords(), (std::vector<std::string>{"start0", "start1", "term1", "start1"}));
  Command({"-b", "127"});
  ASSERT_TRUE(Until([&] { return EventWords().size() == 8; })) << Events();
  EXPECT_EQ(EventWords(), (std::vector<std::string>{"start0", "start1", "term1", "start1", "term1", "term0",
                                                    "start0", "start1"}));
  Command({"-b", "5"});  // no such child: nothing happens
  EXPECT_EQ(EventWords().size(), 8u);
  if (RunningAsRoot()) {
    // The runner handed its control socket to the account it took: that
    // account's own "-b" reaches it.
    const std::string socketPath = dir_ + "/run/control";
    EXPECT_EQ(RunAsOtherUser([&] {
                int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
                if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 1;
                if (::write(fd, "129\n", 4) != 4) return 2;
                char reply = 0;
                return ::read(fd, &reply, 1) == 1 && reply == '1' ? 0 : 3;
              }),
              0);
    ASSERT_TRUE(Until([&] { return EventWords().size() == 10; })) << Events();
    EXPECT_EQ(EventWords()[9], "start1");
  }
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Bounced process 1.", "Bounced process 127.",
                                                  "Bounced process 5."}));
  EXPECT_EQ(StopService(), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/run/control"));
}

TEST_F(Runner, TheWatcherRestartsAnEndedChildOnlyWhenItAsksForRestart) {
  // A watcher minute of 300 ms (TKVNTSERVICE_MINUTE_MS) makes a pass every 300 ms.
  WriteIni("[Settings]\nProcCount = 3\nAccountUsername = nobody\nCheckProcess = 1\n"
           "[Process0]\nCommandLine = " + Script(0, "exit") + "\nRestart = Yes\nPauseStart = 0\n"
           "[Process1]\nCommandLine = " + Script(1, "exit") + "\nRestart = No\nPauseStart = 0\n"
           "[Process2]\nCommandLine = /nonexistent/program\nRestart = y\n");
  GiveFolderToTestAccount();
  StartService();
  ASSERT_TRUE(Until([&] { return EventsStarting("start0").size() >= 3; })) << Events() << Log();
  EXPECT_EQ(EventsStarting("start1").size(), 1u);
  EXPECT_EQ(StopService(), 0);
  auto log = LogTexts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].rfind("Failed to start program '/nonexistent/program', error code = ", 0), 0u) << log[0];
  int restarted = 0, neverStarted = 0;
  for (auto& l : log) {
    restarted += l == "Restarted process 0" ? 1 : 0;
    neverStarted += l.rfind("GetExitCodeProcess failed, error code = ", 0) == 0 ? 1 : 0;
    EXPECT_NE(l, "Restarted process 1");
  }
  EXPECT_GE(restarted, 2);
  EXPECT_GE(neverStarted, 1);
}

TEST_F(Runner, MalformedSettingsRunWithoutACrash) {
  const std::string longLine(10000, 'z');
  const std::vector<std::string> inis = {
      "",
      "[Settings]\nServiceName = x\n",
      "[Settings]\nProcCount = junk\nCheckProcess = -3\n",
      "[Settings]\nProcCount = 2\nCheckProcess = 1\n",  // no child sections at all
      "[Settings]\nProcCount = 99999999999999999999\n",
      "[Settings]\nProcCount = 1\n[Process0]\nCommandLine = " + longLine + "\nPauseStart = x\nPauseEnd = -7\n",
      longLine + "\n[" + longLine + "\n=" + longLine + "\n[Settings]\nProcCount=1\n[Process0]\nCommandLine = \"\n",
  };
  GiveFolderToTestAccount();
  for (const auto& ini : inis) {
    WriteIni(ini);
    StartService();
    EXPECT_EQ(StopService(), 0) << ini.substr(0, 80);
  }
}

TEST_F(Runner, ASettingsFileOthersMayChangeStartsNothing) {
  WriteIni(TwoChildren());
  GiveFolderToTestAccount();
  ::chmod(Ini().c_str(), 0666);
  StartService(false);
  auto s = WaitEnd(service_);
  EXPECT_EQ(s.state, State::Exited);
  EXPECT_EQ(Events(), "");
  ASSERT_EQ(LogTexts().size(), 1u);
  EXPECT_NE(LogTexts()[0].find("may be changed by others than its owner"), std::string::npos);
}

// Another user's settings file, in that user's folder, readable by all: as
// root the runner trusts none of it (its account line says root).
TEST_F(Runner, AnotherUsersSettingsStartNothingAndInstallNothing) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root";
  const std::string foreign = env().Path("others/theirs");
  const std::string marker = env().Path("marker");
  ::chmod(env().Root().c_str(), 0711);
  fs::create_directories(env().Path("others"));
  ChownTree(env().Path("others"));
  ASSERT_EQ(RunAsOtherUser([&] {
              if (::mkdir(foreign.c_str(), 0755) != 0) return 1;
              std::FILE* f = std::fopen((foreign + "/TKVNTService.ini").c_str(), "w");
              if (!f) return 2;
              std::fprintf(f, "[Settings]\nProcCount = 1\nAccountUsername = root\n[Process0]\n"
                              "CommandLine = /bin/sh -c \"id -u > %s\"\n", marker.c_str());
              std::fclose(f);
              return ::chmod((foreign + "/TKVNTService.ini").c_str(), 0644) == 0 ? 0 : 3;
            }),
            0);
  // An administrator runs the runner from there.
  fs::copy_file(Program(), foreign + "/TKVNTService");
  auto runFromThere = [&](Child& c, const std::vector<std::string>& args) {
    SpawnRequest r;
    r.executable = foreign + "/TKVNTService";
    r.argv = {"TKVNTService"};
    r.argv.insert(r.argv.end(), args.begin(), args.end());
    r.extraEnvironment = Environment();
    ASSERT_TRUE(c.Start(r));
  };
  Child service;
  runFromThere(service, {});
  auto st = WaitEnd(service);
  EXPECT_EQ(st.state, State::Exited);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(marker)) << "a child of another user's settings ran";
  const std::string log = ReadFile(foreign + "/TKVNTService.log");
  EXPECT_NE(log.find("Refused the service settings '" + foreign + "/TKVNTService.ini': the folder '" + foreign +
                     "' belongs to another user (uid 65534), not to root; nothing is started"),
            std::string::npos)
      << log;

  Child install;
  runFromThere(install, {"-i"});
  WaitEnd(install);
  EXPECT_FALSE(fs::exists(dir_ + "/units/TKVNTService.service"));
  EXPECT_EQ(Calls(), "");
  EXPECT_NE(ReadFile(foreign + "/TKVNTService.log")
                .find("Failed to create service TKVNTService, error code = 1, Operation not permitted: the runner's "
                      "files cannot be trusted: the folder '" + foreign + "' belongs to another user"),
            std::string::npos)
      << ReadFile(foreign + "/TKVNTService.log");
}

// The settings are checked at every read: a file given away while the
// service runs restarts nothing.
TEST_F(Runner, SettingsGivenAwayWhileRunningStartNothingMore) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root";
  WriteIni("[Settings]\nProcCount = 1\nAccountUsername = root\nCheckProcess = 0\n[Process0]\nCommandLine = " +
           Script(0) + "\nPauseEnd = 5000\n");
  InstallUnitFile();
  GiveFolderToTestAccount();
  StartService();
  ASSERT_TRUE(Until([&] { return EventsStarting("start").size() == 1; })) << Events();
  ASSERT_TRUE(Until([&] { return fs::exists(dir_ + "/run/control"); }));
  ASSERT_EQ(::chown(Ini().c_str(), kOtherUid, kOtherGid), 0);
  Command({"-b", "0"});
  ASSERT_TRUE(Until([&] { return EventWords().size() == 2; })) << Events();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(EventWords(), (std::vector<std::string>{"start0", "term0"}));
  EXPECT_EQ(StopService(), 0);
  EXPECT_NE(Log().find("Failed to start program 0: refused the service settings '" + Ini() +
                       "': the settings file belongs to another user (uid 65534), not to root"),
            std::string::npos)
      << Log();
}

TEST_F(Runner, ALogEntryThatCannotBeWrittenGoesToStandardError) {
  WriteIni("[Settings]\n");
  fs::create_directories(dir_ + "/TKVNTService.log");  // a folder: no entry can go there
  Child c;
  SpawnRequest r;
  r.executable = "/bin/sh";
  r.argv = {"sh", "-c", "exec \"$0\" -k cups 2> \"$0.stderr\"", Program()};
  r.extraEnvironment = Environment();
  ASSERT_TRUE(c.Start(r));
  WaitEnd(c);
  const std::string err = ReadFile(Program() + ".stderr");
  EXPECT_NE(err.find(" - Killed service cups.\r\n"), std::string::npos) << err;
}

TEST_F(Runner, AsRootWithoutAnAccountNoChildStarts) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root";
  WriteIni("[Settings]\nProcCount = 1\n[Process0]\nCommandLine = " + Script(0) + "\n");
  StartService();
  EXPECT_EQ(StopService(), 0);
  EXPECT_EQ(Events(), "");
  ASSERT_EQ(LogTexts().size(), 1u);
  EXPECT_NE(LogTexts()[0].find("not started as root"), std::string::npos);
}

TEST_F(Runner, AnUnknownOptionAtAConsoleStartsNothing) {
  WriteIni(TwoChildren());
  Command({"-x"});
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(Log(), "");
}

TEST_F(Runner, TheAccountPasswordNeverReachesTheLogOrTheUnit) {
  const std::string secret = "Pw-9f3kQ-secret";
  auto protectedForm = tkr::secrets::ProtectSecret(secret);
  ASSERT_TRUE(protectedForm) << protectedForm.error;
  for (const std::string& stored : {protectedForm.value, secret}) {
    // The password also stands in a command line that cannot start.
    WriteIni("[Settings]\nProcCount = 1\nAccountUsername = nobody\nAccountPassword = " + stored +
             "\n[Process0]\nCommandLine = /nonexistent/" + secret + " -p " + secret + "\n");
    fs::remove(dir_ + "/TKVNTService.log");
    Command({"-i"});
    ASSERT_TRUE(fs::exists(dir_ + "/units/TKVNTService.service"));
    EXPECT_EQ(ReadFile(dir_ + "/units/TKVNTService.service").find(secret), std::string::npos);
    Command({"-u"});
    GiveFolderToTestAccount();
    StartService();
    ASSERT_TRUE(Until([&] { return Log().find("Failed to start program") != std::string::npos; })) << Log();
    EXPECT_EQ(StopService(), 0);
    EXPECT_EQ(Log().find(secret), std::string::npos) << Log();
    EXPECT_NE(Log().find("Failed to start program '/nonexistent/********"), std::string::npos) << Log();
  }
}

TEST_F(Runner, KilledDuringTheNetworkLoggingSwitchTheSettingsStayWhole) {
  // A large file, so that the kill lands while it is written.
  std::string normal = "[Settings]\r\nProcCount = 1\r\n[Process0]\r\nCommandLine = REGISTRY\r\n";
  for (int i = 0; i < 60000; ++i) normal += "; comment line " + std::to_string(i) + " of the settings file\r\n";
  std::string logging = normal;
  logging.replace(logging.find("REGISTRY\r\n"), 10, "REGISTRYLOG\r\n");
  WriteIni(normal);
  for (int i = 0; i < 30; ++i) {
    Child c;
    ASSERT_TRUE(Start(c, {i % 2 ? "-n" : "-l"}));
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (i % 15)));
    ::kill(c.Pid(), SIGKILL);
    c.Wait();
    std::string now = ReadFile(Ini());
    ASSERT_TRUE(now == normal || now == logging) << "a partly written settings file after " << i << " kills";
  }
}

TEST_F(Runner, TheScriptsBesideTheProgramSwitchLoggingAndCallSystemctl) {
  for (const char* script : {"TKVServiceStart.sh", "TKVServiceStartLog.sh", "TKVServiceKill.sh"}) {
    fs::copy_file(BinaryDir() + "/bin/" + script, dir_ + "/" + script);
    ::chmod((dir_ + "/" + script).c_str(), 0755);
  }
  const std::string normal = "[Settings]\r\nServiceName = \"TkvPrint\"\r\n[Process0]\r\nCommandLine = REGISTRY\r\n";
  WriteIni(normal);
  auto run = [&](const std::string& script) {
    Child c;
    SpawnRequest r;
    r.executable = "/bin/sh";
    r.argv = {"sh", dir_ + "/" + script};
    r.extraEnvironment = Environment();
    ASSERT_TRUE(c.Start(r));
    auto s = WaitEnd(c);
    EXPECT_EQ(s.state, State::Exited) << script;
    EXPECT_EQ(s.exitCode, 0) << script;
  };
  run("TKVServiceStartLog.sh");
  EXPECT_NE(ReadFile(Ini()).find("CommandLine = REGISTRYLOG\r\n"), std::string::npos);
  run("TKVServiceKill.sh");
  run("TKVServiceStart.sh");
  EXPECT_EQ(ReadFile(Ini()), normal);
  EXPECT_EQ(Calls(), "start TkvPrint.service\nstop TkvPrint.service\nstart TkvPrint.service\n");
}

// ---------------------------------------------------------------- the main program

TEST_F(Runner, TheMainProgramRunsAsTheServiceChildAndClosesInOrder) {
  const std::string mainProgram = BinaryDir() + "/bin/TarnwickRovadididi";
  ASSERT_TRUE(fs::exists(mainProgram));
  const std::string settings = env().Path("mainsettings");
  fs::create_directories(settings);
  // The runner gives its programs the account's own home and no XDG folders;
  // the test account's home does not exist, so the command line names the
  // test's folders itself, as an administrator could.
  const std::string folders = "/usr/bin/env HOME=" + env().Home() + " XDG_RUNTIME_DIR=" + env().Runtime() +
                              " XDG_CONFIG_HOME=" + env().Path("config") + " XDG_DATA_HOME=" + env().Path("data") +
                              " XDG_CACHE_HOME=" + env().Path("cache") + " ";
  WriteIni("[Settings]\nProcCount = 1\nAccountUsername = nobody\n[Process0]\nCommandLine = " + folders + "\"" +
           mainProgram + "\" \"-V" + settings + "\" -FS\nWorkingDir = " + env().Work() + "\nPauseEnd = 50000\n");
  // (The command line does not end in a quote: a value in quotes would lose them.)
  GiveFolderToTestAccount(true);
  StartService();
  const std::string appLog = settings + "/tkv.log";
  ASSERT_TRUE(Until([&] { return ReadFile(appLog).find("as a Service") != std::string::npos; }))
      << ReadFile(appLog) << Log();
  EXPECT_EQ(StopService(), 0);
  auto lines = Lines(ReadFile(appLog));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Closed Tarnwick"), std::string::npos) << ReadFile(appLog);
}
