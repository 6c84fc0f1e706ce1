/*
 * Starts a private Xvfb and the dialog program as child processes for the window tests, and ends
 * them again with their objects. The server reports its display number through a pipe, and that
 * display string is passed on to the dialog program. The program writes its report to a log file,
 * which is the only channel back: the waits here reread that file until the wanted line or count
 * shows.
 */
#include "tests/printengine_windows/x11_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/support/wait_until.h"

extern char** environ;

namespace tkr::test {

namespace {

// The pointers lead into the strings of args, so args must outlive the spawn call and stay
// unchanged; the closing null ends the list for posix_spawn.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> out;
  for (std::string& a : args) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

XvfbServer::XvfbServer() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "cannot make a pipe for Xvfb";
    ADD_FAILURE() << error_;
    return;
  }
  // Only the read end closes on exec: Xvfb must inherit the write end, whose number it gets after
  // -displayfd.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                   "1280x1024x24", "-nolisten", "tcp"};
  auto argv = Argv(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy open, read would never see end of file if Xvfb died before naming its display.
  close(fds[1]);
  if (rc != 0) {
    // A failed spawn leaves the pid unspecified; -1 keeps the destructor from signalling some
    // other process.
    pid_ = -1;
    close(fds[0]);
    error_ = "Xvfb could not be started (is the xvfb package installed?)";
    ADD_FAILURE() << error_;
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The number may arrive in pieces, so only the newline completes it: "9", then "9\n" gives
  // ":99". The 30 seconds apply to each poll, not to the whole loop.
  while (number.find('\n') == std::string::npos && poll(&p, 1, 30000) > 0) {
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb started but never named its display";
    ADD_FAILURE() << error_;
    return;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

DialogProgram::DialogProgram(const std::string& display, const std::vector<std::string>& args,
                             const std::string& logPath)
    : logPath_(logPath) {
  std::vector<std::string> all = {TKR_DIALOG_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  auto argv = Argv(all);
  std::vector<std::string> env = {"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
  auto envp = Argv(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << TKR_DIALOG_PROGRAM;
    return;
  }
  EXPECT_TRUE(WaitForLine("ready")) << "the dialog program did not come up: " << Log();
}

DialogProgram::~DialogProgram() {
  // Once reaped, the pid may belong to another process, so it must not be signalled.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::string DialogProgram::Log() const {
  std::ifstream in(logPath_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool DialogProgram::HasLine(const std::string& line) const {
  std::istringstream in(Log());
  for (std::string l; std::getline(in, l);) {
    if (l == line) return true;
  }
  return false;
}

bool DialogProgram::WaitForLine(const std::string& line) const {
  return WaitUntil([&] { return HasLine(line); });
}

void DialogProgram::Settle(desktop::Desktop& desktop, desktop::WindowId window) {
  auto closes = [&] {
    std::istringstream in(Log());
    int n = 0;
    for (std::string l; std::getline(in, l);) n += l == "close";
    return n;
  };
  // Earlier closes stay in the log, so the count is taken before the request: with 2 logged, the
  // wait needs a third.
  const int before = closes();
  if (!desktop.RequestClose(window)) return;
  EXPECT_TRUE(WaitUntil([&] { return closes() > before || Exited(); })) << Log();
}

bool DialogProgram::Exited() {
  // A program that never started counts as ended, so Settle does not wait for it.
  if (pid_ <= 0 || reaped_) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

desktop::WindowId WaitForWindow(desktop::Desktop& desktop, const std::string& title) {
  desktop::WindowId w = 0;
  // The result stays 0 when the wait ends without a match.
  WaitUntil([&] { return (w = desktop.FindWindow(title)) != 0; });
  return w;
}

}  // namespace tkr::test
