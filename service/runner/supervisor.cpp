/*
 * Starts, ends and restarts the runner's child programs, each held in a slot whose index is its
 * section number. Starting reads the settings afresh, so an edited section applies from that
 * child's next start. Control codes and the watcher's passes take the same lock before touching a
 * slot, and the private start and end methods rely on their caller holding it. Ending the watcher
 * uses a second lock and a flag, apart from the stop code that ends the children.
 */
#include "service/runner/supervisor.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/core/numbers.h"
#include "platform/registry/registry_store.h"

namespace tkr::service {

namespace {

constexpr const char* kMainProgramEntry = "Tarnwick Rovadididi.exe";
constexpr const char* kMainProgramFile = "TarnwickRovadididi";

// A text shorter than the prefix compares unequal, so it needs no length check.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The added "/." resolves only below a folder, so a plain file of that name gives false.
bool IsDirectory(const std::string& path) { return ::access((path + "/.").c_str(), F_OK) == 0; }

}  // namespace

Supervisor::Supervisor(const RunnerPaths& paths, int count, ServiceLog& log)
    : paths_(paths), count_(count > 0 ? count : 0), log_(log), slots_(static_cast<std::size_t>(count_)) {}

int Supervisor::MinuteMs() {
  const char* v = std::getenv("TKVNTSERVICE_MINUTE_MS");
  int ms = v ? ToInt(v) : 0;
  return ms > 0 ? ms : 60000;
}

Supervisor::State Supervisor::CurrentState() {
  std::lock_guard<std::mutex> g(lock_);
  return state_;
}

// The App Paths entry may name the program file or just its folder; a folder gets the file name
// added. `logSwitch` affects only the log entry, so the working folder can be looked up without
// logging the switch twice.
MainProgram Supervisor::MainProgramCommand(bool logSwitch) {
  std::string path;
  registry::RegistryStore store;
  if (store.Ok()) path = registry::ReadAppPathsEntry(store, kMainProgramEntry);
  // Without an entry: the main program of this installation, beside the runner.
  if (path.empty()) path = FolderOf(paths_.ownPath) + "/" + kMainProgramFile;
  else if (IsDirectory(path)) path += std::string("/") + kMainProgramFile;
  MainProgram m;
  m.folder = FolderOf(path);
  if (networkLogging_ && logSwitch) log_.Write("Set Network Logging\r\n");
  m.argv = {path, networkLogging_ ? "-FSL" : "-FS"};
  return m;
}

ProfileFile Supervisor::ReadSettings() {
  std::string refused;
  ProfileFile profile = LoadTrustedProfile(paths_, refused);
  if (!refused.empty())
    log_.Write("Refused the service settings '" + paths_.settingsPath + "': " + refused + "; nothing is started\n");
  return profile;
}

bool Supervisor::StartProcess(int index) {
  std::string refused;
  ProfileFile profile = LoadTrustedProfile(paths_, refused);
  if (!refused.empty()) {
    log_.Write("Failed to start program " + std::to_string(index) + ": refused the service settings '" +
               paths_.settingsPath + "': " + refused + "\n");
    return false;
  }
  ChildSettings c = ReadChildSettings(profile, index);
  std::vector<std::string> argv;
  // REGISTRYLOG also begins with REGISTRY, so the flag must be set before the next test builds the
  // arguments. It is not cleared again: later REGISTRY children get "-FSL" too.
  if (StartsWith(c.commandLine, "REGISTRYLOG")) networkLogging_ = true;
  if (StartsWith(c.commandLine, "REGISTRY")) argv = MainProgramCommand(true).argv;
  else argv = SplitCommandLineText(c.commandLine);
  std::string dir = c.workingDir;
  if (StartsWith(dir, "REGISTRY")) dir = MainProgramCommand(false).folder;

  process::SpawnRequest req;
  req.argv = argv;
  req.workingFolder = dir;
  // A hidden program gets no display: the main program then runs offscreen.
  if (!c.userInterface) req.extraEnvironment = {"DISPLAY=", "WAYLAND_DISPLAY="};
  std::string error;
  int code = 0;
  if (argv.empty()) {
    code = EINVAL;
    error = profile.Readable() ? "no command line" : "the settings file cannot be read: " + profile.ReadError();
  } else {
    std::string exe = argv.front();
    // A bare program name is one of this installation's programs.
    if (exe.find('/') == std::string::npos) exe = FolderOf(paths_.ownPath) + "/" + exe;
    else if (exe.front() != '/' && !dir.empty()) exe = dir + "/" + exe;
    req.executable = exe;
    // Cleared so that a failed start that sets no errno is reported as ENOEXEC, not with a
    // leftover code.
    errno = 0;
    if (!slots_[static_cast<std::size_t>(index)].Start(req, &error)) code = errno ? errno : ENOEXEC;
  }
  if (!error.empty()) {
    log_.Write("Failed to start program '" + c.commandLine + "', error code = " + std::to_string(code) + ", " +
               error + ", working dir: '" + c.workingDir + "'\n");
    return false;
  }
  // The pause runs with the lock held, so the next child starts only after it and control codes
  // wait meanwhile.
  SleepMs(c.pauseStartMs);
  return true;
}

void Supervisor::EndProcess(int index) {
  // Ending a program needs no trust in the settings: refused ones give the
  // default pause.
  std::string refused;
  ProfileFile profile = LoadTrustedProfile(paths_, refused);
  int pauseEnd = ReadChildSettings(profile, index).pauseEndMs;
  if (index < 0 || index >= count_) return;
  process::Child& child = slots_[static_cast<std::size_t>(index)];
  // Only a child still unreaped is signalled: its process id cannot have been
  // given to another process yet.
  if (!child.Started() || child.Poll().state != process::State::Running) return;
  ::kill(child.Pid(), SIGTERM);
  // A pause of zero or less still gives the program 50 ms to act on SIGTERM. The loop below checks
  // about every 10 ms and leaves early once it has ended; one still running after that is ended by
  // force.
  int wait = pauseEnd > 0 ? pauseEnd : 50;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
  while (std::chrono::steady_clock::now() < deadline && child.Poll().state == process::State::Running)
    SleepMs(10);
  if (child.Poll().state == process::State::Running) child.End(0);
}

void Supervisor::EndAllReverse() {
  for (int i = count_ - 1; i >= 0; --i) EndProcess(i);
}

void Supervisor::StartAll() {
  std::lock_guard<std::mutex> g(lock_);
  // A child that fails to start is logged by StartProcess and does not keep the later ones from
  // starting.
  for (int i = 0; i < count_; ++i) StartProcess(i);
}

bool Supervisor::Control(int code) {
  std::lock_guard<std::mutex> g(lock_);
  switch (code) {
    case 1:  // stop
    case 5:  // shutdown
      EndAllReverse();
      state_ = State::Stopped;
      return false;
    case 2:
      // Pausing only records the state; the children keep running.
      state_ = State::Paused;
      return true;
    case 3:
      state_ = State::Running;
      return true;
    case 4:
      return true;
    default:
      break;
  }
  if (code >= 128 && code <= 255) {
    // Code 130 restarts child 2, and 255 gives 127, which ends all in reverse and starts them in
    // order. With 5 children, codes 133 to 254 do nothing and still return true.
    int n = code - 128;
    if (n < count_) {
      EndProcess(n);
      StartProcess(n);
    } else if (n == 127) {
      EndAllReverse();
      for (int i = 0; i < count_; ++i) StartProcess(i);
    }
    return true;
  }
  log_.Write("Unrecognized opcode " + std::to_string(code) + "\n");
  return true;
}

void Supervisor::Watch() {
  ProfileFile profile = ReadSettings();
  // Read once, so a changed interval applies only when Watch is next called. Zero or less turns
  // the watcher off.
  int minutes = ToInt(profile.Get("Settings", "CheckProcess", "60"));
  if (minutes <= 0 || count_ <= 0) return;
  // Widened before multiplying: 36000 minutes of 60000 ms is 2,160,000,000, too large for a 32-bit
  // int.
  const auto period = std::chrono::milliseconds(static_cast<long long>(minutes) * MinuteMs());
  for (;;) {
    {
      std::unique_lock<std::mutex> s(stopLock_);
      // The flag is tested before waiting, so a Shutdown that came earlier also ends the loop at
      // once. A timeout with the flag unset starts a pass.
      if (stopSignal_.wait_for(s, period, [&] { return stopping_; })) return;
    }
    std::lock_guard<std::mutex> g(lock_);
    // Without this test a pass after the stop code would start the ended children again.
    if (state_ == State::Stopped) return;
    ProfileFile now = ReadSettings();
    for (int i = 0; i < count_; ++i) {
      if (!ReadChildSettings(now, i).restart) continue;
      process::Child& child = slots_[static_cast<std::size_t>(i)];
      // A slot that has never held a started program is logged on each pass and left alone; only
      // programs that ran and ended are restarted.
      if (!child.Started()) {
        log_.Write("GetExitCodeProcess failed, error code = " + std::to_string(ESRCH) + ", " +
                   SystemErrorText(ESRCH) + "\n");
        continue;
      }
      if (child.Poll().state == process::State::Running) continue;
      if (StartProcess(i)) log_.Write("Restarted process " + std::to_string(i) + "\n");
    }
  }
}

void Supervisor::Shutdown() {
  std::lock_guard<std::mutex> s(stopLock_);
  // Set under the lock so the change cannot fall between the watcher's test and its wait, where
  // the wake-up would be lost for a whole period. The children are not touched here.
  stopping_ = true;
  stopSignal_.notify_all();
}

}  // namespace tkr::service
