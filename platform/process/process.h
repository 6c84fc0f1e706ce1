#pragma once
// Starting, watching and ending the program's own child processes.
//
// Children are started from an argument vector (posix_spawn), never through a
// shell. Linux keeps only 8 bits of an exit code, and a print worker reports a
// full int (1001, 2005, 4002 ...): every child gets the write end of a pipe,
// whose descriptor number it finds in the environment variable
// kExitCodeChannelVar, and writes its whole exit code there just before it
// exits. A child that ends without writing one has crashed.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tkr::process {

inline constexpr const char* kExitCodeChannelVar = "TKR_EXIT_CODE_FD";

struct SpawnRequest {
  std::string executable;          // absolute path of the program file
  std::vector<std::string> argv;   // argv[0] included; may differ from the file name
  std::string workingFolder;       // empty: the caller's
  std::vector<std::string> extraEnvironment;  // "NAME=value" entries added to ours
};

enum class State {
  NotStarted,  // no process (never started, or the start failed)
  Running,     // still running
  Exited,      // ended and reported its exit code (or was ended by End)
  Crashed,     // ended without reporting: killed, or died before it wrote its code
};

struct Status {
  State state = State::NotStarted;
  int exitCode = 0;     // valid for Exited
  std::string detail;   // for Crashed: how it ended ("killed by signal 9", "exit status 3 ...")
};

class Child {
 public:
  Child() = default;
  ~Child();  // closes the channel; never kills or waits (a worker may outlive its handle)
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;

  // Starts the program. False, with the reason in `error`, when it could not be
  // started (a missing program file is named in the reason).
  bool Start(const SpawnRequest& request, std::string* error = nullptr);

  pid_t Pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }

  // Non-blocking: Running while the child runs, else its final status (which
  // stays available after the first call that saw the end).
  Status Poll();
  // Blocks until the child has ended.
  Status Wait();

  // Ends the child at once (SIGKILL). Like TerminateProcess, the process then
  // counts as exited with `exitCode`. False when it had already ended.
  bool End(int exitCode);

 private:
  Status Finish(int waitStatus);

  pid_t pid_ = -1;
  int channel_ = -1;
  bool done_ = false;
  bool ended_ = false;
  int endCode_ = 0;
  Status final_;
};

// Child side. Finds the channel named in the environment (once; later calls
// reuse it), removes the variable so that grandchildren do not inherit it and
// marks the descriptor close-on-exec. Called early by the program entry.
void AdoptExitCodeChannel();

// Writes `code` whole to the channel, when there is one. True when written.
bool ReportExitCode(int code);

// True when a process whose executable file name (the last component of its
// program path) equals `exeName` exactly runs; the calling process counts.
bool IsProcessRunning(std::string_view exeName);

// The executable file name of the calling process ("TarnwickRovadididi").
std::string OwnExecutableName();

}  // namespace tkr::process
