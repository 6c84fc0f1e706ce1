/*
 * Installs, removes, starts and stops the runner as a systemd unit, and asks a running one to
 * restart children. Installing settles the account first, then writes the unit text, then has
 * systemctl reload and enable it. The other operations find the unit again by the same name and
 * folder. Restarts bypass systemctl: a control code goes over a Unix socket whose path both ends
 * must work out alike. Failures are logged and mostly returned as false.
 */
#include "service/runner/service_manager.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/atomic_file.h"
#include "platform/process/process.h"

namespace tkr::service {

namespace {

// systemctl's exit code for a unit that is not loaded or not installed.
constexpr int kUnitNotLoaded = 5;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string UnitName(const std::string& service) { return service + ".service"; }

// Looks through PATH in order and returns the first executable match, or "" when there is none. An
// unset or empty PATH falls back to three standard folders.
std::string FindOnPath(const std::string& program) {
  std::string path = Env("PATH");
  if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The "<=" allows a last pass on the empty entry after a trailing colon; that entry is skipped
  // below and the loop breaks.
  while (start <= path.size()) {
    auto end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only absolute folders: an empty or relative entry would mean the working folder.
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate = dir + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// A value for a unit line: quoted, with systemd's specifiers and escapes kept literal.
std::string UnitQuote(const std::string& s) {
  // For example, the text a"b%c becomes "a\"b%%c" with its outer quotes: systemd reads "%%" as one
  // percent sign and would expand a single one.
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// Only the first "%s" is replaced, and the inserted text is not scanned again, so a percent sign
// in the name stays as it is.
std::string Fmt(const char* format, const std::string& a) {
  std::string out = format;
  auto pos = out.find("%s");
  if (pos != std::string::npos) out.replace(pos, 2, a);
  return out;
}

}  // namespace

std::string UnitFolder() {
  std::string dir = Env("TKVNTSERVICE_UNIT_DIR");
  return dir.empty() ? "/etc/systemd/system" : dir;
}

// systemd sets RUNTIME_DIRECTORY only for the service itself. A command run from a shell falls
// through to /run/<name>, the folder that the unit's RuntimeDirectory line creates, so both reach
// the same socket.
std::string ControlSocketPath(const std::string& serviceName) {
  std::string dir = Env("TKVNTSERVICE_RUNTIME_DIR");
  if (dir.empty()) dir = Env("RUNTIME_DIRECTORY");
  if (dir.empty()) dir = "/run/" + serviceName;
  return dir + "/control";
}

bool IsValidServiceName(const std::string& name) {
  // With a slash refused below, the name stays a single file inside the unit folder. The 200 limit
  // leaves room for ".service" within the usual 255-byte file name limit.
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' || c == '@'))
      return false;
  return true;
}

namespace {

// A name that can stand in a unit line as it is and names no option.
bool IsPlainAccountName(const std::string& name) {
  // A leading "-" is refused because a command could take the name for an option; blanks, quotes
  // and "%" are refused because the name goes into an unquoted Environment line.
  if (name.empty() || name.size() > 64 || name.front() == '-') return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '@')) return false;
  return true;
}

}  // namespace

// Picks the account in this order: the settings' name, SUDO_USER, then the real user id's name.
// Callers must test `error` before using `user`, which may be filled in even on a refusal.
UnitAccount ChooseUnitAccount(const std::string& accountName) {
  UnitAccount a;
  // LOCALSYSTEM counts as no name at all. A literal "root" in the settings passes here, while root
  // found as the installer is refused below.
  if (!accountName.empty() && accountName != "LOCALSYSTEM") {
    a.user = accountName;
  } else {
    std::string installer = Env("SUDO_USER");
    if (installer.empty()) {
      if (struct passwd* pw = ::getpwuid(::getuid())) installer = pw->pw_name;
    }
    if (installer.empty() || installer == "root") {
      a.error = EINVAL;
      a.refused = "the service settings name no account (AccountUsername) and root installs it: set "
                  "AccountUsername to the user whose settings and monitored folders the service uses "
                  "(root only when its programs must run as root)";
      return a;
    }
    a.user = installer;
    a.fromInstaller = true;
  }
  if (!IsPlainAccountName(a.user)) {
    a.error = EINVAL;
    a.refused = "the account '" + a.user + "' (AccountUsername) is not a valid user name";
    return a;
  }
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  // For an unknown user getpwnam_r may return 0 and leave `found` null, so both are tested: a
  // nonzero result is a failed lookup, reported with its own code.
  int rc = ::getpwnam_r(a.user.c_str(), &pw, buf.data(), buf.size(), &found);
  if (rc != 0 || !found) {
    a.error = rc != 0 ? rc : ENOENT;
    a.refused = "the account '" + a.user + "' (AccountUsername) " +
                (rc != 0 ? "cannot be looked up" : std::string("does not exist"));
  }
  return a;
}

std::string UnitText(const std::string& programPath, const std::string& serviceName, const UnitAccount& account) {
  std::string t;
  t += "[Unit]\n";
  t += "Description=" + serviceName + "\n";
  t += "After=network.target cups.service\n\n";
  t += "[Service]\n";
  // With this type systemd counts the service as started only once the main process reports that
  // it is ready.
  t += "Type=notify\n";
  t += "NotifyAccess=main\n";
  t += "ExecStart=" + UnitQuote(programPath) + "\n";
  // The runner changes to the account itself (see above).
  if (account.fromInstaller) t += std::string("Environment=") + kInstallerAccountVar + "=" + account.user + "\n";
  t += "RuntimeDirectory=" + serviceName + "\n";
  // The runner stops its programs itself, one after the other in reverse
  // order; systemd sends its stop signal to the runner alone.
  t += "KillMode=mixed\n";
  // Children are ended one by one, each with its own pause, so the stop gets 300 seconds before
  // systemd kills what is left.
  t += "TimeoutStopSec=300\n";
  t += "Restart=on-failure\n\n";
  t += "[Install]\n";
  t += "WantedBy=multi-user.target\n";
  return t;
}

// Runs systemctl and waits for it to end. `error` is left untouched on exit code 0, and -1 covers
// a missing program, a failed start and an end other than a normal exit.
int ServiceManager::Systemctl(const std::vector<std::string>& args, std::string& error) {
  std::string exe = FindOnPath("systemctl");
  if (exe.empty()) {
    error = "systemctl was not found on PATH";
    return -1;
  }
  process::SpawnRequest req;
  req.executable = exe;
  req.argv.push_back("systemctl");
  req.argv.insert(req.argv.end(), args.begin(), args.end());
  process::Child child;
  if (!child.Start(req, &error)) return -1;
  process::Status st = child.Wait();
  if (st.state != process::State::Exited) {
    error = "systemctl " + args.front() + " " + st.detail;
    return -1;
  }
  if (st.exitCode != 0) error = "systemctl " + args.front() + " ended with status " + std::to_string(st.exitCode);
  return st.exitCode;
}

bool ServiceManager::UnitInstalled(const std::string& name) {
  struct stat st {};
  return IsValidServiceName(name) && ::stat((UnitFolder() + "/" + UnitName(name)).c_str(), &st) == 0;
}

// Every check comes before the first write, so a refusal leaves nothing behind. An existing unit
// is never overwritten; it has to be removed first.
bool ServiceManager::Install(const std::string& programPath, const std::string& name, const std::string& account,
                             const std::string& refused) {
  auto fail = [&](int code, const std::string& why) {
    log_.Write("Failed to create service " + name + ", error code = " + std::to_string(code) + ", " + why + "\n");
    return false;
  };
  auto failErrno = [&](int code, const std::string& why) { return fail(code, SystemErrorText(code) + ": " + why); };
  if (!refused.empty()) return failErrno(EPERM, "the runner's files cannot be trusted: " + refused);
  if (!IsValidServiceName(name)) return fail(EINVAL, "the service name may hold only letters, digits and _-.:@");
  UnitAccount chosen = ChooseUnitAccount(account);
  if (chosen.error) return failErrno(chosen.error, chosen.refused);
  const std::string unitPath = UnitFolder() + "/" + UnitName(name);
  struct stat st {};
  if (::stat(unitPath.c_str(), &st) == 0) return fail(EEXIST, "the service already exists");
  // Cleared so that a failed write that sets no errno is logged as EIO rather than with a stale
  // code from an earlier call.
  errno = 0;
  WriteResult w = WriteFileAtomic(unitPath, UnitText(programPath, name, chosen), 0644);
  if (!w) return fail(errno ? errno : EIO, w.error);
  std::string error;
  int rc = Systemctl({"daemon-reload"}, error);
  if (rc == 0) rc = Systemctl({"enable", UnitName(name)}, error);
  // Undoes the install: the unit file goes and systemd reloads to forget it. The second reload has
  // its own error text so the first failure is the one logged.
  if (rc != 0) {
    ::unlink(unitPath.c_str());
    std::string ignored;
    Systemctl({"daemon-reload"}, ignored);
    return fail(rc, error);
  }
  log_.Write("Service " + name + " installed\n");
  return true;
}

void ServiceManager::Remove(const std::string& name) {
  if (!UnitInstalled(name)) return;
  std::string error;
  // Disabling comes before the unlink, while the unit file is still there for systemctl. If it
  // fails, the file is kept and the removal can be tried again.
  int rc = Systemctl({"disable", UnitName(name)}, error);
  if (rc != 0 || ::unlink((UnitFolder() + "/" + UnitName(name)).c_str()) != 0) {
    log_.Write(Fmt("Failed to delete service %s\n", name));
    return;
  }
  Systemctl({"daemon-reload"}, error);
  log_.Write(Fmt("Service %s removed\n", name));
}

bool ServiceManager::Stop(const std::string& name) {
  if (!IsValidServiceName(name)) return false;
  std::string error;
  int rc = Systemctl({"stop", UnitName(name)}, error);
  if (rc == 0) return true;
  // A unit that is not loaded gives false without a log entry; other failures are logged with
  // systemctl's own exit code.
  if (rc != kUnitNotLoaded)
    log_.Write("ControlService failed, error code = " + std::to_string(rc) + ", " + error + "\n");
  return false;
}

bool ServiceManager::Run(const std::string& name) {
  if (!IsValidServiceName(name)) return false;
  std::string error;
  int rc = Systemctl({"start", UnitName(name)}, error);
  if (rc == 0) return true;
  if (rc != kUnitNotLoaded)
    log_.Write("StartService failed, error code = " + std::to_string(rc) + ", " + error + "\n");
  return false;
}

// Restarts child n, or every child for 127, and returns true only after the runner has answered.
bool ServiceManager::Bounce(const std::string& name, int n) {
  if (!UnitInstalled(name)) return false;
  if (n < 0 || n > 127) {
    log_.Write("Invalid argument to BounceProcess: " + std::to_string(n) + "\n");
    return false;
  }
  auto fail = [&](int code) {
    log_.Write("ControlService failed, error code = " + std::to_string(code) + ", " + SystemErrorText(code) + "\n");
    return false;
  };
  const std::string path = ControlSocketPath(name);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path and its terminating zero must both fit in sun_path; the copy below takes size() + 1
  // bytes.
  if (path.size() >= sizeof addr.sun_path) return fail(ENAMETOOLONG);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Saved first because close may change errno.
    int e = errno;
    ::close(fd);
    return fail(e);
  }
  // Child 3 is sent as "131\n", and 127 as "255\n".
  std::string code = std::to_string(128 + n) + "\n";
  bool sent = WriteAll(fd, code);
  char reply = 0;
  // One byte of any value counts as the answer. A result of 0 means the runner closed the
  // connection without answering, which sets no errno and is reported as ECONNRESET.
  ssize_t got = sent ? ::read(fd, &reply, 1) : -1;
  int e = errno;
  ::close(fd);
  if (!sent || got != 1) return fail(got == 0 ? ECONNRESET : e);
  return true;
}

}  // namespace tkr::service
