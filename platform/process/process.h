#pragma once
// Starting, watching and ending the program's child processes.
//
// Children are started from an argument vector (posix_spawn), never through a
// shell, and get only standard input, output and error of the program's
// descriptors.
//
// Linux keeps only 8 bits of an exit code, and a print worker reports a full
// int (1001, 2005, 4002 ...): a worker (a copy of this program, started as
// ChildKind::OwnWorker) gets the write end of a pipe, whose descriptor number
// it finds in the environment variable kExitCodeChannelVar, and writes its
// whole exit code there just before it exits; a worker that ends without
// writing one has crashed. An outside program (a converter, a viewer, a
// script) gets no channel and is judged by its real exit status, so nothing it
// or its children write can pass for a result.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tkr::process {

inline constexpr const char* kExitCodeChannelVar = "TKR_EXIT_CODE_FD";

// The exit code of a child that crashed: never 0, so that a caller reading the
// code alone never takes a crash for success.
inline constexpr int kCrashedExitCode = -1;

enum class ChildKind {
  OutsideProgram,  // reported by its exit status; gets no exit-code channel
  OwnWorker,       // a copy of this program: reports its whole exit code on the channel
};

struct SpawnRequest {
  std::string executable;          // absolute path of the program file
  std::vector<std::string> argv;   // argv[0] included; may differ from the file name
  std::string workingFolder;       // empty: the caller's
  // "NAME=value" entries; each replaces an inherited variable of that name.
  std::vector<std::string> extraEnvironment;
  ChildKind kind = ChildKind::OutsideProgram;
  // The child leads a process group of its own, and End ends the whole group:
  // a converter's own children (an office suite, say) go with it.
  bool ownProcessGroup = false;
};

enum class State {
  NotStarted,  // no process (never started, or the start failed)
  Running,     // still running
  Exited,      // ended with an exit code: reported by a worker, the exit status
               // of an outside program, or the one given to End
  Crashed,     // killed by a signal, or a worker that ended without reporting
};

struct Status {
  State state = State::NotStarted;
  int exitCode = 0;     // for Exited the code; for Crashed kCrashedExitCode
  std::string detail;   // for Crashed: how it ended ("killed by signal 9", "exit status 3 ...")
  std::string text;     // for a worker that reported: the text it sent with its code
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

  // Ends the child at once (SIGKILL; its whole group when it leads one). Like
  // TerminateProcess, the process then counts as exited with `exitCode`.
  // False when it had already ended.
  bool End(int exitCode);

 private:
  Status Finish(int waitStatus);

  pid_t pid_ = -1;
  bool worker_ = false;
  bool group_ = false;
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

// Writes `code` whole to the channel, when there is one, followed by `text`
// (at most 4000 bytes of it), which the parent reads as Status::text. True
// when the code was written.
bool ReportExitCode(int code, std::string_view text = {});

// True when a process whose executable file name (the last component of its
// program path) equals `exeName` exactly runs as this user or as root (the
// service runner's account); the calling process counts. Another user's
// process of that name is not taken for ours.
bool IsProcessRunning(std::string_view exeName);

// The executable file name of the calling process ("TarnwickRovadididi").
std::string OwnExecutableName();

}  // namespace tkr::process
