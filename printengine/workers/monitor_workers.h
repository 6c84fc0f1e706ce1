#pragma once
// The monitor worker slots of the process that runs the monitor tick: one
// worker process per monitored folder, each running one monitor pass for its
// profile and closing itself. Slots are claimed under cross-process busy
// flags; a worker's exit code only frees its slot (it reports no row). Only
// processes started here are ever ended.
//
// For the monitor tick, per profile while monitor workers are in use
// (UseWorkers()):
//   MonitorWorkerRequest r{profile, lastProfile, folder, printThreads, service, debug};
//   switch (workers.StartProfileWorker(r)) { ... }   // Started / Busy / Refused / NotStarted
//   and store r.printThreads back into the profile's MONPRINTTHREADS.
// The close path: RefreshMonitorWorkers, MonitorWaitForAllThreadsToFinish and
// StopMonitorWorkers; the close-when-done wait: WaitUntilMonitorWorkersDone.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/process/process.h"
#include "printengine/workers/print_workers.h"

namespace tkr {

// What the slot table needs of the program.
class MonitorWorkersHost {
 public:
  virtual ~MonitorWorkersHost() = default;
  virtual void Trace(const std::string& line) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // The main window is closing: finished workers are not announced.
  virtual bool Closing() = 0;
  virtual bool StopRequested() = 0;
  virtual void PumpMessages() = 0;
  virtual void SleepMs(int ms) = 0;
};

inline constexpr int kMonitorWorkerSlots = 64;
// Monitor workers a tick may keep running at once.
inline constexpr int kMonitorWorkersMax = 32;

// The monitor worker command line: "-MONITORTHREAD[S] [-D] -s -S -W2 -T<n>
// -u<profile> [-V<folder>] -q", without the program path (token 0 is the
// mode switch).
struct MonitorWorkerCommand {
  bool serviceMode = false;
  bool debugTrace = false;
  int printThreads = 8;  // print worker slots the monitor worker uses ("-T")
  int profile = 0;       // "-u"
  // The settings folder the starting process reads ("-V"; "" is the working
  // folder): the worker's profiles, settings and logs are the same ones.
  std::optional<std::string> settingsFolder;
};
// The argument vector, built token by token, never split from a text.
WorkerCommand BuildMonitorWorkerCommand(const MonitorWorkerCommand& command);
// Its text, for the traces.
std::string BuildMonitorWorkerCommandLine(const MonitorWorkerCommand& command);

// A profile's MONPRINTTHREADS as the worker gets it: below 1 it is 8, above
// the print worker table it is the table's size. The value is rewritten to
// what is used, so the profile can store it back.
int MonitorPrintThreads(std::string& value);

struct MonitorWorkerRequest {
  int profile = 0;
  int lastProfile = -1;
  std::string folder;        // the profile's MONITORPATH, for the status line
  std::string printThreads;  // the profile's MONPRINTTHREADS; normalised on return
  bool serviceMode = false;
  bool debugTrace = false;
};

enum class MonitorWorkerStart {
  NotInUse,    // one process scans every folder itself (single-process mode, or one slot)
  Started,     // a worker runs the profile's pass
  Busy,        // the profile's previous worker still runs
  Refused,     // no such profile (outside 0..lastProfile)
  NotStarted,  // no slot could be had or the process did not start; try at the next tick
};

class MonitorWorkers {
 public:
  MonitorWorkers(MonitorWorkersHost& host, WorkerLaunch launch);

  struct Slot {
    process::Child child;
    WorkerCommand command;
    std::string commandLine;  // the command's text, for the traces
    std::uint32_t state = 0;  // 0 free, 1 running, else the final code (1000 or more)
    std::string startError;
    int profile = -1;
    std::string folder;
  };

  // The slots the tick uses (ROVADIDIDITHREADSMON), kept within 1..32.
  void SetUsedSlots(int count);
  int UsedSlots() const { return used_; }
  // Monitor workers are used at all: multi-process mode and more than one slot.
  bool UseWorkers() const;

  // The tick's whole start of one profile's worker.
  MonitorWorkerStart StartProfileWorker(MonitorWorkerRequest& request);

  void MonitorQueueInitThreads();
  void MonitorQueueInitUsedThread(int slot, const WorkerCommand& command, int profile,
                                  const std::string& folder = {});
  // -2 started, -1 failed (the slot is free again).
  int CreateMonitorProcess(int slot, int profile);
  void RefreshMonitorWorkers();
  // The profile when it may start a worker (no worker of it runs), else -1.
  // A profile outside 0..lastProfile never may.
  int MonitorIsThreadAvailable2(int profile, int lastProfile);
  bool MonitorItemMayStart(int profile) const;
  // The lowest free used slot, or -1.
  int MonitorIsThreadAvailable();
  // The slot claimed (started or not), or -1 when none was free.
  int MonitorQueueNextMultiThreadPrint(const WorkerCommand& command, int profile,
                                       const std::string& folder = {});
  bool MonitorAllSlotsBusy() const;
  // Waits for a free slot and hands the profile to it; the slot, or -1 when
  // none could be had (a stop request, or the busy flags cannot be used).
  int MonitorProcessFile(const WorkerCommand& command, int profile, const std::string& folder = {});
  // The number of slots still running.
  int MonitorWaitForAllThreadsToFinish();
  void WaitUntilMonitorWorkersDone();
  void StopMonitorWorkers();

  bool IsSlotFree(int slot) const;
  bool ProfileBusy(int profile) const;
  const Slot& SlotAt(int slot) const { return slots_.at(slot); }

 private:
  bool TakeFlag(class BusyFlag& flag, const std::string& busyTrace);

  MonitorWorkersHost& host_;
  WorkerLaunch launch_;
  int used_ = 1;
  std::array<Slot, kMonitorWorkerSlots> slots_;
};

}  // namespace tkr
