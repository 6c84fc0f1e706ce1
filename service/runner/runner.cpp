#include "service/runner/runner.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/atomic_file.h"
#include "platform/core/numbers.h"
#include "service/runner/runner_settings.h"
#include "service/runner/service_log.h"
#include "service/runner/service_logging.h"
#include "service/runner/service_manager.h"
#include "service/runner/supervisor.h"

namespace tkr::service {

namespace {

bool Is(const std::string& arg, const char* option) { return ::strcasecmp(arg.c_str(), option) == 0; }

// Tells systemd (Type=notify) how the service stands; nothing outside systemd.
void Notify(const std::string& state) {
  const char* path = std::getenv("NOTIFY_SOCKET");
  if (!path || !*path) return;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::size_t len = std::strlen(path);
  if (len >= sizeof addr.sun_path || (path[0] != '/' && path[0] != '@')) return;
  std::memcpy(addr.sun_path, path, len);
  if (path[0] == '@') addr.sun_path[0] = '\0';
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + len));
  ::close(fd);
}

// The socket the control codes of "-b" arrive on; -1 when it cannot be made.
int OpenControlSocket(const std::string& path, ServiceLog& log) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  auto fail = [&](int e) {
    log.Write("Control socket '" + path + "' failed, error code = " + std::to_string(e) + ", " +
              SystemErrorText(e) + "\n");
    return -1;
  };
  if (path.size() >= sizeof addr.sun_path) return fail(ENAMETOOLONG);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(errno);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
  mode_t old = ::umask(0177);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (rc != 0 || ::listen(fd, 8) != 0) {
    int e = errno;
    ::close(fd);
    return fail(e);
  }
  return fd;
}

// One control code from a client of this user (or root); -1 when none.
int ReadControlCode(int listener) {
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  ucred cred{};
  socklen_t len = sizeof cred;
  int code = -1;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && (cred.uid == 0 || cred.uid == ::geteuid())) {
    pollfd p{fd, POLLIN, 0};
    char buf[16] = {};
    if (::poll(&p, 1, 5000) == 1) {
      ssize_t n = ::read(fd, buf, sizeof buf - 1);
      if (n > 0) code = ToInt(buf);
    }
    if (code >= 0) WriteAll(fd, "1");
  }
  ::close(fd);
  return code;
}

// The variables that point a program at its user's own folders: another
// account's values (root's, from a hand start) would send the programs to
// folders that are not theirs.
void ResetUserEnvironment(const struct passwd& pw) {
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                           "XDG_RUNTIME_DIR", "XDG_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS"})
    ::unsetenv(name);
  const std::string runtime = "/run/user/" + std::to_string(pw.pw_uid);
  struct stat st {};
  if (::lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == pw.pw_uid)
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("HOME", pw.pw_dir, 1);
  ::setenv("USER", pw.pw_name, 1);
  ::setenv("LOGNAME", pw.pw_name, 1);
}

// The account the programs run as: the settings' one, else the installer
// the unit recorded.
std::string AccountToTake(const RunnerSettings& settings) {
  if (!settings.accountName.empty() && settings.accountName != "LOCALSYSTEM") return settings.accountName;
  const char* installer = std::getenv(kInstallerAccountVar);
  return installer ? installer : "";
}

// Run as root, the runner takes the account of its settings before it starts
// anything: its programs never run as root unless the settings name root. The
// log stays open and the control socket goes to the account, so both still
// work afterwards.
bool TakeAccount(const std::string& account, const std::string& controlSocket, ServiceLog& log) {
  if (::geteuid() != 0 || account == "root") return true;
  if (account.empty()) {
    log.Write("The service runs as root and its settings name no account (AccountUsername): "
              "its programs are not started as root\n");
    return false;
  }
  struct passwd* pw = ::getpwnam(account.c_str());
  if (!pw) {
    log.Write("The account '" + account + "' of the service settings does not exist: its programs are not started\n");
    return false;
  }
  log.KeepOpen();
  if (!controlSocket.empty() && ::chown(controlSocket.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
    int e = errno;
    log.Write("Control socket '" + controlSocket + "' cannot be given to '" + account + "', error code = " +
              std::to_string(e) + ", " + SystemErrorText(e) + "\n");
  }
  if (::initgroups(pw->pw_name, pw->pw_gid) != 0 || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0) {
    int e = errno;
    log.Write("Changing to the account '" + account + "' failed, error code = " + std::to_string(e) + ", " +
              SystemErrorText(e) + "\n");
    return false;
  }
  ResetUserEnvironment(*pw);
  return true;
}

int RunService(const RunnerPaths& paths, const RunnerSettings& settings, ServiceLog& log) {
  std::string unsafe = CheckRunnerFilesTrusted(paths);
  if (!unsafe.empty()) {
    log.Write("Refused the service settings '" + paths.settingsPath + "': " + unsafe + "; nothing is started\n");
    return 1;
  }
  // Stop requests arrive as signals, read in the main loop alone.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, s);
  ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  int sigfd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);

  const std::string socketPath = ControlSocketPath(settings.serviceName);
  int control = OpenControlSocket(socketPath, log);
  const bool mayStart = TakeAccount(AccountToTake(settings), control >= 0 ? socketPath : "", log);

  Supervisor supervisor(paths, mayStart ? settings.procCount : 0, log);
  supervisor.StartAll();
  Notify("READY=1");
  std::thread watcher([&] { supervisor.Watch(); });

  bool running = true;
  while (running) {
    pollfd fds[2] = {{sigfd, POLLIN, 0}, {control, POLLIN, 0}};
    int n = ::poll(fds, control >= 0 ? 2 : 1, -1);
    if (n < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      while (::read(sigfd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) running = false;
      if (!running) {
        Notify("STOPPING=1");
        supervisor.Control(1);
      }
    }
    if (running && control >= 0 && (fds[1].revents & POLLIN)) {
      int code = ReadControlCode(control);
      if (code >= 0) {
        running = supervisor.Control(code);
        if (!running) Notify("STOPPING=1");
        else Notify(supervisor.CurrentState() == Supervisor::State::Paused ? "STATUS=Paused" : "STATUS=Running");
      }
    }
  }
  supervisor.Shutdown();
  watcher.join();
  if (control >= 0) {
    ::close(control);
    ::unlink(socketPath.c_str());
  }
  if (sigfd >= 0) ::close(sigfd);
  return 0;
}

}  // namespace

int RunRunner(const std::string& ownPath, const std::vector<std::string>& args) {
  RunnerPaths paths = DerivePaths(ownPath);
  ServiceLog log(paths.logPath);
  // What the settings say decides what runs and as whom: a file (or runner)
  // others may change gives no settings at all.
  std::string untrusted;
  RunnerSettings settings = ReadRunnerSettings(LoadTrustedProfile(paths, untrusted));
  ServiceManager manager(log);
  const std::size_t n = args.size();

  if (n == 1 && Is(args[0], "-i")) {
    if (!settings.passwordError.empty())
      log.Write("The account password of the service settings cannot be read: " + settings.passwordError + "\n");
    // A refusal ends with a failure code, so an installing script sees it.
    return manager.Install(paths.ownPath, settings.serviceName, settings.accountName, untrusted) ? 0 : 1;
  }
  if (n == 1 && Is(args[0], "-u")) {
    manager.Remove(settings.serviceName);
    return 0;
  }
  if (n == 1 && Is(args[0], "-b")) {
    manager.Stop(settings.serviceName);
    manager.Run(settings.serviceName);
    return 0;
  }
  if (n == 1 && (Is(args[0], "-n") || Is(args[0], "-l"))) {
    SetServiceLogging(paths.settingsPath, Is(args[0], "-l"), log);
    return 0;
  }
  if (n == 2 && Is(args[0], "-b")) {
    int process = ToInt(args[1]);
    log.Write(std::string(manager.Bounce(settings.serviceName, process) ? "Bounced" : "Failed to bounce") +
              " process " + std::to_string(process) + ".\n");
    return 0;
  }
  if (n == 2 && Is(args[0], "-k")) {
    if (manager.Stop(args[1])) log.Write("Killed service " + args[1] + ".\n");
    else log.Write("Failed to kill service " + args[1] + " - might not be running anyway!.\n");
    return 0;
  }
  if (n >= 2 && Is(args[0], "-r")) {
    log.Write((manager.Run(args[1]) ? "Ran service " : "Failed to run service ") + args[1] + ".\n");
    return 0;
  }
  // Any other form is the service's own start. Without arguments it always
  // runs; an unknown option runs only when systemd started the program, so a
  // mistyped option at a console starts nothing.
  if (n > 0 && !std::getenv("INVOCATION_ID")) return 0;
  return RunService(paths, settings, log);
}

}  // namespace tkr::service
