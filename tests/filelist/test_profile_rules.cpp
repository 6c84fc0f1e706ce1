// A profile's rules applied to a row at print time, on a target that records
// what each rule changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filelist/profile_rules.h"

namespace tkr {
namespace {

// Checks how a profile picks a rule for a file and which settings that rule changes. The match,
// action and printer columns of a profile are parallel lists cut at this character (U+00A6 in
// UTF-8), so the n-th match text belongs with the n-th action and printer. ProfileRules reads them
// from the table and calls the target, whose recording version turns the calls into text lines.
// The tests compare those lines in order, so an extra, missing or misplaced call fails.
const std::string kBar = "\xC2\xA6";

// Stands in for the real receiver of settings. Setters append one line each to calls; copiesAnswer
// and monitorWorker are the knobs a test turns to steer the rules.
class RecordingTarget : public ProfileActionTarget {
 public:
  std::vector<std::string> calls;
  int copiesAnswer = 0;
  bool monitorWorker = false;
  void Note(std::string s) { calls.push_back(std::move(s)); }
  void SetDefaultPrinter(const std::string& p) override { Note("default " + p); }
  void SetPrinterUsed(int row, const std::string& t) override { Note("col11[" + std::to_string(row) + "] " + t); }
  void SetProcessingParameters(int row, const std::string& t) override {
    Note("col10[" + std::to_string(row) + "] " + t);
  }
  void LoadPrinterSettings(const std::string& p) override { Note("prs " + p); }
  void LoadTrayFile(const std::string& p) override { Note("tra " + p); }
  void SetPaperOrientation(int v) override { Note("orientation " + std::to_string(v)); }
  void SetPaperColor(int v) override { Note("color " + std::to_string(v)); }
  void SetPaperScale(int v) override { Note("scale " + std::to_string(v)); }
  void SetPaperSize(int v) override { Note("size " + std::to_string(v)); }
  void SetCopies(int v) override { Note("copies " + std::to_string(v)); }
  void SetDuplex(int v) override { Note("duplex " + std::to_string(v)); }
  // A copiesAnswer of 0 plays a user who gives no answer: the caller gets its own fallback back.
  int AskCopies(int fallback) override {
    Note("ask copies");
    return copiesAnswer ? copiesAnswer : fallback;
  }
  // Leaves no line of its own. Its text shows up inside the "col10" line once the rules pass it on
  // to SetProcessingParameters.
  std::string BuildProcessingParameters(const std::string& p) override { return "params of " + p; }
  void LoadProSettings(const std::string& p) override { Note("ppp " + p); }
  void LoadPdfPrintSettingsFile(const std::string& p) override { Note("pfs " + p); }
  void SetSingleProcess(bool s) override { Note(s ? "single" : "multi"); }
  bool InMonitorWorker() override { return monitorWorker; }
};

TEST(ProfileMatch, AlternativesExclusionsAndCase) {
  struct Case {
    const char* match;
    const char* path;
    bool fits;
  };
  // Alternatives are cut at "|" and one that holds is enough. With "_A4|!_A5", x_A4_A5.pdf fits by
  // the first, x.pdf fits by the second because "_A5" is absent, and x_A5.pdf fails both. An empty
  // text is found in every name, which is why "" fits all and "!" fits none.
  const std::vector<Case> cases = {
      {"", "/any/file.pdf", true},
      {"!", "/any/file.pdf", false},
      {"_A4|!_A5", "/d/x_A4_A5.pdf", true},
      {"_A4|!_A5", "/d/x.pdf", true},
      {"_A4|!_A5", "/d/x_A5.pdf", false},
      {"_!A4", "/d/x_A4.pdf", false},  // "!" negates only at the start
      {"_!A4", "/d/x_!A4.pdf", true},
      {"invoice|!sample", "/d/sample_invoice.pdf", true},
      {"invoice|!sample", "/d/sample.pdf", false},
      {"invoice", "/d/Invoice.pdf", false},  // case counts
      {"docs/", "/home/docs/a.pdf", true},   // folders are part of the name
  };
  for (const Case& c : cases) EXPECT_EQ(ProfileMatchFits(c.match, c.path), c.fits) << c.match << " " << c.path;
}

class ProfileRuleRun : public ::testing::Test {
 protected:
  // Replaces the whole table with one profile titled "P". Several rules go into it by joining the
  // texts with kBar.
  void Use(const std::string& match, const std::string& action, const std::string& printer) {
    table_.SetRows({{"P", "", match, action, printer, "0"}});
  }
  // Clears the record first, so each expectation sees the calls of one run only. The default row 4
  // is the "[4]" in the expected lines, and "cur" differs from the printers the rules name, so a
  // named printer leads to a switch.
  bool Run(const std::string& path, const std::string& current = "cur", int row = 4) {
    target_.calls.clear();
    return ProfileRules(table_, target_).DoProfileSetup("P", path, current, row);
  }
  ProfilingSetup table_;
  RecordingTarget target_;
};

// Each action word, in a one-rule profile that fits every file.
TEST_F(ProfileRuleRun, EachActionWordReachesItsSetter) {
  struct Case {
    std::string action;
    std::vector<std::string> calls;
  };
  // The rows show the limits as well as the words: a scale of 5000 is cut to 100, while paper size
  // 1001 and 0 copies are dropped without any call. The ending is read regardless of case
  // (".TRA"), and a folder before the value is skipped, so "/x/3.papercopies" gives 3.
  const std::vector<Case> cases = {
      {"rawq.printer", {"default rawq", "col11[4] rawq"}},
      {"/s/a.prs", {"prs /s/a.prs"}},
      {"/s/b.TRA", {"tra /s/b.TRA"}},
      {"portrait.paperorientation", {"orientation 1"}},
      {"landscape.paperorientation", {"orientation 2"}},
      {"bw.papercolor", {"color 1"}},
      {"color.papercolor", {"color 2"}},
      {"75.paperscale", {"scale 75"}},
      {"5000.paperscale", {"scale 100"}},
      {"9.papersize", {"size 9"}},
      {"1001.papersize", {}},
      {"/x/3.papercopies", {"copies 3"}},
      {"0.papercopies", {}},
      {"simplex.paperduplex", {"duplex 1"}},
      {"horizontal.paperduplex", {"duplex 3"}},
      {"vertical.paperduplex", {"duplex 2"}},
      {"/p/a.pro", {"col10[4] params of /p/a.pro"}},
      {"/p/a.ppp", {"ppp /p/a.ppp"}},
      {"/p/a.pfs", {"pfs /p/a.pfs"}},
      {"single.processing", {"single"}},
      {"multi.processing", {"multi"}},
  };
  for (const Case& c : cases) {
    Use("", c.action, "");
    // The result tells that a rule fitted, not that something was set: it is true for
    // "1001.papersize" too.
    EXPECT_TRUE(Run("/d/f.pdf"));
    EXPECT_EQ(target_.calls, c.calls) << c.action;
  }
}

TEST_F(ProfileRuleRun, TheFirstRuleThatFitsWinsAndItsPrinterIsSwitchedOnce) {
  // The trailing separators give each list a third, empty element, which acts as a catch-all rule
  // at the end.
  Use("_A4" + kBar + "_A5" + kBar + "", "a4.prs" + kBar + "a5.prs" + kBar + "", "p4" + kBar + "p5" + kBar + "");
  EXPECT_TRUE(Run("/d/x_A5_A4.pdf"));
  // The name holds both "_A5" and "_A4". The order of the rules decides, not the order within the
  // name, so the A4 rule wins. The printer is switched before the settings file is loaded.
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"default p4", "col11[4] p4", "prs a4.prs"}));
  EXPECT_TRUE(Run("/d/x_A5.pdf"));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"default p5", "col11[4] p5", "prs a5.prs"}));
  // The rule's printer is the current one: no switch, no column 11.
  EXPECT_TRUE(Run("/d/x_A5.pdf", "p5"));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"prs a5.prs"}));
  // The empty text after the last separator fits every name and changes nothing.
  EXPECT_TRUE(Run("/d/none.pdf"));
  EXPECT_TRUE(target_.calls.empty());
}

TEST_F(ProfileRuleRun, RulesWrittenWithoutATrailingSeparatorMatchOnlyWhatTheySay) {
  // The lone separator in the printer list makes both printers empty, so no switch is recorded for
  // either rule.
  Use("_A4" + kBar + "_A5", "a4.prs" + kBar + "a5.prs", kBar);
  EXPECT_TRUE(Run("/d/x_A5.pdf"));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"prs a5.prs"}));
  // Without an empty last match text nothing catches the other files, and the run reports that no
  // rule fitted.
  EXPECT_FALSE(Run("/d/other.pdf"));
  EXPECT_TRUE(target_.calls.empty());
}

TEST_F(ProfileRuleRun, AShorterActionListKeepsItsLastElement) {
  // The file fits the second match text, but the action list names only one file. The rule still
  // loads a.prs instead of doing nothing.
  Use("one" + kBar + "two" + kBar, "a.prs" + kBar, "");
  EXPECT_TRUE(Run("/d/two.pdf"));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"prs a.prs"}));
}

TEST_F(ProfileRuleRun, AnUnknownTitleChangesNothing) {
  // This rule would fit every file, so only the title can make the runs fail. The first title
  // differs from "P" in case alone.
  Use("", "a.prs", "q");
  target_.calls.clear();
  EXPECT_FALSE(ProfileRules(table_, target_).DoProfileSetup("p", "/d/a.pdf", "cur", 0));
  EXPECT_FALSE(ProfileRules(table_, target_).DoProfileSetup("gone", "/d/a.pdf", "cur", 0));
  EXPECT_TRUE(target_.calls.empty());
}

TEST_F(ProfileRuleRun, CopiesAreAskedForOnlyByTheAskingWord) {
  Use("", "n.papercopies", "");
  target_.copiesAnswer = 7;
  EXPECT_TRUE(Run("/d/a.pdf"));
  // Asking comes first, and the answer is then set like a fixed number of copies would be.
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"ask copies", "copies 7"}));
  // No answer (no one there to give one): the copies stay as they are.
  target_.copiesAnswer = 0;
  EXPECT_TRUE(Run("/d/a.pdf"));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"ask copies"}));
}

TEST_F(ProfileRuleRun, AMonitorWorkerHandsSettingsOnWithTheirPrinter) {
  // In a monitor worker column 11 is written twice: first with the printer, then with "MT:", the
  // settings file and the printer joined by colons. The second text replaces the first, so it has
  // to carry the printer along.
  target_.monitorWorker = true;
  Use("", "/s/a.prs", "rawq");
  EXPECT_TRUE(Run("/d/a.pdf"));
  EXPECT_EQ(target_.calls,
            (std::vector<std::string>{"default rawq", "col11[4] rawq", "prs /s/a.prs", "col11[4] MT:/s/a.prs:rawq"}));
  // A .pro action is not handed on in this way: even in a worker it only fills column 10.
  Use("", "x.pro", "");
  EXPECT_TRUE(Run("/d/a.pdf"));
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"col10[4] params of x.pro"}));
}

}  // namespace
}  // namespace tkr
