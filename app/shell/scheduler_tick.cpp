/*
 * Turns due schedule rows into printed jobs. A timer tick collects the rows due now, adds those
 * put off during a monitor pass and runs them in turn: the stored schedule is changed and saved
 * first, then the list is built, printed, reported and mailed. The tick logic reaches the window
 * only through the host interface, which the adapter in the lower half implements. Rows travel as
 * copies and are looked up again by content, because their positions can shift between jobs. One
 * flag turns nested ticks away, another tells the monitor that the main list is in use.
 */
#include "app/shell/scheduler_tick.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <filesystem>
#include <thread>

#include "app/shell/scan_window.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/missing_part.h"
#include "app/shell/monitor_tick.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/timer_dispatch.h"
#include "core/support_trace.h"
#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "logs/log_services.h"
#include "monitor/monitor_services.h"
#include "monitor/profiles/monitor_setup_file.h"
#include "monitor/profiles/schedule_time.h"
#include "monitor/remote/email_options.h"
#include "platform/core/regular_file.h"
#include "platform/ui/message_pump.h"
#include "printengine/print_engine_services.h"
#include "printers/printer_services.h"
#include "app/shell/log_services_host.h"
#include "core/settings_folder.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

using monitor::ScheduleRow;

constexpr std::string_view kEveryNDaysWords = "Other Every n Days ";
constexpr std::size_t kNDaysDateLength = 19;  // "dd-mm-yyyy hh:mm:ss"
// The offset follows from the layout: 19 characters of words, 19 of date and one blank put the
// count at 19 + 19 + 1 = 39.
constexpr std::size_t kNDaysCount = 39;       // the two digits of n
constexpr long long kDaySeconds = 24 * 60 * 60;

// Six integers are always passed; a format that uses fewer ignores the rest, so callers fill up
// with zeros. Text beyond 95 characters would be cut.
std::string Format(const char* format, int a, int b, int c, int d, int e, int f) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
  return text;
}

// Seconds are written as 00 whatever the clock says: 4 March 2025 08:05:40 gives "04-03-2025
// 08:05:00".
std::string OneOffText(const std::tm& t) {
  return Format("%.2d-%.2d-%.4d %.2d:%.2d:%.2d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, 0);
}

// The date is compared too, so 08:05 today and 08:05 tomorrow are different minutes.
bool SameMinute(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min;
}

// Seconds of a wall-clock minute, counted as if the clock had no daylight
// saving: steps of whole days keep the clock time.
long long WallSeconds(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // timegm reads the fields as UTC, so no zone rule applies, and it carries days past the month's
  // end over: 31 February 2025 becomes 3 March.
  return static_cast<long long>(timegm(&t));
}

// Drops the seconds, so a moment stored for 08:05 already compares as reached at 08:05:00 and
// equal until 08:05:59.
long long WallSeconds(const std::tm& t) {
  return WallSeconds(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

// Reads exactly `count` digits. On a non-digit, `value` holds what was read so far, so callers
// must use it only after true.
bool DigitsAt(const std::string& text, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can be.
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// The next-run date of an "Every n Days" text, as wall-clock seconds; false
// when the text is not of that form or its date is damaged.
bool EveryNDaysMoment(const std::string& text, long long& moment) {
  if (text.compare(0, kEveryNDaysWords.size(), kEveryNDaysWords) != 0) return false;
  const std::size_t p = kEveryNDaysWords.size();
  if (text.size() < p + kNDaysDateLength) return false;
  int day, month, year, hour, minute, second;
  // The bounds test before this line guarantees all 19 date characters, so the separators can be
  // indexed directly. The seconds must be digits, but they do not enter the moment.
  if (!DigitsAt(text, p, 2, day) || text[p + 2] != '-' || !DigitsAt(text, p + 3, 2, month) || text[p + 5] != '-' ||
      !DigitsAt(text, p + 6, 4, year) || text[p + 10] != ' ' || !DigitsAt(text, p + 11, 2, hour) ||
      text[p + 13] != ':' || !DigitsAt(text, p + 14, 2, minute) || text[p + 16] != ':' ||
      !DigitsAt(text, p + 17, 2, second))
    return false;
  // DigitsAt yields no negative numbers, so hour and minute need an upper bound only.
  if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59) return false;
  moment = WallSeconds(year, month, day, hour, minute);
  return true;
}

// Tries two digits, then one: "14" gives 14, and "5" at the end of the text gives 5. The result is
// at least 1, because the caller divides by the step made from it.
int EveryNDaysCount(const std::string& text) {
  int n = 0;
  if (!DigitsAt(text, kNDaysCount, 2, n) && !DigitsAt(text, kNDaysCount, 1, n)) n = 0;
  return std::max(n, 1);
}

// The window's copy of the schedule: ten parallel text arrays and a count
// that a damaged file must not push past the arrays.
int ScheduleCount(const MonitorSetup& setup) { return std::clamp(setup.scheduleCount, 0, kMaxScheduleEntries); }

// The table is stored by field first and row second, so one row is gathered across the arrays. The
// result is a copy that stays valid when rows move.
ScheduleRow RowAt(const MonitorSetup& setup, int index) {
  ScheduleRow row;
  for (std::size_t f = 0; f < row.size(); ++f) row[f] = setup.schedule[f][index];
  return row;
}

// All fields must match. For identical rows the first index is returned, and -1 when there is
// none.
int FindRow(const MonitorSetup& setup, const ScheduleRow& row) {
  for (int i = 0; i < ScheduleCount(setup); ++i)
    if (RowAt(setup, i) == row) return i;
  return -1;
}

// `index` must be a valid row, which also makes the count at least 1. With 3 rows and index 1, row
// 2 moves to 1, slot 2 is cleared and the count becomes 2.
void RemoveRow(MonitorSetup& setup, int index) {
  const int count = ScheduleCount(setup);
  for (auto& field : setup.schedule) {
    for (int i = index; i + 1 < count; ++i) field[i] = field[i + 1];
    field[count - 1].clear();
  }
  setup.scheduleCount = count - 1;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Ends the flag on every way out.
class FlagScope {
 public:
  // The destructor writes false, not the earlier value, so two scopes on the same flag must not be
  // nested. The flag must outlive the scope.
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

bool ScheduleEntryDue(const std::string& timeText, const std::tm& now) {
  if (monitor::IsScheduleDue(timeText, now)) return true;
  long long moment = 0;
  // An overdue date also counts: an entry for 01-03-2025 08:00 is still due on 03-03-2025 at
  // 09:30.
  return EveryNDaysMoment(timeText, moment) && moment <= WallSeconds(now);
}

std::string NextEveryNDaysAfter(const std::string& timeText, const std::tm& now) {
  long long moment = 0;
  // Without a character at the count's position there is no n to step by, so the text is left
  // alone.
  if (!EveryNDaysMoment(timeText, moment) || timeText.size() <= kNDaysCount) return timeText;
  const long long step = EveryNDaysCount(timeText) * kDaySeconds;
  const long long current = WallSeconds(now);
  long long next = moment + step;
  // Jumps over all missed dates at once. With a date of day 1 at 08:00, n = 3 and now day 9 at
  // 10:00, next is day 4; the gap of 5 days 2 hours holds one whole step, plus one makes two,
  // giving day 10 at 08:00. If next equals now, one more step is added, so the result is strictly
  // later.
  if (next <= current) next += ((current - next) / step + 1) * step;
  const std::time_t nextTime = static_cast<std::time_t>(next);
  std::tm t{};
  // gmtime_r undoes timegm; a local conversion here would shift the clock time by the zone's
  // offset.
  gmtime_r(&nextTime, &t);
  // Everything from the count onward is copied as it stood, so n keeps its spelling, such as "05".
  return std::string(kEveryNDaysWords) + OneOffText(t) + " " + timeText.substr(kNDaysCount);
}

std::string ScheduledJobMailText(const std::tm& now, const std::string& jobFile, const std::string& printer) {
  // Month comes first and the year has two digits: 4 March 2025 08:05:09 gives "03/04/25
  // 08:05:09".
  return Format("Date/Time: %.2d/%.2d/%.2d %.2d:%.2d:%.2d", now.tm_mon + 1, now.tm_mday, (now.tm_year + 1900) % 100,
                now.tm_hour, now.tm_min, now.tm_sec) +
         "\r\nStatus: Scheduled Job Finished\r\nJob Filename: " + jobFile + "\r\nPrinter Name: " + printer;
}

// ---------------------------------------------------------------- the tick

std::vector<SchedulerTick::Due> SchedulerTick::DueEntries(const std::tm& now) const {
  std::vector<Due> due;
  MonitorSetup& setup = host_.Setup();
  // This text serves the trace only; whether a row is due is decided by ScheduleEntryDue.
  const std::string everyDay = Format("Other Every Day %.2d:%.2d", now.tm_hour, now.tm_min, 0, 0, 0, 0);
  for (int i = 0; i < ScheduleCount(setup); ++i) {
    if (ScheduleEntryDue(setup.schedule[monitor::kSchedTime][i], now)) {
      if (host_.TraceOn()) host_.Trace("*** matched CurOther: " + everyDay + "\r\n");
      // The minute is kept with the row, because a row put off during a monitor pass runs later
      // but moves on from the minute in which it was due.
      due.push_back(Due{RowAt(setup, i), now});
    } else if (host_.TraceOn()) {
      host_.Trace("didn't match time - CurOther: " + everyDay + "\r\n");
    }
  }
  return due;
}

// Row and minute together form the key. Several ticks in one minute note a row once, while the
// same row due in two different minutes is kept twice.
void SchedulerTick::AddUnlessNoted(std::vector<Due>& list, const Due& due) const {
  for (const Due& noted : list)
    if (noted.entry == due.entry && SameMinute(noted.when, due.when)) return;
  list.push_back(due);
}

// The checks come in a fixed order: nested tick, monitor pass, reload, then work. The reload wish
// is cleared by asking for it, so asking during a monitor pass would lose it.
void SchedulerTick::Tick() {
  // Timer 3 is stopped while entries run; a tick that still arrives (the
  // scheduler editor may start the timer meanwhile) must not start them again.
  if (ticking_) return;
  host_.ForgetCommandLineProfiling();
  if (host_.MonitorPassRunning()) {
    // The monitor pass owns the list: the entries due now run at the next
    // tick, and a waiting reload waits for it too.
    for (const Due& due : DueEntries(host_.Now())) AddUnlessNoted(deferred_, due);
    TraceLine("Scheduler: a monitor pass is running, " + std::to_string(deferred_.size()) +
              " entries wait for the next tick\r\n");
    return;
  }
  if (host_.TakeReloadPending()) {
    // This path leaves deferred_ untouched, so rows noted earlier are still waiting for a
    // following tick.
    host_.KillSchedulerTimer();
    host_.Init2();
    return;
  }
  host_.SetScheduledMoveTo("");
  // One clock reading serves the whole tick, so rows are judged against the same minute however
  // long the jobs take.
  const std::tm now = host_.Now();
  std::vector<Due> work;
  // The swap empties deferred_ and takes its rows first; a row noted in this same minute and found
  // due again is then added only once.
  work.swap(deferred_);
  for (const Due& due : DueEntries(now)) AddUnlessNoted(work, due);
  // Leaves before the timer is stopped, so an idle tick needs no restart.
  if (work.empty()) return;

  FlagScope ticking(ticking_);
  host_.KillSchedulerTimer();
  bool recurringRanThisMinute = false;
  for (const Due& due : work) {
    // RunEntry must stand first in the condition, or the short circuit would skip jobs. A
    // recurring row put off from 08:00 and run at 08:03 needs no waiting, since its own minute is
    // over.
    if (RunEntry(due) && monitor::IsRecurringSchedule(due.entry[monitor::kSchedTime]) && SameMinute(due.when, now))
      recurringRanThisMinute = true;
  }
  // A recurring entry is due for the whole of its minute: the next tick
  // must come after it.
  if (recurringRanThisMinute)
    while (SameMinute(host_.Now(), now)) host_.PauseForClock();
  // Both states are asked after the jobs, because messages handled meanwhile may have switched the
  // scheduler off.
  if (!host_.ConfigOnly() && host_.SchedulerActive()) host_.StartSchedulerTimer();
}

bool SchedulerTick::RunEntry(const Due& due) {
  MonitorSetup& setup = host_.Setup();
  // The entries that ran before this one, or the editor while they ran, may
  // have moved it.
  const int index = FindRow(setup, due.entry);
  // Besides an edit, this catches an overdue "Every n Days" row noted in two minutes: the first
  // run changes its date text, so the second copy matches nothing and is skipped.
  if (index < 0) {
    TraceLine("Scheduler: the entry \"" + due.entry[monitor::kSchedTime] + "\" is no longer in the schedule\r\n");
    return false;
  }
  // Refers to the copy in `due`, so the text stays the same when the stored row is rewritten or
  // removed below.
  const std::string& time = due.entry[monitor::kSchedTime];
  if (time.compare(0, kEveryNDaysWords.size(), kEveryNDaysWords) == 0) {
    setup.schedule[monitor::kSchedTime][index] = NextEveryNDaysAfter(time, due.when);
    TraceLine("*** mon.g_textTime[a]: " + setup.schedule[monitor::kSchedTime][index] + "\r\n");
  } else if (monitor::IsDatedSchedule(time)) {
    // Later rows move up by one here; the remaining work finds them again through FindRow.
    RemoveRow(setup, index);
  } else {
    TraceLine("*** mon.g_textTime[a]: " + time + "\r\n");
  }
  host_.SaveSetupIni();

  // Stays set until the function returns, also after an exception, and is what ScheduledJobRunning
  // reports.
  FlagScope running(jobRunning_);
  // An exception from one job ends that job only. Uncaught, it would leave Tick with the remaining
  // rows not run and the timer stopped.
  try {
    RunJob(due.entry);
  } catch (const std::exception& e) {
    const std::string text = "Scheduled job " + due.entry[monitor::kSchedJobFile] + " ended by an error: " + e.what();
    TraceLine(text + "\r\n");
    std::cerr << text << '\n';
  }
  // Done after failures too, so the folder does not carry over to lists filled later.
  host_.SetScheduledMoveTo("");
  // True means that the row was found and its job tried, even if the job failed; a recurring row
  // must still wait out its minute.
  return true;
}

void SchedulerTick::RunJob(const ScheduleRow& e) {
  using namespace monitor;
  // A job file that someone else could have written would print whatever
  // they name with this user's rights: the entry fails instead.
  std::string refused;
  // Checked before the list is cleared, so a refused entry leaves list and printer as they were.
  // An entry without a job file scans a folder instead and skips this test.
  if (!e[kSchedJobFile].empty() && !host_.JobFileMayRun(e[kSchedJobFile], &refused)) {
    const std::string text = "Scheduled job " + e[kSchedJobFile] + " was not run: " + refused;
    TraceLine(text + "\r\n");
    host_.WriteAppLog(text);
    host_.SetStatusText(text);
    return;
  }
  host_.ClearList();
  if (!e[kSchedMoveDir].empty()) host_.SetScheduledMoveTo(e[kSchedMoveDir]);
  const std::string& job = e[kSchedJobFile];
  if (!job.empty()) {
    // Compares the last four letters in any case, so "weekly.JOBX" matches. The length test keeps
    // the start position from wrapping below zero.
    if (job.size() >= 4 && Lower(job.substr(job.size() - 4)) == "jobx") {
      host_.LoadJobxFile(job);
    } else {
      const std::string& jobPath = e[kSchedJobPath];
      // The placeholder kOptionalJobPath means that no path was given and is passed on as an empty
      // one.
      host_.LoadJobFile(job, jobPath == kOptionalJobPath ? std::string() : jobPath);
    }
  } else if (!e[kSchedScanDir].empty()) {
    host_.ScanFolder(e[kSchedScanDir]);
    host_.SetStatusText("");
  }
  // Printer, settings and balancing must all be in place before ManualPrint starts.
  host_.DPSetDefaultPrinter(e[kSchedPrinter]);
  if (!e[kSchedPrs].empty()) host_.LoadPrinterSettings(e[kSchedPrs]);
  if (e[kSchedBalancing] == "1" && !e[kSchedBalanced].empty()) host_.SetBalancedPrintersAllRows(e[kSchedBalanced]);
  // The run ends by restoring the default printer: the report names the
  // printer the entry printed on.
  const std::string printer = host_.PrinterName();
  host_.SetStatusText("Printer set to: " + printer);
  host_.ManualPrint();

  std::string attachment;
  if (host_.ReportsWanted()) {
    // One reading names both files, so they share a stem such as "Print Job 2025-03-04 080509".
    const std::tm t = host_.Now();
    const std::string base = host_.ReportFolder() + "/Print Job " +
                             Format("%.4d-%.2d-%.2d %.2d%.2d%.2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                    t.tm_hour, t.tm_min, t.tm_sec);
    host_.WriteRunReport(base + ".txt", printer);
    host_.WriteRunReport(base + ".csv", printer);
    // Both files are requested either way; the option only picks which one the mail carries.
    // Without reports the mail goes out with an empty attachment name.
    attachment = host_.AttachTextReport() ? base + ".txt" : base + ".csv";
  }
  host_.SendNotificationMail(1, ScheduledJobMailText(host_.Now(), job, e[kSchedPrinter]), attachment);
}

// ---------------------------------------------------------------- the window's host

namespace {

// Connects the tick to the window. A service pointer may be null: the actions then report a
// missing part and return, and the job goes on.
class WindowSchedulerTickHost final : public SchedulerTickHost {
 public:
  explicit WindowSchedulerTickHost(MainDialog& window) : d_(window) {}

  std::tm Now() override { return d_.Timers().localNow(); }
  void PauseForClock() override {
    // Handling messages keeps the window alive during the wait. A timer tick delivered here is
    // turned away by ticking_.
    ui::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  bool SchedulerActive() override { return d_.m_bSchedulerActive != 0; }
  bool ConfigOnly() override { return g_ConfigOnlyMode != 0; }
  bool MonitorPassRunning() override {
    WindowMonitorTick* monitor = d_.MonitorTickOfWindow();
    // A window without a monitor tick counts as having no pass running.
    return monitor && monitor->tick.PassRunning();
  }
  bool TakeReloadPending() override {
    bool& pending = d_.Timers().State().reloadPending;
    if (!pending) return false;
    pending = false;
    return true;
  }
  void Init2() override { d_.LoopHost().Init2(); }
  void KillSchedulerTimer() override { d_.KillTimer(timer_id::kScheduler); }
  void StartSchedulerTimer() override { d_.SetTimer(timer_id::kScheduler, kSchedulerPeriodMs); }
  void ForgetCommandLineProfiling() override { d_.m_strCommandLineProfiling.clear(); }
  bool TraceOn() override { return SupportTraceOn(); }
  void Trace(const std::string& line) override { SupportTrace(line); }

  MonitorSetup& Setup() override { return d_.m_MonitorSetup; }
  void SaveSetupIni() override {
    if (d_.m_pMonitorServices) d_.m_pMonitorServices->SaveSetupIni();
    else Missing("SaveSetupIni");
  }

  void ClearList() override {
    d_.m_pFileList->DeleteAllItems();
    d_.m_nTotalItems = d_.m_pFileList->GetItemCount();
    d_.RefreshControls();
  }
  void SetScheduledMoveTo(const std::string& folder) override {
    // Flag and text change together; an empty folder switches the flag off.
    d_.m_bScheduledMoveTo = !folder.empty();
    d_.m_strScheduledMoveTo = folder;
  }
  void LoadJobxFile(const std::string& path) override {
    if (auto* list = d_.m_pFileListServices.get()) list->LoadJobxFile(path);
    else Missing("LoadJobxFile");
  }
  bool JobFileMayRun(const std::string& path, std::string* why) override {
    // A job fetched from the web is downloaded into this user's own folder.
    const std::string lower = Lower(path.starts_with("DL;") ? path.substr(3) : path);
    if (lower.starts_with("http://") || lower.starts_with("https://")) return true;
    return FileAndFolderOursAlone(path, why);
  }
  void WriteAppLog(const std::string& text) override { d_.m_LogWriters.WriteAppLog(text); }
  void LoadJobFile(const std::string& path, const std::string& jobPath) override {
    if (auto* list = d_.m_pFileListServices.get()) list->LoadJobFile(path, jobPath);
    else Missing("LoadJobFile");
  }
  void ScanFolder(const std::string& folder) override {
    auto* list = d_.m_pFileListServices.get();
    if (!list) return Missing("DoScanDir");
    // The named object lives to the end of the function and so spans the scan.
    ScanWindowScope window(d_, folder, d_.m_GeneralSetup.noPdfPages != 0);
    list->DoScanDir(folder, "", 0, 0, 0);
  }
  void DPSetDefaultPrinter(const std::string& printer) override {
    if (auto* engine = d_.m_pPrintEngineServices.get()) engine->DPSetDefaultPrinter(printer);
    else Missing("DPSetDefaultPrinter");
  }
  void LoadPrinterSettings(const std::string& prsPath) override {
    if (auto* printers = d_.m_pPrinterServices.get()) {
      // A nonzero result is traced only, and the entry still prints.
      if (int error = printers->LoadPrinterSettings(prsPath))
        TraceLine("Scheduler: printer settings " + prsPath + " not loaded (" + std::to_string(error) + ")");
    } else {
      Missing("LoadPrinterSettings");
    }
  }
  void SetBalancedPrintersAllRows(const std::string& balancedPrinters) override {
    if (auto* engine = d_.m_pPrintEngineServices.get()) engine->SetBalancedPrintersAllRows(balancedPrinters);
    else Missing("SetBalancedPrintersAllRows");
  }
  std::string PrinterName() override {
    return d_.m_pPrinterServices ? d_.m_pPrinterServices->GetPrinterName() : std::string();
  }
  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  void ManualPrint() override {
    if (auto* engine = d_.m_pPrintEngineServices.get()) engine->ManualPrint();
    else Missing("ManualPrint");
  }
  bool ReportsWanted() override { return d_.m_GeneralSetup.generateReports != 0 || EmailOptions().jobAttach != 0; }
  bool AttachTextReport() override { return EmailOptions().jobAttachType != 0; }
  void WriteRunReport(const std::string& fileName, const std::string& printer) override {
    RunReport report = WindowRunReport(d_);
    report.printer = printer;
    if (report.rows.empty()) {
      TraceLine("Scheduler: no report " + fileName + ": the list is empty");
      return;
    }
    const WriteResult written = WriteRunReportFile(fileName, report, false);
    if (written) TraceLine("Scheduler: report " + fileName + " written, printer " + printer);
    else TraceLine("Scheduler: report " + fileName + " not written: " + written.error);
  }
  std::string ReportFolder() override {
    std::string folder = SettingsFile("Reports");
    std::error_code ec;
    // The error_code form does not throw; if the folder can't be made, its name is returned all
    // the same.
    std::filesystem::create_directories(folder, ec);
    return folder;
  }
  void SendNotificationMail(int event, const std::string& text, const std::string& attachment) override {
    SendWindowNotificationMail(d_, event, text, attachment);
  }

 private:
  // Loads the options anew at each call and keeps no copy in this object.
  EmailSetup EmailOptions() {
    EmailSetup setup;
    monitor::LoadEmailSetupIni(setup);
    return setup;
  }
  // Adds the line end itself, unlike SchedulerTick::TraceLine, whose callers supply it.
  void TraceLine(const std::string& line) {
    if (SupportTraceOn()) SupportTrace(line + "\r\n");
  }
  static void Missing(const char* what) { ReportMissingPart("Scheduler", what); }

  MainDialog& d_;
};

}  // namespace

// `host` must be declared before `tick`, which keeps a reference to it; members are built in that
// order.
struct WindowSchedulerTick {
  explicit WindowSchedulerTick(MainDialog& window) : host(window), tick(host) {}
  WindowSchedulerTickHost host;
  SchedulerTick tick;
};

std::shared_ptr<WindowSchedulerTick> InstallSchedulerTick(MainDialog& window) {
  auto installed = std::make_shared<WindowSchedulerTick>(window);
  // The hook holds a plain pointer into the shared object, so the returned pointer must be kept
  // for as long as the hook can be called.
  window.LoopHost().hooks.schedulerTick = [tick = &installed->tick] { tick->Tick(); };
  return installed;
}

bool ScheduledJobRunning(MainDialog& window) {
  WindowSchedulerTick* scheduler = window.SchedulerTickOfWindow();
  return scheduler && scheduler->tick.JobRunning();
}

}  // namespace tkr
