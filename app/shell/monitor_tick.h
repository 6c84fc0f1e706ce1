#pragma once
// The monitor tick (timer 2): one walk over the monitored folders every
// MONITORSECS seconds. In one process, or with fewer than two monitor
// workers allowed, it runs the pass of every profile itself, one after the
// other; otherwise it starts one monitor worker per profile whose worker is
// not still running. Before the walk it may clean the print log, and it
// carries out a settings reload that waits for a quiet tick.
//
// Passes never overlap: a tick that arrives while a pass runs (the pass lets
// window messages run) does nothing. Each pass stops timer 2 when it begins
// and starts it again at its end, so the interval counts from the end of the
// last pass.
#include <functional>
#include <memory>
#include <string>

#include "monitor/profiles/monitor_profiles.h"
#include "printengine/workers/monitor_workers.h"

namespace tkr {

class MainDialog;
struct MonitorSetup;

// What the tick needs of the window and the process.
class MonitorTickHost {
 public:
  virtual ~MonitorTickHost() = default;

  // ----- the window
  virtual bool Closing() = 0;
  // A scheduled job fills and prints the main list: the pass waits for the
  // next tick.
  virtual bool ScheduledJobRunning() { return false; }
  // True once when a settings reload waits for a quiet tick; clears the wish.
  virtual bool TakeReloadPending() = 0;
  // Re-reads the settings (the second stage of the window's start).
  virtual void Init2() = 0;
  virtual void WriteAppLog(const std::string& text) = 0;
  // Forgets the command line and the file-name profile of the last pass.
  virtual void ForgetLastPassOptions() = 0;
  virtual void KillMonitorTimer() = 0;
  virtual void StartMonitorTimer(int monitorSecs) = 0;
  virtual void StartMonitorCountdown(int seconds) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // The list's background picture while monitor workers run.
  virtual void ShowListBackground() = 0;
  virtual void ClearListBackground() = 0;
  virtual bool TraceOn() = 0;
  virtual void Trace(const std::string& line) = 0;

  // ----- the print log
  // Logs are written and the log options clean the print log at every tick.
  virtual bool CleanPrintLogEveryTick() = 0;
  virtual void RunScheduledLogCleanup() = 0;
  // False when print.log cannot be opened for appending again.
  virtual bool ReopenPrintLog() = 0;
  virtual void ShowPrintLogError() = 0;

  // ----- settings
  virtual int SingleProcessSetting() = 0;     // one process wanted
  virtual int MonitorWorkersAllowed() = 0;    // monitor workers allowed, 1..32
  virtual std::string ProfileValue(int profile, monitor::ProfileKey key) = 0;
  virtual void SetProfileValue(int profile, monitor::ProfileKey key, const std::string& value) = 0;
  // The settings folder this process reads ("" is the working folder): a
  // monitor worker reads the same one.
  virtual std::string SettingsFolder() = 0;

  // ----- one monitor pass in this process
  virtual void CheckForNewFilesInDir(int profile) = 0;
};

// The monitor workers: one program copy per profile.
class MonitorWorkerQueue {
 public:
  virtual ~MonitorWorkerQueue() = default;
  // `profile` when that profile's worker slot is free, else -1.
  virtual int MonitorIsThreadAvailable2(int profile, int lastProfile) = 0;
  virtual bool MonitorItemMayStart(int profile) = 0;
  // Fills the slot of the command's profile and starts the worker with it.
  virtual void MonitorProcessFile(const MonitorWorkerCommand& command) = 0;
};

class MonitorTick {
 public:
  MonitorTick(MonitorTickHost& host, MonitorSetup& setup) : host_(host), setup_(setup) {}

  // Null: every pass runs in this process.
  void SetWorkerQueue(MonitorWorkerQueue* queue) { queue_ = queue; }

  void Tick();
  void MonitorThreadedCheckForNewFilesInDir(int profile);
  bool PassRunning() const { return running_; }
  // The last monitor worker command line built, as the trace shows it.
  const std::string& LastWorkerCommandLine() const { return workerCommandLine_; }

 private:
  void CleanPrintLog();
  void ChooseMode();
  void WorkerWalk();
  void InProcessWalk();
  void TraceLine(const std::string& line) {
    if (host_.TraceOn()) host_.Trace(line + "\r\n");
  }

  MonitorTickHost& host_;
  MonitorSetup& setup_;
  MonitorWorkerQueue* queue_ = nullptr;
  bool running_ = false;
  int monitorWorkerSlots_ = 0;  // monitor worker slots in use
  std::string workerCommandLine_;
};

// The tick of the running program: the window's host, the profile table and
// the monitor workers once the parts that own them are joined.
class WindowMonitorTickHost final : public MonitorTickHost {
 public:
  explicit WindowMonitorTickHost(MainDialog& window) : d_(window) {}

  // The monitored folders' profile table; unset or null: none.
  std::function<monitor::MonitorProfiles*()> profiles;

  bool Closing() override;
  bool ScheduledJobRunning() override;
  bool TakeReloadPending() override;
  void Init2() override;
  void WriteAppLog(const std::string& text) override;
  void ForgetLastPassOptions() override;
  void KillMonitorTimer() override;
  void StartMonitorTimer(int monitorSecs) override;
  void StartMonitorCountdown(int seconds) override;
  void SetStatusText(const std::string& text) override;
  void ShowListBackground() override;
  void ClearListBackground() override;
  bool TraceOn() override;
  void Trace(const std::string& line) override;
  bool CleanPrintLogEveryTick() override;
  void RunScheduledLogCleanup() override;
  bool ReopenPrintLog() override;
  void ShowPrintLogError() override;
  int SingleProcessSetting() override;
  int MonitorWorkersAllowed() override;
  std::string ProfileValue(int profile, monitor::ProfileKey key) override;
  void SetProfileValue(int profile, monitor::ProfileKey key, const std::string& value) override;
  std::string SettingsFolder() override;
  void CheckForNewFilesInDir(int profile) override;

 private:
  static void Missing(const char* what);

  MainDialog& d_;
};

// The window's monitor tick, installed as the main loop's timer 2 work.
struct WindowMonitorTick {
  explicit WindowMonitorTick(MainDialog& window);
  WindowMonitorTickHost host;
  MonitorTick tick;
};
std::unique_ptr<WindowMonitorTick> InstallMonitorTick(MainDialog& window);

}  // namespace tkr
