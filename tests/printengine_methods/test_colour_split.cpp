// The colour split's steps against a recording host: which part prints on
// which printer, the settings files, and what is put back on every way out.
#include "printengine/methods/colour_split.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

// Temporary paths differ from run to run, so the recorded calls say "bw part", "colour part" or
// "saved prs" instead. That lets the tests compare complete call lists with fixed text.
class RecordingSplitHost final : public ColourSplitHost {
 public:
  // Library available, no problem text, then 3 pages in all, of which 2 are grey and 1 is
  // coloured. A negative page count stands for a document that could not be read.
  ColourSplitCounts counts{true, "", 3, 2, 1};
  std::string printer = "home";
  std::vector<std::string> failing;  // printers a part fails on
  bool stopAfterFirstPart = false;
  std::vector<std::string> calls;
  // The order matters: the black-and-white part is at 0, the colour part at 1, and the saved
  // settings file, once there is one, at the back.
  std::vector<std::string> partFiles;  // the temporary files seen while splitting

  void SetStatusText(const std::string& text) override { calls.push_back("status " + text); }
  void Trace(const std::string&) override {}
  ColourSplitCounts Split(const std::string& source, const std::string& bw, const std::string& colour) override {
    // Assigns rather than appends, so it has to come before SavePrinterSettings. PrintPart and
    // LoadPrinterSettings read this list and need Split to have run first.
    partFiles = {bw, colour};
    calls.push_back("split " + source);
    return counts;
  }
  void EndSplit() override { calls.push_back("end"); }
  std::string PrinterName() override { return printer; }
  void SavePrinterSettings(const std::string& prs) override {
    partFiles.push_back(prs);
    calls.push_back("save prs");
  }
  int LoadPrinterSettings(const std::string& prs) override {
    // The last path is the one SavePrinterSettings pushed, which tells the restoring load apart
    // from loading a settings file the user configured, such as bw.prs.
    calls.push_back(prs == partFiles.back() ? "load saved prs" : "load " + prs);
    return 0;
  }
  void SetDefaultPrinter(const std::string& name) override {
    // PrinterName answers with the switched printer from here on, so the tests can check that it
    // ends as "home" again.
    printer = name;
    calls.push_back("default " + name);
  }
  bool PrintPart(const std::string& file, const std::string& on, std::string& error) override {
    // A path that is neither part is recorded as it is; this is how printing the whole source
    // document shows up.
    const std::string part = file == partFiles[0] ? "bw part" : file == partFiles[1] ? "colour part" : file;
    calls.push_back("print " + part + " on " + on);
    // Counts attempts, before the failure check, so a part that fails is included and
    // StopRequested also reacts to it.
    ++printed;
    if (std::find(failing.begin(), failing.end(), on) == failing.end()) return true;
    error = "cannot print on " + on;
    return false;
  }
  bool StopRequested() override { return stopAfterFirstPart && printed > 0; }
  int printed = 0;
};

using Calls = std::vector<std::string>;

class ColourSplitSteps : public test::IsolatedTest {
 protected:
  // Every case goes through here, so removal of the temporary files is checked after successes,
  // failures and stops alike. When the split itself fails, no settings were saved and the list
  // holds just the two part paths.
  ColourSplitOutcome Run(RecordingSplitHost& host, const ColourSplitPrinters& printers) {
    // The ColourSplit object is a temporary and is gone at the end of this statement, so the files
    // must have been removed by the time the next line looks.
    ColourSplitOutcome outcome = ColourSplit(host, printers).Run("/docs/report.pdf", env().Work(), 1700000000);
    for (const std::string& file : host.partFiles) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    return outcome;
  }
};

// Compares the full call list, so an extra switch, a missing restore or a changed order fails the
// case even when the right pages print.
TEST_F(ColourSplitSteps, EachPartOnItsPrinterAndThePrinterPutBack) {
  struct Case {
    const char* what;
    ColourSplitPrinters printers;
    ColourSplitCounts counts;
    Calls calls;
  };
  // The counts decide which parts exist: greyOnly has 0 colour pages, so its case expects no
  // colour print although "col" is set.
  const ColourSplitCounts mixed{true, "", 3, 2, 1}, greyOnly{true, "", 2, 2, 0};
  // Restoring mirrors what was changed. The first case loads settings files and expects "load
  // saved prs" at the end; the third and fourth only switch the default printer and expect only
  // that put back. The second already prints on "home", so it expects neither a switch nor a
  // restore. In the fourth, bw.prs is set but must not be loaded, because its part has no printer.
  const Case cases[] = {
      {"both parts, settings files for both",
       {"bw", "col", "bw.prs", "col.prs", false},
       mixed,
       {"split /docs/report.pdf", "save prs", "status Setting Default BW Printer: bw", "default bw",
        "status Loading PRS File: bw.prs", "load bw.prs", "print bw part on bw",
        "status Setting Default Color Printer: col", "default col", "status Loading PRS File: col.prs",
        "load col.prs", "print colour part on col", "status Setting Default Printer: home", "default home",
        "load saved prs", "end"}},
      {"grey pages only, the black-and-white printer already in force",
       {"home", "col", "", "", false},
       greyOnly,
       {"split /docs/report.pdf", "save prs", "print bw part on home", "end"}},
      {"colour print all: the whole document, once",
       {"bw", "col", "", "", true},
       mixed,
       {"split /docs/report.pdf", "save prs", "status Setting Default Color Printer: col", "default col",
        "print /docs/report.pdf on col", "status Setting Default Printer: home", "default home", "end"}},
      {"no black-and-white printer: that part is left out",
       {"", "col", "bw.prs", "", false},
       mixed,
       {"split /docs/report.pdf", "save prs", "status Setting Default Color Printer: col", "default col",
        "print colour part on col", "status Setting Default Printer: home", "default home", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh host for each case, since calls and printed accumulate.
    RecordingSplitHost host;
    host.counts = c.counts;
    ColourSplitOutcome outcome = Run(host, c.printers);
    EXPECT_TRUE(outcome.printed) << outcome.error;
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(host.printer, "home");
  }
}

TEST_F(ColourSplitSteps, FailuresFailTheRowAndStillPutEverythingBack) {
  // With bw.prs set, the printer's settings are changed on the way, so the cases that get as far
  // as printing must also load the saved ones again.
  const ColourSplitPrinters printers{"bw", "col", "bw.prs", "", false};
  {
    SCOPED_TRACE("no library: nothing prints");
    RecordingSplitHost host;
    host.counts = {false, "Ochrevane.so: not found", 0, 0, 0};
    ColourSplitOutcome outcome = Run(host, printers);
    EXPECT_FALSE(outcome.printed);
    EXPECT_EQ(outcome.error,
              "PDF colour split - the colour split library is not available (Ochrevane.so: not found)");
    // "end" is expected even though the split failed, and "save prs" is absent: settings are saved
    // only after a usable split.
    EXPECT_EQ(host.calls, (Calls{"split /docs/report.pdf", "end"}));
  }
  {
    SCOPED_TRACE("the document could not be split");
    RecordingSplitHost host;
    host.counts = {true, "", -1, 0, 0};
    ColourSplitOutcome outcome = Run(host, printers);
    EXPECT_EQ(outcome.error, "PDF colour split - the document could not be read for the split (-1)");
    EXPECT_EQ(host.calls, (Calls{"split /docs/report.pdf", "end"}));
  }
  {
    SCOPED_TRACE("the first part fails: the second still prints, the first error is the row's");
    RecordingSplitHost host;
    host.failing = {"bw"};
    ColourSplitOutcome outcome = Run(host, printers);
    EXPECT_FALSE(outcome.printed);
    EXPECT_EQ(outcome.error, "cannot print on bw");
    // Two attempts, one of them failed: the colour part on "col" went through, yet the row is
    // reported as not printed.
    EXPECT_EQ(host.printed, 2);
    EXPECT_EQ(host.printer, "home");
    EXPECT_EQ(host.calls.back(), "end");
    EXPECT_EQ(host.calls[host.calls.size() - 2], "load saved prs");
  }
  {
    // Nothing to print on is no print: the row fails, and nothing was
    // switched or saved that would need putting back.
    struct Empty {
      const char* what;
      ColourSplitPrinters printers;
      ColourSplitCounts counts;
      const char* error;
    };
    // A printer for the other kind of page does not help. The second case has only "col" set and 0
    // colour pages, so nothing can print; with the same printers and 1 colour page, the table in
    // the test above expects success.
    const Empty cases[] = {
        {"both printers empty", {"", "", "bw.prs", "col.prs", false}, {true, "", 3, 2, 1},
         "PDF colour split - no printer is set for the black-and-white or the colour pages of the document"},
        {"grey pages only, no black-and-white printer", {"", "col", "", "", false}, {true, "", 2, 2, 0},
         "PDF colour split - no printer is set for the black-and-white pages of the document"},
        {"colour print all without a colour printer", {"bw", "", "", "", true}, {true, "", 3, 2, 1},
         "PDF colour split - no printer is set for the colour pages of the document"},
    };
    for (const Empty& c : cases) {
      SCOPED_TRACE(c.what);
      RecordingSplitHost host;
      host.counts = c.counts;
      ColourSplitOutcome outcome = Run(host, c.printers);
      EXPECT_FALSE(outcome.printed);
      EXPECT_EQ(outcome.error, c.error);
      EXPECT_EQ(host.calls, (Calls{"split /docs/report.pdf", "end"}));
      EXPECT_EQ(host.printer, "home");
    }
  }
  {
    SCOPED_TRACE("Stop after the first part: the colour part never prints");
    RecordingSplitHost host;
    host.stopAfterFirstPart = true;
    ColourSplitOutcome outcome = Run(host, printers);
    EXPECT_FALSE(outcome.printed);
    // One part did come out, but the row still counts as not printed, because the document is
    // incomplete.
    EXPECT_EQ(outcome.error, "PDF colour split - stopped before the colour pages were printed");
    EXPECT_EQ(host.printed, 1);
    EXPECT_EQ(host.printer, "home");
    EXPECT_EQ(host.calls[host.calls.size() - 2], "load saved prs");
  }
}

TEST_F(ColourSplitSteps, PartNamesAreOwnedKeepTheirEndingsAndFitTheLibrary) {
  // Two splits of the same name in the same second never share a file.
  ColourSplitFiles a(env().Work(), "/one/report.pdf", 1700000000), b(env().Work(), "/two/report.pdf", 1700000000);
  ASSERT_TRUE(a.Made() && b.Made()) << a.Problem() << b.Problem();
  EXPECT_NE(a.Bw(), b.Bw());
  EXPECT_NE(a.Color(), b.Color());
  for (const ColourSplitFiles* f : {&a, &b}) {
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix. The source's full file name, ending included, comes before the time.
    EXPECT_EQ(f->Bw().rfind(env().Work() + "/report.pdf_1700000000_", 0), 0u) << f->Bw();
    EXPECT_TRUE(f->Bw().ends_with("_BW.pdf"));
    EXPECT_TRUE(f->Color().ends_with("_COLOR.pdf"));
    EXPECT_EQ(f->Prs(), f->Bw() + ".prs");
    // The settings file exists as soon as the object is made, before any settings are written to
    // it.
    EXPECT_TRUE(std::filesystem::exists(f->Prs()));
  }
  // A long name is cut so every path fits the library's 255 bytes, never
  // inside a character.
  std::string longName = "/docs/";
  // The two bytes are one accented letter in UTF-8, so 200 of them make 400 bytes, well over the
  // limit before the directory and endings are added.
  for (int i = 0; i < 200; ++i) longName += "\xc3\xa9";
  longName += ".pdf";
  // Declared outside the block so that the path outlives the object whose destructor has to remove
  // the file.
  std::string bw;
  {
    ColourSplitFiles c(env().Work(), longName, 1700000000);
    ASSERT_TRUE(c.Made()) << c.Problem();
    bw = c.Bw();
    EXPECT_LE(c.Prs().size(), 255u);
    EXPECT_LE(c.Color().size(), 255u);
    const std::string name = c.Bw().substr(env().Work().size() + 1);
    // The first letter must start at an even offset. If none were left, find would return npos,
    // which is odd, and the check would fail too.
    EXPECT_EQ(name.find("\xc3\xa9") % 2, 0u);
    // Whole letters take two bytes each and ".pdf" takes four, so an uncut name part has an even
    // length. A cut after, say, 151 bytes would leave half a letter and an odd length.
    EXPECT_EQ(name.substr(0, name.find("_1700000000_")).size() % 2, 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(bw)) << "removed with the object";
}

}  // namespace
}  // namespace tkr
