// The scheduler tick against a recording host and a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <set>
#include <string>
#include <vector>

#include "app/shell/scheduler_tick.h"
#include "monitor/monitor_services.h"

using namespace tkr;

namespace {

// Checks two layers: functions that decide from a schedule text and a time whether an entry is due
// and what its next date is, and SchedulerTick, which does its work through a host object. The
// host answers questions from plain fields and writes most actions as strings into one list, so a
// test can check their order as well as their number. The tick edits the host's MonitorSetup in
// place, which is how removed or re-dated entries become visible. Time is UTC throughout and moves
// only when a test sets the clock or PauseForClock is called.
std::tm At(int day, int month, int year, int hour, int minute, int second = 0) {
  std::tm t{};
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  // Reading the fields as UTC keeps the results independent of the machine's time zone and
  // daylight saving. The weekday is needed because the Weekly and Monthly forms are matched by day
  // name.
  std::time_t when = timegm(&t);
  gmtime_r(&when, &t);  // fills the weekday
  return t;
}

// Stands in for the window. Most overrides that act add a string to calls, while those that ask
// return a field the test has set. Mails go to a list of their own, so their place among the other
// calls is not checked.
class RecordingSchedulerHost : public SchedulerTickHost {
 public:
  // A Friday at 06:00:00, so "Weekly Friday 06:00", "Other Every Day 06:00" and "Other Every Hour
  // 00" are due without a test setting the clock.
  std::tm clock = At(28, 2, 2025, 6, 0);
  // From 06:00:00 it takes three pauses to leave the minute: 06:00:20, 06:00:40, 06:01:00.
  int pauseSeconds = 20;  // each pause moves the clock on by this much
  bool active = true, monitorRunning = false, reloadPending = false, reports = false, attachText = false;
  MonitorSetup setup;
  std::vector<std::string> calls;
  std::vector<std::string> mails;

  // The schedule is indexed by column first and by row second. The row is the count before it is
  // raised, so the first Add fills row 0; columns not named here are set by the tests directly.
  void Add(const std::string& time, const std::string& job, const std::string& printer = "rawq") {
    const int i = setup.scheduleCount++;
    setup.schedule[monitor::kSchedTime][i] = time;
    setup.schedule[monitor::kSchedJobFile][i] = job;
    setup.schedule[monitor::kSchedPrinter][i] = printer;
  }
  std::string Time(int i) const { return setup.schedule[monitor::kSchedTime][i]; }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  std::tm Now() override { return clock; }
  void PauseForClock() override {
    calls.push_back("Pause");
    // Going through seconds since the epoch carries a pause over into the minute, hour, date and
    // weekday, which adding to tm_sec alone would not do.
    std::time_t t = timegm(&clock) + pauseSeconds;
    gmtime_r(&t, &clock);
  }
  bool SchedulerActive() override { return active; }
  bool ConfigOnly() override { return false; }
  bool MonitorPassRunning() override { return monitorRunning; }
  // Reading the flag also clears it, so one waiting reload is handed out once and the next call
  // returns false.
  bool TakeReloadPending() override {
    bool was = reloadPending;
    reloadPending = false;
    return was;
  }
  void Init2() override { calls.push_back("Init2"); }
  void KillSchedulerTimer() override { calls.push_back("Kill3"); }
  void StartSchedulerTimer() override { calls.push_back("Start3"); }
  void ForgetCommandLineProfiling() override {}
  bool TraceOn() override { return false; }
  void Trace(const std::string&) override {}
  MonitorSetup& Setup() override { return setup; }
  // Records the count and the first row's time as they are at the moment of saving. This shows
  // whether an entry was already removed or given its next date when the setup was written.
  void SaveSetupIni() override { calls.push_back("Save " + std::to_string(setup.scheduleCount) + " " + Time(0)); }
  void ClearList() override { calls.push_back("ClearList"); }
  bool JobFileMayRun(const std::string& path, std::string* why) override {
    if (!refusedJobs.contains(path)) return true;
    *why = "refused";
    return false;
  }
  void WriteAppLog(const std::string& text) override { calls.push_back("AppLog " + text); }
  std::set<std::string> refusedJobs;
  void SetScheduledMoveTo(const std::string& folder) override {
    // An empty folder leaves no trace in calls, so the exact call list of a job without a move
    // folder needs no entry for it.
    if (!folder.empty()) calls.push_back("MoveTo " + folder);
  }
  void LoadJobxFile(const std::string& path) override { calls.push_back("LoadJobx " + path); }
  void LoadJobFile(const std::string& path, const std::string& jobPath) override {
    calls.push_back("LoadJob " + path + " [" + jobPath + "]");
  }
  void ScanFolder(const std::string& folder) override { calls.push_back("Scan " + folder); }
  // Keeps the name as well as recording it, because PrinterName answers from it until ManualPrint
  // puts the default back.
  void DPSetDefaultPrinter(const std::string& printer) override {
    calls.push_back("Default " + printer);
    current = printer;
  }
  void LoadPrinterSettings(const std::string& prs) override { calls.push_back("Prs " + prs); }
  void SetBalancedPrintersAllRows(const std::string& b) override { calls.push_back("Balance " + b); }
  std::string PrinterName() override { return current; }
  std::string current = "the default";  // the printer of the settings in force
  void SetStatusText(const std::string& text) override {
    if (!text.empty()) calls.push_back("Status " + text);
  }
  void ManualPrint() override {
    calls.push_back("ManualPrint");
    // Code that asks PrinterName after the run gets "the default". The "rawq" expected in reports
    // and mail therefore shows that the entry's printer was not looked up at that late point.
    current = "the default";  // a run gives the default printer back at its end
  }
  bool ReportsWanted() override { return reports; }
  bool AttachTextReport() override { return attachText; }
  void WriteRunReport(const std::string& fileName, const std::string& printer) override {
    calls.push_back("Report " + fileName + " " + printer);
  }
  std::string ReportFolder() override { return "/r"; }
  void SendNotificationMail(int event, const std::string& text, const std::string& attachment) override {
    mails.push_back(std::to_string(event) + "|" + text + "|" + attachment);
  }
};

}  // namespace

// ---------------------------------------------------------------- the clock table

TEST(ScheduleClock, EachFormAtAndOffItsMinute) {
  // 28-02-2025 is a Friday, the last of its month; 07-03-2025 is the first
  // Friday of March.
  const std::tm fri0600 = At(28, 2, 2025, 6, 0), fri0601 = At(28, 2, 2025, 6, 1), thu0600 = At(27, 2, 2025, 6, 0),
                firstFri = At(7, 3, 2025, 6, 0), firstFri0601 = At(7, 3, 2025, 6, 1);
  struct Case {
    std::string text;
    std::tm now;
    bool due;
  };
  // The date and time in the text are the next run, followed by the number of days and the time of
  // day. With a stored moment the entry stays due after its minute has passed, unlike the other
  // recurring forms.
  const std::string nDays = "Other Every n Days 28-02-2025 06:00:00 07 06:00";
  // One-off and every-n-days texts are due from their moment onwards; Monthly, Weekly, Every Day
  // and Every Hour only within the matching minute. The overlong and cut-short texts have to come
  // out as not due.
  const std::vector<Case> cases = {
      {"28-02-2025 06:00:00", fri0600, true},
      {"28-02-2025 06:00:00", thu0600, false},
      {"28-02-2025 06:00:00", fri0601, true},  // passed: runs at the next tick
      {"05-03-2024 10:30:00", At(1, 1, 2025, 0, 0), true},
      {"Monthly Friday 06:00", firstFri, true},
      {"Monthly Friday 06:00", fri0600, false},  // a Friday, not the first
      {"Monthly Friday 06:00", firstFri0601, false},
      {"Weekly Friday 06:00", fri0600, true},
      {"Weekly Friday 06:00", fri0601, false},
      {"Weekly Friday 06:00", thu0600, false},
      {"Other Every Day 06:00", fri0600, true},
      {"Other Every Day 06:00", fri0601, false},
      {"Other Every Hour 00", fri0600, true},
      {"Other Every Hour 00", fri0601, false},
      {nDays, fri0600, true},
      {nDays, thu0600, false},
      {nDays, At(3, 3, 2025, 9, 13), true},  // missed while the program was not running
      {"", fri0600, false},
      {"5", fri0600, true},  // read as a one-off long past: runs once and goes
      {std::string(5000, 'x'), fri0600, false},
      {"Other Every n Days " + std::string(5000, '9'), fri0600, false},
      {"Other Every n Days 28-02-2025 06:00", fri0600, false},  // cut short
      {"Monthly", fri0600, false},
  };
  // Only the first 60 characters go into a failure message, since two of the texts run to 5000
  // characters and more.
  for (const Case& c : cases) EXPECT_EQ(ScheduleEntryDue(c.text, c.now), c.due) << c.text.substr(0, 60);
}

TEST(ScheduleClock, WeekdayNamesAreEnglishInAnyLocale) {
  // Copied into a string because a later setlocale call may overwrite the text that the returned
  // pointer refers to.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // The second name is tried only when the first is refused. If both fail, the locale stays as it
  // was and the two checks still run.
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE");
  EXPECT_TRUE(ScheduleEntryDue("Weekly Friday 06:00", At(28, 2, 2025, 6, 0)));
  // The German day name must not match even while the German locale is active, because schedule
  // texts hold English names.
  EXPECT_FALSE(ScheduleEntryDue("Weekly Freitag 06:00", At(28, 2, 2025, 6, 0)));
  // The locale belongs to the whole process, so it is put back before the skip below leaves the
  // test.
  std::setlocale(LC_ALL, old.c_str());
  if (!german) GTEST_SKIP() << "no German locale on this machine; checked in the C locale only";
}

TEST(ScheduleClock, EveryNDaysMovesToTheFirstMomentAfterNow) {
  struct Case {
    std::string text;
    std::tm now;
    std::string next;
  };
  // The next date is strictly later than now: at exactly 28-02-2025 06:00 a 7-day entry goes to
  // 07-03. The missed one steps from 01-01 by sevens through 19-02 and 26-02 to 05-03, the first
  // date after 28-02 09:13.
  const std::vector<Case> cases = {
      {"Other Every n Days 28-02-2025 06:00:00 07 06:00", At(28, 2, 2025, 6, 0),
       "Other Every n Days 07-03-2025 06:00:00 07 06:00"},
      // Missed for nine weeks: one run, then the next date of its rhythm.
      {"Other Every n Days 01-01-2025 06:00:00 07 06:00", At(28, 2, 2025, 9, 13),
       "Other Every n Days 05-03-2025 06:00:00 07 06:00"},
      // n "00" counts as one day.
      {"Other Every n Days 28-02-2025 06:00:00 00 06:00", At(28, 2, 2025, 6, 0),
       "Other Every n Days 01-03-2025 06:00:00 00 06:00"},
      {"Other Every n Days 31-12-2024 23:59:00 01 23:59", At(31, 12, 2024, 23, 59),
       "Other Every n Days 01-01-2025 23:59:00 01 23:59"},
      // No n: nothing to step by, the text stays.
      {"Other Every n Days 28-02-2025 06:00:00", At(28, 2, 2025, 6, 0), "Other Every n Days 28-02-2025 06:00:00"},
      {"Weekly Friday 06:00", At(28, 2, 2025, 6, 0), "Weekly Friday 06:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(NextEveryNDaysAfter(c.text, c.now), c.next) << c.text;
}

// ---------------------------------------------------------------- the tick

TEST(SchedulerTick, AOneOffLongPastRunsAtTheFirstTickAndIsGone) {
  RecordingSchedulerHost host;
  // The 20 seconds show up as 060020 in the report names and as 06:00:20 in the mail.
  host.clock = At(28, 2, 2025, 6, 0, 20);
  // Spaces, quotes and "$(x)" in the path have to reach the load call and the mail unchanged.
  host.Add("05-03-2024 10:30:00", "/jobs/a \"b\" $(x).job");
  // Not due on a Friday. Once the one-off is removed it moves up to row 0, which is why the save
  // records its time.
  host.Add("Weekly Monday 09:00", "/jobs/w.job");
  host.reports = true;
  SchedulerTick tick(host);
  tick.Tick();
  // The whole order matters: the timer is stopped first and started last, and the setup is saved
  // without the one-off before its job is loaded. No Pause appears, because an entry that is gone
  // cannot fall due again in the same minute.
  const std::vector<std::string> expected = {
      "Kill3", "Save 1 Weekly Monday 09:00", "ClearList", "LoadJob /jobs/a \"b\" $(x).job []", "Default rawq",
      "Status Printer set to: rawq", "ManualPrint", "Report /r/Print Job 2025-02-28 060020.txt rawq",
      "Report /r/Print Job 2025-02-28 060020.csv rawq", "Start3"};
  EXPECT_EQ(host.calls, expected);
  ASSERT_EQ(host.mails.size(), 1u);
  // With attachText left false the mail carries the .csv report, not the .txt one.
  EXPECT_EQ(host.mails[0],
            "1|Date/Time: 02/28/25 06:00:20\r\nStatus: Scheduled Job Finished\r\nJob Filename: /jobs/a \"b\" $(x).job"
            "\r\nPrinter Name: rawq|/r/Print Job 2025-02-28 060020.csv");
  EXPECT_EQ(host.setup.scheduleCount, 1);
  host.calls.clear();
  tick.Tick();
  // A tick with nothing due makes no recorded call at all, so it does not even stop and restart
  // the timer.
  EXPECT_TRUE(host.calls.empty());
}

TEST(SchedulerTick, EveryNDaysIsSavedWithItsNextDateBeforeTheJob) {
  RecordingSchedulerHost host;
  host.Add("Other Every n Days 28-02-2025 06:00:00 07 06:00", "/jobs/n.jobx");
  SchedulerTick tick(host);
  tick.Tick();
  // Stops the test here if the list is too short for the indexes read below.
  ASSERT_GE(host.calls.size(), 3u);
  EXPECT_EQ(host.calls[1], "Save 1 Other Every n Days 07-03-2025 06:00:00 07 06:00");
  EXPECT_EQ(host.calls[2], "ClearList");
  EXPECT_EQ(host.Count("LoadJobx /jobs/n.jobx"), 1);
  EXPECT_EQ(host.Count("Pause"), 0);  // not a recurring form: no wait
  // 20 s later in the same minute it is not due any more.
  host.clock = At(28, 2, 2025, 6, 0, 20);
  tick.Tick();
  EXPECT_EQ(host.Count("ManualPrint"), 1);
}

// A job file that another user could have written fails its entry: nothing
// is loaded or printed, no mail goes out, and tkv.log says why; the entries
// after it still run.
TEST(SchedulerTick, ARefusedJobFileFailsItsEntryWithItsReasonInTheAppLog) {
  RecordingSchedulerHost host;
  host.clock = At(28, 2, 2025, 6, 0, 20);
  host.Add("05-03-2024 10:30:00", "/shared/foreign.job");
  host.Add("05-03-2024 10:31:00", "/jobs/own.job");
  host.refusedJobs = {"/shared/foreign.job"};
  SchedulerTick tick(host);
  tick.Tick();
  // The text after the colon is what JobFileMayRun wrote into why.
  EXPECT_EQ(host.Count("AppLog Scheduled job /shared/foreign.job was not run: refused"), 1);
  EXPECT_EQ(host.Count("LoadJob /shared/foreign.job []"), 0);
  EXPECT_EQ(host.Count("LoadJob /jobs/own.job []"), 1);
  EXPECT_EQ(host.Count("ManualPrint"), 1);
  ASSERT_EQ(host.mails.size(), 1u);
  EXPECT_NE(host.mails[0].find("/jobs/own.job"), std::string::npos);
  // The refused one-off is removed like the one that ran, so it is not tried again at the next
  // tick.
  EXPECT_EQ(host.setup.scheduleCount, 0);
}

TEST(SchedulerTick, AMissedEveryNDaysEntryRunsOnce) {
  RecordingSchedulerHost host;
  host.clock = At(3, 3, 2025, 9, 13);
  host.Add("Other Every n Days 28-02-2025 06:00:00 07 06:00", "/jobs/n.job");
  SchedulerTick tick(host);
  // The ticks fall at 09:13:00, 09:13:20 and 09:13:40. Only the first may print, because it moves
  // the stored date to 07-03. The pauses here are the test's own.
  for (int i = 0; i < 3; ++i) {
    tick.Tick();
    host.PauseForClock();
  }
  EXPECT_EQ(host.Count("ManualPrint"), 1);
  EXPECT_EQ(host.Time(0), "Other Every n Days 07-03-2025 06:00:00 07 06:00");
}

TEST(SchedulerTick, EveryEntryDueInAMinuteRunsOnceThenTheMinutePasses) {
  RecordingSchedulerHost host;
  host.Add("Weekly Friday 06:00", "/jobs/1.job", "p1");
  host.Add("Other Every Day 06:00", "/jobs/2.job", "p2");
  // The empty job file makes this entry take its documents from the scan folder set below.
  host.Add("Other Every Hour 00", "", "p3");
  host.setup.schedule[monitor::kSchedScanDir][2] = "/in";
  host.setup.schedule[monitor::kSchedMoveDir][2] = "/done";
  SchedulerTick tick(host);
  tick.Tick();
  EXPECT_EQ(host.Count("ManualPrint"), 3);
  EXPECT_EQ(host.Count("Default p1") + host.Count("Default p2") + host.Count("Default p3"), 3);
  EXPECT_EQ(host.Count("Scan /in"), 1);
  EXPECT_EQ(host.Count("MoveTo /done"), 1);
  // The tick returned only once the clock had left 06:00.
  EXPECT_GE(host.Count("Pause"), 1);
  // Weekly, daily and hourly texts hold no date that could move on, so they would be due again at
  // a second tick within 06:00. Waiting inside the tick until 06:01 prevents that repeat.
  EXPECT_EQ(host.clock.tm_min, 1);
  EXPECT_EQ(host.calls.back(), "Start3");
  tick.Tick();
  EXPECT_EQ(host.Count("ManualPrint"), 3);
  EXPECT_EQ(host.setup.scheduleCount, 3);  // recurring entries stay
}

TEST(SchedulerTick, JobFileScanFolderSettingsAndBalancing) {
  RecordingSchedulerHost host;
  // The upper-case extension still selects the jobx loader.
  host.Add("Other Every Hour 00", "/jobs/a.JOBX");
  host.Add("Other Every Hour 00", "/jobs/b.job");
  // This hint text in the path column counts as no path, so LoadJob is expected with an empty one.
  host.setup.schedule[monitor::kSchedJobPath][1] = "(optional if files don't have full path)";
  host.setup.schedule[monitor::kSchedScanDir][1] = "/ignored";  // the job file wins
  host.setup.schedule[monitor::kSchedPrs][1] = "/s/x.prs";
  // The list of balanced printers is used only with this switch on; the third entry has a list but
  // no switch, and its "p9" must not be applied.
  host.setup.schedule[monitor::kSchedBalancing][1] = "1";
  host.setup.schedule[monitor::kSchedBalanced][1] = "p1;p2";
  host.Add("Other Every Hour 00", "/jobs/c.job");
  host.setup.schedule[monitor::kSchedJobPath][2] = "/base";
  host.setup.schedule[monitor::kSchedBalanced][2] = "p9";  // balancing off
  SchedulerTick tick(host);
  tick.Tick();
  EXPECT_EQ(host.Count("LoadJobx /jobs/a.JOBX"), 1);
  EXPECT_EQ(host.Count("LoadJob /jobs/b.job []"), 1);
  EXPECT_EQ(host.Count("LoadJob /jobs/c.job [/base]"), 1);
  EXPECT_EQ(host.Count("Scan /ignored"), 0);
  EXPECT_EQ(host.Count("Prs /s/x.prs"), 1);
  EXPECT_EQ(host.Count("Balance p1;p2"), 1);
  EXPECT_EQ(host.Count("Balance p9"), 0);
}

TEST(SchedulerTick, DeferralTable) {
  struct Case {
    const char* name;
    bool monitorFirst;  // a monitor pass runs at the first tick
    bool reload;        // a reload waits
    int printsAfterFirst, printsAfterSecond;
    int init2;
  };
  // In the last row the second tick is spent on the reload, so the kept entry prints only at the
  // third, when the clock shows 06:01 and its text is no longer due. Only the deferral can make it
  // run then.
  const std::vector<Case> cases = {
      {"idle", false, false, 1, 1, 0},
      {"monitor running: kept for the next tick", true, false, 0, 1, 0},
      {"reload waits: taken instead of the entries", false, true, 0, 1, 1},
      {"monitor running and reload waits: the reload first, then the kept entry", true, true, 0, 0, 1},
  };
  for (const Case& c : cases) {
    RecordingSchedulerHost host;
    host.Add("Weekly Friday 06:00", "/jobs/w.job");
    host.monitorRunning = c.monitorFirst;
    host.reloadPending = c.reload;
    SchedulerTick tick(host);
    tick.Tick();
    EXPECT_EQ(host.Count("ManualPrint"), c.printsAfterFirst) << c.name;
    EXPECT_EQ(host.Count("Start3"), c.printsAfterFirst) << c.name;  // after a reload, Init2 starts timer 3
    // The monitor pass is over by the next ticks, 20 s apart.
    host.monitorRunning = false;
    // Moves the clock only while it still shows 06:00. A tick that printed has already waited
    // until 06:01, and setting it back would make the entry due again.
    if (host.clock.tm_min == 0) host.clock = At(28, 2, 2025, 6, 0, 40);
    tick.Tick();
    // In the second case the entry is both kept and still due by the clock at 06:00:40, yet it
    // must print once.
    EXPECT_EQ(host.Count("ManualPrint"), c.printsAfterSecond) << c.name;
    if (host.clock.tm_min == 0) host.clock = At(28, 2, 2025, 6, 1, 20);
    tick.Tick();
    EXPECT_EQ(host.Count("ManualPrint"), 1) << c.name;  // once, whatever waited
    EXPECT_EQ(host.Count("Init2"), c.init2) << c.name;
    EXPECT_EQ(tick.Deferred(), 0) << c.name;
  }
}

TEST(SchedulerTick, AnEntryRemovedWhileDeferredDoesNotRun) {
  RecordingSchedulerHost host;
  host.Add("Weekly Friday 06:00", "/jobs/w.job");
  host.monitorRunning = true;
  SchedulerTick tick(host);
  tick.Tick();
  EXPECT_EQ(tick.Deferred(), 1);
  // Only the count says that the row is gone; its text stays in the table and would still be due
  // at 06:00.
  host.setup.scheduleCount = 0;  // the editor removed it meanwhile
  host.monitorRunning = false;
  tick.Tick();
  EXPECT_EQ(host.Count("ManualPrint"), 0);
}

TEST(SchedulerTick, ADamagedCountNeverReadsPastTheSchedule) {
  RecordingSchedulerHost host;
  host.setup.scheduleCount = 100000;
  // The last row the table has. It must still be found and run with the count far too large, and
  // the count then ends one below the limit because the one-off is removed.
  host.setup.schedule[monitor::kSchedTime][kMaxScheduleEntries - 1] = "05-03-2024 10:30:00";
  SchedulerTick tick(host);
  tick.Tick();
  EXPECT_EQ(host.Count("ManualPrint"), 1);
  EXPECT_EQ(host.setup.scheduleCount, kMaxScheduleEntries - 1);
}
