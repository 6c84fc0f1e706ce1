// Directive items at print time on a recording printer layer: what each name
// sets, the Status it leaves (also when the printer refuses), the network log
// lines, the wait for the printer's queue, removal from the list, and the
// default printer switch of the workers.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "printengine/pass/directive_items.h"
#include "tests/printengine_pass/pass_fixture.h"

namespace tkr::test {
namespace {

using Lines = std::vector<std::string>;

// Stands in for the printer layer: apart from the two name getters, each method appends a line to
// calls before it returns, so a test can compare the exact order of requests. The return values
// come from the fields below, and current and requested change only in SetDefaultPrinter.
class RecordingPrinter final : public DirectivePrinter {
 public:
  Lines calls;
  // Filled with bare method names such as "SetPaperColor"; the value is not part of the key,
  // although the recorded line carries it. Only the setters that go through Setter look here.
  std::set<std::string> failing;  // setters that report "not set"
  std::set<std::string> known{"HP 4000 PS", "B", "A"};
  int prsError = 0;
  // Opposite sense to prsError: here 1 ends in "Set Tray" and 0 in "Error Tray Not Set", whereas a
  // prsError of 0 means success.
  int trayResult = 1;
  std::string current = "A";
  std::string requested;

  int SetDefaultPrinter(const std::string& name) override {
    std::string printer = name;
    // Cuts at the last dot, but only when ".printer" occurs, so a plain "B" passes through
    // unchanged. A directory would stay in the name; the "/lists/B.printer" case therefore shows
    // that the path is gone before the call gets here.
    if (printer.find(".printer") != std::string::npos) printer = printer.substr(0, printer.rfind('.'));
    calls.push_back("SetDefaultPrinter " + printer);
    // Stored before the check against known: a refused name is still what RequestedPrinterName
    // answers, while GetPrinterName keeps the previous printer.
    requested = printer;
    if (!known.count(printer)) return 1;
    current = printer;
    return 0;
  }
  int LoadPrinterSettings(const std::string& path) override { return Call("LoadPrinterSettings " + path, prsError); }
  int SavePrinterSettings(const std::string& path) override {
    // Records the file name without its directory: "/settings/temp.prs" becomes "temp.prs". With
    // no slash, npos + 1 wraps to 0 and the whole path is kept.
    return Call("SavePrinterSettings " + path.substr(path.find_last_of('/') + 1), 0);
  }
  int LoadTrayFile(const std::string& path) override { return Call("LoadTrayFile " + path, trayResult); }
  int SetPaperOrientation(int v) override { return Setter("SetPaperOrientation", v); }
  int SetPaperColor(int v) override { return Setter("SetPaperColor", v); }
  int SetPaperScale(int v) override { return Setter("SetPaperScale", v); }
  int SetPaperSize(int v) override { return Setter("SetPaperSize", v); }
  int SetCopies(int v) override { return Setter("SetCopies", v); }
  int SetDuplex(int v) override { return Setter("SetDuplex", v); }
  std::string GetPrinterName() override { return current; }
  std::string RequestedPrinterName() override { return requested; }

 private:
  int Call(const std::string& line, int result) {
    calls.push_back(line);
    return result;
  }
  // Builds the line from name and value, so Setter("SetCopies", 4) records "SetCopies 4". A
  // failing setter is recorded too; only its result changes, from 0 to 1.
  int Setter(const std::string& what, int v) { return Call(what + " " + std::to_string(v), failing.count(what) ? 1 : 0); }
};

// Plays the application around the directives: output methods collect their text, counters note
// calls without side effects, and the answers are scripted through public fields. Sleep returns at
// once, so tests of waiting take no real time.
class RecordingDirectiveHost final : public DirectiveHost {
 public:
  Lines network, traces, statusLines, progress;
  std::vector<int> queue;  // what CountQueueJobs answers, one per call (then 0)
  // Compared for equality with queueReads, so 2 presses Skip once two readings were taken. The
  // default -1 never matches, because the count starts at 0 and grows.
  int skipAfter = -1;      // Skip is pressed at this queue reading
  int queueReads = 0, sleeps = 0, workerWaits = 0, acrobatCloses = 0;
  int copiesAnswer = 0;
  // An entry makes both settings loaders return its text as the error; a path without an entry
  // gives an empty string, which stands for success.
  std::map<std::string, std::string> unreadable;  // path -> why
  bool stopOnError = false;
  int removedRows = 0;
  // Tests expect 1 here after an accepted printer switch and -1 after a refused one; 0 means
  // nothing was reported.
  int windowResult = 0;

  void SetStatusText(const std::string& t) override { statusLines.push_back(t); }
  void SendNetworkLogLine(const std::string& l) override { network.push_back(l); }
  void Trace(const std::string& l) override { traces.push_back(l); }
  void PumpMessages() override {}
  void Sleep(int) override { ++sleeps; }
  void CloseAcrobat() override { ++acrobatCloses; }
  int CountQueueJobs(const std::string&) override {
    // Readings past the end of the script are 0, so a wait loop finishes even when a test lists
    // too few of them.
    int n = queueReads < static_cast<int>(queue.size()) ? queue[queueReads] : 0;
    ++queueReads;
    return n;
  }
  // Pointing this at the printer's calls merges both recordings into one sequence, which lets a
  // test prove that the wait came before the first printer request. Null leaves only the counter.
  Lines* order = nullptr;        // where the worker wait is noted among other calls
  bool stopInWorkerWait = false;  // Stop is pressed while the workers are waited for
  bool WaitUntilPrintWorkersDone() override {
    ++workerWaits;
    if (order) order->push_back("wait for print workers");
    // False tells the caller that the wait was broken off, not that the workers have finished.
    return !stopInWorkerWait;
  }
  void SetProgressText(const std::string& t) override { progress.push_back(t); }
  // Does not use the press up: the answer stays true until the next queue reading moves queueReads
  // on.
  bool TakeSkip() override { return queueReads == skipAfter; }
  // Constant, so a test that wants a stop sets g_bStop or stopInWorkerWait instead.
  bool StopRequested() override { return false; }
  std::string LoadPdfPrintSettingsFile(const std::string& p) override {
    // The count check comes first because operator[] on a missing key would insert an empty entry.
    return unreadable.count(p) ? unreadable[p] : std::string();
  }
  std::string LoadInkwardenSettings(const std::string& p) override {
    return unreadable.count(p) ? unreadable[p] : std::string();
  }
  int AskCopies() override { return copiesAnswer; }
  std::string PrintErrorText(int e) override { return "Error - system error " + std::to_string(e); }
  std::string SettingsFile(const std::string& name) override { return "/settings/" + name; }
  void SetStopOnError(bool on) override { stopOnError = on; }
  void RowRemoved() override { ++removedRows; }
  // Differs from the 2 set by the monitor worker test, so an overwritten worker count shows up
  // there.
  int WorkerThreadsSetting() override { return 6; }
  void SetWindowResult(int r) override { windowResult = r; }
};

// Joins the pass fixture's list, settings and state with the two recorders. The recorders are
// declared before items_, so they exist when the references to them are handed over.
class DirectiveTest : public PassTest {
 protected:
  DirectiveTest() : items_(list_, settings_, state_, printer_, host_d_) {
    settings_.closeAcrobatPrs = 0;
    g_NoLogs = 0;
    g_NoConfigs = 0;
  }
  // These are globals that outlive the fixture object; a mode left on by one test would change how
  // rows are handled in the next.
  ~DirectiveTest() override {
    g_NoLogs = 0;
    g_NoConfigs = 0;
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
  }
  // One directive row on its own list; its outcome.
  DirectiveItems::Outcome Apply(const std::string& name) {
    // Each call adds a fresh row that starts at "Ready", so finding "Ready" afterwards means the
    // directive wrote no Status. row_ refers to the latest row only.
    row_ = AddRow(name, "Yes", "Ready");
    return items_.ApplyRow(row_);
  }
  RecordingPrinter printer_;
  RecordingDirectiveHost host_d_;
  DirectiveItems items_;
  int row_ = -1;
};

// calls is compared as a whole, so an empty list asserts that the printer was not touched. network
// is only searched for its lines, so an empty list there asserts nothing.
struct DirectiveCase {
  const char* name;
  Lines calls;         // what the printer layer was asked, in order
  const char* status;  // the row's Status after
  Lines network;       // network log lines that must be among those sent
};

class DirectiveTable : public DirectiveTest, public ::testing::WithParamInterface<DirectiveCase> {};

// Names that change nothing, such as "0.papersize", must pass the same outcome and state checks: a
// row is a directive because of its ending, even when its value is not usable.
TEST_P(DirectiveTable, EachNameSetsItsSettingAndSaysSo) {
  const DirectiveCase& c = GetParam();
  printer_.prsError = 0;
  EXPECT_EQ(Apply(c.name), DirectiveItems::Outcome::kApplied);
  EXPECT_EQ(printer_.calls, c.calls);
  EXPECT_EQ(Status(row_), c.status);
  for (const std::string& line : c.network)
    EXPECT_NE(std::find(host_d_.network.begin(), host_d_.network.end(), line), host_d_.network.end()) << line;
  EXPECT_EQ(state_.PreviousRowWasDirective, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DirectiveTable,
    ::testing::Values(
        DirectiveCase{"HP 4000 PS.printer", {"SetDefaultPrinter HP 4000 PS"}, "Set", {"Set Default Printer: HP 4000 PS"}},
        DirectiveCase{"/lists/B.printer", {"SetDefaultPrinter B"}, "Set", {}},
        // Begins with ".printer": a directive row that switches nothing.
        DirectiveCase{".printer", {}, "Ready", {}},
        // ".prs" wins: the tray part of the name is not applied.
        DirectiveCase{"/p/office.prs.tra",
                      {"LoadPrinterSettings /p/office.prs.tra", "SavePrinterSettings temp.prs"},
                      "Set",
                      {"Loading printer setting: /p/office.prs.tra", "Printer set to: A, file: /p/office.prs.tra"}},
        DirectiveCase{"/p/Tray 2.tra", {"LoadTrayFile /p/Tray 2.tra"}, "Set Tray", {"Set Tray settings: /p/Tray 2.tra"}},
        // Both rows read the same title number; the later row's text stays.
        DirectiveCase{"25.papersize.paperscale", {"SetPaperScale 25", "SetPaperSize 25"}, "Set Size",
                      {"SetPaperScale: 25", "SetPaperSize: 25"}},
        DirectiveCase{"0.paperscale", {"SetPaperScale 100"}, "Set Scale", {"SetPaperScale: 100"}},
        DirectiveCase{"1000.paperscale", {"SetPaperScale 1000"}, "Set Scale", {}},
        DirectiveCase{"1001.paperscale", {"SetPaperScale 100"}, "Set Scale", {}},
        DirectiveCase{"/lists/50.paperscale", {"SetPaperScale 50"}, "Set Scale", {}},
        DirectiveCase{"0.papersize", {}, "Ready", {}},
        DirectiveCase{"9.papersize", {"SetPaperSize 9"}, "Set Size", {}},
        DirectiveCase{"0.papercopies", {}, "Ready", {}},
        DirectiveCase{"1000000.papercopies", {"SetCopies 1000000"}, "Set Copies", {"SetCopies: 1000000"}},
        DirectiveCase{"1000001.papercopies", {}, "Ready", {}},
        DirectiveCase{"red.papercolor", {}, "Ready", {}},
        DirectiveCase{"bw.papercolor", {"SetPaperColor 1"}, "Set Color", {"SetPaperColor: 1"}},
        DirectiveCase{"color.papercolor", {"SetPaperColor 2"}, "Set Color", {}},
        DirectiveCase{"portrait.paperorientation", {"SetPaperOrientation 1"}, "Set Orientation", {}},
        DirectiveCase{"landscape.paperorientation", {"SetPaperOrientation 2"}, "Set Orientation",
                      {"SetPaperOrientation: 2"}},
        DirectiveCase{"save.paperorientation", {"SetPaperOrientation 8"}, "Set Orientation", {}},
        DirectiveCase{"restore.paperorientation", {"SetPaperOrientation 9"}, "Set Orientation", {}},
        DirectiveCase{"sideways.paperorientation", {"SetPaperOrientation 9"}, "Set Orientation", {}},
        DirectiveCase{"simplex.paperduplex", {"SetDuplex 1"}, "Set Duplex", {"SetDuplex: 1"}},
        DirectiveCase{"vertical.paperduplex", {"SetDuplex 2"}, "Set Duplex", {}},
        DirectiveCase{"horizontal.paperduplex", {"SetDuplex 3"}, "Set Duplex", {}},
        DirectiveCase{"both.paperduplex", {}, "Ready", {}},
        DirectiveCase{"/p/defaults.pro", {}, "Set Default Processing Settings",
                      {"Set Default Processing Settings: /p/defaults.pro"}},
        DirectiveCase{"/p/fit.pfs", {}, "Set", {"Set PDF Printer settings: /p/fit.pfs"}},
        DirectiveCase{"/p/maker.ppp", {}, "Set", {"InkwardenProLoadSettings Set"}},
        DirectiveCase{"startprint.control", {}, "Set Control", {}},
        // A processing word that matches nothing changes nothing.
        DirectiveCase{"other.processing", {}, "Ready", {}}),
    [](const ::testing::TestParamInfo<DirectiveCase>& info) {
      // The index keeps the names distinct, since different directives could reduce to the same
      // letters. The third case, ".printer", becomes "2_printer".
      std::string name = std::to_string(info.index) + "_";
      // Test names may hold only letters, digits and underscores, so dots, slashes and blanks are
      // dropped. The cast is needed because isalnum is undefined for negative char values.
      for (char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      return name;
    });

// The fields set here stay set for the rest of the test, so the order matters: the setters come
// first, then tray, settings file and default printer, each read by its own method.
TEST_F(DirectiveTest, ASetterThatFailsGivesItsRowsErrorText) {
  struct Case {
    const char* name;
    const char* setter;
    const char* status;
  };
  const Case cases[] = {
      {"landscape.paperorientation", "SetPaperOrientation", "Error Orientation Not Set"},
      {"bw.papercolor", "SetPaperColor", "Error Color Not Set"},
      {"80.paperscale", "SetPaperScale", "Error Scale Not Set"},
      {"9.papersize", "SetPaperSize", "Error Size Not Set"},
      {"2.papercopies", "SetCopies", "Error Copies Not Set"},
      {"simplex.paperduplex", "SetDuplex", "Error Duplex Not Set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole set, so exactly one setter fails in each turn and an error text cannot
    // come from the setter of an earlier turn.
    printer_.failing = {c.setter};
    Apply(c.name);
    EXPECT_EQ(Status(row_), c.status);
  }
  printer_.trayResult = 0;
  Apply("/p/none.tra");
  EXPECT_EQ(Status(row_), "Error Tray Not Set");
  // The number is passed on to the host's PrintErrorText, and that text becomes the Status.
  printer_.prsError = 2;
  Apply("/p/missing.prs");
  EXPECT_EQ(Status(row_), "Error - system error 2");
  // A damaged file is not loaded either.
  printer_.prsError = -2;
  Apply("/p/damaged.prs");
  EXPECT_EQ(Status(row_), "Error - system error -2");
  // A printer that cannot be made the default is not "Set".
  Apply("nosuch.printer");
  // The name appears without ".printer", in the form the printer layer was asked for.
  EXPECT_EQ(Status(row_), "Error - Printer not available: nosuch");
}

// The host's reason must reach the Status behind "Error - ", complete with the path.
TEST_F(DirectiveTest, UnreadableSettingsFilesChangeNothingAndSayWhy) {
  host_d_.unreadable["/p/gone.pfs"] = "cannot read the PDF print settings file /p/gone.pfs: No such file";
  host_d_.unreadable["/p/gone.ppp"] = "cannot open /p/gone.ppp";
  Apply("/p/gone.pfs");
  EXPECT_EQ(Status(row_), "Error - cannot read the PDF print settings file /p/gone.pfs: No such file");
  Apply("/p/gone.ppp");
  EXPECT_EQ(Status(row_), "Error - cannot open /p/gone.ppp");
  // A failed load must not be announced as done, so neither success line may appear anywhere in
  // the log.
  for (const std::string& line : host_d_.network) {
    EXPECT_EQ(line.find("Set PDF Printer settings"), std::string::npos);
    EXPECT_EQ(line.find("InkwardenProLoadSettings Set"), std::string::npos);
  }
}

// A name without a number leads to AskCopies. The answer 4 is set like a number in the name; 0
// counts as cancel and reaches neither the printer nor the Status.
TEST_F(DirectiveTest, CopiesAskedForTakeTheAnswerAndCancelChangesNothing) {
  host_d_.copiesAnswer = 4;
  Apply("n.papercopies");
  EXPECT_EQ(printer_.calls, (Lines{"SetCopies 4"}));
  EXPECT_EQ(Status(row_), "Set Copies");
  printer_.calls.clear();
  host_d_.copiesAnswer = 0;
  Apply("n.papercopies");
  EXPECT_TRUE(printer_.calls.empty());
  EXPECT_EQ(Status(row_), "Ready");
}

TEST_F(DirectiveTest, ControlWordsAndProcessingModes) {
  // A leftover value from an earlier profile; applying the new default settings has to empty it.
  state_.profileProcessingParams = "-x";
  Apply("/p/a.pro");
  EXPECT_EQ(state_.profileProcessingParams, "");

  Apply("onerrorstop.control");
  EXPECT_TRUE(host_d_.stopOnError);
  // Checked between the two control words to show that "onerrorstop" leaves logging alone, while
  // "nologs" turns off both logs and configs.
  EXPECT_EQ(g_NoLogs, 0);
  Apply("nologs.control");
  EXPECT_EQ(g_NoLogs, 1);
  EXPECT_EQ(g_NoConfigs, 1);
  EXPECT_EQ(Status(row_), "Set Control");

  // Workers must be enabled at the start, otherwise "single" would have no one to wait for and
  // workerWaits would stay 0.
  g_multiThreadingDisable = 0;
  Apply("single.processing");
  EXPECT_EQ(g_multiThreadingDisable, 1);
  EXPECT_EQ(host_d_.workerWaits, 1);
  EXPECT_EQ(Status(row_), "Set");
  // Already in one process: nothing to wait for.
  Apply("multi.processing");
  EXPECT_EQ(host_d_.workerWaits, 1);
  EXPECT_EQ(g_multiThreadingDisable, 0);
  // The count comes from the host's WorkerThreadsSetting, which answers 6.
  EXPECT_EQ(state_.g_multiUseThreads, 6);
  Apply("wait.processing");
  EXPECT_EQ(host_d_.workerWaits, 2);
  // "wait" only waits: the count rises to 2, but no setting changes and so no Status is written.
  EXPECT_EQ(Status(row_), "Ready");
  // A monitor worker keeps its own worker count.
  g_MonitorWorkerMode = 1;
  state_.g_multiUseThreads = 2;
  Apply("multi.processing");
  EXPECT_EQ(state_.g_multiUseThreads, 2);
}

TEST_F(DirectiveTest, WaitForPrinterWaitsPacedUntilTheQueueIsEmptyOrSkipped) {
  settings_.waitForPrinter = 1;
  // Readings 2 and 1 are each followed by one sleep, and the 0 ends the wait: three reads, two
  // sleeps. Only then is the orientation set.
  host_d_.queue = {2, 1, 0};
  EXPECT_EQ(Apply("landscape.paperorientation"), DirectiveItems::Outcome::kApplied);
  EXPECT_EQ(host_d_.queueReads, 3);
  EXPECT_EQ(host_d_.sleeps, 2);  // never a spin on the spooler
  EXPECT_EQ(host_d_.network.front(), "Waiting for prints to finish");
  EXPECT_EQ(Status(row_), "Set Orientation");
  // The last progress text is empty, so the waiting message does not stay on screen.
  EXPECT_EQ(host_d_.progress.back(), "");

  host_d_.queue = {3, 3, 3, 3, 3, 3};
  host_d_.queueReads = 0;
  // The queue never empties within this script, so only the Skip after the second reading ends the
  // wait. The row is then dropped before the printer is asked anything.
  host_d_.skipAfter = 2;
  printer_.calls.clear();
  EXPECT_EQ(Apply("bw.papercolor"), DirectiveItems::Outcome::kSkipped);
  EXPECT_EQ(Status(row_), "Skipped");
  EXPECT_EQ(state_.RowSkipped, 1);
  EXPECT_TRUE(printer_.calls.empty());

  // Stop ends the wait.
  host_d_.queue = {3, 3, 3};
  host_d_.queueReads = 0;
  host_d_.skipAfter = -1;
  g_bStop = true;
  Apply("bw.papercolor");
  // Zero readings show that the stop is noticed before the queue is asked for the first time.
  EXPECT_EQ(host_d_.queueReads, 0);
}

// A worker reads the printer's defaults when it submits its row: a row that
// changes them waits for the rows handed over before it, and Stop in that
// wait changes nothing.
TEST_F(DirectiveTest, PrinterRowsWaitForRowsStillInPrintWorkers) {
  host_d_.order = &printer_.calls;
  struct Case {
    const char* name;
    bool waits;
  };
  // "duplex.paperduplex" names no valid duplex word and still waits: the kind of row decides,
  // before its value is looked at. Control, PDF settings and processing rows do not touch the
  // printer's defaults and go ahead at once.
  for (const Case& c : {Case{"landscape.paperorientation", true}, Case{"B.printer", true}, Case{"/p/a.prs", true},
                        Case{"2.papercopies", true}, Case{"/p/t.tra", true}, Case{"duplex.paperduplex", true},
                        Case{"onerrorstop.control", false}, Case{"/p/a.pfs", false}, Case{"/p/a.pro", false}}) {
    SCOPED_TRACE(c.name);
    printer_.calls.clear();
    host_d_.workerWaits = 0;
    Apply(c.name);
    EXPECT_EQ(host_d_.workerWaits, c.waits ? 1 : 0);
    // Being first in the shared list proves that the wait came before the change; the counter
    // alone would not.
    if (c.waits) EXPECT_EQ(printer_.calls.front(), "wait for print workers");
  }

  // One process, or a print worker itself: no one else is printing.
  for (int worker : {0, 1}) {
    // Turn 0 is a main process with workers disabled; turn 1 is a print worker with them enabled.
    // Each condition is thus shown to suppress the wait by itself.
    g_multiThreadingDisable = worker ? 0 : 1;
    g_PrintWorkerMode = worker;
    host_d_.workerWaits = 0;
    Apply("landscape.paperorientation");
    EXPECT_EQ(host_d_.workerWaits, 0);
    EXPECT_EQ(Status(row_), "Set Orientation");
  }
  // Both are put back so that the next step really enters the wait in which Stop is pressed.
  g_multiThreadingDisable = 0;
  g_PrintWorkerMode = 0;

  host_d_.stopInWorkerWait = true;
  printer_.calls.clear();
  EXPECT_EQ(Apply("landscape.paperorientation"), DirectiveItems::Outcome::kSkipped);
  EXPECT_EQ(printer_.calls, Lines{"wait for print workers"});
  // Unlike a pressed Skip, which writes "Skipped", a stop leaves the row as it was.
  EXPECT_EQ(Status(row_), "Ready");
}

TEST_F(DirectiveTest, OneNameWithoutARowWritesNoStatus) {
  // A document's row that ApplyItem is not told about; it is there to show that its Status stays
  // untouched.
  row_ = AddRow("doc.pdf", "Yes", "Ready");
  items_.ApplyItem("landscape.paperorientation");
  items_.ApplyItem("/p/fit.pfs");
  items_.ApplyItem("/p/office.prs.tra");
  EXPECT_EQ(printer_.calls, (Lines{"SetPaperOrientation 2", "LoadPrinterSettings /p/office.prs.tra",
                                   "SavePrinterSettings temp.prs"}));
  EXPECT_EQ(Status(row_), "Ready");
  // Without a row the PDF settings are logged with another wording, and the line that names the
  // file must be missing.
  EXPECT_NE(std::find(host_d_.network.begin(), host_d_.network.end(), "PDF Print Settings Set"), host_d_.network.end());
  EXPECT_EQ(std::find(host_d_.network.begin(), host_d_.network.end(), "Set PDF Printer settings: /p/fit.pfs"),
            host_d_.network.end());
}

TEST_F(DirectiveTest, RemoveItemTakesThreePrinterRowsAwayAndPrintsTheDocument) {
  settings_.removeItem = 1;
  // Translates the outcomes into the pass's own enum. Removal needs its own value because the
  // following rows move up by one; three removable rows in succession would expose a pass that
  // steps over the next one.
  steps_.directive = [this](int row) {
    switch (items_.ApplyRow(row)) {
      case DirectiveItems::Outcome::kRemoved: return PrintPassSteps::DirectiveOutcome::kAppliedAndRemoved;
      case DirectiveItems::Outcome::kApplied: return PrintPassSteps::DirectiveOutcome::kApplied;
      case DirectiveItems::Outcome::kSkipped: return PrintPassSteps::DirectiveOutcome::kSkipped;
      default: return PrintPassSteps::DirectiveOutcome::kNotDirective;
    }
  };
  AddRow("A.printer");
  AddRow("B.printer");
  AddRow("HP 4000 PS.printer");
  AddRow("landscape.paperorientation");
  AddFile("doc.pdf");
  pass_.ManualPrint();
  EXPECT_EQ(PrintedNames(), (Lines{"doc.pdf"}));
  EXPECT_EQ(printer_.calls,
            (Lines{"SetDefaultPrinter A", "SetDefaultPrinter B", "SetDefaultPrinter HP 4000 PS", "SetPaperOrientation 2"}));
  // The orientation row stays ("Set Orientation" is not "Set").
  ASSERT_GE(list_.GetItemCount(), 1);
  EXPECT_EQ(list_.GetItemText(0, col::kFilename), "landscape.paperorientation");
  EXPECT_EQ(Status(0), "Set Orientation");
  EXPECT_EQ(host_d_.removedRows, 3);
}

// ---------------------------------------------------------------- the default printer switch

TEST_F(DirectiveTest, APrintWorkerAppliesTheDirectiveOfItsMtPrinter) {
  g_PrintWorkerMode = 1;
  DefaultPrinterSwitch sw(state_, printer_, host_d_, items_);
  EXPECT_EQ(sw.Switch("MT:bw.papercolor"), 0);
  EXPECT_EQ(printer_.calls, (Lines{"SetPaperColor 1"}));

  printer_.calls.clear();
  EXPECT_EQ(sw.Switch("MT:landscape.paperorientation:B"), 0);
  EXPECT_EQ(printer_.calls, (Lines{"SetDefaultPrinter B", "SetPaperOrientation 2"}));
  EXPECT_EQ(state_.PassPrinterName, "B");
  // Already asked for: only the directive.
  printer_.calls.clear();
  // "B" is already the pass's printer from the step before, so no second SetDefaultPrinter is
  // sent.
  sw.Switch("MT:2.papercopies:B");
  EXPECT_EQ(printer_.calls, (Lines{"SetCopies 2"}));

  // A printer that cannot be had is in the worker's result.
  printer_.calls.clear();
  sw.Switch("MT:landscape.paperorientation:nosuch");
  EXPECT_EQ(host_d_.windowResult, -1);
}

// A monitor worker answers 0, as for success, yet asks nothing of the printer and leaves
// PassPrinterName empty. Either of the two state flags lifts this; each is tried with the other
// off.
TEST_F(DirectiveTest, MonitorWorkersDeclineAndTheMainProcessTakesMtAsAName) {
  DefaultPrinterSwitch sw(state_, printer_, host_d_, items_);
  g_MonitorWorkerMode = 1;
  EXPECT_EQ(sw.Switch("B"), 0);
  EXPECT_TRUE(printer_.calls.empty());
  EXPECT_EQ(state_.PassPrinterName, "");
  state_.bThreadMonTKR_overide = 1;
  EXPECT_EQ(sw.Switch("B"), 0);
  EXPECT_EQ(printer_.calls, (Lines{"SetDefaultPrinter B"}));
  state_.bThreadMonTKR_overide = 0;
  state_.g_multiThreadingDisableTemporary = 1;
  EXPECT_EQ(sw.Switch("A"), 0);
  // The switch before this one left "B", so finding "A" proves that the call really went through.
  EXPECT_EQ(printer_.current, "A");

  g_MonitorWorkerMode = 0;
  printer_.calls.clear();
  // Outside a print worker "MT:" has no special meaning: the whole string is tried as a printer
  // name, refused with 1, and the paper color is not touched.
  EXPECT_EQ(sw.Switch("MT:bw.papercolor"), 1);
  EXPECT_EQ(printer_.calls, (Lines{"SetDefaultPrinter MT:bw.papercolor"}));
  EXPECT_EQ(host_d_.windowResult, -1);
  EXPECT_EQ(sw.Switch("B"), 0);
  EXPECT_EQ(host_d_.windowResult, 1);
  EXPECT_EQ(host_d_.statusLines.back(), "DPSetDefaultPrinter Printer set to: B");
  EXPECT_EQ(host_d_.network.back(), "Changed Printer OK");
}

}  // namespace
}  // namespace tkr::test
