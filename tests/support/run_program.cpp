/*
 * Starts a child with its three standard streams on pipes, then feeds its input and collects its
 * output in one poll loop, so neither side blocks on a full pipe. One deadline covers both that
 * loop and the wait for exit that follows; a child still running then is killed. Failures before
 * the child starts come back in the result's error text with the started flag unset. The listing
 * code at the end runs ls through the same path and reduces its output to descriptor entries.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace tkr::test {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The pointers refer to the strings inside v, so v must outlive the result and stay unchanged. The
// closing null marks the end of the array for exec.
std::vector<char*> CStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Setting the descriptor to -1 makes a second close harmless and also tells the poll loop that
// this stream is finished.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argvIn, const ProgramOptions& options) {
  // A program that exits before reading its input must not end the test.
  static const bool ignorePipe = (std::signal(SIGPIPE, SIG_IGN), true);
  (void)ignorePipe;

  ProgramRun run;
  if (argvIn.empty()) {
    run.err = "no program given";
    return run;
  }
  std::vector<std::string> args = argvIn;
  std::vector<std::string> env = options.environment;
  auto argv = CStrings(args);
  auto envp = CStrings(env);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    for (int* p : {in, out, err}) CloseFd(p[0]), CloseFd(p[1]);
    run.err = "no pipe";
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies, so the child keeps 0, 1 and 2 while the original pipe
  // ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, options.mergeErrors ? out[1] : err[1], 2);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                          env.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends: while it held a write end itself, reading would never
  // reach end of file.
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  if (rc != 0) {
    for (int* fd : {&in[1], &out[0], &err[0]}) CloseFd(*fd);
    run.err = "cannot run " + args[0] + ": " + std::strerror(rc);
    return run;
  }
  run.started = true;

  ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (options.input.empty()) CloseFd(in[1]);
  const auto deadline = Clock::now() + options.timeout;
  char buf[4096];
  while (out[0] >= 0 || err[0] >= 0 || in[1] >= 0) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // poll skips entries with a negative descriptor, so closed streams can stay in the array.
    pollfd fds[3] = {{in[1], POLLOUT, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int n = ::poll(fds, 3, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Any event counts, since a reader that has gone shows up as POLLERR; the write then fails
    // with EPIPE and closes the pipe.
    if (in[1] >= 0 && fds[0].revents) {
      ssize_t w = ::write(in[1], options.input.data() + written, options.input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      if (w < 0 && errno != EAGAIN && errno != EINTR) CloseFd(in[1]);
      // Closing after the last byte gives the child its end of input.
      if (written == options.input.size()) CloseFd(in[1]);
    }
    for (int i = 1; i <= 2; ++i) {
      int& fd = i == 1 ? out[0] : err[0];
      if (fd < 0 || !fds[i].revents) continue;
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      // Zero is end of file. With merged errors the error pipe has no writer left, so it ends here
      // at once and run.err stays empty.
      if (got <= 0) {
        CloseFd(fd);
        continue;
      }
      (i == 1 ? run.out : run.err).append(buf, static_cast<std::size_t>(got));
    }
  }
  for (int* fd : {&in[1], &out[0], &err[0]}) CloseFd(*fd);

  int status = 0;
  // The child can close its output and keep running, so its exit is polled against the same
  // deadline instead of waited for without limit.
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return run;
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.timedOut = true;
      return run;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::set<std::string> DescriptorsInListing(const std::string& listing) {
  std::set<std::string> found;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    auto arrow = line.find(" -> ");
    // An arrow at position 0 has no descriptor before it, and arrow - 1 would wrap around.
    if (arrow == std::string::npos || arrow == 0) continue;
    // In "x 5 -> /tmp/a" the arrow is at 3 and the space at 1, so fd is "5" and target, from
    // position 7, is "/tmp/a".
    auto space = line.rfind(' ', arrow - 1);
    std::string fd = line.substr(space == std::string::npos ? 0 : space + 1,
                                 space == std::string::npos ? arrow : arrow - space - 1);
    std::string target = line.substr(arrow + 4);
    if (fd == "0" || fd == "1" || fd == "2") continue;
    if (target.rfind("/proc/", 0) == 0) continue;  // ls reading its own listing
    found.insert(fd + " -> " + target);
  }
  return found;
}

std::set<std::string> InheritedDescriptors() {
  ProgramRun run = RunProgram({"/bin/ls", "-l", "/proc/self/fd"});
  // A failed listing returns one explanatory entry, so it can't pass for an empty set.
  if (!run.started || run.exitCode != 0) return {"cannot list: " + run.err};
  return DescriptorsInListing(run.out);
}

}  // namespace tkr::test
