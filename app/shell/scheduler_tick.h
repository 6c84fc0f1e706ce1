#pragma once
// The scheduler tick (timer 3, every 20 s while the scheduler is on): runs
// the schedule entries whose minute has come. An entry that runs empties the
// main list, fills it from its job file or scan folder, makes its printer the
// default, prints the list, writes the "Print Job" report and sends the
// scheduled-job mail. A one-off entry is then removed, an "Every n Days"
// entry moves to its next date, and the schedule is saved before the job
// starts, so that a crash during the job cannot run it twice.
//
// Every entry due in a minute runs once in it: all entries due at the tick's
// minute run one after the other, and after a recurring one the tick waits
// for the minute to pass (sleeping between looks at the clock) so that the
// next tick cannot find it due again.
//
// A scheduled job and an in-process monitor pass never share the main list:
// a tick that finds a monitor pass running notes the entries due and runs
// them at its next tick; the monitor tick leaves its pass for later while a
// scheduled job runs (ScheduledJobRunning).
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/profiles/schedule_table.h"

namespace tkr {

class MainDialog;
struct MonitorSetup;

// What the tick needs of the window and the subsystems.
class SchedulerTickHost {
 public:
  virtual ~SchedulerTickHost() = default;

  // ----- the main loop
  virtual std::tm Now() = 0;              // the local clock
  virtual void PauseForClock() = 0;       // let window messages run, then sleep a little
  virtual bool SchedulerActive() = 0;
  virtual bool ConfigOnly() = 0;
  virtual bool MonitorPassRunning() = 0;  // an in-process monitor pass uses the list
  // True once when a settings reload waits for a quiet tick; clears the wish.
  virtual bool TakeReloadPending() = 0;
  virtual void Init2() = 0;
  virtual void KillSchedulerTimer() = 0;
  virtual void StartSchedulerTimer() = 0;
  virtual void ForgetCommandLineProfiling() = 0;
  virtual bool TraceOn() = 0;
  virtual void Trace(const std::string& line) = 0;

  // ----- the schedule
  virtual MonitorSetup& Setup() = 0;
  virtual void SaveSetupIni() = 0;

  // ----- the entry's job
  virtual void ClearList() = 0;
  // True when the entry's job file may run: it and its folder belong to this
  // user (or root) and no one else may write them. `why` says why not.
  virtual bool JobFileMayRun(const std::string& path, std::string* why) = 0;
  // One line of the application log (tkv.log).
  virtual void WriteAppLog(const std::string& text) = 0;
  // Empty: rows get no move-to folder of the schedule's.
  virtual void SetScheduledMoveTo(const std::string& folder) = 0;
  virtual void LoadJobxFile(const std::string& path) = 0;
  virtual void LoadJobFile(const std::string& path, const std::string& jobPath) = 0;
  // Scans the folder (no subfolders, no type filter) with the Scanning window up.
  virtual void ScanFolder(const std::string& folder) = 0;
  virtual void DPSetDefaultPrinter(const std::string& printer) = 0;
  virtual void LoadPrinterSettings(const std::string& prsPath) = 0;
  virtual void SetBalancedPrintersAllRows(const std::string& balancedPrinters) = 0;
  virtual std::string PrinterName() = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void ManualPrint() = 0;
  // GENERATEREPORTS or JOBATTACH; JOBATTACHTYPE (the ".txt" is attached).
  virtual bool ReportsWanted() = 0;
  virtual bool AttachTextReport() = 0;
  // Writes the report of the run just printed, naming `printer` (the
  // entry's, which the run may have given back to the default since).
  virtual void WriteRunReport(const std::string& fileName, const std::string& printer) = 0;
  virtual std::string ReportFolder() = 0;
  virtual void SendNotificationMail(int event, const std::string& text, const std::string& attachment) = 0;
};

// True when the entry is due at the minute of `now`: the forms of the
// schedule time texts, and also an "Every n Days" entry whose date has
// passed (it was missed while the program was not running).
bool ScheduleEntryDue(const std::string& timeText, const std::tm& now);
// An "Every n Days" text that ran at `now`: its date moved on in steps of n
// days (n below 1 counts as 1) to the first moment after `now`, the clock
// time kept. Other and damaged texts come back unchanged.
std::string NextEveryNDaysAfter(const std::string& timeText, const std::tm& now);
// The scheduled-job mail's body.
std::string ScheduledJobMailText(const std::tm& now, const std::string& jobFile, const std::string& printer);

class SchedulerTick {
 public:
  explicit SchedulerTick(SchedulerTickHost& host) : host_(host) {}

  void Tick();
  // True while an entry's job uses the main list.
  bool JobRunning() const { return jobRunning_; }
  // Entries noted as due while a monitor pass ran.
  int Deferred() const { return static_cast<int>(deferred_.size()); }

 private:
  struct Due {
    monitor::ScheduleRow entry;
    std::tm when{};
  };
  std::vector<Due> DueEntries(const std::tm& now) const;
  void AddUnlessNoted(std::vector<Due>& list, const Due& due) const;
  // Moves the entry on (or takes a dated one off the schedule), saves the
  // schedule and runs its job; false when it is no longer in the schedule.
  bool RunEntry(const Due& due);
  void RunJob(const monitor::ScheduleRow& entry);
  void TraceLine(const std::string& line) {
    if (host_.TraceOn()) host_.Trace(line);
  }

  SchedulerTickHost& host_;
  bool jobRunning_ = false;
  bool ticking_ = false;
  std::vector<Due> deferred_;
};

// The window's scheduler tick, installed as the main loop's timer 3 work.
struct WindowSchedulerTick;
std::shared_ptr<WindowSchedulerTick> InstallSchedulerTick(MainDialog& window);
// True while the window's scheduler runs an entry's job.
bool ScheduledJobRunning(MainDialog& window);

}  // namespace tkr
