// Choosing a balanced row's printer: round robin walks the table from the
// printer in use, by queue length the first printer under its limit wins,
// and the choice is applied through a recording host.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "printengine/pass/load_balancer.h"
#include "printers/load_balancing.h"

namespace tkr {
namespace {

// These tests parse the text of a balanced-printers list into a table and a round robin state, let
// LoadBalancePrinter choose, and check the choice by what it asked of the host. RecordingHost is
// that host: it answers from values a test sets and writes down each request in order, so no real
// printer or queue is involved. The state carries over from one LoadBalancePrinter call to the
// next, and the host's logs grow until a test clears them.
class RecordingHost : public BalancingHost {
 public:
  void SetStatusText(const std::string& text) override { status.push_back(text); }
  std::string CurrentPrinter() override { return current; }
  std::string CurrentSettingsFile() override { return currentFile; }
  bool PrinterExists(const std::string& p) override { return !missing.count(p); }
  // A printer without an entry in queues has 0 jobs. The name is recorded before the answer, so a
  // test can tell a queue that was never asked about from an empty one.
  int GetBalancedQueueCount(const std::string& p) override {
    counted.push_back(p);
    auto it = queues.find(p);
    return it == queues.end() ? 0 : it->second;
  }
  void LoadPrinterSettings(const std::string& prs) override { calls.push_back("load " + prs); }
  // Unlike LoadPrinterSettings, this also moves the current printer, so the next round robin step
  // starts from here.
  void SetDefaultPrinter(const std::string& p) override {
    calls.push_back("default " + p);
    current = p;
  }
  void CloseAcrobat() override { calls.push_back("close acrobat"); }
  void RemoveAllRows() override { calls.push_back("remove all"); }

  std::string current = "Z";
  std::string currentFile;
  std::map<std::string, int> queues;
  // Only the presence of the key counts; the bool is never read.
  std::map<std::string, bool> missing;
  std::vector<std::string> status, calls, counted;
};

// Going through ToBalancedPrintersString makes the tests parse the same text the setup writes.
// Slots not given keep their defaults.
std::string Text(std::vector<LoadBalancingSetup::Slot> slots, int roundRobin) {
  LoadBalancingSetup setup;
  for (size_t i = 0; i < slots.size(); ++i) setup.slots[i] = slots[i];
  setup.roundRobin = roundRobin;
  return ToBalancedPrintersString(setup);
}

// The first option is the check that a printer exists, off here; the other two together keep Adobe
// windows open, so no "close acrobat" call is recorded.
const BalancingOptions kKeepAcrobat{false, true, true};

TEST(LoadBalancer, RoundRobinStartsOnTheFirstPrinterThenWalksFromTheOneInUse) {
  BalancedPrinterTable table;
  RoundRobinState state;
  ParseBalancedPrinters(Text({{"A", "", 1}, {"B", "", 1}, {"C", "", 1}}, 1), table, state);
  ASSERT_TRUE(state.roundRobin);
  RecordingHost host;
  host.current = "C";

  // The first balanced row of a run takes A, whatever printer is current.
  LoadBalancePrinter(table, state, kKeepAcrobat, host);
  EXPECT_EQ(host.current, "A");
  EXPECT_EQ(host.status.front(), "Load balancing processing (round robin)");
  // The first choice clears the start flag; from then on the current printer decides where the
  // walk goes.
  EXPECT_FALSE(state.start);

  struct Case {
    const char* current;
    const char* chosen;
  } cases[] = {{"A", "B"}, {"B", "C"}, {"C", "A"}, {"Q", "A"}};
  // The same state serves all cases, with only the current printer reset: C is last in the table,
  // so the walk wraps to A.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    host.current = c.current;
    host.calls.clear();
    // A printer outside the table is never the row's: the walk starts again.
    EXPECT_TRUE(LoadBalancePrinter(table, state, kKeepAcrobat, host));
    EXPECT_EQ(host.current, c.chosen);
    EXPECT_EQ(host.calls, (std::vector<std::string>{std::string("default ") + c.chosen}));
  }
  // Adobe windows are closed first unless both settings keep them.
  host.current = "A";
  host.calls.clear();
  LoadBalancePrinter(table, state, BalancingOptions{}, host);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"close acrobat", "default B"}));
}

TEST(LoadBalancer, ByQueueLengthTheFirstPrinterUnderItsLimitIsChosen) {
  // A job count of -1 stands for an unreadable queue. A limit is reached when the count equals it:
  // 2 jobs on B with limit 2 is full.
  struct Case {
    const char* name;
    int jobsA, jobsB, limitA, limitB;
    bool chosen;
    std::vector<std::string> calls;
  } cases[] = {
      {"A full, B empty", 3, 0, 2, 2, true, {"load b.prs"}},
      {"both full: no printer of the list takes the row", 3, 2, 2, 2, false, {}},
      {"A under its limit", 1, 0, 2, 2, true, {"default A"}},
      {"a limit of 0 means none", 50, 0, 0, 2, true, {"default A"}},
      {"an unreadable queue is passed over", -1, 0, 2, 2, true, {"load b.prs"}},
      {"an unreadable queue with no limit is passed over too", -1, 0, 0, 2, true, {"load b.prs"}},
      {"unreadable and full: none takes the row", -1, 5, 2, 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BalancedPrinterTable table;
    RoundRobinState state;
    // Only B has a settings file, so the recorded call shows which printer won: "load b.prs" for
    // B, "default A" for A.
    ParseBalancedPrinters(Text({{"A", "", c.limitA}, {"B", "b.prs", c.limitB}}, 0), table, state);
    RecordingHost host;
    host.queues = {{"A", c.jobsA}, {"B", c.jobsB}};
    EXPECT_EQ(LoadBalancePrinter(table, state, kKeepAcrobat, host), c.chosen);
    EXPECT_EQ(host.calls, c.calls);
    // The host's current printer stays "Z" when B wins, because loading settings here only records
    // the call.
    EXPECT_EQ(host.current, c.chosen ? (c.calls[0] == "default A" ? "A" : "Z") : "Z");
    EXPECT_EQ(host.status.front(), "Load balancing processing");
  }
}

TEST(LoadBalancer, TheCurrentPrinterOnlyLoadsADifferentSettingsFile) {
  BalancedPrinterTable table;
  RoundRobinState state;
  ParseBalancedPrinters(Text({{"A", "", 2}, {"B", "", 0}}, 0), table, state);
  RecordingHost host;
  host.current = "A";
  LoadBalancePrinter(table, state, BalancingOptions{}, host);
  // A is chosen with 0 jobs under limit 2, but it is already current and names no settings file.
  // Nothing changes, so Adobe windows are not closed either, although the default options would
  // close them before a switch.
  EXPECT_TRUE(host.calls.empty());

  ParseBalancedPrinters(Text({{"A", "a.prs", 2}, {"B", "", 0}}, 0), table, state);
  host.currentFile = "a.prs";
  LoadBalancePrinter(table, state, BalancingOptions{}, host);
  EXPECT_TRUE(host.calls.empty());
  host.currentFile = "other.prs";
  LoadBalancePrinter(table, state, BalancingOptions{}, host);
  // A different file is loaded without a "default" call and without closing Adobe windows, as the
  // printer stays the same.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"load a.prs"}));
  EXPECT_EQ(host.status.back(), "Printer set to: A");
}

TEST(LoadBalancer, MissingPrintersAreSkippedAndNoneLeftEmptiesTheList) {
  BalancedPrinterTable table;
  RoundRobinState state;
  RecordingHost host;
  host.missing = {{"A", true}};
  ParseBalancedPrinters(Text({{"A", "", 2}}, 0), table, state);
  LoadBalancePrinter(table, state, BalancingOptions{true, true, true}, host);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"remove all"}));
  // The existence check comes before the queue is read, so a missing printer is never counted.
  EXPECT_TRUE(host.counted.empty());

  host.calls.clear();
  ParseBalancedPrinters(Text({{"A", "", 2}, {"B", "", 0}}, 0), table, state);
  LoadBalancePrinter(table, state, BalancingOptions{true, true, true}, host);
  // The host still reports A as missing; B follows with limit 0, which is no limit.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"default B"}));

  // Without the check the missing printer is counted like any other.
  host.calls.clear();
  LoadBalancePrinter(table, state, BalancingOptions{false, true, true}, host);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"default A"}));
}

TEST(LoadBalancer, ParsingTrimsNamesAndEmptiesWhatAShortTextDoesNotReach) {
  BalancedPrinterTable table;
  RoundRobinState state;
  ParseBalancedPrinters(Text({{"A", "", 1}, {"B", "", 1}, {"C", "c.prs", 5}}, 1), table, state);
  ParseBalancedPrinters("HP 4000 PS  |/p/hp.prs |3 |X", table, state);
  EXPECT_EQ(table.entries[0].printer, "HP 4000 PS");
  EXPECT_EQ(table.entries[0].settingsFile, "/p/hp.prs");
  EXPECT_EQ(table.entries[0].queueLimit, 3);
  EXPECT_EQ(table.entries[1].printer, "X");
  // The second text ends at X, so the C left in this entry by the first parse must be cleared, or
  // a printer of an older list could be chosen. The round robin flag falls back to off in the same
  // way.
  EXPECT_EQ(table.entries[2].printer, "");
  EXPECT_EQ(table.entries[2].queueLimit, 0);
  EXPECT_FALSE(state.roundRobin);
  EXPECT_TRUE(table.entries[10].printer.empty());

  // Line feeds separate fields as "|" does.
  ParseBalancedPrinters("A \nf.prs|2 |B | |0 |" + std::string(24, '|') + "1", table, state);
  EXPECT_EQ(table.entries[0].settingsFile, "f.prs");
  EXPECT_EQ(table.entries[0].queueLimit, 2);
  EXPECT_EQ(table.entries[1].printer, "B");
  // The flag comes after ten groups of three fields: six fields are written out, 24 bars add 24
  // empty ones, and "1" is the 31st.
  EXPECT_TRUE(state.roundRobin);
}

}  // namespace
}  // namespace tkr
