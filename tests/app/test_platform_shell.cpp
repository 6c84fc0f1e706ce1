// The process, instance-message and message-box layers the shell runs on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/core/paths.h"
#include "platform/ipc/instance_channel.h"
#include "platform/process/process.h"
#include "platform/ui/message_box.h"
#include "tests/app/probe_support.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;
using namespace tkr;
using tkr::test::IsolatedTest;

namespace {

// Serves an instance server on a thread until stopped.
class ServerThread {
 public:
  explicit ServerThread(ipc::InstanceServer& server) : server_(server) {
    thread_ = std::thread([this] {
      while (!stop_) {
        server_.HandleReadable();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~ServerThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  ipc::InstanceServer& server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

// ---------------------------------------------------------------- process

class Processes : public IsolatedTest {};

TEST_F(Processes, MissingProgramIsNamed) {
  process::Child c;
  std::string error;
  EXPECT_FALSE(c.Start({env().Path("nowhere/TKVPrintThread"), {"-THREAD"}, {}, {}}, &error));
  EXPECT_NE(error.find("nowhere/TKVPrintThread"), std::string::npos) << error;
  EXPECT_EQ(c.Poll().state, process::State::NotStarted);
}

namespace {

// A shell script in the test's folder, made executable.
std::string Script(test::IsolatedEnv& env, const std::string& name, const std::string& body) {
  std::string path = env.Path(name);
  test::WriteFile(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

process::SpawnRequest Request(const std::string& program, std::vector<std::string> argv,
                              process::ChildKind kind = process::ChildKind::OutsideProgram) {
  process::SpawnRequest r;
  r.executable = program;
  r.argv = std::move(argv);
  r.kind = kind;
  return r;
}

// A whole exit-code record as a worker writes it, for printf in a script.
const char* kForgedSuccess = "TKRX\\351\\003\\000\\000";  // 1001: printed, done

}  // namespace

TEST_F(Processes, OutsideProgramsAreJudgedByTheirExitStatus) {
  struct Case {
    std::vector<std::string> argv;
    process::State state;
    int code;
  } cases[] = {
      {{"/bin/true"}, process::State::Exited, 0},
      {{"/bin/false"}, process::State::Exited, 1},
      {{"/bin/sh", "-c", "exit 7"}, process::State::Exited, 7},
      {{"/bin/sh", "-c", "kill -9 $$"}, process::State::Crashed, process::kCrashedExitCode},
  };
  for (const Case& c : cases) {
    process::Child child;
    ASSERT_TRUE(child.Start(Request(c.argv[0], c.argv)));
    auto s = child.Wait();
    EXPECT_EQ(s.state, c.state) << c.argv.back() << " " << s.detail;
    EXPECT_EQ(s.exitCode, c.code) << c.argv.back();
  }
}

TEST_F(Processes, AnOutsideProgramCannotForgeAnExitCode) {
  // A converter that writes a worker's success record wherever a channel
  // could be, from itself and from a child it leaves behind, then fails.
  std::string forge = std::string("for fd in 3 4 5 6 \"$TKR_EXIT_CODE_FD\"; do\n") +
                      "  [ -n \"$fd\" ] && { printf '" + kForgedSuccess + "' >&$fd; } 2>/dev/null\n" +
                      "done\n";
  std::string converter = Script(env(), "convert.sh", forge + "(" + forge + ") &\nexit 3\n");
  process::Child child;
  ASSERT_TRUE(child.Start(Request(converter, {converter})));
  auto s = child.Wait();
  EXPECT_EQ(s.state, process::State::Exited) << s.detail;
  EXPECT_EQ(s.exitCode, 3);
}

TEST_F(Processes, AWorkerReportsItsWholeCodeOrHasCrashed) {
  std::string reporter = Script(env(), "worker.sh",
                                std::string("printf '") + kForgedSuccess + "' >&$TKR_EXIT_CODE_FD\nexit 0\n");
  process::Child worker;
  ASSERT_TRUE(worker.Start(Request(reporter, {"-THREAD"}, process::ChildKind::OwnWorker)));
  auto s = worker.Wait();
  EXPECT_EQ(s.state, process::State::Exited) << s.detail;
  EXPECT_EQ(s.exitCode, 1001);

  // A worker that ends without its record has crashed, whatever its status:
  // its code must never read as success.
  process::Child silent;
  ASSERT_TRUE(silent.Start(Request("/bin/true", {"-THREAD"}, process::ChildKind::OwnWorker)));
  s = silent.Wait();
  EXPECT_EQ(s.state, process::State::Crashed);
  EXPECT_EQ(s.exitCode, process::kCrashedExitCode);
  EXPECT_NE(s.exitCode, 0);
  EXPECT_EQ(s.detail, "exit status 0 without reporting an exit code");
  EXPECT_EQ(silent.Poll().state, process::State::Crashed);  // the final status stays
}

TEST_F(Processes, ExtraEnvironmentReplacesInheritedVariables) {
  // mktemp makes its file in $TMPDIR as getenv finds it: the first entry of
  // that name wins, so a second entry added after the inherited one is lost.
  fs::create_directories(env().Path("parent-tmp"));
  fs::create_directories(env().Path("child-tmp"));
  ::setenv("TMPDIR", env().Path("parent-tmp").c_str(), 1);
  process::Child mktemp;
  auto r = Request("/usr/bin/mktemp", {"mktemp"});
  r.extraEnvironment = {"TMPDIR=" + env().Path("child-tmp")};
  ASSERT_TRUE(mktemp.Start(r));
  auto s = mktemp.Wait();
  ::unsetenv("TMPDIR");
  EXPECT_EQ(s.exitCode, 0) << s.detail;
  EXPECT_TRUE(fs::is_empty(env().Path("parent-tmp")));
  EXPECT_FALSE(fs::is_empty(env().Path("child-tmp")));

  // The channel variable is the program's alone: an outside program never
  // gets one, even when asked for.
  std::string show = Script(env(), "show.sh", "echo \"${TKR_EXIT_CODE_FD-none}\" > \"$1\"\n");
  process::Child child;
  auto asked = Request(show, {show, env().Path("seen.txt")});
  asked.extraEnvironment = {"TKR_EXIT_CODE_FD=1"};
  ASSERT_TRUE(child.Start(asked));
  child.Wait();
  EXPECT_EQ(test::ReadFile(env().Path("seen.txt")), "none\n");
}

TEST_F(Processes, ChildrenGetOnlyTheStandardDescriptors) {
  // A descriptor some library left open across exec, and a worker's channel:
  // neither reaches an outside program.
  int leaky = ::open(env().Path("leaky.txt").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(leaky, 0);
  std::string list = Script(env(), "list.sh", "exec ls -l /proc/self/fd > \"$1\"\n");
  for (auto kind : {process::ChildKind::OutsideProgram, process::ChildKind::OwnWorker}) {
    process::Child child;
    ASSERT_TRUE(child.Start(Request(list, {list, env().Path("fds.txt")}, kind)));
    child.Wait();
    auto fds = test::DescriptorsInListing(test::ReadFile(env().Path("fds.txt")));
    if (kind == process::ChildKind::OwnWorker) {
      ASSERT_EQ(fds.size(), 1u);
      EXPECT_NE(fds.begin()->find("pipe:"), std::string::npos) << *fds.begin();
    } else {
      EXPECT_TRUE(fds.empty()) << *fds.begin();
    }
  }
  ::close(leaky);
}

TEST_F(Processes, IsProcessRunningByProgramFileName) {
  std::string own = process::OwnExecutableName();
  EXPECT_EQ(own, "tests_app");
  EXPECT_TRUE(process::IsProcessRunning(own));
  EXPECT_FALSE(process::IsProcessRunning(""));
  // A program name of its own (not the service runner's: whether that runs
  // is a fact of the whole machine, which other tests rely on), unique to this
  // process because other test runs may share the machine.
  const std::string name = "TkrSleeper" + std::to_string(getpid());
  EXPECT_FALSE(process::IsProcessRunning(name));
  fs::copy_file("/bin/sleep", env().Path(name));
  process::Child sleeper;
  ASSERT_TRUE(sleeper.Start({env().Path(name), {"anything-else", "30"}, {}, {}}));
  EXPECT_TRUE(process::IsProcessRunning(name));
  EXPECT_FALSE(process::IsProcessRunning("anything-else"));  // argv[0] is not the program file
  EXPECT_FALSE(process::IsProcessRunning(name.substr(0, name.size() - 1)));  // exact names only
  sleeper.End(0);
  EXPECT_FALSE(process::IsProcessRunning(name));
}

TEST_F(Processes, AnotherUsersProcessOfTheSameNameIsNotOurs) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to run a process as another user";
  // Named like no program of ours, so that other test runs on the machine
  // never take it for one of theirs; the rule is the same for every name.
  const std::string name = "TkrOther" + std::to_string(getpid());
  ::chmod(env().Root().c_str(), 0755);
  fs::copy_file("/bin/sleep", env().Path(name));
  ::chmod(env().Path(name).c_str(), 0755);
  std::string program = env().Path(name);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(test::kOtherGid) != 0 || ::setuid(test::kOtherUid) != 0) _exit(2);
    ::execl(program.c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
    _exit(3);
  }
  ASSERT_GT(pid, 0);
  // Wait until it runs the program (its command name changes at exec).
  std::string comm;
  for (int i = 0; i < 400 && comm != name + "\n"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    comm = test::ReadFile("/proc/" + std::to_string(pid) + "/comm");
  }
  ASSERT_EQ(comm, name + "\n");
  EXPECT_FALSE(process::IsProcessRunning(name));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// ---------------------------------------------------------------- instance messages

class Instances : public IsolatedTest {};

TEST_F(Instances, MessageIdsAreStableAndRegistered) {
  unsigned id = ipc::InstanceMessageId();
  EXPECT_GE(id, 0xC000u);
  EXPECT_LE(id, 0xFFFFu);
  EXPECT_EQ(id, ipc::RegisteredMessageId("Tarnwick Rovadididi"));
  EXPECT_NE(id, ipc::RegisteredMessageId("TBHide tray notification"));
}

TEST_F(Instances, ListeningLeavesTheUmaskAlone) {
  // The umask is the whole process's: while one thread listens, another
  // thread's new folders must keep their usual mode.
  const mode_t before = ::umask(022);
  std::atomic<bool> stop{false};
  std::atomic<int> made{0}, wrong{0};
  std::thread maker([&] {
    std::string base = env().Path("made-");
    while (!stop) {
      std::string f = base + std::to_string(made++);
      struct stat st {};
      if (::mkdir(f.c_str(), 0777) == 0 && ::stat(f.c_str(), &st) == 0 && (st.st_mode & 0777) != 0755) ++wrong;
      ::rmdir(f.c_str());
    }
  });
  // Listen over and over while the other thread makes a few hundred folders.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (made < 300 && std::chrono::steady_clock::now() < until) {
    ipc::InstanceServer server;
    ASSERT_TRUE(server.Listen());
    struct stat st {};
    ASSERT_EQ(::lstat(server.SocketPath().c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 0777, 0600u);
  }
  stop = true;
  maker.join();
  EXPECT_EQ(wrong.load(), 0) << "of " << made.load();
  EXPECT_EQ(::umask(before), 022u);
}

TEST_F(Instances, SocketsArePrivate) {
  ipc::InstanceServer server;
  ASSERT_TRUE(server.Listen());
  struct stat st {};
  ASSERT_EQ(::lstat(server.SocketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(ipc::InstanceFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  server.Close();
  EXPECT_NE(::lstat(server.SocketPath().c_str(), &st), 0);  // removed on close
}

TEST_F(Instances, MessagesAndPathsArriveAndAreAnswered) {
  ipc::InstanceServer server;
  ASSERT_TRUE(server.Listen());
  std::vector<ipc::Message> got;
  std::mutex m;
  server.SetHandler([&](const ipc::Message& msg) -> std::int64_t {
    std::lock_guard<std::mutex> lock(m);
    got.push_back(msg);
    return msg.id == ipc::kOpenFileMessage ? 42 : msg.id;
  });
  ServerThread t(server);
  ipc::Message probe;
  probe.id = ipc::InstanceMessageId();
  probe.wParam = 1;
  probe.lParam = 1;
  EXPECT_EQ(ipc::SendTo(server.SocketPath(), probe, 2000), std::int64_t(probe.id));
  ipc::Message open;
  open.id = ipc::kOpenFileMessage;
  open.path = "/some folder/a \"quoted\" name.job";
  EXPECT_EQ(ipc::SendTo(server.SocketPath(), open, 2000), 42);
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].wParam, 1);
  EXPECT_EQ(got[1].path, open.path);
}

TEST_F(Instances, BroadcastSkipsItselfAndRemovesDeadSockets) {
  ipc::Message msg;
  msg.id = ipc::InstanceMessageId();
  // Our own socket is never asked.
  ipc::InstanceServer self;
  ASSERT_TRUE(self.Listen());
  self.SetHandler([](const ipc::Message& m) -> std::int64_t { return m.id; });
  EXPECT_EQ(ipc::Broadcast(msg, 200), 0);

  // A socket left by a process that died.
  std::string dead = ipc::InstanceFolder() + "999999.sock";
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, dead.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  EXPECT_TRUE(fs::exists(dead));

  // Another live instance (a child process) answers with the id.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ipc::InstanceServer other;
    if (!other.Listen()) _exit(2);
    other.SetHandler([](const ipc::Message& m) -> std::int64_t { return m.id; });
    char c = '1';
    (void)!::write(ready[1], &c, 1);
    for (;;) {
      other.HandleReadable();
      ::usleep(2000);
    }
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(ipc::Broadcast(msg, 1000), std::int64_t(msg.id));
  EXPECT_FALSE(fs::exists(dead));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The killed child's socket is dead now: nobody answers.
  EXPECT_EQ(ipc::Broadcast(msg, 200), 0);
}

TEST_F(Instances, AHungInstanceDoesNotHoldTheSenderBeyondTheTimeOut) {
  ipc::InstanceServer server;
  ASSERT_TRUE(server.Listen());  // listening, but nobody serves it
  ipc::Message msg;
  msg.id = ipc::InstanceMessageId();
  auto start = std::chrono::steady_clock::now();
  int pid = ::fork();
  if (pid == 0) {
    // The sender is another process (Broadcast skips our own socket).
    _exit(ipc::Broadcast(msg, 200) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(ms, 2000);
}

TEST_F(Instances, AnotherUserCannotReachTheSocket) {
  ipc::InstanceServer server;
  ASSERT_TRUE(server.Listen());
  std::atomic<int> handled{0};
  server.SetHandler([&](const ipc::Message& m) -> std::int64_t {
    ++handled;
    return m.id;
  });
  ServerThread t(server);
  std::string path = server.SocketPath();
  auto tryConnect = [path]() -> int {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int err = rc == 0 ? 0 : errno;
    ::close(fd);
    ipc::Message msg;
    msg.id = ipc::InstanceMessageId();
    bool answered = ipc::SendTo(path, msg, 1000).has_value();
    if (answered) return 3;
    return err == EACCES ? 0 : 4;
  };
  // The folders and the socket are closed to other users.
  EXPECT_EQ(test::RunAsOtherUser(tryConnect), test::RunningAsRoot() ? 0 : 3);

  if (test::RunningAsRoot()) {
    // Even with the modes opened up, the listener refuses a peer of another
    // uid. Only the test's own folders are opened: the folder that holds them
    // (the temporary folder) is the machine's and stays as it is.
    const std::string root = env().Root();
    for (fs::path p = path; p.string().size() >= root.size() && p.string().compare(0, root.size(), root) == 0;
         p = p.parent_path())
      ::chmod(p.c_str(), 0777);
    const std::string outside = fs::path(root).parent_path().string();
    if (test::RunAsOtherUser([outside] { return ::access(outside.c_str(), X_OK) == 0 ? 0 : 1; }) != 0)
      GTEST_SKIP() << "other users cannot pass through " << outside;
    int before = server.RefusedPeers();
    auto refusedByListener = [path]() -> int {
      ipc::Message msg;
      msg.id = ipc::InstanceMessageId();
      return ipc::SendTo(path, msg, 1000).has_value() ? 3 : 0;
    };
    EXPECT_EQ(test::RunAsOtherUser(refusedByListener), 0);
    for (int i = 0; i < 200 && server.RefusedPeers() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(server.RefusedPeers(), before);
    EXPECT_EQ(handled.load(), 0);
  }
}

TEST_F(Instances, SingleInstanceMarkerSeesOtherProcessesOnly) {
  ipc::SingleInstance first;
  EXPECT_FALSE(first.CreateAndTestExisting());
  int status = 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    ipc::SingleInstance second;
    _exit(second.CreateAndTestExisting() ? 0 : 1);
  }
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);  // the second start sees the first
  first.Release();
  pid = ::fork();
  if (pid == 0) {
    ipc::SingleInstance third;
    _exit(third.CreateAndTestExisting() ? 1 : 0);
  }
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);  // after the first has gone, it is alone
}

// The marker file lasts while an instance holds it: the last one to leave
// takes it away (flock shares belong to an open file, so two markers of one
// process stand for two instances).
TEST_F(Instances, TheLastInstanceToLeaveTakesTheMarkerAway) {
  const std::string marker = env().Runtime() + "/TarnwickRovadididi/locks/Tarnwick%20Rovadididi.lock";
  ipc::SingleInstance first, second;
  EXPECT_FALSE(first.CreateAndTestExisting());
  EXPECT_TRUE(second.CreateAndTestExisting());
  first.Release();
  EXPECT_TRUE(std::filesystem::exists(marker));
  ipc::SingleInstance third;
  EXPECT_TRUE(third.CreateAndTestExisting());  // the second one is still there
  third.Release();
  second.Release();
  EXPECT_FALSE(std::filesystem::exists(marker));
  ipc::SingleInstance fourth;
  EXPECT_FALSE(fourth.CreateAndTestExisting());
}

TEST_F(Instances, OfSimultaneousStartsExactlyOneIsAlone) {
  // Starts that test the marker at the same moment: one of them finds no other
  // instance, every other one finds it (as with the named mutex).
  constexpr int kStarters = 8;
  for (int round = 0; round < 20; ++round) {
    int go[2], held[2], results[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(results), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < kStarters; ++i) {
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(go[1]);
        ::close(held[1]);
        ::close(results[0]);
        char c;
        (void)!::read(go[0], &c, 1);  // end of file: all start together
        ipc::SingleInstance marker;
        char answer = marker.CreateAndTestExisting() ? 'n' : 'a';
        (void)!::write(results[1], &answer, 1);
        (void)!::read(held[0], &c, 1);  // keep the marker until every start has tested
        _exit(0);
      }
      pids.push_back(pid);
    }
    ::close(go[0]);
    ::close(held[0]);
    ::close(results[1]);
    ::close(go[1]);
    int alone = 0, answers = 0;
    char c;
    while (answers < kStarters && ::read(results[0], &c, 1) == 1) {
      ++answers;
      if (c == 'a') ++alone;
    }
    ::close(held[1]);
    ::close(results[0]);
    for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
    ASSERT_EQ(answers, kStarters);
    ASSERT_EQ(alone, 1) << "round " << round;
  }
}

TEST_F(Instances, SigtermArrivesAsACloseRequest) {
  ASSERT_TRUE(ipc::CloseRequest::Install());
  ASSERT_GE(ipc::CloseRequest::Fd(), 0);
  EXPECT_FALSE(ipc::CloseRequest::Consume());
  ::raise(SIGTERM);
  EXPECT_TRUE(ipc::CloseRequest::Consume());
  EXPECT_FALSE(ipc::CloseRequest::Consume());
}

// ---------------------------------------------------------------- message boxes

TEST(MessageBoxes, SilentRunsLogInsteadOfShowing) {
  std::vector<std::string> logged;
  ui::SetLogSink([&](const std::string& t) { logged.push_back(t); });
  ui::SetSilent(true);
  ui::MessageRequest r{"Can't open print.log for append", "Log File Error", ui::Buttons::YesNo,
                       ui::Icon::Error};
  EXPECT_EQ(ui::ShowMessage(r, ui::Answer::No), ui::Answer::No);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "Message [Log File Error]: Can't open print.log for append (answered No)");
  ui::SetSilent(false);
  ui::SetLogSink({});
}

TEST(MessageBoxes, TestsAnswerThroughTheResponder) {
  ui::SetDefaultCaption("Tarnwick Rovadididi");
  std::vector<ui::MessageRequest> seen;
  ui::SetResponder([&](const ui::MessageRequest& r) {
    seen.push_back(r);
    return ui::Answer::Retry;
  });
  EXPECT_EQ(ui::ShowMessage("Printer error", ui::Buttons::RetryCancel), ui::Answer::Retry);
  ui::SetResponder({});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "Tarnwick Rovadididi");
  EXPECT_EQ(seen[0].buttons, ui::Buttons::RetryCancel);
}

TEST(MessageBoxes, InteractiveBoxIsAQtMessageBox) {
  ui::InstallWidgetMessageBoxes();
  ui::SetSilent(false);
  // Answer the real box as a person would: press its No button.
  QTimer::singleShot(50, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        EXPECT_EQ(box->text(), "Start another?");
        EXPECT_EQ(box->windowTitle(), "Tarnwick Rovadididi");
        box->button(QMessageBox::No)->click();
      }
    }
  });
  ui::MessageRequest r{"Start another?", "Tarnwick Rovadididi", ui::Buttons::YesNo, ui::Icon::Question};
  EXPECT_EQ(ui::ShowMessage(r, ui::Answer::Yes), ui::Answer::No);
}
