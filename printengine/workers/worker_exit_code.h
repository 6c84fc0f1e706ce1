#pragma once
// A print worker's exit code as its row's result.
//
// A worker reports 1000 plus its window's result when it printed, 2000 + e
// after an error e >= 0 and 3999 - e after a negative error e. A process
// ended from outside with a small code reads as that error; 258 and 259 (a
// worker still running) and 0 leave the slot running while its process is
// alive.
#include <cstdint>

namespace tkr {

struct WorkerOutcome {
  enum class Kind { Running, Printed, Failed };
  Kind kind = Kind::Running;
  int error = 0;  // for Failed: the worker's error number
};

// Decodes the exit code of a worker that has not been seen to end yet.
WorkerOutcome DecodeWorkerExitCode(std::uint32_t code);

}  // namespace tkr
