#pragma once
// The children the service keeps running: one slot per "[Process%d]" section,
// started in order, restarted by control code or by the watcher, ended in
// reverse order. The slot table is shared by the control handler and the
// watcher thread, so every operation on it holds one lock.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "service/runner/runner_settings.h"
#include "service/runner/service_log.h"

namespace tkr::service {

// The main program's command line (as an argument vector) and folder, from its
// App Paths entry, or beside the runner when it has none.
struct MainProgram {
  std::vector<std::string> argv;
  std::string folder;
};

class Supervisor {
 public:
  enum class State { Running, Paused, Stopped };

  Supervisor(const RunnerPaths& paths, int count, ServiceLog& log);

  int Count() const { return count_; }
  State CurrentState();

  // Starts every child, in order.
  void StartAll();
  // Handles one control code as the service's control handler does; false
  // when the code stops the service.
  bool Control(int code);
  // The watcher: passes every CheckProcess minutes until Shutdown.
  void Watch();
  void Shutdown();

  // Test hook: the length of the watcher's minute ($TKVNTSERVICE_MINUTE_MS).
  static int MinuteMs();

 private:
  // The settings file, read only when it may be trusted (refusals logged).
  ProfileFile ReadSettings();
  bool StartProcess(int index);
  void EndProcess(int index);
  void EndAllReverse();
  MainProgram MainProgramCommand(bool logSwitch);

  RunnerPaths paths_;
  int count_;
  ServiceLog& log_;
  std::mutex lock_;  // the slot table and the state
  std::vector<process::Child> slots_;
  State state_ = State::Running;
  bool networkLogging_ = false;
  std::mutex stopLock_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
};

}  // namespace tkr::service
