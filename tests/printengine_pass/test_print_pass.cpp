// The print pass over a real list: the order of copies and repeats, rows
// removed after printing, Stop and Skip pressed inside a row, the empty list,
// the one exit that puts the starting printer and default printer back, the
// checks before a row, rows started without pausing, and file names that a
// shell would read as something else.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "tests/printengine_pass/pass_fixture.h"
#include "printengine/pass/run_helpers.h"
#include "printengine/pass/separator_pages.h"

namespace tkr::test {
namespace {

using Names = std::vector<std::string>;

// ---------------------------------------------------------------- copies and repeats

struct OrderCase {
  int copies;
  int repeat;
  std::map<std::string, int> markers;  // repeat markers by file name
  Names expected;
  Names counters;  // the progress counter at each print
};

class CopiesAndRepeats : public PassTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CopiesAndRepeats, PrintTheRowsInTheirOrder) {
  const OrderCase& c = GetParam();
  AddFile("A.pdf");
  AddFile("B.pdf");
  settings_.printCopies = c.copies;
  settings_.printCopiesRepeat = c.repeat;
  for (const auto& [name, n] : c.markers) steps_.repeatMarkers[env().Work() + "/" + name] = n;
  Names counters;
  steps_.inside["PrintRowByMethod"] = [&](int) { counters.push_back(pass_.Progress()->counter); };

  pass_.ManualPrint();

  EXPECT_EQ(PrintedNames(), c.expected);
  if (!c.counters.empty()) EXPECT_EQ(counters, c.counters);
  EXPECT_EQ(pass_.LastEnd(), PrintPass::End::kFinished);
  EXPECT_EQ(host_.progressOpenings, c.copies);  // one progress window per copy
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopiesAndRepeats,
    ::testing::Values(
        OrderCase{1, 1, {}, {"A.pdf", "B.pdf"}, {"File: 1 of 2, Copy: 1/1", "File: 2 of 2, Copy: 1/1"}},
        OrderCase{2,
                  3,
                  {},
                  {"A.pdf", "A.pdf", "A.pdf", "B.pdf", "B.pdf", "B.pdf", "A.pdf", "A.pdf", "A.pdf", "B.pdf", "B.pdf",
                   "B.pdf"},
                  {"File: 1 of 2, Copy: 1/2", "File: 2 of 2, Copy: 1/2", "File: 3 of 2, Copy: 1/2",
                   "File: 4 of 2, Copy: 1/2", "File: 5 of 2, Copy: 1/2", "File: 6 of 2, Copy: 1/2",
                   "File: 1 of 2, Copy: 2/2", "File: 2 of 2, Copy: 2/2", "File: 3 of 2, Copy: 2/2",
                   "File: 4 of 2, Copy: 2/2", "File: 5 of 2, Copy: 2/2", "File: 6 of 2, Copy: 2/2"}},
        // The repeat marker of a name counts instead of the repeat setting.
        OrderCase{1, 2, {{"B.pdf", 3}}, {"A.pdf", "A.pdf", "B.pdf", "B.pdf", "B.pdf"}, {}},
        // A repeat setting below 1 prints once.
        OrderCase{1, 0, {}, {"A.pdf", "B.pdf"}, {}}));

// ---------------------------------------------------------------- removal after printing

TEST_F(PassTest, RemoveItemTakesEachDoneRowAwayOnceAndStillPrintsTheNextRow) {
  AddFile("A.pdf");
  AddFile("B.pdf");
  AddFile("C.pdf");
  settings_.removeItem = 1;
  settings_.printCopiesRepeat = 2;

  pass_.ManualPrint();

  // A removed row gets no second round, and the row after it is not jumped.
  EXPECT_EQ(PrintedNames(), (Names{"A.pdf", "B.pdf", "C.pdf"}));
  EXPECT_EQ(list_.GetItemCount(), 0);
  // Each removed row's page after it is made from its own name and the next's.
  EXPECT_EQ(steps_.separatorsAfter, (Names{"A.pdf>B.pdf", "B.pdf>C.pdf", "C.pdf>"}));
}

TEST_F(PassTest, RemoveItemKeepsRowsThatDidNotEndDone) {
  AddFile("A.pdf");
  AddFile("B.pdf");
  settings_.removeItem = 1;
  settings_.printCopiesRepeat = 2;
  steps_.statusAfterPrint = "Error - the printer refused the job";

  pass_.ManualPrint();

  EXPECT_EQ(PrintedNames(), (Names{"A.pdf", "A.pdf", "B.pdf", "B.pdf"}));
  EXPECT_EQ(list_.GetItemCount(), 2);
}

// ---------------------------------------------------------------- Stop and Skip

TEST_F(PassTest, StopPressedDuringARowEndsThePassAfterThatRow) {
  AddFile("A.pdf");
  AddFile("B.pdf");
  settings_.printCopies = 2;
  settings_.printCopiesRepeat = 3;
  steps_.inside["PrintRowByMethod"] = [&](int) { pass_.Progress()->PressStop(); };

  pass_.ManualPrint();

  EXPECT_EQ(PrintedNames(), (Names{"A.pdf"}));  // no repeat, no next row, no second copy
  EXPECT_EQ(pass_.LastEnd(), PrintPass::End::kFinished);
  EXPECT_FALSE(g_bStop) << "the end of the pass clears the stop request";
  EXPECT_FALSE(host_.progressOpen);
  EXPECT_EQ(steps_.mails, (Names{"4"})) << "the end phase still runs";
}

// A Stop left from before the run does not stop it; a close asked for while
// the window was starting (a worker told to end) does, before any row.
TEST_F(PassTest, ALeftoverStopIsClearedButACloseAskedForBeforeTheRunPrintsNothing) {
  for (bool closeRequested : {false, true}) {
    SCOPED_TRACE(closeRequested ? "close requested" : "leftover stop");
    steps_.printed.clear();
    list_.DeleteAllItems();
    AddFile("A.pdf");
    AddFile("B.pdf");
    host_.closeRequested = closeRequested;
    g_bStop = true;

    pass_.ManualPrint();

    EXPECT_EQ(PrintedNames(), closeRequested ? Names{} : (Names{"A.pdf", "B.pdf"}));
    if (closeRequested) {
      for (int row = 0; row < 2; ++row) EXPECT_NE(list_.GetItemText(row, col::kStatus), "Done") << row;
    }
  }
  g_bStop = false;
}

TEST_F(PassTest, SkipPressedDuringARowSkipsOnlyThatRow) {
  AddFile("A.pdf");
  AddFile("B.pdf");
  steps_.inside["ApplyDocumentCommandFile"] = [&](int row) {
    if (row == 0) pass_.Progress()->PressSkip();
  };

  pass_.ManualPrint();

  EXPECT_EQ(Status(0), "Skipped");
  EXPECT_EQ(PrintedNames(), (Names{"B.pdf"}));
  EXPECT_EQ(Status(1), "Done");
  EXPECT_FALSE(pass_.IsSkipPressed()) << "acting on Skip cleared it";
}

TEST_F(PassTest, SkipTakenByAStepThroughIsSkipPressedLeavesTheNextRowAlone) {
  AddFile("A.pdf");
  AddFile("B.pdf");
  steps_.inside["PrintRowByMethod"] = [&](int row) {
    if (row != 0) return;
    pass_.Progress()->PressSkip();
    EXPECT_TRUE(pass_.IsSkipPressed());
  };

  pass_.ManualPrint();

  EXPECT_EQ(PrintedNames(), (Names{"A.pdf", "B.pdf"}));
  EXPECT_EQ(Status(1), "Done");
}

TEST_F(PassTest, StopInAMonitoredRunSwitchesTheMonitorOffAndSaysSo) {
  AddFile("A.pdf");
  AddFile("B.pdf");
  state_.m_monitor = 1;
  steps_.inside["PrintRowByMethod"] = [&](int) { pass_.Progress()->PressStop(); };

  pass_.ManualPrint();

  EXPECT_EQ(PrintedNames(), (Names{"A.pdf"}));
  EXPECT_EQ(state_.m_monitor, 0);
  EXPECT_EQ(state_.MonitorStoppedByStop, 1);
  EXPECT_EQ(host_.statusLines.back(), "Printing stopped && Monitor stopped");
  EXPECT_EQ(host_.timers.count(2), 0u) << "the monitor tick is not started again";
  EXPECT_EQ(steps_.mails, (Names{"4"})) << "the mail still follows";
}

TEST_F(PassTest, PauseBeforeCountsDownAndLeavesDirectiveItemsAlone) {
  AddFile("a.pdf");
  AddFile("office.prs");
  settings_.pause1Before = 2;

  pass_.ManualPrint();

  Names countdown;
  for (const auto& line : host_.statusLines)
    if (line.rfind("Pausing: ", 0) == 0) countdown.push_back(line);
  Names expected(10, "Pausing: 2");
  expected.insert(expected.end(), 10, "Pausing: 1");
  EXPECT_EQ(countdown, expected) << "one countdown: the .prs row is not paused";
}

// ---------------------------------------------------------------- the empty list

struct EmptyCase {
  bool quiet, arguments, monitor, scheduler, message;
};

class EmptyList : public PassTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyList, SaysNoFilesOnlyToSomeoneWhoAsked) {
  const EmptyCase& c = GetParam();
  settings_.quietMode = c.quiet;
  host_.hadArguments = c.arguments;
  state_.m_monitor = c.monitor;
  host_.scheduler = c.scheduler;

  pass_.ManualPrint();

  EXPECT_EQ(pass_.LastEnd(), PrintPass::End::kEmptyList);
  EXPECT_EQ(host_.messages, c.message ? Names{"Print Error!|No Files to Print"} : Names{});
  EXPECT_TRUE(steps_.mails.empty()) << "no Prints Finished mail for an empty list";
  EXPECT_EQ(host_.statusLines.back(), "");
  EXPECT_TRUE(host_.timers.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, EmptyList,
                         ::testing::Values(EmptyCase{false, false, false, false, true},
                                           EmptyCase{true, false, false, false, false},
                                           EmptyCase{false, true, false, false, false},
                                           EmptyCase{false, false, true, false, false},
                                           EmptyCase{false, false, false, true, false}));

// ---------------------------------------------------------------- the one exit

enum class HowItEnds { kStop, kSeparatorFails, kDownloadStopped, kStepThrows, kPrinterMissing, kFinished };

struct ExitCase {
  const char* name;
  HowItEnds how;
  PrintPass::End end;
};

class OneExit : public PassTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(OneExit, PutsBackTheStartingPrinterAndDefaultPrinter) {
  const ExitCase& c = GetParam();
  AddFile("A.pdf");
  AddFile("B.pdf");
  ASSERT_EQ(host_.GetPrinterName(), "office");
  // What a directive item or a profile would do: another printer becomes the
  // window's printer and the user's default.
  auto switchPrinter = [&] {
    ASSERT_EQ(host_.Printer().SetDefaultPrinter("annex"), 0);
    host_.Printer().CopyDefaultMfcPrinter2();
    ASSERT_EQ(spooler_.defaultName, "annex");
  };
  steps_.inside["ClearControlDirectives"] = [&](int) { switchPrinter(); };
  switch (c.how) {
    case HowItEnds::kStop:
      steps_.inside["PrintRowByMethod"] = [&](int) { pass_.Progress()->PressStop(); };
      break;
    case HowItEnds::kSeparatorFails:
      steps_.separatorBefore = PrintPassSteps::SeparatorOutcome::kStopPass;
      break;
    case HowItEnds::kDownloadStopped:
      steps_.remote = PrintPassSteps::RemoteOutcome::kStopPass;
      break;
    case HowItEnds::kStepThrows:
      steps_.inside["PreProcessDocument"] = [](int) { throw std::runtime_error("the processing module crashed"); };
      break;
    case HowItEnds::kPrinterMissing:
      settings_.checkPrinterIsValid = 1;
      state_.PassPrinterName = "vanished";
      break;
    case HowItEnds::kFinished:
      break;
  }

  pass_.ManualPrint();

  EXPECT_EQ(pass_.LastEnd(), c.end);
  EXPECT_EQ(spooler_.defaultName, "office");
  EXPECT_EQ(host_.GetPrinterName(), "office");
  EXPECT_FALSE(host_.progressOpen);
  EXPECT_TRUE(host_.timers.empty()) << "the pass's timers are stopped on every way out";
  // No copy of the settings is left behind but the copy's own "temp.prs".
  for (const auto& entry : std::filesystem::directory_iterator(SettingsFile("")))
    EXPECT_EQ(entry.path().filename(), "temp.prs");
}

INSTANTIATE_TEST_SUITE_P(
    Table, OneExit,
    ::testing::Values(ExitCase{"Stop", HowItEnds::kStop, PrintPass::End::kFinished},
                      ExitCase{"SeparatorFails", HowItEnds::kSeparatorFails, PrintPass::End::kSeparatorFailed},
                      ExitCase{"DownloadStopped", HowItEnds::kDownloadStopped,
                               PrintPass::End::kStoppedDuringDownload},
                      ExitCase{"StepThrows", HowItEnds::kStepThrows, PrintPass::End::kFailed},
                      ExitCase{"PrinterMissing", HowItEnds::kPrinterMissing, PrintPass::End::kPrinterNotInstalled},
                      ExitCase{"Finished", HowItEnds::kFinished, PrintPass::End::kFinished}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PassTest, AMissingPrinterEmptiesTheListAndPrintsNothing) {
  AddFile("A.pdf");
  settings_.checkPrinterIsValid = 1;
  state_.PassPrinterName = "vanished";

  pass_.ManualPrint();

  EXPECT_EQ(list_.GetItemCount(), 0);
  EXPECT_TRUE(steps_.printed.empty());
  EXPECT_NE(std::find(host_.statusLines.begin(), host_.statusLines.end(), "Printer not available: vanished"),
            host_.statusLines.end());
}

// ---------------------------------------------------------------- the ready pass and merge modes

TEST_F(PassTest, ReadyPassKeepsPortfoliosAndMonitoredUnselectedRows) {
  AddFile("portfolio.pdf");
  list_.SetItemText(0, col::kStatus, "Portfolio");
  AddRow(env().Work() + "/off.pdf", "No", "Done");
  AddRow(env().Work() + "/plain.pdf", "No", "Done");
  std::vector<std::string> seen;
  steps_.inside["ApplyDocumentCommandFile"] = [&](int row) {
    if (row == 0) seen = {Status(0), Status(1), Status(2)};
  };

  state_.m_monitor = 1;
  settings_.removeMonitoredList = 0;  // the monitored list stays for the second look
  pass_.ManualPrint();
  EXPECT_EQ(seen, (Names{"Portfolio", "Done", "Done"}));

  // Without the monitor every row, selected or not, becomes ready.
  state_.m_monitor = 0;
  list_.SetItemText(0, col::kStatus, "Portfolio");
  list_.SetItemText(1, col::kStatus, "Done");
  pass_.ManualPrint();
  EXPECT_EQ(seen, (Names{"Portfolio", "Ready", "Ready"}));
}

TEST_F(PassTest, InAMergeModeAnAppendedRowIsLoggedAndMovedButNotPrinted) {
  int appended = AddFile("merged-part.pdf");
  list_.SetItemText(appended, col::kStatus, "Done Append");
  list_.SetItemText(appended, col::kMoveTo, env().Work() + "/out");
  AddFile("plain.pdf");
  state_.m_appendAll = 1;

  pass_.ManualPrint();

  EXPECT_EQ(steps_.logged, (Names{"merged-part.pdf"}));
  EXPECT_EQ(steps_.Count("CheckForFileOnMove:merged-part.pdf"), 1);
  EXPECT_EQ(PrintedNames(), (Names{"plain.pdf"}));
}

// ---------------------------------------------------------------- checks before a row

struct MissingCase {
  const char* name;
  bool singleProcess;
  const char* status;
};

class MissingDocument : public PassTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingDocument, EndsTheRowWithoutPrintingAndGoesOn) {
  const MissingCase& c = GetParam();
  std::string name = c.name;
  AddRow(name == rowtext::kSeparatorName ? name : env().Work() + "/" + name);
  AddFile("next.pdf");
  settings_.multiThreadingDisabled = c.singleProcess;

  pass_.ManualPrint();

  EXPECT_EQ(Status(0), c.status);
  EXPECT_EQ(PrintedNames(), (Names{"next.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MissingDocument,
    ::testing::Values(MissingCase{"gone.pdf", true, "No File."},
                      MissingCase{"no-such-folder/gone.pdf", true, "No File."},
                      // The separator row names no file: done in single-process printing...
                      MissingCase{"-------Separator-------", true, "Done"},
                      // ...and left as it was when rows go to print workers.
                      MissingCase{"-------Separator-------", false, "Ready"}));

// A missing document failed: with error logging on (or while folders are
// monitored) it gets its error.log line, with the text of error 2; the
// separator row, which names no file, never does.
TEST_F(PassTest, AMissingDocumentGetsItsErrorLogLineWhenErrorsAreLogged) {
  const std::string gone = env().Work() + "/gone.ps";
  AddRow(gone);
  AddRow(std::string(rowtext::kSeparatorName));
  AddFile("next.pdf");
  settings_.multiThreadingDisabled = 1;
  settings_.errorLog = 0;
  pass_.ManualPrint();
  EXPECT_EQ(Status(0), "No File.");
  EXPECT_TRUE(host_.errorLines.empty());

  settings_.errorLog = 1;
  pass_.ManualPrint();
  EXPECT_EQ(Status(0), "No File.");
  ASSERT_EQ(host_.errorLines.size(), 1u);
  EXPECT_EQ(host_.errorLines[0].rfind(gone + "|2|", 0), 0u) << host_.errorLines[0];
  EXPECT_EQ(PrintedNames(), (Names{"next.pdf", "next.pdf"}));
}

// A balanced row prints only on a printer of its list: when none can take
// it, the row fails with its reason reported, and the rows after it print.
TEST_F(PassTest, ABalancedRowThatNoPrinterOfItsListCanTakeFailsAndIsReported) {
  const int balanced = AddFile("balanced.pdf");
  list_.SetItemText(balanced, col::kBalancedPrinters, "A | |2 |B | |2 |0");
  AddFile("next.pdf");
  settings_.multiThreadingDisabled = 1;
  steps_.balancedPrinter = "B";
  pass_.ManualPrint();
  EXPECT_EQ(PrintedNames(), (Names{"balanced.pdf", "next.pdf"}));
  EXPECT_EQ(list_.GetItemText(balanced, col::kPrinterUsed), "B");
  EXPECT_TRUE(steps_.failures.empty());

  steps_.balancedPrinter.clear();
  steps_.printed.clear();
  pass_.ManualPrint();
  EXPECT_EQ(PrintedNames(), (Names{"next.pdf"}));
  EXPECT_EQ(Status(balanced).rfind("Error - Load balancing - no printer of the row's list can take it", 0), 0u)
      << Status(balanced);
  ASSERT_EQ(steps_.failures.size(), 1u);
  EXPECT_EQ(steps_.failures[0], list_.GetItemText(balanced, col::kFilename) + " | " + Status(balanced).substr(8));
  // Logged at most by the first run, never by the failed one.
  EXPECT_LE(std::count(steps_.logged.begin(), steps_.logged.end(), "balanced.pdf"), 1);
}

TEST_F(PassTest, AnUnreadableDocumentCountsAsPresentUnlessShareChecksAreOff) {
  // An open that fails for another reason than a missing file (a document
  // locked by its writer, here a name too long) is taken as present.
  int unreadable = AddRow(env().Work() + "/name-too-long-" + std::string(300, 'x') + ".pdf");
  settings_.noShareViolationCheck = 0;
  pass_.ManualPrint();
  EXPECT_NE(Status(unreadable), "No File.");
  EXPECT_EQ(steps_.printed.size(), 1u);

  list_.SetItemText(unreadable, col::kStatus, "Ready");
  steps_.printed.clear();
  settings_.noShareViolationCheck = 1;
  pass_.ManualPrint();
  EXPECT_EQ(Status(unreadable), "No File.");
  EXPECT_TRUE(steps_.printed.empty());
}

struct SameNameCase {
  bool monitor;
  std::vector<int> states;
  int queries;
};

class SameNameWait : public PassTest, public ::testing::WithParamInterface<SameNameCase> {};

TEST_P(SameNameWait, WaitsOnlyWhileFoldersAreMonitoredAndTheEarlierJobSpools) {
  AddFile("a.pdf");
  state_.m_monitor = GetParam().monitor;
  steps_.jobStates = GetParam().states;

  pass_.ManualPrint();

  EXPECT_EQ(steps_.jobQueries, GetParam().queries);
  EXPECT_EQ(steps_.printed.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, SameNameWait,
                         ::testing::Values(SameNameCase{false, {1, 1}, 0},     // no monitor: no wait
                                           SameNameCase{true, {}, 1},         // no such job: one cycle
                                           SameNameCase{true, {1, 1, 2}, 3},  // spooling, then printed
                                           SameNameCase{true, {3}, 1}));      // printing ends the wait

TEST_F(PassTest, RemoteItemsAreNeverMissing) {
  AddRow("DL;ftp://host/in/a.pdf");
  AddRow("https://example.invalid/b.pdf");

  pass_.ManualPrint();

  EXPECT_EQ(steps_.printed.size(), 2u);
}

TEST_F(PassTest, PagesOfAnUnknownRowAreCountedAndMaskedWhenAsked) {
  int row = AddFile("a.pdf");
  list_.SetItemText(row, col::kPages, "Unknown");
  settings_.pageMask = 1;

  pass_.ManualPrint();

  EXPECT_EQ(list_.GetItemText(row, col::kPages), "00003");
}

TEST_F(PassTest, AfterAProfiledRowTheStartingSettingsComeBackOnce) {
  int profiled = AddFile("profiled.pdf");
  list_.SetItemText(profiled, col::kProfiling, "Invoices");
  AddFile("plain1.pdf");
  AddFile("plain2.pdf");
  steps_.profileApplies = true;

  pass_.ManualPrint();

  ASSERT_EQ(steps_.Count("DoProfileSetup"), 1);
  ASSERT_FALSE(host_.loadedSettings.empty());
  // The first load is the starting copy brought back for plain1; plain2 gets
  // no second load; the last ones are the end of the pass.
  std::string copy = host_.loadedSettings.front();
  EXPECT_NE(copy.find("_default_"), std::string::npos);
  EXPECT_EQ(std::count(host_.loadedSettings.begin(), host_.loadedSettings.end(), copy), 2)
      << "once for the row after the profiled one, once at the end of the pass";
  EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy is deleted at the end";
}

TEST_F(PassTest, NamesAShellWouldReadOtherwiseReachThePrintAsThemselves) {
  const Names names = {"quote\"d 'name'.pdf", "$(touch pwned).pdf", "-rf.pdf", "new\nline.pdf", "semi;colon|pipe.pdf"};
  for (const auto& n : names) AddFile(n);

  pass_.ManualPrint();

  ASSERT_EQ(steps_.printed.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(steps_.printed[i], env().Work() + "/" + names[i]);
    EXPECT_EQ(Status(static_cast<int>(i)), "Done");
  }
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// ---------------------------------------------------------------- no pacing between rows

TEST_F(PassTest, RowsStartOneAfterAnotherWithoutWaitingForTheClock) {
  for (int i = 0; i < 5; ++i) AddFile("doc" + std::to_string(i) + ".pdf");
  settings_.printCopiesRepeat = 2;
  host_.frozenClock = true;  // all in one clock second

  pass_.ManualPrint();

  EXPECT_EQ(steps_.printed.size(), 10u);
  EXPECT_EQ(host_.sleptMs, 0) << "a row waited before it started";
}

// ---------------------------------------------------------------- starting a run

TEST_F(PassTest, APrintWorkerAlwaysPrintsItsRowsItself) {
  AddFile("a.pdf");
  settings_.multiThreadingDisabled = 0;
  g_PrintWorkerMode = 1;
  pass_.PrintCurrentList();
  EXPECT_EQ(g_multiThreadingDisable, 1);
  g_PrintWorkerMode = 0;

  steps_.calls.clear();
  g_multiThreadingDisable = 0;  // the earlier run used print workers
  pass_.PrintCurrentList();
  EXPECT_EQ(g_multiThreadingDisable, 0);
  // With print workers in use the run waits for the earlier run's workers
  // before and its own after.
  EXPECT_EQ(steps_.Count("WaitUntilPrintWorkersDone"), 2);
}

// A print worker's pass prints its row and nothing of the run that handed it
// over: no separator page before or after it, no run report on paper or in a
// file, no "finished" mail, no snapshot, and no settings copy for pages it
// never prints. The main process does all of these once.
TEST_F(PassTest, APrintWorkerPrintsItsRowAndNothingThatBelongsToTheRun) {
  for (bool worker : {false, true}) {
    SCOPED_TRACE(worker ? "print worker" : "main process");
    steps_.calls.clear();
    steps_.printed.clear();
    steps_.mails.clear();
    list_.DeleteAllItems();
    AddFile("a.pdf");
    settings_.generateAndPrintList = 1;
    settings_.generateReports = 1;
    settings_.snapshotRestore = 1;
    std::filesystem::remove(SeparatorSettingsCopy());
    g_PrintWorkerMode = worker ? 1 : 0;

    pass_.ManualPrint();

    const std::string separatorCopy = SeparatorSettingsCopy();
    g_PrintWorkerMode = 0;
    EXPECT_EQ(PrintedNames(), (Names{"a.pdf"}));
    EXPECT_EQ(list_.GetItemText(0, col::kStatus), "Done");
    const int once = worker ? 0 : 1;
    for (const char* step : {"PrintSeparatorBefore", "PrintSeparatorAfter", "PrintRunReport", "WriteSnapshotList",
                             "WriteSnapshotCheckpoint", "RemoveSnapshotRestoreFiles"})
      EXPECT_EQ(steps_.Count(step), once) << step;
    EXPECT_EQ(steps_.Count("WriteRunReport"), 2 * once) << "the .txt and the .csv report";
    EXPECT_EQ(steps_.mails, worker ? Names{} : Names{"4"});
    EXPECT_EQ(std::filesystem::exists(separatorCopy), !worker) << separatorCopy;
  }
}

TEST_F(PassTest, AFailedMergeSwitchesBothMergeModesOffAndTheListPrintsRowByRow) {
  AddFile("a.pdf");
  AddFile("b.pdf");
  state_.printAsOne = 1;
  state_.m_appendAll = 1;
  steps_.mergeOk = false;

  pass_.ManualPrint();

  EXPECT_EQ(state_.m_appendAll, 0);
  EXPECT_EQ(state_.m_monAppendAll, 0);
  EXPECT_EQ(PrintedNames(), (Names{"a.pdf", "b.pdf"}));
}

// ---------------------------------------------------------------- helpers of a run

TEST(RunHelpers, FileExtensions) {
  EXPECT_EQ(GetFileExtension("report.PDF"), "pdf");
  EXPECT_EQ(GetFileExtension(".profile"), "");
  EXPECT_EQ(GetFileExtension("README"), "");
  EXPECT_EQ(GetFileExtension("/in/a.b/c.TxT"), "txt");
}

TEST(RunHelpers, PrintableNames) {
  for (const char* name : {"a.pdf", "b.doc", "c.ps", "x.prsx"}) EXPECT_TRUE(IsPrintableDocumentName(name)) << name;
  for (const char* name : {"run.bat", "RUN.BAT", "a.prs", "HP.printer", "onerrorstop.control", "2.papercopies",
                           "-------Separator-------", "x.processing", "p.pfs"})
    EXPECT_FALSE(IsPrintableDocumentName(name)) << name;
}

TEST_F(PassTest, CountPrintableRowsCountsDocumentsNotSwitchedOff) {
  AddRow("/in/a.pdf", "");  // an empty Selected cell counts
  AddRow("/in/b.pdf", "No");
  AddRow("/in/HP.printer");
  AddRow("/in/a.pro");
  AddRow("/in/TKRMerged_1.pdf");
  AddRow("/in/c.doc");
  EXPECT_EQ(pass_.CountPrintableRows(), 2);
}

TEST_F(PassTest, PrintTimeoutGrowsWithTheFileAndRaisesTheHangTimer) {
  std::string big = env().Work() + "/big.bin";
  std::string small = env().Work() + "/small.bin";
  WriteFile(big, "");
  WriteFile(small, "");
  std::filesystem::resize_file(big, 12u << 20);
  std::filesystem::resize_file(small, 4u << 20);

  settings_.hangTimer = 3;
  EXPECT_EQ(pass_.PrintTimeout(big), 300000);
  settings_.hangTimer = 0;
  EXPECT_EQ(pass_.PrintTimeout(small), 120000);
  EXPECT_EQ(settings_.hangTimer, 2);
  EXPECT_EQ(pass_.PrintTimeout(env().Work() + "/none.bin"), 900000);
}

TEST_F(PassTest, ProcessingSettingsFileGivesItsOptionString) {
  std::string pro = env().Work() + "/a.pro";
  WriteFile(pro, "2\r\n\r\n1\r\n5\r\n");
  std::string out;
  EXPECT_EQ(BuildPdfPrintOptionString(pro, out), 1);
  EXPECT_EQ(out, "-c2|-l1|-S5|-E0|-D0|-X0|-K0|-H0|-M0|-Z0|-I0|-C0|-s|-P|-T|-p0");
  EXPECT_EQ(BuildPdfPrintOptionString(env().Work() + "/none.pro", out), 0);
}

}  // namespace
}  // namespace tkr::test
