/*
 * Finds the folder this library sits in, binds vellumcore.so from there for the PDF exports, and
 * runs the bookmark program as a child process. OwnFolder feeds both paths: the binding's
 * constructor loads the library beside it, and the bookmark exports build the program's path from
 * it. A binding reports trouble only through its missing flag, which callers check before using a
 * bound call. Running the child goes in a fixed order: fill the pipe, spawn, poll for the end,
 * translate the exit status into an export's result.
 */
#include "quirebind/pdf_runner.h"

#include "quirebind/quirebind.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace tkr::quirebind {

namespace {

// Keeps the slash: "/opt/q/lib.so" gives "/opt/q/", while "lib.so" gives empty text.
std::string FolderOf(const std::string& path) {
  auto pos = path.find_last_of('/');
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

// Passwords are at most a few dozen bytes; the limit keeps the whole secret
// inside the pipe's buffer, so it is written before the program starts.
constexpr std::size_t kMaxSecret = 4096;

}  // namespace

// Asks the loader which file holds GetStatus, a function of this library, and resolves links so
// that neighbours are sought beside the real file. Failing that, the running executable's folder
// serves, and then the current directory.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetStatus), &info) != 0 && info.dli_fname) {
    if (char* real = ::realpath(info.dli_fname, nullptr)) {
      std::string folder = FolderOf(real);
      std::free(real);
      if (!folder.empty()) return folder;
    }
  }
  char buf[PATH_MAX];
  // readlink writes no terminator, so one byte is kept free for it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  buf[n] = '\0';
  return FolderOf(buf);
}

void Log(const std::string& text) { std::fprintf(stderr, "Quirebind: %s\n", text.c_str()); }

PdfLibraryBinding::PdfLibraryBinding() {
  std::string path = OwnFolder() + "vellumcore.so";
  module_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module_) {
    missing = true;
    return;
  }
// One name that cannot be found marks the whole binding missing, though the remaining names are
// still bound.
#define TKR_DPL_BIND(name, ret, args)                                       \
  name = reinterpret_cast<ret(*) args>(::dlsym(module_, #name));          \
  if (!name) missing = true;
  TKR_DPL_CALLS(TKR_DPL_BIND)
#undef TKR_DPL_BIND
  if (DPLCreateLibrary) instance = DPLCreateLibrary();
  if (instance <= 0) missing = true;
}

PdfLibraryBinding::~PdfLibraryBinding() {
  // The instance goes first, because the release call is code inside the module that dlclose may
  // unmap.
  if (instance > 0 && DPLReleaseLibrary) DPLReleaseLibrary(instance);
  if (module_) ::dlclose(module_);
}

int PdfRunner::runHelperAndWait(const std::string& program, const std::vector<std::string>& args,
                                const std::string& secret, int limitSeconds) {
  if (::access(program.c_str(), X_OK) != 0) {
    Log("The bookmark program " + program + " is missing: " + std::strerror(errno));
    return -2;
  }
  // Nobody reads the pipe yet, so a write beyond its capacity would block for good.
  if (secret.size() > kMaxSecret) {
    Log("The password is too long to hand to the bookmark program.");
    return -1;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    Log(std::string("Can't start the bookmark program: ") + std::strerror(errno));
    return -2;
  }
  // The secret goes into the pipe before the program exists: no write can
  // meet a reader that has gone (SIGPIPE would end the caller's process).
  std::size_t done = 0;
  while (done < secret.size()) {
    ssize_t n = ::write(fds[1], secret.data() + done, secret.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  if (done != secret.size()) {
    ::close(fds[0]);
    Log("Can't hand the password to the bookmark program.");
    return -1;
  }

  // These pointers lead into the strings of args, which must stay unchanged until the spawn
  // returns.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The caller's other descriptors (lock files, sockets) stay with the caller.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_init(&attr);
  // A child inherits blocked and ignored signals; without this reset, a caller that ignores
  // SIGTERM would make the polite stop below useless.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  // posix_spawn returns its error number, so the text comes from rc and not from errno.
  if (rc != 0) {
    Log("Can't start the bookmark program " + program + ": " + std::strerror(rc));
    return -2;
  }

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(limitSeconds);
  int st = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno == EINTR) continue;
    // This also happens when the caller ignores SIGCHLD: the system then discards the exit status,
    // and -1 does not tell whether the program did its work.
    if (r < 0) {
      Log(std::string("Lost track of the bookmark program: ") + std::strerror(errno));
      return -1;
    }
    if (Clock::now() >= deadline) {
      // Only our own child is ended, and only while it is not yet reaped.
      ::kill(pid, SIGTERM);
      bool reaped = false;
      // 20 waits of 100 ms give the program about two seconds to stop before SIGKILL.
      for (int i = 0; i < 20 && !reaped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reaped = ::waitpid(pid, &st, WNOHANG) == pid;
      }
      if (!reaped) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
      }
      Log("The bookmark program did not finish within " + std::to_string(limitSeconds) +
          " seconds and was ended.");
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (WIFEXITED(st)) {
    // Codes 3 and 4 become the bases that LoadFailed and SaveFailed start from, with no library
    // error code subtracted.
    switch (WEXITSTATUS(st)) {
      case 0: return 1;
      case 3: return -300;
      case 4: return -400;
      default:
        Log("The bookmark program failed with exit code " + std::to_string(WEXITSTATUS(st)) + ".");
        return -1;
    }
  }
  Log("The bookmark program was ended by signal " + std::to_string(WTERMSIG(st)) + ".");
  return -1;
}

}  // namespace tkr::quirebind
