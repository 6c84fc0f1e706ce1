#include "printengine/workers/print_workers.h"

#include <chrono>
#include <cstdio>

#include "core/mode_flags.h"
#include "filelist/filelist_services.h"
#include "logs/log_append.h"
#include "platform/locks/busy_flag.h"
#include "printengine/run_state.h"
#include "printengine/workers/worker_exit_code.h"

namespace tkr {

namespace {

constexpr std::uint32_t kFree = 0;
constexpr std::uint32_t kRunning = 1;
constexpr const char* kCantStartStatus = "Error Creating Thread - Check TKV Installation";

}  // namespace

PrintWorkers::PrintWorkers(PrintRunState& run, PrintWorkersHost& host, WorkerLaunch launch)
    : run_(run), host_(host), launch_(std::move(launch)) {}

int PrintWorkers::UsedSlots() const {
  if (run_.g_multiUseThreads < 1) return 1;
  return run_.g_multiUseThreads > kWorkerSlots ? kWorkerSlots : run_.g_multiUseThreads;
}

void PrintWorkers::QueueInitThreads() {
  for (Slot& s : slots_) {
    // A worker still running keeps its handle until it is read: a slot is
    // only reset once its process is known to have ended.
    if (s.state == kRunning && s.child.Started()) continue;
    s.child = process::Child();
    s.command = WorkerCommand{};
    s.commandLine.clear();
    s.state = kFree;
    s.startError.clear();
    s.row = -1;
    s.rowKey = 0;
  }
}

void PrintWorkers::QueueInitUsedThread(int slot, const WorkerCommand& command, int row) {
  Slot& s = slots_.at(slot);
  s.state = kRunning;
  s.child = process::Child();
  s.startError.clear();
  s.row = row;
  s.rowKey = host_.RowKey(row);
  s.command = command;
  s.commandLine = command.Text();
  s.limit = nextLimit_.count() > 0 ? nextLimit_ : kDefaultWorkerLimit;
  host_.Trace("QueueInitUsedThread() threadNo: " + std::to_string(slot) + ", nItem: " + std::to_string(row) +
              ", params: " + s.commandLine);
}

int PrintWorkers::CreatePrintProcess(int slot) {
  Slot& s = slots_.at(slot);
  s.state = kRunning;
  s.startError.clear();
  process::SpawnRequest request;
  request.executable = launch_.executable;
  request.argv = s.command.arguments;
  request.extraEnvironment = s.command.environment;
  request.kind = process::ChildKind::OwnWorker;
  std::string error;
  if (!request.argv.empty() && s.child.Start(request, &error)) {
    s.started = std::chrono::steady_clock::now();
    host_.Trace("creating print process, exe: " + launch_.executable + " OK");
    return -2;
  }
  if (request.argv.empty()) error = "empty worker command line";
  host_.Trace("Error creating print process,exe: " + launch_.executable + ". error: " + error);
  s.startError = error;
  s.state = kFree;
  return -1;
}

void PrintWorkers::FinishSlot(int slot, const process::Status& ended, const std::string& why) {
  Slot& s = slots_[slot];
  // Log lines the worker could not write count as this process's; the rest
  // of its report is its own words.
  process::Status status = ended;
  TakeLostLinesFromWorkerReport(status.text);
  WorkerOutcome outcome;
  std::string crashText = why;
  if (!why.empty()) {
    outcome.kind = WorkerOutcome::Kind::Failed;
    outcome.error = 1460;  // the timeout period expired
  } else if (status.state == process::State::Crashed) {
    // Killed, or ended without reporting: never taken for printed.
    outcome.kind = WorkerOutcome::Kind::Failed;
    outcome.error = -1;
    crashText = "Print worker ended without a result (" + status.detail + ")";
  } else {
    outcome = DecodeWorkerExitCode(static_cast<std::uint32_t>(status.exitCode));
    if (outcome.kind == WorkerOutcome::Kind::Running) {
      // The process has ended, so 0, 258 or 259 is no longer "running": it
      // ended without a result of its own.
      outcome.kind = WorkerOutcome::Kind::Failed;
      outcome.error = status.exitCode;
    }
    // The worker's own words for its failure, when it sent them.
    if (outcome.kind == WorkerOutcome::Kind::Failed) crashText = status.text;
  }
  // The row may have moved, or left the list, since it was handed over.
  const int row = host_.RowOfKey(s.rowKey);
  if (row != s.row)
    host_.Trace("RefreshPrintWorkers(): slot " + std::to_string(slot) + " row " + std::to_string(s.row) + " is now " +
                std::to_string(row));
  if (outcome.kind == WorkerOutcome::Kind::Printed) {
    if (row >= 0) host_.SetRowStatus(row, "Done");
    s.state = 1000;
    host_.WorkerRowEnded(slot, row, true, std::string());
  } else {
    std::string text = crashText;
    if (text.empty() && outcome.error == 2 && !host_.RowText(row, col::kProcessingParameters).empty())
      text = "Problem with processing parameters, command not found.";
    if (text.empty()) text = host_.PrintErrorText(outcome.error);
    if (row >= 0) host_.SetRowStatus(row, "Error - " + text);
    host_.Trace("RefreshPrintWorkers(): row " + std::to_string(row) + " failed: " + text);
    s.state = outcome.error >= 0 ? 2000u + static_cast<std::uint32_t>(outcome.error)
                                 : 3999u - static_cast<std::uint32_t>(outcome.error);
    if (s.state < 1000) s.state = 2000;
    if (row >= 0) host_.StopOnErrorCheck(row);
    host_.WorkerRowEnded(slot, row, false, text);
  }
  s.child = process::Child();
}

void PrintWorkers::EndOverdueWorkers() {
  const auto now = std::chrono::steady_clock::now();
  for (int i = 0; i < kWorkerSlots; ++i) {
    Slot& s = slots_[i];
    if (s.state != kRunning || !s.child.Started() || now - s.started < s.limit) continue;
    if (s.child.Poll().state != process::State::Running) continue;  // ended just now: its own result counts
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(s.limit).count();
    const std::string why =
        "The print worker did not finish its row within " + std::to_string(seconds) + " seconds and was ended.";
    host_.Trace("RefreshPrintWorkers(): slot " + std::to_string(i) + ": " + why);
    s.child.End(2001);
    FinishSlot(i, s.child.Poll(), why);
  }
}

void PrintWorkers::RefreshPrintWorkers() {
  EndOverdueWorkers();
  // Every running slot, also those past the ones this run uses: they may
  // still hold an earlier run's workers.
  for (int i = 0; i < kWorkerSlots; ++i) {
    Slot& s = slots_[i];
    if (s.state != kRunning || !s.child.Started()) continue;
    process::Status status = s.child.Poll();
    if (status.state == process::State::Running) continue;
    FinishSlot(i, status);
  }
}

bool PrintWorkers::TakeFlag(BusyFlag& flag, const char* busyTrace) {
  host_.PumpMessages();
  bool traced = false;
  auto whileBusy = [&] {
    if (!traced) host_.Trace(busyTrace);
    traced = true;
    host_.PumpMessages();
  };
  // Another process holds the flag for as long as it likes: a Stop must
  // still end the wait (the row is then not handed to a worker).
  if (flag.Acquire(0, whileBusy, [] { return g_bStop.load(); })) return true;
  if (!flag.Failure().empty()) host_.Trace(flag.Name() + ": " + flag.Failure());
  return false;
}

int PrintWorkers::IsThreadAvailable() {
  BusyFlag flag("Tarnwick IsThreadAvailable ");
  if (!TakeFlag(flag, "IsThreadAvailable Already running, IsThreadAvailable mutex lock error, running so wait."))
    return -1;
  RefreshPrintWorkers();
  const int used = UsedSlots();
  for (int i = 0; i < used; ++i) {
    if (IsSlotFree(i)) {
      host_.Trace("IsThreadAvailable() - use thread no: " + std::to_string(i));
      return i;
    }
  }
  return -1;
}

int PrintWorkers::QueueNextMultiThreadPrint(const WorkerCommand& command, int row) {
  host_.Trace("QueueNextMultiThreadPrint: " + command.Text());
  BusyFlag flag("Tarnwick QueueNextMultiThreadPrint ");
  if (!TakeFlag(flag,
                "QueueNextMultiThreadPrint Already running, IsThreadAvailable mutex lock error, running so wait."))
    return kNoWorkerStarted;
  int slot = IsThreadAvailable();
  if (slot < 0) return -1;
  QueueInitUsedThread(slot, command, row);
  if (CreatePrintProcess(slot) == -2) {
    host_.SetRowStatus(row, "Running");
    return slot;
  }
  host_.SetRowStatus(row, kCantStartStatus);
  host_.Trace("QueueNextMultiThreadPrint(): Error Creating Thread for nItem: " + std::to_string(row));
  return kNoWorkerStarted;
}

int PrintWorkers::ProcessFile(const WorkerCommand& command, int row, std::chrono::milliseconds limit) {
  BusyFlag flag("Tarnwick ProcessFile");
  if (!TakeFlag(flag, "ProcessFile Already running, IsThreadAvailable mutex lock error, running so wait."))
    return kNoWorkerStarted;
  nextLimit_ = limit;
  for (;;) {
    int result = QueueNextMultiThreadPrint(command, row);
    if (result != -1) return result;
    if (!AllSlotsBusy()) {
      // No slot although one is free: the flags could not be used. The row
      // is not taken, so the caller prints it itself.
      return kNoWorkerStarted;
    }
    host_.PumpMessages();
    host_.SleepMs(5);
  }
}

bool PrintWorkers::IsSlotFree(int slot) const {
  std::uint32_t state = slots_.at(slot).state;
  return state == kFree || state >= 1000;
}

bool PrintWorkers::AllSlotsBusy() const {
  const int used = UsedSlots();
  for (int i = 0; i < used; ++i)
    if (IsSlotFree(i)) return false;
  return true;
}

int PrintWorkers::WaitForAllThreadsToFinish() {
  auto countBusy = [this] {
    int n = 0;
    for (int i = 0; i < kWorkerSlots; ++i)
      if (!IsSlotFree(i)) ++n;
    return n;
  };
  int busy = countBusy();
  bool running = false;
  for (const Slot& s : slots_) running = running || s.state == kRunning;
  if (running && host_.PrintWorkerProcessFound() == false) {
    // The CloseApp add-on finds no print worker: a worker that is ending is
    // given the time to end, and its result is read. The add-on's word alone
    // never makes a row "Done": a worker this process still holds counts as
    // running until its own result is in.
    host_.PumpMessages();
    host_.SleepMs(500);
    host_.PumpMessages();
    host_.SleepMs(500);
    RefreshPrintWorkers();
    busy = countBusy();
    if (busy > 0)
      host_.Trace("WaitForAllThreadsToFinish(): No processes found, but " + std::to_string(busy) +
                  " print worker(s) of this process have not ended: they still count as running.");
  }
  host_.Trace("WaitForAllThreadsToFinish(): g_multiUseThreads: " + std::to_string(UsedSlots()) +
              ", cnt: " + std::to_string(busy));
  return busy;
}

bool PrintWorkers::WaitUntilPrintWorkersDone(const std::function<bool()>& stopped) {
  for (;;) {
    RefreshPrintWorkers();
    if (WaitForAllThreadsToFinish() == 0) return true;
    host_.PumpMessages();
    if (stopped && stopped()) return false;
    host_.SleepMs(100);
  }
}

void PrintWorkers::StopPrintWorkers() {
  RefreshPrintWorkers();
  for (Slot& s : slots_)
    if (s.state == kRunning && s.child.Started()) s.child.End(2001);
}

}  // namespace tkr
