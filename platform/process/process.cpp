#include "platform/process/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/atomic_file.h"

extern char** environ;

namespace tkr::process {

namespace {

// What a child writes: a tag, so that stray bytes on the descriptor are never
// taken for an exit code, then the code.
constexpr char kTag[4] = {'T', 'K', 'R', 'X'};
constexpr std::size_t kRecordSize = sizeof kTag + sizeof(std::int32_t);
constexpr std::size_t kMaxExitText = 4000;  // fits the pipe whole, so the write never blocks

int g_channel = -2;  // -2: not looked for yet; -1: none

std::string Errno(int e) { return std::strerror(e); }

std::string BaseName(std::string_view path) {
  auto pos = path.rfind('/');
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

// A program link of a process whose file was replaced ends in " (deleted)".
std::string WithoutDeletedMark(std::string path) {
  constexpr std::string_view deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return path;
}

// The real user id of the process at /proc/<pid>, from its status file, which
// every user may read (the folder's owner is root for some processes).
bool ProcessOwner(const std::string& procFolder, uid_t& owner) {
  std::string status;
  if (!ReadWholeFile(procFolder + "/status", status)) return false;
  auto pos = status.find("\nUid:");
  if (pos == std::string::npos) return false;
  char* end = nullptr;
  unsigned long uid = std::strtoul(status.c_str() + pos + 5, &end, 10);
  if (end == status.c_str() + pos + 5) return false;
  owner = static_cast<uid_t>(uid);
  return true;
}

}  // namespace

Child::~Child() {
  if (channel_ >= 0) ::close(channel_);
}

Child::Child(Child&& other) noexcept { *this = std::move(other); }

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    if (channel_ >= 0) ::close(channel_);
    pid_ = other.pid_;
    worker_ = other.worker_;
    group_ = other.group_;
    channel_ = other.channel_;
    done_ = other.done_;
    ended_ = other.ended_;
    endCode_ = other.endCode_;
    final_ = std::move(other.final_);
    other.pid_ = -1;
    other.channel_ = -1;
    other.done_ = false;
    other.ended_ = false;
  }
  return *this;
}

bool Child::Start(const SpawnRequest& request, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (pid_ > 0 && !done_) return fail("a process is already running for this slot");
  if (channel_ >= 0) ::close(channel_);
  channel_ = -1;
  pid_ = -1;
  worker_ = false;
  group_ = false;
  done_ = ended_ = false;
  final_ = Status{};

  if (request.executable.empty() || request.executable.front() != '/')
    return fail("program path is not absolute: " + request.executable);
  if (::access(request.executable.c_str(), X_OK) != 0)
    return fail("cannot run " + request.executable + ": " + Errno(errno));
  if (request.argv.empty()) return fail("no argument vector for " + request.executable);

  const bool worker = request.kind == ChildKind::OwnWorker;
  int readEnd = -1, writeEnd = -1, target = -1;
  if (worker) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail("cannot create the exit-code channel: " + Errno(errno));
    readEnd = fds[0];
    writeEnd = fds[1];
    // The child sees the write end under this number (dup2 clears close-on-exec).
    target = writeEnd == 3 ? 4 : 3;
  }

  // The channel variable is set here alone, and only for a worker; an entry of
  // extraEnvironment replaces the inherited variable of its name.
  auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string_view> overridden{kExitCodeChannelVar};
  for (const auto& extra : request.extraEnvironment) overridden.push_back(nameOf(extra));
  auto isOverridden = [&](std::string_view entry) {
    for (std::string_view name : overridden)
      if (nameOf(entry) == name) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (!isOverridden(*e)) env.emplace_back(*e);
  for (const auto& extra : request.extraEnvironment)
    if (nameOf(extra) != kExitCodeChannelVar) env.push_back(extra);
  if (worker) env.push_back(std::string(kExitCodeChannelVar) + "=" + std::to_string(target));

  std::vector<char*> argvPtrs, envPtrs;
  for (const auto& a : request.argv) argvPtrs.push_back(const_cast<char*>(a.c_str()));
  argvPtrs.push_back(nullptr);
  for (const auto& e : env) envPtrs.push_back(const_cast<char*>(e.c_str()));
  envPtrs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (worker) posix_spawn_file_actions_adddup2(&actions, writeEnd, target);
  // Descriptors opened without close-on-exec (by a library, say) stay here too.
  posix_spawn_file_actions_addclosefrom_np(&actions, worker ? target + 1 : 3);
  if (!request.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A child must not inherit a blocked or ignored SIGTERM: ending it must work.
  sigset_t none, reset;
  sigemptyset(&none);
  sigemptyset(&reset);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&reset, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &reset);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (request.ownProcessGroup) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, request.executable.c_str(), &actions, &attr, argvPtrs.data(),
                         envPtrs.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (writeEnd >= 0) ::close(writeEnd);
  if (rc != 0) {
    if (readEnd >= 0) ::close(readEnd);
    return fail("cannot start " + request.executable + ": " + Errno(rc));
  }
  if (readEnd >= 0) {
    int flags = ::fcntl(readEnd, F_GETFL);
    ::fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
  }
  pid_ = pid;
  worker_ = worker;
  group_ = request.ownProcessGroup;
  channel_ = readEnd;
  return true;
}

Status Child::Finish(int waitStatus) {
  done_ = true;
  Status s;
  // The record, then the child's text: the process has ended, so all it
  // wrote is in the pipe; more than the cap is left unread.
  std::string record;
  char chunk[4096];
  while (channel_ >= 0 && record.size() < kRecordSize + kMaxExitText) {
    ssize_t n = ::read(channel_, chunk, std::min(sizeof chunk, kRecordSize + kMaxExitText - record.size()));
    if (n > 0) {
      record.append(chunk, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (channel_ >= 0) ::close(channel_);
  channel_ = -1;
  const std::size_t got = std::min(record.size(), kRecordSize);
  unsigned char buf[kRecordSize] = {};
  std::memcpy(buf, record.data(), got);

  if (ended_) {
    s.state = State::Exited;
    s.exitCode = endCode_;
  } else if (worker_ && got == kRecordSize && std::memcmp(buf, kTag, sizeof kTag) == 0) {
    std::int32_t code;
    std::memcpy(&code, buf + sizeof kTag, sizeof code);
    s.state = State::Exited;
    s.exitCode = code;
    s.text = record.substr(kRecordSize);
  } else if (!worker_ && WIFEXITED(waitStatus)) {
    s.state = State::Exited;
    s.exitCode = WEXITSTATUS(waitStatus);
  } else {
    s.state = State::Crashed;
    s.exitCode = kCrashedExitCode;
    if (WIFSIGNALED(waitStatus))
      s.detail = "killed by signal " + std::to_string(WTERMSIG(waitStatus));
    else if (WIFEXITED(waitStatus))
      s.detail = "exit status " + std::to_string(WEXITSTATUS(waitStatus)) +
                 " without reporting an exit code";
    else
      s.detail = "ended abnormally";
  }
  final_ = s;
  return s;
}

Status Child::Poll() {
  if (pid_ <= 0) return Status{};
  if (done_) return final_;
  int st = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &st, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return Status{State::Running, 0, {}};
  if (r < 0) {
    // Reaped elsewhere (or not our child): nothing reported.
    done_ = true;
    final_ = Status{State::Crashed, kCrashedExitCode, "lost: " + Errno(errno)};
    return final_;
  }
  return Finish(st);
}

Status Child::Wait() {
  if (pid_ <= 0) return Status{};
  if (done_) return final_;
  int st = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &st, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    done_ = true;
    final_ = Status{State::Crashed, kCrashedExitCode, "lost: " + Errno(errno)};
    return final_;
  }
  return Finish(st);
}

bool Child::End(int exitCode) {
  if (pid_ <= 0) return false;
  if (Poll().state != State::Running) return false;
  if (::kill(group_ ? -pid_ : pid_, SIGKILL) != 0) return false;
  ended_ = true;
  endCode_ = exitCode;
  Wait();
  return true;
}

void AdoptExitCodeChannel() {
  if (g_channel != -2) return;
  g_channel = -1;
  const char* v = std::getenv(kExitCodeChannelVar);
  if (!v || !*v) return;
  char* end = nullptr;
  long fd = std::strtol(v, &end, 10);
  ::unsetenv(kExitCodeChannelVar);
  if (!end || *end || fd < 3 || fd > 1 << 20) return;
  struct stat st {};
  if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  g_channel = static_cast<int>(fd);
}

bool ReportExitCode(int code, std::string_view text) {
  AdoptExitCodeChannel();
  if (g_channel < 0) return false;
  std::string record(kTag, sizeof kTag);
  std::int32_t c = code;
  record.append(reinterpret_cast<const char*>(&c), sizeof c);
  record.append(text.substr(0, kMaxExitText));
  std::size_t sent = 0;
  while (sent < record.size()) {
    ssize_t n = ::write(g_channel, record.data() + sent, record.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(g_channel);
  g_channel = -1;
  return sent >= kRecordSize;
}

std::string OwnExecutableName() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return BaseName(WithoutDeletedMark(std::string(buf, static_cast<std::size_t>(n))));
}

bool IsProcessRunning(std::string_view exeName) {
  if (exeName.empty()) return false;
  DIR* dir = ::opendir("/proc");
  if (!dir) return false;
  const uid_t self = ::geteuid();
  bool found = false;
  while (!found) {
    dirent* de = ::readdir(dir);
    if (!de) break;
    const char* n = de->d_name;
    if (*n < '0' || *n > '9') continue;
    std::string base = std::string("/proc/") + n;
    // Any user can name a program like ours; only this user's processes and
    // root's (the service runner's account) are taken for ours.
    uid_t owner;
    if (!ProcessOwner(base, owner) || (owner != self && owner != 0)) continue;
    char buf[4096];
    ssize_t len = ::readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
    if (len > 0) {
      found = BaseName(WithoutDeletedMark(std::string(buf, static_cast<std::size_t>(len)))) == exeName;
      continue;
    }
    // A root process seen by a user: its program link is closed to us, but
    // its command name (the program file name, cut to 15 characters by the
    // kernel) is readable.
    std::string name;
    if (!ReadWholeFile(base + "/comm", name)) continue;
    name = name.substr(0, name.find('\n'));
    if (exeName.size() <= 15) {
      found = name == exeName;
    } else if (name == exeName.substr(0, 15)) {
      std::string cmdline;
      if (!ReadWholeFile(base + "/cmdline", cmdline)) continue;
      found = BaseName(cmdline.c_str()) == exeName;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace tkr::process
