// The process, instance-message and message-box layers the shell runs on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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

TEST_F(Processes, AChildThatNeverReportsHasCrashed) {
  process::Child c;
  ASSERT_TRUE(c.Start({"/bin/true", {"true"}, {}, {}}));
  auto s = c.Wait();
  EXPECT_EQ(s.state, process::State::Crashed);
  EXPECT_EQ(s.detail, "exit status 0 without reporting an exit code");
  // The final status stays.
  EXPECT_EQ(c.Poll().state, process::State::Crashed);
}

TEST_F(Processes, EndCountsAsExitedWithTheGivenCode) {
  process::Child c;
  ASSERT_TRUE(c.Start({"/bin/sleep", {"sleep", "30"}, {}, {}}));
  EXPECT_EQ(c.Poll().state, process::State::Running);
  EXPECT_TRUE(c.End(2001));
  auto s = c.Poll();
  EXPECT_EQ(s.state, process::State::Exited);
  EXPECT_EQ(s.exitCode, 2001);
  EXPECT_FALSE(c.End(2001));  // already ended
}

TEST_F(Processes, TheChildFindsItsChannelInTheEnvironment) {
  std::string script = env().Path("show.sh");
  test::WriteFile(script, "#!/bin/sh\necho \"$TKR_EXIT_CODE_FD\" > \"$1\"\n");
  ::chmod(script.c_str(), 0755);
  process::Child c;
  ASSERT_TRUE(c.Start({script, {script, env().Path("fd.txt")}, {}, {}}));
  c.Wait();
  std::string fd = test::ReadFile(env().Path("fd.txt"));
  EXPECT_FALSE(fd.empty() || fd == "\n");
}

TEST_F(Processes, IsProcessRunningByProgramFileName) {
  std::string own = process::OwnExecutableName();
  EXPECT_EQ(own, "test_app_platform");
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

// ---------------------------------------------------------------- instance messages

class Instances : public IsolatedTest {};

TEST_F(Instances, MessageIdsAreStableAndRegistered) {
  unsigned id = ipc::InstanceMessageId();
  EXPECT_GE(id, 0xC000u);
  EXPECT_LE(id, 0xFFFFu);
  EXPECT_EQ(id, ipc::RegisteredMessageId("Tarnwick Rovadididi"));
  EXPECT_NE(id, ipc::RegisteredMessageId("TBHide tray notification"));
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
