#pragma once
// The print worker slots of a process that hands rows to workers: claiming a
// free slot under the cross-process busy flags, starting the worker, reading
// its result into the row's Status column, waiting for workers and stopping
// them. Only processes started here are ever ended.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "printengine/workers/worker_command_line.h"

namespace tkr {

struct PrintRunState;

// What the slot table needs of the program.
class PrintWorkersHost {
 public:
  virtual ~PrintWorkersHost() = default;
  virtual void Trace(const std::string& line) = 0;
  virtual std::string RowText(int row, int column) = 0;
  // A key that names the row for as long as it is in the list, whatever rows
  // are removed or moved before it; and the row a key names now (-1 when the
  // row is no longer in the list). A worker's result goes to its own row.
  virtual std::uint64_t RowKey(int row) = 0;
  virtual int RowOfKey(std::uint64_t key) = 0;
  virtual void SetRowStatus(int row, const std::string& status) = 0;
  // Colours a failed row and stops the batch when the list asks for that.
  virtual void StopOnErrorCheck(int row) = 0;
  virtual std::string PrintErrorText(int error) = 0;
  // A worker's row has its result: printed, or failed with the text its
  // Status shows after "Error - ". The row's log line is written here, as
  // a worker writes no logs of its own.
  virtual void WorkerRowEnded(int slot, int row, bool printed, const std::string& errorText) = 0;
  virtual void PumpMessages() = 0;
  virtual void SleepMs(int ms) = 0;
  // Whether a print worker process runs, as the CloseApp add-on sees it;
  // none without that add-on.
  virtual std::optional<bool> PrintWorkerProcessFound() = 0;
};

// How a worker is started: the program file, given the worker's argument
// vector as it was built (token 0 is the mode switch).
struct WorkerLaunch {
  std::string executable;  // absolute path of the program file
};

// How long a worker may take for its row when the caller names no limit.
inline constexpr std::chrono::milliseconds kDefaultWorkerLimit = std::chrono::minutes(10);

inline constexpr int kWorkerSlots = 64;
inline constexpr int kNoWorkerStarted = -99;

class PrintWorkers {
 public:
  PrintWorkers(PrintRunState& run, PrintWorkersHost& host, WorkerLaunch launch);

  struct Slot {
    process::Child child;
    WorkerCommand command;
    std::string commandLine;  // the command's text, for the traces
    std::uint32_t state = 0;  // 0 free, 1 running, else the decoded exit code (1000 or more)
    std::string startError;
    int row = -1;               // the row's index when it was handed over
    std::uint64_t rowKey = 0;   // the row itself
    std::chrono::steady_clock::time_point started{};
    std::chrono::milliseconds limit = kDefaultWorkerLimit;
  };

  void QueueInitThreads();
  void QueueInitUsedThread(int slot, const WorkerCommand& command, int row);
  // -2 started, -1 failed.
  int CreatePrintProcess(int slot);
  void RefreshPrintWorkers();
  int IsThreadAvailable();
  int QueueNextMultiThreadPrint(const WorkerCommand& command, int row);
  // A slot's number, -1 (no slot), or kNoWorkerStarted. A worker still
  // running after `limit` (kDefaultWorkerLimit when zero) is ended and its
  // row fails.
  int ProcessFile(const WorkerCommand& command, int row, std::chrono::milliseconds limit = {});
  bool IsSlotFree(int slot) const;
  bool AllSlotsBusy() const;
  // The number of used slots still running. When the CloseApp add-on finds
  // no print worker process while a slot still runs, the slot's process gets
  // a second to end and is read again; only its own result frees the slot.
  int WaitForAllThreadsToFinish();
  // Until every worker has ended; false when `stopped` answered true first
  // (the workers go on with their rows).
  bool WaitUntilPrintWorkersDone(const std::function<bool()>& stopped = {});
  void StopPrintWorkers();

  const Slot& SlotAt(int slot) const { return slots_.at(slot); }
  int UsedSlots() const;

 private:
  // Takes the named busy flag, retrying every 5 ms with the window running.
  bool TakeFlag(class BusyFlag& flag, const char* busyTrace);
  // `why` replaces the worker's own report (a worker ended at its limit).
  void FinishSlot(int slot, const process::Status& status, const std::string& why = {});
  void EndOverdueWorkers();

  PrintRunState& run_;
  PrintWorkersHost& host_;
  WorkerLaunch launch_;
  std::array<Slot, kWorkerSlots> slots_;
  std::chrono::milliseconds nextLimit_{};
};

}  // namespace tkr
