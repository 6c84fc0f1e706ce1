// One monitor pass against a recording host: the steps that end a pass
// early, the limits and orders of what the scan found, the default printer,
// the dual scan, the print run and when the monitor tick is started again.
#include <gtest/gtest.h>

#include "core/mode_flags.h"
#include "monitor/pass/monitor_pass.h"
#include "tests/monitor_pass/recording_pass_host.h"

using namespace tkr;
using namespace tkr::monitor;
using tkr::test::CountLogged;
using tkr::test::Logged;

namespace {

// Each test puts values into the profiles, scripts what the host finds, runs a pass and reads what
// was recorded. Calls land in log_ in the order they were made. Status texts, traces, scan
// requests and list rows are kept apart in host_.
class MonitorPassTest : public ::testing::Test {
 protected:
  // The baseline lets a pass of profile 0 run through to printing: monitoring is on, and folder,
  // printer and order are set. Profile 1 exists, because lastProfile is an index, but it gets no
  // values here; a test that runs it must set its folder and printer.
  void SetUp() override {
    ResetFlags();
    profiles_.Alloc();
    setup_.monitor = 1;
    setup_.monitorSecs = 30;
    setup_.lastProfile = 1;
    Set(ProfileKey::MONITORPATH, "/watch");
    Set(ProfileKey::PRINTER, "P1");
    Set(ProfileKey::SORTON, "No Order");
  }
  // The mode flags are globals, so they are reset after a test as well as before it. Otherwise a
  // g_bStop set in one test would stop the passes of whatever runs next in the same program.
  void TearDown() override { ResetFlags(); }
  static void ResetFlags() {
    g_bStop = false;
    g_ConfigOnlyMode = 0;
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
  }

  void Set(ProfileKey key, const std::string& value, int profile = 0) { profiles_.Set(profile, key, value); }
  // Each call builds a new MonitorPass, so what one pass remembers for the next has to live in
  // state_, the profiles or the host.
  void Pass(int profile = 0) { MonitorPass(host_, profiles_, setup_, state_).CheckForNewFilesInDir(profile); }
  // Both the timer and the visible countdown must have started, with the 30 seconds from SetUp.
  // log_ grows over a whole test, so clear it before a second pass if this is to speak for that
  // pass alone.
  bool Rearmed() const { return Logged(log_, "StartMonitorTimer 30") && Logged(log_, "Countdown 30"); }
  bool Scanned() const { return CountLogged(log_, "Scan") > 0; }
  // Counting goes by the name of the call, so the entry matches whatever profile number follows
  // it.
  bool Printed() const { return CountLogged(log_, "OnButtonPrintFromMon") > 0; }
  bool StatusShown(const std::string& text) const {
    return std::find(host_.statuses.begin(), host_.statuses.end(), text) != host_.statuses.end();
  }
  // The pass ends its trace lines with CR LF; it is added here so that tests can write the bare
  // text.
  bool Traced(const std::string& line) const {
    return std::find(host_.traces.begin(), host_.traces.end(), line + "\r\n") != host_.traces.end();
  }
  // The names come in list order, so one comparison checks both which rows are left and how they
  // are sorted.
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (const auto& r : host_.rows) names.push_back(r.name);
    return names;
  }

  MonitorProfiles profiles_;
  MonitorSetup setup_;
  // Lives as long as the test, so two calls of Pass share it; the separator test depends on that.
  MonitorRunState state_;
  std::vector<std::string> log_;
  // Must stay below log_: members are built in the order they are declared, and the host is given
  // a reference to the log.
  test::RecordingPassHost host_{log_};
};

// ----------------------------------------------------------------- early ends

TEST_F(MonitorPassTest, AProfileThatMayNotRunNowEndsBeforeTheScanAndStartsTheTickAgain) {
  struct Case {
    const char* what;
    std::vector<std::pair<ProfileKey, std::string>> values;
    // The host's answer when asked about a time window; false means that now lies inside it, which
    // is when the profile may not run.
    bool outsideWindow;
    bool triggerFound;
  };
  // Each case breaks one condition and leaves the others fulfilled, so the early end can only come
  // from the step it names.
  const Case cases[] = {
      {"disabled profile", {{ProfileKey::MONDISABLEPROFILE, "1"}}, true, true},
      {"inside a time window",
       {{ProfileKey::MONITORDISABLETIMEDDISABLE, "1"}, {ProfileKey::MONITORDISABLESTARTTIME1, "08:00"},
        {ProfileKey::MONITORDISABLEENDTIME1, "09:00"}},
       false, true},
      {"no monitored folder", {{ProfileKey::MONITORPATH, ""}}, true, true},
      {"folder trigger missing", {{ProfileKey::MONTRIGGER, "1"}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the baseline by hand, since the framework calls SetUp once for the whole loop.
    // Without it the empty folder of the third case would still be set in the fourth, which would
    // then end before its trigger was looked at.
    SetUp();
    log_.clear();
    // A new host for each case, writing to the same log_, so Scanned, Printed and Rearmed still
    // see its calls.
    test::RecordingPassHost host(log_);
    host.outsideWindow = c.outsideWindow;
    host.triggerFound = c.triggerFound;
    // Two files are waiting, so a pass that wrongly went on would scan and print, and the checks
    // below would notice.
    host.scanCounts = {2};
    for (const auto& [key, value] : c.values) Set(key, value);
    MonitorPass(host, profiles_, setup_, state_).CheckForNewFilesInDir(0);
    EXPECT_FALSE(Scanned());
    EXPECT_FALSE(Printed());
    // The timer is stopped before any of these conditions is looked at. That is why even the
    // earliest end has to start it again.
    EXPECT_EQ(log_.front(), "KillMonitorTimer");
    EXPECT_TRUE(Rearmed());
  }
}

TEST_F(MonitorPassTest, TimeWindowsAreAskedInTurnOnlyWhereAFromTimeIsSet) {
  Set(ProfileKey::MONITORDISABLETIMEDDISABLE, "1");
  Set(ProfileKey::MONITORDISABLESTARTTIME2, "10:00");
  Set(ProfileKey::MONITORDISABLEENDTIME2, "11:00");
  Set(ProfileKey::MONITORDISABLEENDTIME1, "07:00");  // no From time: not a window
  host_.scanCounts = {1};
  Pass();
  // Window 2 is complete and is asked about. Window 1 has only an end time and is passed over, so
  // exactly one question reaches the host.
  ASSERT_EQ(host_.windowsAsked.size(), 1u);
  EXPECT_EQ(host_.windowsAsked[0], std::make_pair(std::string("10:00"), std::string("11:00")));
  EXPECT_TRUE(Scanned());

  // "Disabled at all times" is the profile switch itself: the windows do not count.
  host_.windowsAsked.clear();
  // From here on any window asked about would end the pass, so the second scan shows that none
  // was.
  host_.outsideWindow = false;
  Set(ProfileKey::MONITORDISABLEALLTIMES, "1");
  Pass();
  EXPECT_TRUE(host_.windowsAsked.empty());
  // log_ was not cleared in between: one scan from each of the two passes.
  EXPECT_EQ(CountLogged(log_, "Scan"), 2);
}

TEST_F(MonitorPassTest, AFullPrinterQueueOnlyShowsTheLimitAndStartsTheTickAgain) {
  Set(ProfileKey::LIMITPRINTER, "5");
  // Five jobs against a limit of five leave room for none; the limit counts as reached when the
  // numbers are equal, not only when it is exceeded.
  host_.queueCount = 5;
  host_.scanCounts = {4};
  Pass();
  EXPECT_TRUE(Logged(log_, "GetBalancedQueueCount P1"));
  EXPECT_TRUE(StatusShown("Printer: P1 has reached print limit: 5"));
  EXPECT_FALSE(Scanned());
  EXPECT_TRUE(Rearmed());
  EXPECT_FALSE(Logged(log_, "UpdateStatusBar"));  // not the end step
}

TEST_F(MonitorPassTest, TheQueueLimitBoundsTheScanAndAnUnreadableQueueDoesNotHoldThePassUp) {
  struct Case {
    // With "1" the queue of the single printer is not read at all, so its limit cannot bound the
    // scan.
    const char* balancing;
    int queued;
    long long limit;
  };
  // A limit of 5 with 2 jobs queued leaves 5 - 2 = 3 files for the scan. A count of -1 means that
  // the queue could not be read, and the scan then runs without a limit rather than being held
  // back. With balancing on, the 2 queued jobs play no part.
  const Case cases[] = {{"0", 2, 3}, {"0", -1, kUnlimitedFiles}, {"1", 2, kUnlimitedFiles}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("balancing ") + c.balancing + ", queued " + std::to_string(c.queued));
    log_.clear();
    host_.scans.clear();
    host_.rows.clear();
    Set(ProfileKey::LIMITPRINTER, "5");
    Set(ProfileKey::MONBALANCING, c.balancing);
    host_.queueCount = c.queued;
    host_.scanCounts = {1};
    Pass();
    ASSERT_EQ(host_.scans.size(), 1u);
    EXPECT_EQ(host_.scans[0].fileLimit, c.limit);
    EXPECT_EQ(Logged(log_, "GetBalancedQueueCount P1"), std::string(c.balancing) == "0");
    EXPECT_TRUE(Printed());
  }
}

TEST_F(MonitorPassTest, NothingFoundEndsThePassWithoutTouchingThePrinter) {
  host_.scanCounts = {0};
  // A pass with files would have to switch away from this printer, so zero sets below show that
  // the empty scan ended the pass before that step.
  host_.defaultPrinter = "Other";
  Pass();
  EXPECT_TRUE(Scanned());
  EXPECT_FALSE(Printed());
  EXPECT_EQ(host_.defaultSets, 0);
  ASSERT_EQ(host_.networkLines.size(), 1u);
  EXPECT_EQ(host_.networkLines[0], "Scanning path: /watch for type: '', new found count: 0");
  EXPECT_TRUE(Rearmed());
  // An empty scan still goes through the normal end step, unlike the pass that stops at a full
  // printer queue.
  EXPECT_TRUE(Logged(log_, "UpdateStatusBar"));
}

// ----------------------------------------------------------------- the scan

TEST_F(MonitorPassTest, TheScanTakesTheFolderWithoutTrailingSeparatorsExpandedTwiceAndOnlyNewRowsAreSelected) {
  // In the string itself the path ends in two backslashes, and both must go: the scan gets
  // /home/u/in.
  Set(ProfileKey::MONITORPATH, "%HOME%/in\\\\");
  // A row left selected from before. The pass must deselect it, or the old file would be printed
  // along with the new one.
  host_.rows = {{"Yes", "old"}};
  host_.scanCounts = {1};
  Pass();
  ASSERT_EQ(host_.scans.size(), 1u);
  const MonitorScanRequest& scan = host_.scans[0];
  EXPECT_EQ(scan.folder, "/home/u/in");
  EXPECT_EQ(CountLogged(log_, "Expand"), 2);
  EXPECT_TRUE(scan.firstFile);
  EXPECT_TRUE(scan.addRows);
  EXPECT_TRUE(scan.runSources);
  // The running count starts at zero, so the old row already in the list is not taken for a found
  // file.
  EXPECT_EQ(scan.count, 0);
  EXPECT_EQ(host_.rows[0].selected, "No");
  EXPECT_EQ(host_.rows[1].selected, "Yes");
}

TEST_F(MonitorPassTest, SortOrdersSortTheWholeListWithTheirSortCode) {
  // Only the first argument changes with the order; it picks what to sort by. The 0 and -1 after
  // it are the same in each case.
  const std::pair<const char*, const char*> cases[] = {{"Filename Alphabetically", "SortList 1 0 -1"},
                                                       {"FileTitle Numerically", "SortList 98 0 -1"},
                                                       {"Created Date", "SortList 5 0 -1"},
                                                       {"Modified Date", "SortList 6 0 -1"}};
  for (const auto& [order, call] : cases) {
    SCOPED_TRACE(order);
    log_.clear();
    host_.scans.clear();
    host_.rows.clear();
    Set(ProfileKey::SORTON, order);
    host_.scanCounts = {2};
    Pass();
    EXPECT_TRUE(Logged(log_, call));
    // One sort a pass. The log is cleared for each order, so sorts of earlier cases do not count
    // here.
    EXPECT_EQ(CountLogged(log_, "SortList"), 1);
  }
  log_.clear();
  host_.scans.clear();
  Set(ProfileKey::SORTON, "No Order");
  Pass();
  EXPECT_EQ(CountLogged(log_, "SortList"), 0);
}

TEST_F(MonitorPassTest, APositiveThresholdStopsAnUnsortedScanButCutsASortedListAfterSorting) {
  Set(ProfileKey::THRESHOLD, "3");
  host_.scanCounts = {5};
  Pass();
  // Without an order any three files will do, so the scan itself may stop at the threshold and the
  // other two are not listed.
  EXPECT_EQ(host_.scans[0].fileLimit, 3);
  EXPECT_EQ(host_.rowsAtPrintRun, 3);

  log_.clear();
  host_.scans.clear();
  host_.rows.clear();
  Set(ProfileKey::SORTON, "Filename Alphabetically");
  Pass();
  // With an order the scan must see everything. Stopping at three would keep the first three
  // found, which need not be the first three once sorted.
  EXPECT_EQ(host_.scans[0].fileLimit, kUnlimitedFiles);
  // All five were listed, sorted, and the last two left for a later pass.
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"f1", "f2", "f3"}));
  EXPECT_EQ(host_.rowsAtPrintRun, 3);
}

TEST_F(MonitorPassTest, TheCutCountsOnlySelectedRows) {
  Set(ProfileKey::THRESHOLD, "2");
  Set(ProfileKey::SORTON, "Filename Alphabetically");
  // This row stands at the top of the list. If it counted towards the threshold of 2, only f1
  // would be left beside it; as it does not, f1 and f2 stay and f3 is cut.
  host_.rows = {{"Yes", "a-old"}};  // deselected by the pass, so it does not count
  host_.scanCounts = {3};
  Pass();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"a-old", "f1", "f2"}));
}

TEST_F(MonitorPassTest, ANegativeThresholdWaitsUntilEnoughFilesAreThere) {
  // A negative threshold is a minimum: -4 holds everything back until four files are there.
  Set(ProfileKey::THRESHOLD, "-4");
  host_.scanCounts = {3};
  Pass();
  // The three rows are taken out of the list again, so they do not stay behind as old rows that a
  // later pass would deselect.
  EXPECT_TRUE(host_.rows.empty());
  EXPECT_TRUE(StatusShown("Not enough files to print, waiting for 4 before release to print (Threshold)"));
  EXPECT_FALSE(Printed());
  EXPECT_TRUE(Rearmed());
  // The scan gets no limit, because the pass has to learn whether there are enough files.
  EXPECT_EQ(host_.scans[0].fileLimit, kUnlimitedFiles);

  log_.clear();
  host_.scans.clear();
  // Four files meet the minimum exactly, and all four are released.
  host_.scanCounts = {4};
  Pass();
  EXPECT_EQ(host_.rowsAtPrintRun, 4);
}

// ----------------------------------------------------------------- dual scan

TEST_F(MonitorPassTest, DualScanCountsDownThenRescansWithoutAddingRows) {
  Set(ProfileKey::DUALSCANSECS, "2");
  host_.scanCounts = {3, 3};
  Pass();
  ASSERT_EQ(host_.scans.size(), 2u);
  // The second scan only counts. If it added rows, the same three files would be in the list
  // twice.
  EXPECT_FALSE(host_.scans[1].addRows);
  EXPECT_TRUE(host_.scans[1].runSources);
  // Both scans need the same limit, or the counts could differ although the folder had not
  // changed: with five files, one scan could stop at 3 and the other count 5.
  EXPECT_EQ(host_.scans[1].fileLimit, host_.scans[0].fileLimit);
  EXPECT_EQ(host_.sleptMs, 2000);
  // The remaining time is shown ten times in each second, so two seconds give twenty status texts
  // over 2000 ms of sleep.
  EXPECT_EQ(std::count(host_.statuses.begin(), host_.statuses.end(), "Dual Scan, Re-scanning folders in: 2 seconds"), 10);
  EXPECT_EQ(std::count(host_.statuses.begin(), host_.statuses.end(), "Dual Scan, Re-scanning folders in: 1 seconds"), 10);
  EXPECT_TRUE(StatusShown("Re-scanning folders"));
  EXPECT_EQ(host_.rowsAtPrintRun, 3);
}

TEST_F(MonitorPassTest, DualScanThatCountsDifferentlyPrintsNothingOfThisPass) {
  Set(ProfileKey::DUALSCANSECS, "1");
  host_.scanCounts = {3, 4};  // a file arrived during the wait
  Pass();
  EXPECT_TRUE(Traced("Dual scan mode different count, not printed... count: 3, count2: 4"));
  // Differing counts mean the folder was still changing, so even the three files of the first scan
  // are held back. The tick goes on and a later pass can take them.
  EXPECT_EQ(host_.rowsAtPrintRun, 0);
  EXPECT_TRUE(Rearmed());
}

TEST_F(MonitorPassTest, ClosingDuringTheDualScanLeavesTheTickStopped) {
  Set(ProfileKey::DUALSCANSECS, "5");
  host_.scanCounts = {3, 3};
  // The host reports closing once the first scan is done, so it is noticed during the wait. The
  // equal counts would otherwise have led to a print.
  host_.closingAfterScans = 1;
  Pass();
  EXPECT_EQ(host_.scans.size(), 1u);
  EXPECT_FALSE(Printed());
  EXPECT_FALSE(Rearmed());
}

// ----------------------------------------------------------------- the default printer

TEST_F(MonitorPassTest, ThePrinterAlreadyDefaultIsNotSwitched) {
  host_.scanCounts = {2};
  Pass();
  EXPECT_EQ(host_.defaultSets, 0);
  EXPECT_TRUE(StatusShown("Printer already set to: P1"));
  // This goes up only when the pass has to switch the default printer; compare the next test,
  // where it is 1.
  EXPECT_EQ(state_.g_multiThreadingDisableTemporary, 0);
  EXPECT_EQ(host_.rowsAtPrintRun, 2);
}

TEST_F(MonitorPassTest, TheDefaultPrinterIsSwitchedWithRetriesAndTheRunPrintsInThisProcess) {
  host_.defaultPrinter = "Other";
  // The switch takes hold at the third try; the pass has to ask for the default again after each
  // one.
  host_.setsUntilDefault = 3;
  host_.scanCounts = {2};
  Pass();
  EXPECT_EQ(host_.defaultSets, 3);
  // Each try is followed by ten sleeps of 50 ms, so three tries take 1500 ms.
  EXPECT_EQ(host_.sleptMs, 3 * 10 * 50);
  EXPECT_EQ(state_.g_multiThreadingDisableTemporary, 1);
  EXPECT_TRUE(StatusShown("Printer already set to: P1"));
  EXPECT_EQ(host_.rowsAtPrintRun, 2);
}

TEST_F(MonitorPassTest, AMissingPrinterLeavesTheFilesInPlace) {
  host_.defaultPrinter = "Other";
  // Zero means that no try ever makes P1 the default, so the pass uses up its tries and then asks
  // whether the printer exists.
  host_.setsUntilDefault = 0;
  host_.printerExists = false;
  host_.scanCounts = {2};
  Pass();
  EXPECT_EQ(host_.defaultSets, kDefaultPrinterTries);
  // No rows reach the print run, so the files stay where they are for a later pass.
  EXPECT_EQ(host_.rowsAtPrintRun, 0);
  EXPECT_TRUE(StatusShown("set printer: 'Other' is default different to monitor item printer 'P1', wait till next "
                          "time, maybe printer doesn't exist or name is incorrect."));
  EXPECT_TRUE(Rearmed());
}

TEST_F(MonitorPassTest, AnInstalledPrinterThatWillNotBecomeDefaultStillPrints) {
  host_.defaultPrinter = "Other";
  // The same failed switch as in the test above, but here the printer is installed. Existence
  // alone decides between waiting and printing.
  host_.setsUntilDefault = 0;
  host_.scanCounts = {2};
  Pass();
  EXPECT_EQ(host_.defaultSets, kDefaultPrinterTries);
  EXPECT_TRUE(Traced("printer is available: P1"));
  EXPECT_EQ(host_.rowsAtPrintRun, 2);
}

// The window may close while the default printer is being switched: the
// close frees the profiles, and the pass ends without reading them again or
// printing.
TEST_F(MonitorPassTest, AClosePumpedInWhileThePrinterIsSwitchedEndsThePass) {
  // Set so that the end of the test can tell whether the pass had copied it before the profiles
  // were freed.
  Set(ProfileKey::MONITORCOMMANDLINE, "print-it");
  host_.defaultPrinter = "Other";
  host_.setsUntilDefault = 3;
  host_.scanCounts = {2};
  host_.onPump = [&] {
    host_.closing = true;
    profiles_.Free();
  };
  Pass();
  // The close arrives before the first try, and the pass must look at closing again after messages
  // were let through, not only between tries.
  EXPECT_EQ(host_.defaultSets, 0);
  EXPECT_FALSE(Printed());
  EXPECT_FALSE(Rearmed());
  // The profiles are gone by now; this is the copy the pass put into the run state before the
  // switch began.
  EXPECT_EQ(state_.MonitorCommandLine, "print-it");
}

// ----------------------------------------------------------------- the run

TEST_F(MonitorPassTest, ThePrintRunGetsTheProfilesRunStateThenTheScriptAndTheDestinationTrigger) {
  // Profile 1 rather than 0, so that a step using a fixed or default index would show up in the
  // values or in the log.
  Set(ProfileKey::MONITORCOMMANDLINE, "lp -d %p", 1);
  Set(ProfileKey::MONBALANCEDPRINTERS, "P2,P3", 1);
  Set(ProfileKey::MONDOSEXE, "1", 1);
  Set(ProfileKey::DOSEXEPARAMS, "script", 1);
  Set(ProfileKey::MONTRIGGER, "1", 1);
  Set(ProfileKey::MONITORPATH, "/watch1", 1);
  Set(ProfileKey::PRINTER, "P1", 1);
  host_.printAsOne = true;
  host_.scanCounts = {2};
  Pass(1);
  EXPECT_EQ(state_.CurrentMonitorProfile, 1);
  EXPECT_EQ(state_.MonitorCommandLine, "lp -d %p");
  EXPECT_TRUE(state_.PrintAsOnePdf);
  EXPECT_EQ(state_.RunBalancedPrinters, "P2,P3");
  // Only these calls are checked, and others may stand between them. The script runs before the
  // source trigger is looked at and again after printing; the destination trigger is written
  // before the tick starts.
  const std::vector<std::string> order = {"RunMonitorScript 1 script before", "CheckFolderTrigger /watch1 1", "Scan",
                                          "OnButtonPrintFromMon 1", "RunMonitorScript 1 script after",
                                          "CreateFolderTrigger /watch1 1", "StartMonitorTimer 30", "UpdateStatusBar"};
  auto at = log_.begin();
  for (const std::string& call : order) {
    // The search goes on from the last match, not one past it, so neighbouring entries in the
    // order list must differ.
    at = std::find(at, log_.end(), call);
    ASSERT_NE(at, log_.end()) << call << " missing or out of order";
  }
}

TEST_F(MonitorPassTest, AStopDuringTheRunSkipsTheScriptTheTriggerAndTheRearm) {
  Set(ProfileKey::MONDOSEXE, "1");
  Set(ProfileKey::MONTRIGGER, "1");
  host_.scanCounts = {2};
  // The base method runs first so that the print run is logged, then the stop is raised as if it
  // had come while printing. What follows shows which later steps look at it.
  struct StopOnPrint : test::RecordingPassHost {
    using RecordingPassHost::RecordingPassHost;
    void OnButtonPrintFromMon(int p) override {
      RecordingPassHost::OnButtonPrintFromMon(p);
      g_bStop = true;
    }
  } host(log_);
  host.scanCounts = {2};
  MonitorPass(host, profiles_, setup_, state_).CheckForNewFilesInDir(0);
  EXPECT_TRUE(Logged(log_, "OnButtonPrintFromMon 0"));
  EXPECT_FALSE(Logged(log_, "RunMonitorScript 0  after"));
  EXPECT_EQ(CountLogged(log_, "CreateFolderTrigger"), 0);
  EXPECT_FALSE(Rearmed());
}

TEST_F(MonitorPassTest, AStopRequestedBeforeThePassEndsItAtOnceWithTheTickStopped) {
  g_bStop = true;
  host_.scanCounts = {2};
  Pass();
  EXPECT_TRUE(Traced("Stopped!"));
  // The whole log is compared: the pass stops the timer, clears the countdown with -1 and makes no
  // other logged call.
  EXPECT_EQ(log_, (std::vector<std::string>{"KillMonitorTimer", "Countdown -1"}));
}

TEST_F(MonitorPassTest, TheSeparatorGoesBeforeABatchOnlyWithAPositiveThresholdAndAChangedProfile) {
  Set(ProfileKey::MONPRINTSEP, "1");
  Set(ProfileKey::PRINTSEPPARAMS, "sep");
  // Two files for each of three passes. The later threshold of 5 is a maximum, so it does not hold
  // them back.
  host_.scanCounts = {2, 2, 2};
  Pass();  // threshold 0
  EXPECT_EQ(CountLogged(log_, "PrintMonitorSeparator"), 0);

  Set(ProfileKey::THRESHOLD, "5");
  Pass();
  Pass();
  // Counted over all three passes. The second prints the separator and remembers profile 0; the
  // third finds the same profile and leaves it out.
  EXPECT_EQ(CountLogged(log_, "PrintMonitorSeparator 0 sep"), 1);
  EXPECT_EQ(state_.LastSeparatorProfile, 0);
}

// ----------------------------------------------------------------- re-arming

TEST_F(MonitorPassTest, TheTickIsStartedAgainOnlyWhereTheMonitorMayRunFromThisProcess) {
  struct Case {
    const char* what;
    unsigned char configOnly, printWorker, monitorWorker;
    int monitor;
    bool rearmed;
  };
  // The first case is the only one that may start the tick; each of the others changes one value
  // from it.
  const Case cases[] = {{"main process", 0, 0, 0, 1, true},
                        {"configuration only", 1, 0, 0, 1, false},
                        {"print worker", 0, 1, 0, 1, false},
                        {"monitor worker", 0, 0, 1, 1, false},
                        {"monitoring off", 0, 0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each process is tried with a pass that runs to its end and with one that ends early at a
    // missing trigger, because both ways out must follow the same rule.
    for (bool triggerMissing : {false, true}) {
      log_.clear();
      host_.scans.clear();
      host_.rows.clear();
      g_ConfigOnlyMode = c.configOnly;
      g_PrintWorkerMode = c.printWorker;
      g_MonitorWorkerMode = c.monitorWorker;
      setup_.monitor = c.monitor;
      Set(ProfileKey::MONTRIGGER, triggerMissing ? "1" : "0");
      host_.triggerFound = !triggerMissing;
      host_.scanCounts = {1};
      Pass();
      // Counted rather than just looked up, so that a second start in the same pass would fail
      // too.
      EXPECT_EQ(CountLogged(log_, "StartMonitorTimer"), c.rearmed ? 1 : 0);
      EXPECT_EQ(Logged(log_, "Countdown 30"), c.rearmed);
    }
  }
}

}  // namespace
