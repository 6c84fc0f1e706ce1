/*
 * Runs a throwaway cupsd on loopback, points the test process at it and receives its print jobs on
 * a plain TCP socket. Start() saves CUPS_SERVER, then StartOnce() picks a port, writes the
 * configuration for it, spawns the daemon and waits for it through its log and an IPP request;
 * Activate() follows success and Stop() undoes it. Queues are made by running lpadmin, so they
 * need a started scheduler. Apart from the history queue their device is one JobListener, whose
 * own thread gathers connections into jobs and shares them with the test under mutex_.
 */
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/isolated_env.h"

extern char** environ;

namespace tkr::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A listener stops taking jobs after this many, and drops a connection that
// has been silent this long: a runaway peer cannot keep a test alive.
constexpr size_t kMaxJobs = 10000;
// A connection above this limit is closed straight after it is accepted and leaves no job.
constexpr size_t kMaxOpenConnections = 64;
constexpr auto kConnectionIdleLimit = std::chrono::seconds(60);

constexpr auto kReadyTimeout = std::chrono::seconds(20);
constexpr auto kTermTimeout = std::chrono::seconds(10);
// Each attempt may wait the full kReadyTimeout, so four of them can take about 80 seconds before
// Start() gives up.
constexpr int kStartAttempts = 4;

// A file that does not exist reads as an empty string, so WaitReady() can poll the error log
// before cupsd has created it.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A loopback port nobody listens on right now. The scheduler binds it a
// moment later; Start() retries with another port if someone was quicker.
int FreeLoopbackPort() {
  // Binding to port 0 lets the kernel choose, and getsockname tells which port it was. The result
  // is 0 when a step fails, which StartOnce() checks for.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// The process environment with CUPS_SERVER replaced and PRINTER/LPDEST
// removed, so a tool can only reach the given scheduler and has no default
// destination from the caller.
std::vector<std::string> ToolEnvironment(const std::string& server, const std::string& home = {}) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    // The names are compared with their "=", so a variable such as PRINTER_X stays. HOME is
    // dropped only when a replacement is given; RunTool() gives none and its tools keep the
    // caller's.
    if (entry.rfind("CUPS_SERVER=", 0) == 0 || entry.rfind("PRINTER=", 0) == 0 ||
        entry.rfind("LPDEST=", 0) == 0 || (!home.empty() && entry.rfind("HOME=", 0) == 0))
      continue;
    env.push_back(std::move(entry));
  }
  env.push_back("CUPS_SERVER=" + server);
  if (!home.empty()) env.push_back("HOME=" + home);
  return env;
}

// The pointers lead into the strings of `v`, so `v` must outlive the result and stay unchanged
// while it is in use. The closing null is what exec-style calls need to find the end.
std::vector<char*> CStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Waits for `pid` up to `timeout`; returns its wait status, or nullopt.
std::optional<int> WaitPid(pid_t pid, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    // An error such as "no such child" ends the wait at once with -1, which WaitExit() counts as
    // ended, instead of using up the timeout.
    if (r < 0 && errno != EINTR) return -1;
    // The deadline is looked at after waitpid, so even a zero timeout checks the child once.
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

}  // namespace

// ---------------------------------------------------------------- JobListener

JobListener::JobListener(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty()) fs::create_directories(folder_);
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("job listener: no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 16) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listenFd_);
    throw std::runtime_error(std::string("job listener: cannot listen on 127.0.0.1: ") +
                             std::strerror(errno));
  }
  port_ = ntohs(addr.sin_port);
  // The thread starts last, once the descriptors that Run() polls are in place. Writing to this
  // eventfd wakes its poll.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Run(); });
}

JobListener::~JobListener() {
  // Set before the write, so the loop finds it true when the eventfd wakes it.
  stop_ = true;
  uint64_t one = 1;
  if (write(wakeFd_, &one, sizeof one) < 0) {
    // The poll timeout ends the loop anyway.
  }
  // The thread must be gone before the descriptors are closed, because Run() is still polling them
  // until then.
  if (thread_.joinable()) thread_.join();
  close(listenFd_);
  close(wakeFd_);
}

std::string JobListener::DeviceUri() const {
  return "socket://127.0.0.1:" + std::to_string(port_);
}

// Body of the listener thread. The open connections belong to it alone and need no lock; what the
// test can read (jobs_, files_ and the two time lists) is changed under mutex_.
void JobListener::Run() {
  struct Connection {
    int fd;
    std::string bytes;
    // Starts as the time of acceptance, so a peer that never sends a byte also runs into the idle
    // limit.
    Clock::time_point lastData;
  };
  std::vector<Connection> open;
  size_t accepted = 0;

  // Turns a connection into a job. The file is written before the job is counted, all under the
  // lock, so a test that WaitForJobs() lets go on finds the file there. A connection that sent
  // nothing still becomes a job, an empty one.
  auto finish = [&](Connection& c) {
    close(c.fd);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!folder_.empty()) {
      char name[32];
      // The number is the job's place in jobs_ counted from 1: with 9 jobs stored, the next file
      // is job-0010.bin.
      std::snprintf(name, sizeof name, "job-%04zu.bin", jobs_.size() + 1);
      std::string path = folder_ + "/" + name;
      // The stream is a temporary that closes at the end of this statement, so its buffer is
      // flushed before anyone is notified.
      std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
      files_.push_back(path);
    }
    jobs_.push_back(std::move(c.bytes));
    lastBytes_.push_back(c.lastData);
    arrived_.notify_all();
  };

  std::vector<char> buf(1 << 16);
  while (!stop_) {
    std::vector<pollfd> fds;
    fds.push_back({wakeFd_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    for (auto& c : open) fds.push_back({c.fd, POLLIN, 0});
    // The 200 ms limit makes the loop come round without traffic, which the idle check below
    // needs. After EINTR the revents are still 0 and the round finds nothing to read.
    if (poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
    if (stop_) break;

    auto now = Clock::now();
    // open[i] belongs to fds[i + 2], after the eventfd and the listening socket. Going backwards
    // keeps that true across erase: removing open[1] of three moves only open[2], which has been
    // handled. New connections are added after this loop for the same reason, as they have no
    // entry in fds yet.
    for (size_t i = open.size(); i-- > 0;) {
      Connection& c = open[i];
      short ev = fds[i + 2].revents;
      bool done = false;
      // A hang-up does not end the job by itself. One read of up to 65536 bytes is made a round,
      // and the connection stays until read reports the end, so bytes still in the socket are
      // kept.
      if (ev & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = read(c.fd, buf.data(), buf.size());
        if (n > 0) {
          if (c.bytes.empty()) {
            // The test may copy firstBytes_ while this job is still coming in, hence the lock here
            // and not just in finish.
            std::lock_guard<std::mutex> lock(mutex_);
            firstBytes_.push_back(now);
          }
          c.bytes.append(buf.data(), static_cast<size_t>(n));
          c.lastData = now;
        } else if (n == 0 || errno != EINTR) {
          done = true;
        }
      } else if (now - c.lastData > kConnectionIdleLimit) {
        // An idle connection ends like a closed one: what it sent so far is kept as a job.
        done = true;
      }
      if (done) {
        finish(c);
        open.erase(open.begin() + static_cast<long>(i));
      }
    }

    if (fds[1].revents & POLLIN) {
      // One connection is taken a round. Others wait in the backlog, and the next poll returns at
      // once for them.
      int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        if (accepted >= kMaxJobs || open.size() >= kMaxOpenConnections) {
          close(fd);
        } else {
          ++accepted;
          open.push_back({fd, {}, now});
        }
      }
    }
  }
  // Connections still open at the stop are closed without becoming jobs.
  for (auto& c : open) close(c.fd);
}

bool JobListener::WaitForJobs(size_t count, milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count is tested before the first wait, so jobs that arrived earlier are seen without a new
  // notification.
  return arrived_.wait_for(lock, timeout, [&] { return jobs_.size() >= count; });
}

size_t JobListener::JobCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.size();
}

std::vector<std::string> JobListener::Jobs() const {
  // The caller gets a copy made under the lock and can go through it while the listener keeps
  // adding jobs.
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

std::vector<Clock::time_point> JobListener::FirstByteTimes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firstBytes_;
}

std::vector<Clock::time_point> JobListener::LastByteTimes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastBytes_;
}

std::vector<std::string> JobListener::JobFiles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_;
}

// ---------------------------------------------------------------- PrivateCups

PrivateCups::PrivateCups(const IsolatedEnv& env) : PrivateCups(env.Path("cups")) {}

PrivateCups::PrivateCups(std::string folder) : folder_(std::move(folder)) {}

// The scheduler is stopped here, before the members are destroyed, so the listener it prints to
// outlasts it.
PrivateCups::~PrivateCups() { Stop(); }

std::string PrivateCups::Server() const { return "127.0.0.1:" + std::to_string(port_); }

std::string PrivateCups::ErrorLog() const { return ReadWhole(folder_ + "/log/error_log"); }

// Called for each start attempt, because the Listen line holds port_, which must be chosen before.
// Existing folders are kept and both configuration files are written anew.
void PrivateCups::WriteConfig() const {
  const std::string& d = folder_;
  for (const char* sub : {"etc/ppd", "etc/ssl", "spool/tmp", "cache", "state", "log", "home"})
    fs::create_directories(d + "/" + sub);
  // The scheduler runs its filters and backends as lp; they must reach the
  // spool and cache but nobody else may read queued jobs.
  struct group* lp = getgrnam("lp");
  gid_t lpGid = lp ? lp->gr_gid : 7;
  for (const char* sub : {"spool", "spool/tmp", "cache", "state"}) {
    if (chown((d + "/" + sub).c_str(), 0, lpGid) != 0) {
      // Only root can do this; cupsd then complains in its log.
    }
  }
  // Backends run as lp and open the spooled file by its path, so lp must be
  // able to pass through every folder above (test roots are made 0700).
  // Search permission only: nothing above becomes listable.
  for (fs::path p = fs::absolute(d); p.has_relative_path(); p = p.parent_path()) {
    // Only folders of this user that lack the bit are changed, so 0700 becomes 0701. The loop ends
    // at "/", which has no relative path.
    struct stat st{};
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        !(st.st_mode & S_IXOTH))
      chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
  }
  // The modes are set explicitly because the umask cuts down those of new folders. Group lp may
  // pass through the spool without listing it and may create files in its tmp folder, where the
  // sticky bit keeps users from deleting one another's files.
  chmod((d + "/spool").c_str(), 0710);
  chmod((d + "/spool/tmp").c_str(), 01770);
  chmod((d + "/cache").c_str(), 0770);
  chmod((d + "/state").c_str(), 0770);

  std::ofstream files(d + "/etc/cups-files.conf", std::ios::trunc);
  files << "User lp\n"
           "Group lp\n"
           "SystemGroup root\n"
        << "ServerRoot " << d << "/etc\n"
        << "RequestRoot " << d << "/spool\n"
        << "TempDir " << d << "/spool/tmp\n"
        << "CacheDir " << d << "/cache\n"
        << "StateDir " << d << "/state\n"
        << "ServerBin /usr/lib/cups\n"
           "DataDir /usr/share/cups\n"
        << "AccessLog " << d << "/log/access_log\n"
        << "ErrorLog " << d << "/log/error_log\n"
        << "PageLog " << d << "/log/page_log\n"
        // Otherwise every private scheduler rewrites the machine's
        // /run/cups/printcap.
        << "Printcap " << d << "/state/printcap\n"
        // For AddHistoryQueue: a device that finishes every job at once.
        << "FileDevice Yes\n";

  // IdleExitTimeout 0 keeps the scheduler from ending while a test is not printing. Operations are
  // limited by address alone, so lpadmin and cupsdisable need no password.
  std::ofstream conf(d + "/etc/cupsd.conf", std::ios::trunc);
  conf << "LogLevel info\n"
       << "Listen 127.0.0.1:" << port_ << "\n"
       << "Browsing No\n"
          "WebInterface No\n"
          "IdleExitTimeout 0\n"
          "DefaultAuthType None\n"
          "DefaultShared No\n"
          // The whole job history is kept, however long (FillHistory).
          "MaxJobs 0\n"
          "<Location />\n"
          "  Order allow,deny\n"
          "  Allow from 127.0.0.1\n"
          "</Location>\n"
          "<Policy default>\n"
          "  <Limit All>\n"
          "    Order allow,deny\n"
          "    Allow from 127.0.0.1\n"
          "  </Limit>\n"
          "</Policy>\n";
}

::testing::AssertionResult PrivateCups::Start() {
  // A second call must not go on: it would save this scheduler's own address as the one to put
  // back.
  if (pid_ > 0) return ::testing::AssertionSuccess();
  if (geteuid() != 0)
    return ::testing::AssertionFailure()
           << "the private print server must be started as root (its filters run as user lp)";
  const char* prev = std::getenv("CUPS_SERVER");
  // Unset and empty are kept apart, since Stop() has to remove the variable in the first case and
  // set it in the second.
  previousServer_ = prev ? std::optional<std::string>(prev) : std::nullopt;

  ::testing::AssertionResult last = ::testing::AssertionFailure();
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    last = StartOnce();
    if (last) {
      Activate();
      return last;
    }
  }
  return last;
}

::testing::AssertionResult PrivateCups::StartOnce() {
  port_ = FreeLoopbackPort();
  if (port_ == 0) return ::testing::AssertionFailure() << "no free loopback port";
  std::error_code ec;
  // WaitReady() judges by what this log says, so lines from an earlier attempt must not be left in
  // it. A missing file is no error here.
  fs::remove(folder_ + "/log/error_log", ec);
  WriteConfig();

  // A session of its own keeps terminal signals away from it; the parent
  // death signal ends it if the test process dies without Stop().
  std::vector<std::string> args = {"/usr/bin/setpriv", "--pdeathsig", "TERM", "--",
                                   "/usr/sbin/cupsd", "-f",
                                   "-c", folder_ + "/etc/cupsd.conf",
                                   "-s", folder_ + "/etc/cups-files.conf"};
  // The variables `args` and `env` own the text that argv and envp point to and have to stay alive
  // until posix_spawn returns. HOME leads into the scheduler's folder, away from the user's own
  // CUPS settings.
  std::vector<std::string> env = ToolEnvironment(Server(), folder_ + "/home");
  auto argv = CStrings(args);
  auto envp = CStrings(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: standard output must be open on the log file
  // before it is duplicated as standard error.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string out = folder_ + "/log/cupsd.out";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The new session also makes pid_ the number of a process group, which Stop() uses when it
  // signals -pid_. setpriv replaces itself with cupsd, and -f keeps cupsd in the foreground, so
  // pid_ stays the scheduler's.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  int rc = posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself and need not set errno. After a failure the
  // content of pid_ is unspecified, so it is reset.
  if (rc != 0) {
    pid_ = -1;
    return ::testing::AssertionFailure() << "cannot start cupsd: " << std::strerror(rc);
  }
  auto ready = WaitReady();
  if (!ready) {
    kill(pid_, SIGKILL);
    WaitExit(std::chrono::seconds(5));
    pid_ = -1;
  }
  return ready;
}

// Ready means: our cupsd bound our port (its own log says so, so a scheduler
// of a parallel test that took the port is not mistaken for ours) and it
// answers an IPP request.
::testing::AssertionResult PrivateCups::WaitReady() {
  // The text after the port makes the match exact: looking for port 4321 does not find a line
  // about 43210.
  const std::string listening = "Listening to 127.0.0.1:" + std::to_string(port_) + " on fd";
  auto deadline = Clock::now() + kReadyTimeout;
  while (Clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return ::testing::AssertionFailure()
             << "cupsd ended at start (status " << status << ")\n" << ErrorLog()
             << ReadWhole(folder_ + "/log/cupsd.out");
    }
    std::string log = ErrorLog();
    // Ends the attempt at once, so that Start() can try another port without waiting for the
    // deadline.
    if (log.find("Unable to bind") != std::string::npos)
      return ::testing::AssertionFailure() << "port " << port_ << " taken:\n" << log;
    if (log.find(listening) != std::string::npos) {
      if (http_t* http = Connect()) {
        ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/");
        ipp_status_t st = cupsLastError();
        ippDelete(response);
        httpClose(http);
        // A fresh scheduler has no queues and may answer "not found". That is an answer too, and
        // shows that requests are being served.
        if (st <= IPP_STATUS_OK_EVENTS_COMPLETE || st == IPP_STATUS_ERROR_NOT_FOUND)
          return ::testing::AssertionSuccess();
      }
    }
    std::this_thread::sleep_for(milliseconds(25));
  }
  return ::testing::AssertionFailure() << "cupsd did not answer on " << Server()
                                       << " within " << kReadyTimeout.count() << " s\n"
                                       << ErrorLog();
}

// True when nothing is running or the process has ended within the time. It leaves pid_ alone;
// resetting it is up to the caller.
bool PrivateCups::WaitExit(milliseconds timeout) {
  if (pid_ <= 0) return true;
  return WaitPid(pid_, timeout).has_value();
}

void PrivateCups::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!WaitExit(kTermTimeout)) {
    kill(-pid_, SIGKILL);  // its whole session: backends and filters too
    kill(pid_, SIGKILL);
    WaitExit(std::chrono::seconds(5));
  }
  pid_ = -1;
  // The variable is put back only while it still names this scheduler. If another one was
  // activated since, its address stays in force.
  const char* now = std::getenv("CUPS_SERVER");
  if (now && now == Server()) {
    if (previousServer_)
      setenv("CUPS_SERVER", previousServer_->c_str(), 1);
    else
      unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);  // libcups reads CUPS_SERVER again
  }
}

// setenv changes the environment of the whole process, so no other thread may be reading or
// changing it during this call.
void PrivateCups::Activate() const {
  setenv("CUPS_SERVER", Server().c_str(), 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  cupsSetServer(Server().c_str());
}

// Uses the port directly and ignores CUPS_SERVER, so it reaches this scheduler even when another
// is active. It gives up after 2000 ms and returns null on failure, which callers have to check.
http_t* PrivateCups::Connect() const {
  return httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 2000, nullptr);
}

// An empty argv returns at once with exit code -1 and no output. When the program cannot be
// started, the output holds the reason; after a timeout it holds what was printed until then, with
// a note added.
ToolResult PrivateCups::RunTool(const std::vector<std::string>& argv, milliseconds timeout) const {
  ToolResult result;
  if (argv.empty()) return result;
  ProgramOptions options;
  options.environment = ToolEnvironment(Server());
  options.mergeErrors = true;
  options.timeout = timeout;
  ProgramRun run = RunProgram(argv, options);
  result.output = run.started ? run.out : run.err;
  if (run.timedOut) result.output += "\n" + argv[0] + " timed out";
  result.exitCode = run.exitCode;
  return result;
}

::testing::AssertionResult PrivateCups::Tool(const std::vector<std::string>& argv) const {
  // Success is exit code 0 and nothing else. The failure message repeats the whole command before
  // the code and output, so a test log shows which step went wrong.
  ToolResult r = RunTool(argv);
  if (r.exitCode == 0) return ::testing::AssertionSuccess();
  std::string line;
  for (const auto& a : argv) line += a + " ";
  return ::testing::AssertionFailure() << line << "failed (" << r.exitCode << "): " << r.output;
}

// Queues share this one listener, so jobs from several of them end up in the same list, in the
// order their connections end. The first call creates it and takes no lock, so it belongs in the
// test's own thread.
JobListener& PrivateCups::Listener() {
  if (!listener_) listener_ = std::make_unique<JobListener>(folder_ + "/jobs");
  return *listener_;
}

::testing::AssertionResult PrivateCups::AddRawQueue(const std::string& name) {
  // Without a running scheduler, port_ is 0 or left over from an earlier start, and the tool would
  // only report a failed connection.
  if (pid_ <= 0) return ::testing::AssertionFailure() << "the private print server is not running";
  // The place of -E matters to lpadmin: after -p it enables the queue and lets it accept jobs,
  // before it would ask for encryption.
  return Tool({"lpadmin", "-p", name, "-E", "-v", Listener().DeviceUri()});
}

::testing::AssertionResult PrivateCups::AddPpdQueue(const std::string& name, const std::string& ppd) {
  if (pid_ <= 0) return ::testing::AssertionFailure() << "the private print server is not running";
  return Tool({"lpadmin", "-p", name, "-E", "-v", Listener().DeviceUri(), "-P", ppd});
}

::testing::AssertionResult PrivateCups::AddStoppedQueue(const std::string& name) {
  if (pid_ <= 0) return ::testing::AssertionFailure() << "the private print server is not running";
  auto made = Tool({"lpadmin", "-p", name, "-E", "-v", Listener().DeviceUri()});
  if (!made) return made;
  // The queue is first made enabled and accepting, then stopped. cupsdisable holds back printing
  // only, so new jobs are still taken in.
  return DisableQueue(name);
}

::testing::AssertionResult PrivateCups::AddHistoryQueue(const std::string& name) {
  if (pid_ <= 0) return ::testing::AssertionFailure() << "the private print server is not running";
  // Raw jobs to a file: device run no filter and no backend: they complete
  // as soon as they are in.
  return Tool({"lpadmin", "-p", name, "-E", "-v", "file:///dev/null"});
}

::testing::AssertionResult PrivateCups::FillHistory(const std::string& queue, int count) {
  if (pid_ <= 0) return ::testing::AssertionFailure() << "the private print server is not running";
  // Over a few connections at once: the scheduler takes the next job while
  // it finishes one, which makes a long history several times faster.
  constexpr int kConnections = 4;
  // Each thread writes just its own element, and the vectors keep their size, so no lock is
  // needed. The results are read after the joins.
  std::vector<int> sent(kConnections, 0);
  std::vector<std::string> why(kConnections);
  std::vector<std::thread> senders;
  for (int c = 0; c < kConnections; ++c) {
    senders.emplace_back([&, c] {
      // The remainder goes to the first connections, one job each: 10 jobs are split 3, 3, 2, 2,
      // and 2 jobs 1, 1, 0, 0.
      const int share = count / kConnections + (c < count % kConnections ? 1 : 0);
      // Each thread has a connection of its own, because a request and its document data must not
      // be mixed with another thread's.
      http_t* http = Connect();
      if (!http) {
        why[c] = "cannot connect to " + Server();
        return;
      }
      static const char kBytes[] = "history\n";
      cups_option_t* raw = nullptr;
      int options = cupsAddOption("raw", "true", 0, &raw);
      for (; sent[c] < share; ++sent[c]) {
        int id = cupsCreateJob(http, queue.c_str(), "history", options, raw);
        if (id <= 0) break;
        // The length leaves out the closing zero, so 8 bytes are sent. A break here skips the
        // loop's increment: a job is counted once its document has been finished without error.
        if (cupsStartDocument(http, queue.c_str(), id, "history", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE ||
            cupsWriteRequestData(http, kBytes, sizeof kBytes - 1) != HTTP_STATUS_CONTINUE ||
            cupsFinishDocument(http, queue.c_str()) != IPP_STATUS_OK)
          break;
      }
      cupsFreeOptions(options, raw);
      // libcups keeps the last error per thread, so it has to be read here and not after the join.
      if (sent[c] < share) why[c] = cupsLastErrorString() ? cupsLastErrorString() : "";
      httpClose(http);
    });
  }
  for (auto& t : senders) t.join();
  int total = 0;
  std::string reasons;
  for (int c = 0; c < kConnections; ++c) {
    total += sent[c];
    if (!why[c].empty()) reasons += why[c] + "; ";
  }
  if (total < count)
    return ::testing::AssertionFailure() << "only " << total << " of " << count << " jobs sent: " << reasons;
  // Bounded: until none is left queued.
  for (int i = 0; i < 1200; ++i) {
    ToolResult left = RunTool({"lpstat", "-o", queue});
    // lpstat lists unfinished jobs as "queue-number", so no such text means that none is left. The
    // exit code counts as well, or a failed lpstat without output would look like an empty queue.
    if (left.exitCode == 0 && left.output.find(queue + "-") == std::string::npos) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ::testing::AssertionFailure() << "the history jobs did not complete";
}

::testing::AssertionResult PrivateCups::EnableQueue(const std::string& name) {
  return Tool({"cupsenable", name});
}

::testing::AssertionResult PrivateCups::DisableQueue(const std::string& name) {
  return Tool({"cupsdisable", name});
}

}  // namespace tkr::test
