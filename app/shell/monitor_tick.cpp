/*
 * Looks through the monitored folders on a timer tick, either in this process or by handing
 * profiles to worker processes. Tick first turns away ticks that come during a pass or a scheduled
 * job, then serves a pending reload, cleans the print log, picks the mode and walks the profiles
 * from 0 to the last. It reaches the window through its host, whose window version forwards to the
 * main window's members and reports a missing subsystem instead of failing. InstallMonitorTick
 * makes host and tick as one object and puts the tick into the main loop's hook.
 */
#include "app/shell/monitor_tick.h"

#include <exception>

#include "app/shell/main_dialog.h"
#include "app/shell/list_background.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/missing_part.h"
#include "app/shell/scheduler_tick.h"
#include "app/shell/timer_dispatch.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "monitor/monitor_services.h"
#include "monitor/pass/monitor_pass.h"
#include "printengine/workers/monitor_workers.h"

namespace tkr {

namespace {

// Ends the running flag on every way out of a walk.
class RunningFlag {
 public:
  // Set here and cleared in the destructor, so an early return or an exception cannot leave later
  // ticks locked out. Copying is off because a dying copy would clear the flag while the walk
  // still runs.
  explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningFlag() { flag_ = false; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// ---------------------------------------------------------------- the tick

void MonitorTick::Tick() {
  // A tick that arrives while a pass lets window messages run would start a
  // second pass over the same list and folders.
  if (running_) {
    TraceLine("Monitor tick: a pass is still running, this tick does nothing");
    return;
  }
  if (host_.ScheduledJobRunning()) {
    TraceLine("Monitor tick: a scheduled job is running, the folders wait for the next tick");
    return;
  }
  RunningFlag runningFlag(running_);

  host_.ForgetLastPassOptions();
  // Taking the flag also clears it, so one request leads to one Init2. The tick ends after it and
  // leaves the folders to a later tick.
  if (host_.TakeReloadPending()) {
    host_.KillMonitorTimer();
    host_.StartMonitorCountdown(-1);
    TraceLine("KillTimer(2) 3");
    host_.Init2();
    return;
  }
  if (!setup_.monitor) {
    host_.KillMonitorTimer();
    host_.StartMonitorCountdown(-1);
    TraceLine("KillTimer(2) 4");
  }
  CleanPrintLog();
  host_.ClearListBackground();
  // Has to come before the test below, which reads the two values it sets.
  ChooseMode();
  // Workers need all three: multi-threading on, at least two slots and a queue. With one slot the
  // walk stays in this process.
  if (!g_multiThreadingDisable && monitorWorkerSlots_ > 1 && queue_) {
    WorkerWalk();
  } else {
    InProcessWalk();
  }
}

void MonitorTick::CleanPrintLog() {
  if (!host_.CleanPrintLogEveryTick()) return;
  host_.SetStatusText("Cleaning Logs");
  host_.RunScheduledLogCleanup();
  host_.SetStatusText("");
  // The print-log writer opens the file again at its next line; the tick
  // goes on either way.
  if (!host_.ReopenPrintLog() && !g_ServiceMode) host_.ShowPrintLogError();
}

void MonitorTick::ChooseMode() {
  // A print worker is held to one process; a monitor worker keeps the value it already has; any
  // other run takes the setting, reduced to 0 or 1.
  if (g_PrintWorkerMode) {
    g_multiThreadingDisable = 1;
  } else if (!g_MonitorWorkerMode) {
    g_multiThreadingDisable = host_.SingleProcessSetting() ? 1 : 0;
  }
  monitorWorkerSlots_ = host_.MonitorWorkersAllowed();
}

void MonitorTick::WorkerWalk() {
  host_.ShowListBackground();
  // Read once, and inclusive: a last profile of 2 walks 0, 1 and 2, and -1 walks none.
  const int last = setup_.lastProfile;
  for (int i = 0; i <= last && !host_.Closing(); ++i) {
    const std::string path = host_.ProfileValue(i, monitor::ProfileKey::MONITORPATH);
    // The queue answers with the profile's own number when that profile can be started now.
    // Closing is asked again after it, so a window that began to close meanwhile starts no worker.
    if (queue_->MonitorIsThreadAvailable2(i, last) == i && !host_.Closing()) {
      host_.SetStatusText("Monitor: " + path);
      if (queue_->MonitorItemMayStart(i)) MonitorThreadedCheckForNewFilesInDir(i);
    } else if (!host_.Closing()) {
      host_.SetStatusText("Monitor (" + std::to_string(i) + ") running/waiting to finish: " + path);
    }
  }
}

void MonitorTick::InProcessWalk() {
  // Here the last profile is read anew on each round, so a change made during a pass counts at
  // once.
  for (int i = 0; i <= setup_.lastProfile && !host_.Closing(); ++i) {
    std::string error;
    // Caught per profile, so that an error in one folder does not keep the later ones from being
    // looked at.
    try {
      host_.CheckForNewFilesInDir(i);
      continue;
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "unknown error";
    }
    TraceLine("CheckForNewFilesInDir " + std::to_string(i) + " ended by an error: " + error);
    // The pass stopped the tick when it began and did not reach its end:
    // without this the folders would not be looked at again when it was the
    // last profile's pass.
    if (monitor::MonitorRearmAllowed(setup_)) {
      host_.StartMonitorTimer(setup_.monitorSecs);
      host_.StartMonitorCountdown(setup_.monitorSecs);
    }
  }
}

void MonitorTick::MonitorThreadedCheckForNewFilesInDir(int profile) {
  using monitor::ProfileKey;
  if (!queue_) return;
  MonitorWorkerCommand command;
  command.serviceMode = g_ServiceMode != 0;
  command.debugTrace = host_.TraceOn();
  command.profile = profile;
  // The profile keeps the number the worker gets.
  std::string threads = host_.ProfileValue(profile, ProfileKey::MONPRINTTHREADS);
  // MonitorPrintThreads may rewrite the text it is given; this copy shows whether it did, and only
  // then is the profile written.
  const std::string stored = threads;
  command.printThreads = MonitorPrintThreads(threads);
  if (threads != stored) host_.SetProfileValue(profile, ProfileKey::MONPRINTTHREADS, threads);
  command.settingsFolder = host_.SettingsFolder();
  workerCommandLine_ = BuildMonitorWorkerCommandLine(command);
  TraceLine("g_MonitorThreadFileRunParams: " + workerCommandLine_);
  queue_->MonitorProcessFile(command);
  // Restarted after each hand-over, so the wait for the next tick counts from the last worker
  // started.
  host_.StartMonitorTimer(setup_.monitorSecs);
  host_.StartMonitorCountdown(setup_.monitorSecs);
}

// ---------------------------------------------------------------- the window's host

void WindowMonitorTickHost::Missing(const char* what) { ReportMissingPart("Monitor tick", what); }

bool WindowMonitorTickHost::Closing() { return d_.g_closing != 0; }

bool WindowMonitorTickHost::ScheduledJobRunning() { return tkr::ScheduledJobRunning(d_); }

bool WindowMonitorTickHost::TakeReloadPending() {
  bool& pending = d_.Timers().State().reloadPending;
  if (!pending) return false;
  pending = false;
  return true;
}

void WindowMonitorTickHost::Init2() { d_.LoopHost().Init2(); }

void WindowMonitorTickHost::WriteAppLog(const std::string& text) { d_.m_LogWriters.WriteAppLog(text); }

void WindowMonitorTickHost::ForgetLastPassOptions() {
  d_.m_strMonitorCommand.clear();
  d_.m_strCommandLineProfiling.clear();
}

void WindowMonitorTickHost::KillMonitorTimer() { d_.KillTimer(timer_id::kMonitorTick); }

void WindowMonitorTickHost::StartMonitorTimer(int monitorSecs) { d_.Timers().StartMonitorTimer(monitorSecs); }

void WindowMonitorTickHost::StartMonitorCountdown(int seconds) { d_.StartMonitorCountdown(seconds); }

void WindowMonitorTickHost::SetStatusText(const std::string& text) { d_.SetStatusText(text); }

void WindowMonitorTickHost::ShowListBackground() { tkr::ShowListBackground(d_); }

void WindowMonitorTickHost::ClearListBackground() { tkr::ClearListBackground(d_); }

bool WindowMonitorTickHost::TraceOn() { return SupportTraceOn(); }

void WindowMonitorTickHost::Trace(const std::string& line) { SupportTrace(line); }

bool WindowMonitorTickHost::CleanPrintLogEveryTick() { return !g_NoLogs && d_.m_LogFileOptions.runMonitor; }

void WindowMonitorTickHost::RunScheduledLogCleanup() {
  if (d_.m_pLogServices) d_.m_pLogServices->RunScheduledLogCleanup();
  else Missing("the log files' clean-up");
}

bool WindowMonitorTickHost::ReopenPrintLog() { return d_.m_LogWriters.PrepareLogFile("print.log", false); }

void WindowMonitorTickHost::ShowPrintLogError() {
  ui::ShowMessage(ui::MessageRequest{LoadString(str::kCantAppendPrintLog), LoadString(str::kLogFileErrorCaption),
                                     ui::Buttons::Ok, ui::Icon::Error});
}

int WindowMonitorTickHost::SingleProcessSetting() { return d_.m_GeneralSetup.multiThreadingDisabled; }

int WindowMonitorTickHost::MonitorWorkersAllowed() { return d_.m_GeneralSetup.rovadididiThreadsMon; }

std::string WindowMonitorTickHost::ProfileValue(int profile, monitor::ProfileKey key) {
  // Two ways to have no table, an unset callback and one that returns null, end alike: a report
  // and an empty text.
  monitor::MonitorProfiles* table = profiles ? profiles() : nullptr;
  if (table) return table->Get(profile, key);
  Missing("the monitor profile table");
  return {};
}

void WindowMonitorTickHost::SetProfileValue(int profile, monitor::ProfileKey key, const std::string& value) {
  monitor::MonitorProfiles* table = profiles ? profiles() : nullptr;
  if (table) table->Set(profile, key, value);
  else Missing("the monitor profile table");
}

std::string WindowMonitorTickHost::SettingsFolder() { return g_SettingsPath; }

void WindowMonitorTickHost::CheckForNewFilesInDir(int profile) {
  if (d_.m_pMonitorServices) d_.m_pMonitorServices->CheckForNewFilesInDir(profile);
  else Missing("CheckForNewFilesInDir");
}

WindowMonitorTick::WindowMonitorTick(MainDialog& window) : host(window), tick(host, window.m_MonitorSetup) {}

std::unique_ptr<WindowMonitorTick> InstallMonitorTick(MainDialog& window) {
  auto installed = std::make_unique<WindowMonitorTick>(window);
  // The hook holds a bare pointer into the returned object, so the caller must keep that object
  // for as long as the hook can run. Being on the heap, it keeps its address when the unique_ptr
  // is moved.
  window.LoopHost().hooks.monitorTick = [tick = &installed->tick] { tick->Tick(); };
  return installed;
}

}  // namespace tkr
