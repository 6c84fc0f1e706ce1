/*
 * Sorts a worker's exit code into running, printed or failed by numeric range.
 */
#include "printengine/workers/worker_exit_code.h"

namespace tkr {

WorkerOutcome DecodeWorkerExitCode(std::uint32_t c) {
  if (c > 0 && c < 1000 && c != 258 && c != 259) c += 2000;
  WorkerOutcome out;
  if (c < 1000) return out;  // 0, 258, 259: still running
  if (c < 2000) {
    out.kind = WorkerOutcome::Kind::Printed;
    return out;
  }
  out.kind = WorkerOutcome::Kind::Failed;
  // Code 5 was raised to 2005 and gives error 5; 4000 gives 3999 - 4000 = -1.
  if (c < 4000) out.error = static_cast<int>(c - 2000);
  else out.error = static_cast<int>(static_cast<std::int32_t>(3999u - c));
  return out;
}

}  // namespace tkr
