/*
 * Starts worker processes, one per profile, and tracks them in a slot table. StartProfileWorker
 * checks mode, profile range and the profile's own worker, builds the command, then lets
 * MonitorProcessFile retry until a slot is claimed and CreateMonitorProcess has tried the start. A
 * slot's state is 0, 1 while running, or a final code from 1000 up. Ended workers are noticed only
 * in RefreshMonitorWorkers; the counting and testing methods just read the table, so a refresh has
 * to come before them. The waits pump messages, so other handlers of the program can run during
 * them.
 */
#include "printengine/workers/monitor_workers.h"

#include <algorithm>

#include "core/mode_flags.h"
#include "logs/log_append.h"
#include "platform/locks/busy_flag.h"

namespace tkr {

namespace {

constexpr std::uint32_t kFree = 0;
constexpr std::uint32_t kRunning = 1;
constexpr std::uint32_t kStillActive = 259;

// Reads leading spaces, one sign and digits, and stops at the first other character: "12abc" is
// 12, and text without digits is 0. The bound on n ends the loop after at most seven significant
// digits, so long input cannot overflow.
long long Number(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 1000000; ++i) n = n * 10 + (text[i] - '0');
  return negative ? -n : n;
}

// A worker's final exit code as the slot's state: 1000 or more, so the slot
// reads free. A window result of 1 (or any small code) becomes 2000 + code,
// -1 (all bits set) stays as it is; a worker that ended without reporting
// (killed, crashed) counts as error 1.
std::uint32_t FinalState(const process::Status& status) {
  if (status.state == process::State::Crashed) return 2001;
  auto code = static_cast<std::uint32_t>(status.exitCode);
  if (code < 1000) code += 2000;
  return code;
}

}  // namespace

WorkerCommand BuildMonitorWorkerCommand(const MonitorWorkerCommand& c) {
  WorkerCommand command;
  std::vector<std::string>& a = command.arguments;
  a.push_back(c.serviceMode ? "-MONITORTHREADS" : "-MONITORTHREAD");
  if (c.debugTrace) a.push_back("-D");
  for (const char* fixed : {"-s", "-S", "-W2"}) a.push_back(fixed);
  a.push_back("-T" + std::to_string(c.printThreads));
  a.push_back("-u" + std::to_string(c.profile));
  // A folder that is set but empty still yields a bare "-V" token, while an unset one yields none.
  // The path is one token, so spaces in it need no quoting.
  if (c.settingsFolder) a.push_back("-V" + *c.settingsFolder);
  a.push_back("-q");
  return command;
}

std::string BuildMonitorWorkerCommandLine(const MonitorWorkerCommand& c) { return BuildMonitorWorkerCommand(c).Text(); }

int MonitorPrintThreads(std::string& value) {
  long long n = Number(value);
  // Empty or non-numeric text reads as 0 and so also becomes 8.
  if (n < 1) n = 8;
  if (n > kWorkerSlots) n = kWorkerSlots;
  // Numbers are compared, not texts, so a value already in range stays exactly as the profile
  // wrote it.
  if (Number(value) != n) value = std::to_string(n);
  return static_cast<int>(n);
}

MonitorWorkers::MonitorWorkers(MonitorWorkersHost& host, WorkerLaunch launch)
    : host_(host), launch_(std::move(launch)) {}

void MonitorWorkers::SetUsedSlots(int count) { used_ = std::clamp(count, 1, kMonitorWorkersMax); }

bool MonitorWorkers::UseWorkers() const { return g_multiThreadingDisable == 0 && used_ > 1; }

void MonitorWorkers::MonitorQueueInitThreads() {
  host_.Trace("MonitorQueueInitThreads()\r\n");
  // Slots past the first 32 are not reset here; the search for a free slot stops at used_, which
  // SetUsedSlots keeps at 32 or less.
  for (int i = 0; i < kMonitorWorkersMax; ++i) {
    Slot& s = slots_[i];
    // A worker still running keeps its slot until its end is read.
    if (s.state == kRunning && s.child.Started()) continue;
    s = Slot();
  }
}

void MonitorWorkers::MonitorQueueInitUsedThread(int slot, const WorkerCommand& command, int profile,
                                                const std::string& folder) {
  Slot& s = slots_.at(slot);
  // The slot counts as taken from here on, before any process exists. CreateMonitorProcess must
  // follow, because a refresh skips a running slot whose child was not started.
  s.state = kRunning;
  s.child = process::Child();
  s.startError.clear();
  s.profile = profile;
  s.command = command;
  s.commandLine = command.Text();
  s.folder = folder;
}

int MonitorWorkers::CreateMonitorProcess(int slot, int profile) {
  Slot& s = slots_.at(slot);
  s.state = kRunning;
  s.startError.clear();
  process::SpawnRequest request;
  request.executable = launch_.executable;
  request.argv = s.command.arguments;
  request.kind = process::ChildKind::OwnWorker;
  std::string error;
  if (!request.argv.empty() && s.child.Start(request, &error)) {
    host_.Trace("creating monitor process, exe: " + launch_.executable + " OK, profile: " + std::to_string(profile) +
                "\r\n");
    return -2;
  }
  if (request.argv.empty()) error = "empty worker command line";
  host_.Trace("Error creating monitor process,exe: " + launch_.executable + " error: " + error + "\r\n");
  s.startError = error;
  // Back to free, so the next claim can use the slot. The error text stays readable until then.
  s.state = kFree;
  return -1;
}

void MonitorWorkers::RefreshMonitorWorkers() {
  // Every running slot, also past the ones in use now: the count may have
  // been lowered while workers ran.
  for (Slot& s : slots_) {
    // A slot that is claimed but not yet started has no process to poll and must keep its state.
    if (s.state != kRunning || !s.child.Started()) continue;
    process::Status status = s.child.Poll();
    if (status.state == process::State::Running) continue;
    // Log lines the worker could not write count as this process's.
    TakeLostLinesFromWorkerReport(status.text);
    // A worker that reported 259 (or 0) has still ended: its slot is free.
    std::uint32_t state = FinalState(status);
    // FinalState has already added 2000, so a reported 259 arrives as 2259 and a reported 0 as
    // 2000.
    if (state == kStillActive + 2000 || state == 2000) host_.Trace("monitor worker ended without a result\r\n");
    s.child = process::Child();
    s.state = state;
    if (!host_.Closing())
      host_.SetStatusText("Monitor: " + (s.folder.empty() ? "profile " + std::to_string(s.profile) : s.folder) +
                          " - Done!");
  }
}

// Takes the flag, or returns false on a stop request or a flag failure; only the failure leaves
// its reason in the trace. Callers refresh the slots after this returns, since workers may have
// ended during the wait.
bool MonitorWorkers::TakeFlag(BusyFlag& flag, const std::string& busyTrace) {
  host_.PumpMessages();
  bool traced = false;
  auto whileBusy = [&] {
    // The callback may run many times during one wait; the busy line is written once, while
    // messages are pumped on each call.
    if (!traced) host_.Trace(busyTrace);
    traced = true;
    host_.PumpMessages();
  };
  if (flag.Acquire(0, whileBusy, [this] { return host_.StopRequested(); })) return true;
  if (!flag.Failure().empty()) host_.Trace(flag.Name() + ": " + flag.Failure() + "\r\n");
  return false;
}

bool MonitorWorkers::IsSlotFree(int slot) const {
  std::uint32_t state = slots_.at(slot).state;
  // A finished worker's code stays in the slot until the next claim and still reads as free. Codes
  // from 2 to 999 would read as busy, which is why FinalState lifts small ones.
  return state == kFree || state >= 1000;
}

bool MonitorWorkers::ProfileBusy(int profile) const {
  // The whole table is searched, not just the first used_ slots: a worker started before the count
  // was lowered still occupies its profile.
  for (const Slot& s : slots_)
    if (s.state == kRunning && s.profile == profile) return true;
  return false;
}

// Answers with the profile number, not a slot. Profile 0 is valid, so callers compare the result
// with the profile they asked for instead of testing for non-zero.
int MonitorWorkers::MonitorIsThreadAvailable2(int profile, int lastProfile) {
  BusyFlag flag("Tarnwick MonitorIsThreadAvailable2");
  if (!TakeFlag(flag, "MonitorIsThreadAvailable, ret: -1\r\n")) return -1;
  RefreshMonitorWorkers();
  if (profile < 0 || profile > lastProfile) {
    host_.Trace("MonitorIsThreadAvailable(): no profile " + std::to_string(profile) + " (last profile " +
                std::to_string(lastProfile) + ")\r\n");
    return -1;
  }
  // The profile's own worker, wherever it runs: the slot a worker takes is
  // the lowest free one, not the profile's number.
  if (ProfileBusy(profile)) return -1;
  host_.Trace("MonitorIsThreadAvailable(): THREAD NOW AVAILABLE!!! item: " + std::to_string(profile) + "\r\n");
  return profile;
}

// A gate asked just before the command is built; it lets every profile through, and a false would
// be reported as Busy.
bool MonitorWorkers::MonitorItemMayStart(int) const { return true; }

int MonitorWorkers::MonitorIsThreadAvailable() {
  host_.Trace("MonitorIsThreadAvailable()\r\n");
  BusyFlag flag("Tarnwick MonitorIsThreadAvailable ");
  if (!TakeFlag(flag, "MonitorIsThreadAvailable Already running, mutex lock error, running so wait.\r\n")) return -1;
  RefreshMonitorWorkers();
  // The slot found is not marked here. MonitorQueueNextMultiThreadPrint fills it directly
  // afterwards, without pumping messages in between, so a nested call does not pick the same one.
  for (int i = 0; i < used_; ++i)
    if (IsSlotFree(i)) return i;
  return -1;
}

int MonitorWorkers::MonitorQueueNextMultiThreadPrint(const WorkerCommand& command, int profile,
                                                      const std::string& folder) {
  host_.Trace("MonitorQueueNextMultiThreadPrint() nItem: " + std::to_string(profile) + ", params: " + command.Text() +
              "\r\n");
  int slot = MonitorIsThreadAvailable();
  if (slot < 0) return -1;
  MonitorQueueInitUsedThread(slot, command, profile, folder);
  // The result is dropped on purpose of the return value: callers get the slot either way and
  // learn of a failed start from its state, which is then 0 instead of 1.
  CreateMonitorProcess(slot, profile);
  return slot;
}

bool MonitorWorkers::MonitorAllSlotsBusy() const {
  for (int i = 0; i < used_; ++i)
    if (IsSlotFree(i)) return false;
  return true;
}

int MonitorWorkers::MonitorProcessFile(const WorkerCommand& command, int profile, const std::string& folder) {
  host_.Trace("MonitorProcessFile(): " + std::to_string(profile) + ", params: " + command.Text() + "\r\n");
  for (;;) {
    // Each round refreshes the table through MonitorIsThreadAvailable, so a worker that ends
    // during the wait frees its slot for the next try. A failed start also returns a slot and is
    // not repeated.
    int slot = MonitorQueueNextMultiThreadPrint(command, profile, folder);
    if (slot >= 0) return slot;
    // No slot although one is free: the busy flags cannot be used.
    if (!MonitorAllSlotsBusy() || host_.StopRequested()) return -1;
    host_.PumpMessages();
    host_.SleepMs(5);
  }
}

// Returns at once with the count; waiting is left to the caller. It covers all 64 slots, so with
// used_ lowered to 2 and five workers still running it returns 5.
int MonitorWorkers::MonitorWaitForAllThreadsToFinish() {
  int busy = 0;
  for (int i = 0; i < kMonitorWorkerSlots; ++i)
    if (!IsSlotFree(i)) ++busy;
  if (busy == 0)
    host_.Trace("MonitorWaitForAllThreadsToFinish() all done cnt: 0 = g_multiUseMonThreads: " + std::to_string(used_) +
                "\r\n");
  else
    host_.Trace("MonitorWaitForAllThreadsToFinish() total " + std::to_string(used_) + " threads still processing " +
                std::to_string(busy) + " return " + std::to_string(busy) + "\r\n");
  return busy;
}

void MonitorWorkers::WaitUntilMonitorWorkersDone() {
  for (;;) {
    // Without this refresh the count below would never fall, since nothing else in the loop reads
    // the workers' ends.
    RefreshMonitorWorkers();
    if (MonitorWaitForAllThreadsToFinish() == 0) return;
    host_.PumpMessages();
    host_.SleepMs(100);
  }
}

void MonitorWorkers::StopMonitorWorkers() {
  // Workers that have already ended get their real result recorded first, and only those still
  // running are ended.
  RefreshMonitorWorkers();
  for (Slot& s : slots_)
    if (s.state == kRunning && s.child.Started()) s.child.End(2001);
}

MonitorWorkerStart MonitorWorkers::StartProfileWorker(MonitorWorkerRequest& r) {
  if (!UseWorkers()) return MonitorWorkerStart::NotInUse;
  if (r.profile < 0 || r.profile > r.lastProfile) {
    host_.Trace("Monitor worker: no profile " + std::to_string(r.profile) + "\r\n");
    return MonitorWorkerStart::Refused;
  }
  // Busy also covers a flag that could not be taken, for instance after a stop request.
  if (MonitorIsThreadAvailable2(r.profile, r.lastProfile) != r.profile) return MonitorWorkerStart::Busy;
  if (!MonitorItemMayStart(r.profile)) return MonitorWorkerStart::Busy;
  MonitorWorkerCommand command;
  command.serviceMode = r.serviceMode;
  command.debugTrace = r.debugTrace;
  // This rewrites r.printThreads, and only once the checks above have passed; after NotInUse,
  // Refused or Busy the caller still holds the original text.
  command.printThreads = MonitorPrintThreads(r.printThreads);
  command.profile = r.profile;
  // This can take a while: with all used slots occupied it pumps messages and sleeps until one
  // frees or a stop is requested.
  int slot = MonitorProcessFile(BuildMonitorWorkerCommand(command), r.profile, r.folder);
  if (slot < 0 || slots_[slot].state != kRunning) return MonitorWorkerStart::NotStarted;
  return MonitorWorkerStart::Started;
}

}  // namespace tkr
