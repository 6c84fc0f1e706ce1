// The decision for a row's print method and the methods it carries out
// itself, against recording stand-ins of the parts it calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "printengine/methods/print_method_chooser.h"
#include "printengine/methods/raw_print.h"
#include "printengine/methods/shell_launcher.h"
#include "printengine/methods/worker_handled_type.h"
#include "settings/general_setup.h"
#include "tests/printengine_methods/method_fakes.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

// The chooser and the RawPrinter are real; the spooler, the add-on steps and the host are
// recorders. A raw send thus appears in spooler.jobs and an add-on call in steps.calls, and
// nothing is really printed.
class MethodChoiceTest : public IsolatedTest {
 protected:
  void SetUp() override {
    g_multiThreadingDisable = 1;
    g_bError = 0;
    g_bErrorCode = 0;
    g_PrintWorkerMode = 0;
    g_ServiceMode = 0;
    badPDFFile = 0;
    list.setColumnCount(col::kColumnCount);
    // The single row is reused by every case. Columns a test fills, such as the printer or the
    // page count, stay filled until the test changes them.
    list.InsertItem(0, "Yes");
  }
  void TearDown() override {
    g_multiThreadingDisable = 0;
    g_bError = 0;
    g_PrintWorkerMode = 0;
    badPDFFile = 0;
  }

  // A real file, so the raw send's read check passes.
  std::string Row(const std::string& name, int printDirect = 0, const std::string& addon = {},
                  const std::string& processing = {}) {
    // Sets up the row afresh in both places the chooser reads, the list and state. It leaves
    // printResult, g_didspool and the recorders alone, so a test that repeats a print clears what
    // it wants to count.
    std::string path = env().Path("docs/" + name);
    WriteFile(path, "%!PS\nshowpage\n");
    list.SetItemText(0, col::kFilename, path);
    state.printFilename = path;
    state.printDirect = printDirect;
    state.addonParams = addon;
    state.processingParams = processing;
    return path;
  }
  MethodOutcome Choose() { return chooser.ChoosePrintMethod(0); }

  ColorListCtrl list;
  GeneralSetup setup;
  PrintRunState state;
  RecordingMethodSteps steps;
  RecordingMethodHost host;
  RecordingSpooler spooler;
  // The callback reaches host through this, so host is declared above raw and exists before any
  // line can be traced.
  RawPrinter raw{spooler, [this](const std::string& line) { host.Trace(line); }};
  ShellAssociations associations;
  ShellLauncher launcher{associations, spooler};
  PrintMethodChooser chooser{state, setup, list, steps, host, raw, launcher};
};

// With printDirect set, "-r3" does not multiply the job and the row ends at once, unlike a raw
// type, which goes on to the shell stage.
TEST_F(MethodChoiceTest, PrintDirectSendsAnyFileOnceAndEndsTheRow) {
  // The copies option of PostScript belongs to the raw type, not to Print Direct.
  std::string path = Row("report.ps", 1, "", "-r3");
  EXPECT_EQ(Choose(), MethodOutcome::EndOfRow);
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(spooler.jobs[0].printer, "rawq");
  EXPECT_EQ(spooler.jobs[0].path, path);
  EXPECT_EQ(spooler.jobs[0].options, (spooler::Options{{"raw", "true"}}));
  // 33 is the lowest value that counts as success, since results up to 32 are errors.
  EXPECT_EQ(state.printResult, 33);
  EXPECT_EQ(state.g_didspool, 1);
  EXPECT_EQ(state.SpooledByProgram, 1);

  // Recorded jobs add up, so the list is emptied before the second file to make a count of 1 mean
  // this send.
  spooler.jobs.clear();
  Row("drawing.dwg", 1);  // whatever its type
  EXPECT_EQ(Choose(), MethodOutcome::EndOfRow);
  EXPECT_EQ(spooler.jobs.size(), 1u);
}

// The first -r decides: "-c2 -r2 -r5" gives 2 sends, with -c2 and -r5 ignored. Zero, a letter, a
// negative number or no option at all falls back to a single send, so a bad count never loses the
// print.
TEST_F(MethodChoiceTest, PostScriptCopiesOptionSetsTheNumberOfSends) {
  struct Case {
    const char* processing;
    size_t sends;
  } cases[] = {{"-r3", 3}, {"-c2 -r2 -r5", 2}, {"-r0", 1}, {"-rx", 1}, {"-r-2", 1}, {"", 1}};
  for (const Case& c : cases) {
    spooler.jobs.clear();
    Row("a.ps", 0, "", c.processing);
    // The answer is ShellStage even though the jobs have gone out; what tells the later stage
    // about the send is in state, not in the outcome.
    EXPECT_EQ(Choose(), MethodOutcome::ShellStage) << c.processing;
    EXPECT_EQ(spooler.jobs.size(), c.sends) << c.processing;
  }
  setup.useInternalPostscript = 0;  // switched off: the shell stage prints it
  spooler.jobs.clear();
  Row("a.ps", 0, "", "-r3");
  Choose();
  EXPECT_TRUE(spooler.jobs.empty());
  EXPECT_EQ(state.g_didspool, 0);
}

// The accepted spellings are fixed lists and not a case-insensitive match: .Tif is sent raw while
// .Tiff is not. Folding the case in the chooser would change which files bypass the shell stage.
TEST_F(MethodChoiceTest, EveryRawExtensionSpellingAndNoOther) {
  struct Type {
    // A pointer to the member, so that one loop can switch each type's own setting on and off.
    int GeneralSetup::*setting;
    std::vector<const char*> spellings;
    std::vector<const char*> others;  // spellings that are not sent raw
  } types[] = {
      {&GeneralSetup::useInternalPostscript, {".ps", ".PS"}, {".Ps", ".pS"}},
      {&GeneralSetup::useInternalTif, {".tif", ".TIF", ".Tif", ".tiff", ".TIFF"}, {".tIF", ".Tiff"}},
      {&GeneralSetup::useInternalPdf, {".pdf", ".PDF"}, {".Pdf", ".pDF"}},
      {&GeneralSetup::useInternalSpl, {".spl", ".SPL"}, {".Spl"}},
      {&GeneralSetup::useInternalZpl, {".zpl", ".ZPL", ".Zpl"}, {".zPL"}},
      {&GeneralSetup::useInternalEpl, {".epl", ".EPL", ".Epl"}, {".ePL"}},
      {&GeneralSetup::useInternalHpgl, {".hpgl", ".HPGL", ".HpGL", ".Hpgl", ".hpGL", ".HPgl"}, {".hPGL"}},
      {&GeneralSetup::useInternalPcl, {".pcl", ".PCL"}, {".Pcl"}},
      {&GeneralSetup::useInternalTxt, {".txt", ".TXT"}, {".Txt"}},
      {&GeneralSetup::useInternalPrn, {".prn", ".PRN"}, {".Prn"}},
  };
  for (const Type& t : types) {
    for (int on : {1, 0}) {
      setup.*t.setting = on;
      for (const char* ext : t.spellings) {
        spooler.jobs.clear();
        Row(std::string("file") + ext);
        Choose();
        EXPECT_EQ(spooler.jobs.size(), on ? 1u : 0u) << ext << " setting " << on;
      }
    }
    // The loop above ended with the setting at 0. It is switched on again so that a missing job
    // can be put down to the spelling alone.
    setup.*t.setting = 1;
    for (const char* ext : t.others) {
      spooler.jobs.clear();
      Row(std::string("file") + ext);
      Choose();
      EXPECT_TRUE(spooler.jobs.empty()) << ext;
    }
  }
}

// Uses GeneralSetup as constructed. All names are in lower case, a spelling each type accepts, so
// the setting alone decides between the two groups.
TEST_F(MethodChoiceTest, DefaultSettingsSendPostScriptPclAndPrinterFilesRaw) {
  for (const char* name : {"a.ps", "a.pcl", "a.prn"}) {
    spooler.jobs.clear();
    Row(name);
    Choose();
    EXPECT_EQ(spooler.jobs.size(), 1u) << name;
  }
  for (const char* name : {"a.pdf", "a.tif", "a.txt", "a.zpl", "a.spl", "a.epl", "a.hpgl"}) {
    spooler.jobs.clear();
    Row(name);
    Choose();
    EXPECT_TRUE(spooler.jobs.empty()) << name;
  }
}

// A negative end counts back from the page count: "1--2" of 10 pages gives 10 - 2 = 8. An unknown
// count works as 0, so "2--1" gives -1. A start without a dash runs to 99999, "4-" ends at 0, and
// a start that is no number gives 0. Both "INT;" and "INT:" are accepted.
TEST_F(MethodChoiceTest, InternalPageRanges) {
  struct Case {
    const char* params;
    const char* pages;
    int first, last;
  } cases[] = {
      {"INT;3-7", "10", 3, 7},      {"INT;2", "10", 2, 99999},    {"INT;1--2", "10", 1, 8},
      {"INT:1--2", "10", 1, 8},     {"INT;2--1", "Unknown", 2, -1}, {"INT;x", "10", 0, 99999},
      {"INT;4-", "10", 4, 0},
  };
  for (const Case& c : cases) {
    IntPageRange r = PrintMethodChooser::ParseIntPageRange(c.params, c.pages);
    EXPECT_EQ(r.first, c.first) << c.params;
    EXPECT_EQ(r.last, c.last) << c.params;
  }
  // The row still goes through the raw types and on to the shell stage.
  Row("a.ps", 0, "INT;1--2");
  // The end of the range depends on this column, so it is filled before the choice is made.
  list.SetItemText(0, col::kPages, "10");
  EXPECT_EQ(Choose(), MethodOutcome::ShellStage);
  EXPECT_EQ(state.intPageRange, 1);
  EXPECT_EQ(state.intPageFirst, 1);
  EXPECT_EQ(state.intPageLast, 8);
  EXPECT_EQ(spooler.jobs.size(), 1u);
  EXPECT_TRUE(steps.calls.empty()) << "no add-on is asked";

  // Row does not touch the range fields, so the 0 expected below has to come from
  // ChoosePrintMethod itself.
  Row("a.pdf");  // the next row starts without a range
  Choose();
  EXPECT_EQ(state.intPageRange, 0);
}

// Covers a printer that does not exist and one that refuses jobs. Both still answer ShellStage, so
// the failure is carried by g_bError, the code and the row's text, and both spool flags stay 0.
TEST_F(MethodChoiceTest, RawSendThatFailsFailsTheRow) {
  struct Case {
    const char* printer;
    bool refuses;
    int code;
    const char* text;
  } cases[] = {{"gone", false, kRawNoPrinter, "gone"}, {"rawq", true, kRawNotStarted, "not accepting jobs"}};
  for (const Case& c : cases) {
    g_bError = 0;
    // Starts each case from an empty state, so that error text or flags from the previous case
    // cannot satisfy the checks.
    state = PrintRunState{};
    host.printer = c.printer;
    spooler.refusing.clear();
    if (c.refuses) spooler.refusing.insert(c.printer);
    Row("a.ps");
    EXPECT_EQ(Choose(), MethodOutcome::ShellStage);
    EXPECT_EQ(g_bError, 1) << c.printer;
    EXPECT_EQ(g_bErrorCode, c.code);
    EXPECT_NE(state.RowErrorText.find(c.text), std::string::npos) << state.RowErrorText;
    EXPECT_LE(state.printResult, 32);
    EXPECT_EQ(state.g_didspool, 0);
    EXPECT_EQ(state.SpooledByProgram, 0);
  }
  // -r3: the sends stop at the first failure.
  g_bError = 0;
  spooler.refusing = {"rawq"};
  host.printer = "rawq";
  Row("a.ps", 0, "", "-r3");
  Choose();
  EXPECT_EQ(spooler.jobs.size(), 0u);

  // A file that cannot be read is not sent as an empty job.
  g_bError = 0;
  spooler.refusing.clear();
  // Set directly because Row would create the file. Print Direct is switched on as well, so the
  // read check is tested on that path too.
  state.printFilename = env().Path("docs/missing.ps");
  state.printDirect = 1;
  Choose();
  EXPECT_EQ(g_bError, 1);
  EXPECT_EQ(g_bErrorCode, kRawFileUnreadable);
  EXPECT_NE(state.RowErrorText.find("missing.ps"), std::string::npos);
  EXPECT_TRUE(spooler.jobs.empty());
}

// Walks through who decides the printer and the process of a raw send: the row's column in a
// worker, then the command line, then balancing, and last whether the main process or a worker
// sends the file.
TEST_F(MethodChoiceTest, RawPrinterChoiceWorkersAndCommandLinePrinter) {
  // A print worker sends to the row's Printer Used.
  g_PrintWorkerMode = 1;
  Row("a.ps");
  // Filled after Row, and not cleared later: once worker mode is off, the following sends no
  // longer go to this printer although the column still names it.
  list.SetItemText(0, col::kPrinterUsed, "other");
  Choose();
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(spooler.jobs[0].printer, "other");
  g_PrintWorkerMode = 0;

  // "-P" takes every raw file, and the caller sees the printer used.
  spooler.jobs.clear();
  host.commandLinePrinter = "default-printer";
  Row("a.ps");
  Choose();
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(spooler.jobs[0].printer, "default-printer");
  EXPECT_EQ(state.printerToUse, "default-printer");
  // ...except a balanced row's: it stays on the printer balancing chose.
  spooler.jobs.clear();
  Row("a.ps");
  list.SetItemText(0, col::kBalancedPrinters, "chosen | |0 |");
  Choose();
  ASSERT_EQ(spooler.jobs.size(), 1u);
  // Checks only that the command line printer did not take the row over.
  EXPECT_NE(spooler.jobs[0].printer, "default-printer");
  // Row 0 is used again below, so the balancing entry and the command line printer are both
  // removed first.
  list.SetItemText(0, col::kBalancedPrinters, "");
  host.commandLinePrinter.clear();

  // In the main process of a multi-process pass a small file is sent here,
  // and the rows after it may still go to workers...
  spooler.jobs.clear();
  // With 0, handing work to other processes is allowed, which is the condition for the three cases
  // that follow.
  g_multiThreadingDisable = 0;
  std::string path = Row("a.ps");
  Choose();
  EXPECT_EQ(spooler.jobs.size(), 1u);
  EXPECT_FALSE(steps.Called("DoDirectPrint 0 " + path));
  EXPECT_EQ(state.printResult, 33);
  EXPECT_EQ(g_multiThreadingDisable, 0);
  // ... a worker takes the send of a file too large for that...
  spooler.jobs.clear();
  path = Row("large.ps");
  // One byte over the limit. The file is stretched after Row has written it, since Row would bring
  // it back to its small size.
  std::filesystem::resize_file(path, kDirectSpoolHereLimit + 1);
  Choose();
  EXPECT_TRUE(spooler.jobs.empty());
  EXPECT_TRUE(steps.Called("DoDirectPrint 0 " + path));
  // Handing the file to a worker counts as success for the row, with the same 33 as a send made
  // here.
  EXPECT_EQ(state.printResult, 33);
  EXPECT_EQ(g_multiThreadingDisable, 0);
  // ... and when none can, this process sends it and every later row.
  steps.directPrintResult = -99;
  Choose();
  EXPECT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(g_multiThreadingDisable, 1);
}

// The flags are added one at a time to the same inputs: the full path, then the title alone, with
// slash and backslash both accepted as separators, and last the title of the row's own file once
// wqxAddonLoaded is set.
TEST_F(MethodChoiceTest, RawJobNames) {
  RawPrintInputs in;
  in.rowFilename = "/list/original.doc";
  EXPECT_EQ(RawPrinter::RawDocumentName("/tmp/x/a.ps", in), "/tmp/x/a.ps");
  in.useRawFileTitle = true;
  EXPECT_EQ(RawPrinter::RawDocumentName("/tmp/x/a.ps", in), "a.ps");
  EXPECT_EQ(RawPrinter::RawDocumentName("C:\\x\\b.ps", in), "b.ps");
  in.wqxAddonLoaded = true;
  EXPECT_EQ(RawPrinter::RawDocumentName("/tmp/x/a.ps", in), "original.doc");
}

TEST_F(MethodChoiceTest, AddonParametersThatNoModuleClaimsEndTheRowUnprinted) {
  Row("a.ps", 0, "-q");
  // A value no print in this test would give, so finding 7 afterwards shows that the chooser left
  // the result alone.
  state.printResult = 7;  // as the pre-processing left it
  EXPECT_EQ(Choose(), MethodOutcome::EndOfRow);
  EXPECT_TRUE(spooler.jobs.empty()) << "not even a raw type";
  EXPECT_EQ(state.g_didspool, 0);
  EXPECT_EQ(state.printResult, 7);
  // The watcher is started and stopped in a pair even when no module claims the parameters.
  EXPECT_EQ(steps.calls, (std::vector<std::string>{"StartOfficePasswordWatcher", "StopOfficePasswordWatcher"}));
}

// The claims are listed in a different order from the prints, so the expected calls show that the
// chain's own order decides: HTML, eDrawings, EML, DOC, PDF.
TEST_F(MethodChoiceTest, AddonChainOrderAndExclusions) {
  std::string f = Row("drawing.x", 0, "-q");
  // Starts at 0 so that the 1 checked below must have been set by the add-ons.
  g_multiThreadingDisable = 0;
  // eDrawings excludes DWGTrueView, INDD and SolidEdge; the rest print in turn.
  steps.claims = {AddonType::PDF, AddonType::DOC, AddonType::EML, AddonType::INDD, AddonType::DWGTrueView,
                  AddonType::eDrawings, AddonType::HTML};
  EXPECT_EQ(Choose(), MethodOutcome::EndOfRow);
  // HTML receives the parameters as given, while eDrawings, DOC and PDF get three more appended.
  // EML is called with the row number instead of a file. DWGTrueView and INDD claim the row too,
  // but are absent because eDrawings excludes them.
  std::vector<std::string> expected = {
      "StartOfficePasswordWatcher",
      "SetRovadididi HTML 1", "SetParams HTML -q", "PrintFile HTML " + f,
      "SetRovadididi eDrawings 1", "SetParams eDrawings -q|-^9|-*7|-O2", "PrintFile eDrawings " + f,
      "PrintEmailAddon EML 0",
      "SetRovadididi DOC 1", "SetParams DOC -q|-^9|-*7|-O2", "PrintFile DOC " + f,
      "SetRovadididi PDF 1", "SetParams PDF -q|-^9|-*7|-O2", "PrintFile PDF " + f,
      "StopOfficePasswordWatcher"};
  EXPECT_EQ(steps.calls, expected);
  EXPECT_EQ(g_multiThreadingDisable, 1) << "an add-on prints in this process for the rest of the pass";
  EXPECT_EQ(state.g_didspool, 1);
  EXPECT_EQ(std::count(host.timers.begin(), host.timers.end(), "kill 4"), 1);

  // Without eDrawings the first of DWGTrueView, INDD, SolidEdge prints alone.
  steps.calls.clear();
  // Both claim the row and INDD comes first in the chain, so SolidEdge is not called.
  steps.claims = {AddonType::INDD, AddonType::SolidEdge};
  Row("drawing.x", 0, "-q");
  Choose();
  EXPECT_TRUE(steps.Called("PrintFile INDD " + f));
  EXPECT_FALSE(steps.Called("PrintFile SolidEdge " + f));
}

TEST_F(MethodChoiceTest, AddonsThatClearAnswerPrintDialogs) {
  struct Case {
    AddonType type;
    bool clears;
  } cases[] = {{AddonType::HTML, true}, {AddonType::XML, true}, {AddonType::DWF, true},
               {AddonType::INDD, true}, {AddonType::SolidEdge, true}, {AddonType::DOC, false},
               {AddonType::EXCEL, false}, {AddonType::FAX, false}, {AddonType::PDF, false}};
  for (const Case& c : cases) {
    // Set to 1 before each case, because an add-on that clears it would otherwise hide what the
    // next one does.
    state.AnswerPrintDialogs = 1;
    steps.claims = {c.type};
    Row("a.x", 0, "-q");
    Choose();
    EXPECT_EQ(state.AnswerPrintDialogs, c.clears ? 0 : 1) << AddonName(c.type);
    EXPECT_EQ(state.g_didspool, 1) << AddonName(c.type);
  }
}

TEST_F(MethodChoiceTest, EDrawingsResults) {
  // Answers the error boxes from code so that the test does not depend on a person at the screen.
  // It is taken away at the end, since it would stay in force for later tests.
  ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::No; });
  struct Case {
    int result;
    bool error;
    const char* text;
  } cases[] = {{0, true, "eDrawings 2014 install error"},       {-99, true, "eDrawings 2014 install error"},
               {-100, true, ".NET 4.0 or greater required"},    {-1, true, "Failed to print file in eDrawings"},
               {-2, true, "Failed to open file in eDrawings"},  {42, false, ""}};
  for (const Case& c : cases) {
    // g_bError and the text are reset for each case; the last case, 42, expects no error and would
    // otherwise see the one before it.
    g_bError = 0;
    state.RowErrorText.clear();
    steps.claims = {AddonType::eDrawings};
    steps.printResults[AddonType::eDrawings] = c.result;
    Row("a.easm", 0, "-q");
    Choose();
    EXPECT_EQ(g_bError, c.error ? 1 : 0) << c.result;
    EXPECT_EQ(state.RowErrorText, c.text);
    // The module's number is kept as it is, even for errors, and g_didspool is 1 in each case, so
    // a failed eDrawings print still counts as handled.
    EXPECT_EQ(state.printResult, c.result);
    EXPECT_EQ(state.g_didspool, 1);
  }
  ui::SetResponder({});
}

// Unlike the add-ons of the chain test, an image first goes to ProcessFile. The fallback to
// printing here happens on -99, and that is when g_multiThreadingDisable becomes 1.
TEST_F(MethodChoiceTest, ImageAddonGoesToAWorkerUnlessNoneCanTakeIt) {
  g_multiThreadingDisable = 0;
  steps.claims = {AddonType::TIFF};
  std::string f = Row("scan.tif", 0, "-q");
  Choose();
  EXPECT_TRUE(steps.Called("ProcessFile addon-command-line 0"));
  EXPECT_FALSE(steps.Called("SetRovadididi TIFF 1")) << "images do not force one process";
  EXPECT_EQ(state.printResult, 33);

  steps.calls.clear();
  steps.processFileResult = -99;
  Choose();
  EXPECT_TRUE(steps.Called("PrintFile TIFF " + f));
  EXPECT_EQ(g_multiThreadingDisable, 1);

  // A print worker prints it to the row's printer.
  steps.calls.clear();
  // In a worker the file is printed directly, through a call that names the row's printer, and is
  // not passed on again.
  g_PrintWorkerMode = 1;
  list.SetItemText(0, col::kPrinterUsed, "other");
  Choose();
  EXPECT_TRUE(steps.Called("PrintFileToPrinter TIFF " + f + " other"));
}

TEST_F(MethodChoiceTest, PdfAddonOnABadPdfGivesResultTen) {
  steps.claims = {AddonType::PDF};
  Row("a.pdf", 0, "-q");
  Choose();
  // With no result set for this type, 42 is what the recording step answers, so the add-on's own
  // number is passed through.
  EXPECT_EQ(state.printResult, 42);
  EXPECT_EQ(state.g_didspool, 1);

  badPDFFile = 1;
  Row("a.pdf", 0, "-q");
  Choose();
  EXPECT_EQ(state.printResult, 10);
  // The first print left g_didspool at 1 and Row does not reset it, so the chooser has to clear it
  // for a bad PDF. The result 10 lies in the error range.
  EXPECT_EQ(state.g_didspool, 0);
}

}  // namespace
}  // namespace tkr::test
