// The main loop: every timer id does its work, in the order the handler
// tests them, against fake subsystems; the run-end estimate; the poll
// schedule of the hand-over; timers that never keep a processor busy.
#include <gtest/gtest.h>
#include <time.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <filesystem>

#include "core/mode_flags.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "logs/debug_trace.h"
#include "settings/settings_folder.h"
#include "platform/ui/message_box.h"
#include "tests/app/fake_main_loop.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
using namespace tkr::timer_id;

namespace {

std::tm At(int hour, int minute) {
  std::tm tm{};
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return tm;
}

class MainLoop : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    g_RegistryFileHandover = 0;
    g_bStop = false;
    dispatch_.localNow = [] { return At(22, 0); };
  }
  void TearDown() override {
    StopDebugTrace();
    ui::SetResponder({});
    g_SettingsPath.clear();
    g_RegistryFileHandover = 0;
    g_bStop = false;
  }
  std::vector<std::string> Tick(unsigned id) {
    fake_.calls.clear();
    dispatch_.OnTimer(id);
    return fake_.calls;
  }

  test::FakeWindow window_;
  test::FakeSubsystems fake_;
  TimerDispatch dispatch_{fake_, window_.View()};
};

using Calls = std::vector<std::string>;

TEST_F(MainLoop, EveryTimerDoesItsWorkInTheHandlersOrder) {
  // A window in the middle of a monitored print run of a Word document.
  window_.currentFile = "/in/a.doc";
  window_.currentExt = "doc";
  window_.rowsToPrint = 100;
  window_.rowsDone = 4;
  window_.monitor.monitor = 1;
  fake_.migrate = true;
  fake_.colorSplitPage = 7;
  fake_.closeApp = 0;  // the word processor is not hung
  fake_.jobsFound = 0;
  fake_.printWindows = 5;
  fake_.saveDialog = 5;
  g_RegistryFileHandover = 1;
  test::WriteFile(env().Settings() + "debugstart.txt", "");
  ui::SetResponder([this](const ui::MessageRequest& r) {
    fake_.Note("message [" + r.caption + "] " + r.text);
    return ui::Answer::Yes;
  });

  struct Case {
    unsigned id;
    Calls work;
    bool runningAfter;
  };
  const std::vector<Case> cases = {
      {488,
       {"AskFirstTimeMigration",
        "message [Migrate/Copy Settings Files] Do you want to migrate/copy all settings from Tarnwick Pro to "
        "Rovadididi?",
        "OnMigrateOptions"},
       false},
      {911, {"applog Debug start found", "StartDebugTrace"}, true},
      {999, {"CloseHungWordProcessor"}, false},
      {869, {"ColorSplitProcessingStatus", "status PDF Processing Page: 7"}, true},
      {100, {"UpdateStatusBar"}, true},
      {5952, {}, true},
      {5951, {"statusbar DPM:40  ETA:22:02"}, true},
      {777, {"WebLogHeartBeat"}, true},
      {888, {"status Running as a service"}, true},
      {8, {"ListJobsForPrinter -1 rawq /in/a.doc 1"}, false},
      {1, {"SplashScreen"}, false},
      {599, {"AnswerConfirmSaveAs"}, true},
      {2, {"MonitorTick"}, true},
      {312, {"OnReportTimer"}, true},
      {3, {"SchedulerTick"}, true},
      {4, {"GetPrintWindows 4", "CheckForIEError /in/a.doc"}, false},
      {44, {"DoCheckForWindow44 44"}, false},
      {58, {"CloseOfficePasswordPrompt"}, true},
      {34, {"AnswerKnownDialogs", "AnswerFontSubstitutionDialog"}, true},
      {8080, {"ReadRegistryFiles"}, true},
  };
  // The cases follow the handler's order (911 is tested twice inside one tick).
  std::vector<unsigned> order;
  for (unsigned id : kTimerTestOrder)
    if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
  ASSERT_EQ(order.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(cases[i].id, order[i]);
    dispatch_.SetTimer(cases[i].id, 60000);
  }

  Calls all, expected;
  for (const auto& c : cases) {
    Calls work = Tick(c.id);
    EXPECT_EQ(work, c.work) << "timer " << c.id;
    EXPECT_EQ(dispatch_.TimerRunning(c.id), c.runningAfter) << "timer " << c.id;
    all.insert(all.end(), work.begin(), work.end());
    expected.insert(expected.end(), c.work.begin(), c.work.end());
  }
  EXPECT_EQ(all, expected);

  // What the ticks left in the window.
  MainLoopState& s = dispatch_.State();
  EXPECT_TRUE(s.fifteenMinuteDebug);
  EXPECT_EQ(s.fifteenMinuteTicks, 1);  // the tick that found the switch file also counts
  EXPECT_FALSE(std::filesystem::exists(env().Settings() + "debugstart.txt"));
  EXPECT_EQ(s.processingPage, "PDF Processing Page: 7");
  EXPECT_EQ(window_.monitorSeconds, 1);
  EXPECT_EQ(s.rowsLastSixSeconds, 4);
  EXPECT_EQ(window_.rowsDoneMark, 4);
  EXPECT_EQ(s.eta, "22:02");
  EXPECT_TRUE(window_.spoolConfirmed);
  EXPECT_EQ(window_.windowCheckResult, 5);
  EXPECT_EQ(dispatch_.TimerPeriod(kReport), kReportPeriodMs);   // restarted after its work
  EXPECT_EQ(dispatch_.TimerPeriod(kHandover), 200);             // set again while "-f" holds
}

TEST_F(MainLoop, IdsOutsideTheTableDoNothing) {
  EXPECT_EQ(Tick(5), Calls{});
  EXPECT_EQ(Tick(12345), Calls{});
}

TEST_F(MainLoop, TheFifteenMinuteTraceRunsThirtyTicksAfterTheSwitchFile) {
  fake_.realTrace = true;
  EXPECT_EQ(Tick(kFifteenMinuteDebug), Calls{});  // no switch file: nothing
  EXPECT_FALSE(DebugTraceOn());

  test::WriteFile(env().Settings() + "debugstart.txt", "any content");
  Tick(kFifteenMinuteDebug);
  ASSERT_TRUE(DebugTraceOn());
  EXPECT_FALSE(std::filesystem::exists(env().Settings() + "debugstart.txt"));
  for (int i = 2; i <= 30; ++i) Tick(kFifteenMinuteDebug);
  EXPECT_TRUE(DebugTraceOn());
  EXPECT_EQ(dispatch_.State().fifteenMinuteTicks, 30);
  Tick(kFifteenMinuteDebug);  // the 31st count ends it
  EXPECT_FALSE(DebugTraceOn());
  EXPECT_FALSE(dispatch_.State().fifteenMinuteDebug);

  std::string trace = test::ReadFile(env().Settings() + "debug.txt");
  EXPECT_EQ(trace.rfind("Started Application version: 9.07\r\n", 0), 0u);
  EXPECT_NE(trace.find("******* Debug started for 15 mins\r\n15 minute debug 30 second count: 1\r\n"),
            std::string::npos);
  EXPECT_NE(trace.find("15 minute debug 30 second count: 30\r\n15 minute debug finished\r\nClosing Application\r\n"),
            std::string::npos);
  EXPECT_EQ(trace.find("count: 31"), std::string::npos);
  EXPECT_EQ(trace.substr(trace.size() - 21), "Closing Application\r\n");
}

TEST_F(MainLoop, TheReloadMarkerWaitsForAQuietTick) {
  struct Case {
    const char* name;
    bool marker;
    int monitor;
    int scheduler;
    Calls work;
    bool stillRunning;
    bool pending;
  };
  const std::vector<Case> cases = {
      {"no marker", false, 0, 0, {"status Running as a service"}, true, false},
      {"quiet", true, 0, 0, {"applog Reload found", "Init2"}, false, false},
      {"monitoring", true, 1, 0, {"applog Reload found", "status Running as a service"}, false, true},
      {"scheduler", true, 0, 1, {"applog Reload found", "status Running as a service"}, false, true},
  };
  for (const auto& c : cases) {
    dispatch_.SetTimer(kReloadMarker, 30000);
    dispatch_.State().reloadPending = false;
    window_.monitor.monitor = c.monitor;
    window_.schedulerActive = c.scheduler;
    if (c.marker) test::WriteFile(env().Settings() + "reload", "");
    EXPECT_EQ(Tick(kReloadMarker), c.work) << c.name;
    EXPECT_EQ(dispatch_.TimerRunning(kReloadMarker), c.stillRunning) << c.name;
    EXPECT_EQ(dispatch_.State().reloadPending, c.pending) << c.name;
    EXPECT_FALSE(std::filesystem::exists(env().Settings() + "reload")) << c.name;
  }
}

TEST_F(MainLoop, TicksThatFindNothingToDo) {
  // Rate estimate without a finished document: the last estimate stays shown.
  dispatch_.State().eta = "21:30";
  dispatch_.State().rowsLastSixSeconds = 0;
  EXPECT_EQ(Tick(kRateEstimate), Calls{});
  EXPECT_EQ(dispatch_.State().eta, "21:30");

  // Spooler check that does not see the job yet: asks again at the next tick.
  dispatch_.SetTimer(kSpoolConfirm, 10);
  fake_.jobsFound = -1;
  Tick(kSpoolConfirm);
  EXPECT_TRUE(dispatch_.TimerRunning(kSpoolConfirm));
  EXPECT_FALSE(window_.spoolConfirmed);

  // Print-window check after the print step: stops without looking.
  dispatch_.SetTimer(kPrintWindowCheck, 200);
  window_.printStepDone = true;
  EXPECT_EQ(Tick(kPrintWindowCheck), Calls{});
  EXPECT_FALSE(dispatch_.TimerRunning(kPrintWindowCheck));

  // Save-dialog check with the stop request set: no work, the timer goes on.
  dispatch_.SetTimer(kSaveDialog, 200);
  g_bStop = true;
  EXPECT_EQ(Tick(kSaveDialog), Calls{});
  EXPECT_TRUE(dispatch_.TimerRunning(kSaveDialog));

  // No colour-split library: nothing shown.
  fake_.colorSplitPage.reset();
  EXPECT_EQ(Tick(kColorSplit), Calls{"ColorSplitProcessingStatus"});

  // Countdown with monitoring off: counts, shows nothing.
  window_.monitor.monitor = 0;
  EXPECT_EQ(Tick(kMonitorCountdown), Calls{});
  EXPECT_EQ(window_.monitorSeconds, 1);

  // No first-start question to ask: the timer stops all the same.
  dispatch_.SetTimer(kMigrationQuestion, 500);
  EXPECT_EQ(Tick(kMigrationQuestion), Calls{"AskFirstTimeMigration"});
  EXPECT_FALSE(dispatch_.TimerRunning(kMigrationQuestion));
}

TEST_F(MainLoop, TheMigrationQuestionAnsweredNoMigratesNothing) {
  fake_.migrate = true;
  ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::No; });
  EXPECT_EQ(Tick(kMigrationQuestion), Calls{"AskFirstTimeMigration"});
}

TEST_F(MainLoop, EndEstimateCountsTheDocumentsLeftAndWrapsAtMidnight) {
  struct Case {
    int lastSix, rowsToPrint, copies, repeats, copyNumber, rowsDone;
    std::tm now;
    int rate, minutes;
    const char* eta;
  };
  const std::vector<Case> cases = {
      // 1800 documents left at 10 a minute from 22:00: 180 minutes, one in the morning.
      {1, 1800, 1, 1, 1, 0, At(22, 0), 10, 180, "01:00"},
      {1, 1810, 1, 1, 1, 10, At(22, 0), 10, 180, "01:00"},
      // The documents left, not the whole run: 60 of 100 at 10 a minute.
      {1, 100, 1, 1, 1, 40, At(10, 0), 10, 6, "10:06"},
      // Second copy of the list: 10 of its 50 done, 40 left.
      {1, 50, 2, 1, 2, 10, At(10, 0), 10, 4, "10:04"},
      // Every row printed three times in a row.
      {3, 10, 1, 3, 1, 0, At(10, 0), 30, 1, "10:01"},
      {1, 10, 1, 1, 1, 0, At(23, 59), 10, 1, "00:00"},
      {2, 900, 1, 1, 1, 0, At(23, 30), 20, 45, "00:15"},
      // More than a day away.
      {1, 28850, 1, 1, 1, 0, At(0, 0), 10, 2885, "00:05"},
      // Everything done: the end is now.
      {1, 10, 1, 1, 1, 12, At(8, 7), 10, 0, "08:07"},
      // Settings below 1 count as 1.
      {1, 100, 0, 0, 0, 40, At(10, 0), 10, 6, "10:06"},
  };
  for (const auto& c : cases) {
    auto e = EstimateEnd(c.lastSix, c.rowsToPrint, c.copies, c.repeats, c.copyNumber, c.rowsDone, c.now);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->rate, c.rate) << c.eta;
    EXPECT_EQ(e->minutes, c.minutes) << c.eta;
    EXPECT_EQ(e->eta, c.eta) << c.rowsToPrint << " rows from " << c.now.tm_hour << ":" << c.now.tm_min;
  }
  EXPECT_FALSE(EstimateEnd(0, 100, 1, 1, 1, 0, At(10, 0)).has_value());
  EXPECT_FALSE(EstimateEnd(-3, 100, 1, 1, 1, 0, At(10, 0)).has_value());
}

TEST_F(MainLoop, RateTicksShowTheEstimateInTheStatusBar) {
  window_.rowsToPrint = 1801;
  window_.general.printCopies = 1;
  window_.general.printCopiesRepeat = 1;
  window_.rowsDone = 1;
  Tick(kRateSample);
  EXPECT_EQ(Tick(kRateEstimate), Calls{"statusbar DPM:10  ETA:01:00"});
  // Between two samples the count of a new copy of the list starts again.
  window_.rowsDone = 0;
  Tick(kRateSample);
  EXPECT_EQ(dispatch_.State().rowsLastSixSeconds, -1);
  EXPECT_EQ(Tick(kRateEstimate), Calls{});
}

TEST_F(MainLoop, HandOverPollSlowsDownWhenNothingArrives) {
  g_RegistryFileHandover = 1;
  dispatch_.StartHandoverPoll();
  EXPECT_EQ(dispatch_.TimerPeriod(kHandover), 200);
  struct Step {
    int polls;
    int taken;
    int period;
  };
  const std::vector<Step> steps = {
      {50, 0, 200},  {1, 0, 200},    {49, 0, 200}, {1, 0, 500},     {149, 0, 500}, {1, 0, 1000},
      {749, 0, 1000}, {1, 0, 2000},  {5, 0, 2000}, {1, 1, 100},     {1, 99999, 100}, {51, 0, 200},
  };
  int total = 0;
  for (const auto& s : steps) {
    fake_.registryFiles = s.taken;
    for (int i = 0; i < s.polls; ++i) Tick(kHandover);
    total += s.polls;
    EXPECT_EQ(dispatch_.TimerPeriod(kHandover), s.period) << "after poll " << total;
  }
  // The interpreter cleared "-f": the poll ends at its next tick.
  g_RegistryFileHandover = 0;
  Tick(kHandover);
  EXPECT_FALSE(dispatch_.TimerRunning(kHandover));
}

TEST_F(MainLoop, TimerPeriodsAreBoundedAndTheMonitorIntervalHasAFloor) {
  dispatch_.SetTimer(kSpoolConfirm, 0);
  EXPECT_EQ(dispatch_.TimerPeriod(kSpoolConfirm), WindowTimers::kMinimumPeriodMs);
  dispatch_.SetTimer(kWordHang, 100000LL * 60000);  // a huge HANGTIMER
  EXPECT_EQ(dispatch_.TimerPeriod(kWordHang), INT_MAX);
  EXPECT_EQ(TimerDispatch::MonitorPeriodMs(0), 4000);
  EXPECT_EQ(TimerDispatch::MonitorPeriodMs(-5), 4000);
  EXPECT_EQ(TimerDispatch::MonitorPeriodMs(2), 2000);
  EXPECT_EQ(TimerDispatch::MonitorPeriodMs(60), 60000);

  window_.monitorSeconds = 17;
  dispatch_.StartMonitorCountdown(30);
  EXPECT_EQ(window_.monitorSeconds, 0);
  EXPECT_EQ(dispatch_.TimerPeriod(kMonitorCountdown), 1000);
  window_.monitorSeconds = 5;
  dispatch_.StartMonitorCountdown(-1);
  EXPECT_EQ(window_.monitorSeconds, 0);
  EXPECT_FALSE(dispatch_.TimerRunning(kMonitorCountdown));
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST_F(MainLoop, AMonitorIntervalOfZeroDoesNotKeepAProcessorBusy) {
  window_.monitor.monitor = 1;
  window_.monitor.monitorSecs = 0;
  // The monitor timer as every restart sets it, and a timer set to 0 ms.
  dispatch_.StartMonitorTimer(window_.monitor.monitorSecs);
  dispatch_.SetTimer(kKnownDialogs, 0);
  fake_.calls.clear();

  QEventLoop loop;
  QTimer::singleShot(1000, &loop, &QEventLoop::quit);
  double cpuBefore = ProcessCpuSeconds();
  loop.exec();
  double cpu = ProcessCpuSeconds() - cpuBefore;

  EXPECT_LT(cpu, 0.05) << "CPU seconds used in one second of running timers";
  int monitorTicks = 0, dialogTicks = 0;
  for (const auto& c : fake_.calls) {
    if (c == "MonitorTick") ++monitorTicks;
    if (c == "AnswerKnownDialogs") ++dialogTicks;
  }
  EXPECT_EQ(monitorTicks, 0);  // every 4 s
  EXPECT_GT(dialogTicks, 0);
  EXPECT_LE(dialogTicks, 101);  // at most every 10 ms
}

TEST_F(MainLoop, TheWindowsTimersRunOnItsEventLoop) {
  MainDialog dlg;
  int reports = 0;
  dlg.LoopHost().hooks.reportTimer = [&] { ++reports; };
  dlg.SetTimer(kReport, 10);
  QEventLoop loop;
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  loop.exec();
  // The report tick stops its timer for its work and starts it again at 30 minutes.
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(dlg.Timers().TimerPeriod(kReport), kReportPeriodMs);
  dlg.KillTimer(kReport);
  EXPECT_FALSE(dlg.Timers().TimerRunning(kReport));
}

}  // namespace
