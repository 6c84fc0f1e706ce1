// Separator pages before and after a row and before a monitored batch, with a
// recording host: when a page prints (folder memories, Extra Options, pages
// asked for by separator rows, appended rows), what a generated page
// describes, how a page is sent (scripts with their two file names, PDF pages,
// the association table), the extra wait by size and type, and that every
// way out puts the printer settings back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "printengine/pass/run_helpers.h"
#include "printengine/pass/separator_pages.h"
#include "settings/general_setup.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

using Names = std::vector<std::string>;

// Stands in for the printer, the queue and the shell. Calls are recorded as text in order, printer
// and saved model the settings in force and their saved copy, and a few counters decide when a job
// appears, when the queue empties and when Skip counts as pressed.
class RecordingPageHost final : public SeparatorPageHost {
 public:
  void SetStatusText(const std::string& text) override { status.push_back(text); }
  void SetAction(const std::string&) override {}
  bool StopPressed() override { return stop; }
  // Skip depends on the rounds of looking for the job. With skipAfterRounds 0 it is pressed once
  // the first round has been counted (1 > 0), and -1 means it is not pressed at all.
  bool SkipPressed() override { return skipAfterRounds >= 0 && rounds > skipAfterRounds; }
  // Back to -1, so one press is seen once and does not skip the next row too.
  void ClearSkip() override { skipAfterRounds = -1; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ColorRow(int) override {}
  void PumpMessages() override {}
  void Sleep(int) override {}
  void Trace(const std::string& line) override { traces.push_back(line); }
  void SendNetworkLogLine(const std::string&) override {}

  std::string PrinterName() override { return printer; }
  // Loading a file named B.prs puts printer B in force, and loading the settings copy brings back
  // whatever was saved last. Other files are recorded but change nothing.
  int LoadPrinterSettings(const std::string& prs) override {
    loads.push_back(prs);
    if (prs.find("/B.prs") != std::string::npos) printer = "B";
    else if (prs == SeparatorSettingsCopy()) printer = saved;
    return 0;
  }
  // Only the printer's name stands for the settings, so a page that loads the copy without saving
  // first gets an older name back.
  int SavePrinterSettings(const std::string& prs) override {
    saves.push_back(prs);
    saved = printer;
    return 0;
  }
  // Recorded without changing printer, so a directive row's printer shows up in defaults and not
  // in the "on A" part of a sent page.
  bool SetDefaultPrinter(const std::string& p) override {
    defaults.push_back(p);
    return true;
  }
  void WaitForPrintWorkers() override {}

  // Counts down by one with each question: with queued at 3 the answers are 3, 2, 1 and then 0,
  // which lets a wait for an empty queue end.
  int CountQueueJobs(const std::string&) override { return queued > 0 ? queued-- : 0; }
  void StoreJobsForPrinter(const std::string&) override {}
  // Each call is one round of looking. With jobShowsAfter 0 the job is found in the first round,
  // and with 1000 it does not appear before the wait gives up.
  int ListJobsForPrinter(const std::string&, const std::string&) override {
    ++rounds;
    return rounds > jobShowsAfter ? 1 : -1;
  }
  void GetPrintWindows() override {}
  bool DontCheckSpoolerForPrintCheck() override { return false; }

  void CloseAcrobat() override {}
  // A file counts as converted only if the test listed it in conversions. For others the flag is
  // cleared and the name is empty.
  std::string ConvertItemToPdf(const std::string& file, unsigned char& converted, int) override {
    auto it = conversions.find(file);
    converted = it != conversions.end();
    return converted ? it->second : std::string();
  }
  // Differs from the "3" that AddRow puts in the pages column, so a 7 in a result can be told from
  // a count the row had from the start.
  int GetPageCount(const std::string&) override { return 7; }
  void MakeSeparatorFromTemplate(const SeparatorPageSettings& s, bool after, const std::string& document,
                                 const std::string& pages) override {
    generated.push_back(std::string(after ? "after " : "before ") + document + " pages " + pages + " into " + s.page);
  }
  void ApplyDocumentCommandFile(const std::string& file) override { commandFiles.push_back(file); }

  // The three ways to send a page share Send(). The first word, "wait", "pdf" or "shell", tells
  // which one was taken.
  int DoShellExecute(const std::string& verb, const std::string& file, const std::vector<std::string>& a) override {
    return Send("wait " + verb, file, a);
  }
  int DoShellExecutePDF(const std::string& verb, const std::string& file, const std::vector<std::string>& a) override {
    return Send("pdf " + verb, file, a);
  }
  int ShellExecute(const std::string& verb, const std::string& file, const std::vector<std::string>& a) override {
    return Send("shell " + verb, file, a);
  }
  bool InternalPdfPrinting() override { return internalPdf; }
  std::string PrintErrorText(int result) override { return "error " + std::to_string(result); }
  void LogPrintedFile(const std::string& file, int pages, const std::string& p) override {
    logged.push_back(file + " " + std::to_string(pages) + " " + p);
  }

  // Notes the printer in force at the moment of sending, so "on B" proves that the page's own
  // settings were loaded before it went out.
  int Send(const std::string& how, const std::string& file, const std::vector<std::string>& arguments) {
    sent.push_back(how + " " + file + " on " + printer);
    this->arguments.push_back(arguments);
    return result;
  }

  std::string printer = "A";
  std::string saved;
  bool stop = false;
  bool internalPdf = true;
  // Values above 32 mean the page was sent, as with the Windows call of the same name. The failing
  // cases use 2 and 31.
  int result = 42;
  int queued = 0;
  int rounds = 0;
  int jobShowsAfter = 0;
  int skipAfterRounds = -1;
  std::map<std::string, std::string> conversions;
  Names status, errors, traces, loads, saves, defaults, generated, commandFiles, sent, logged;
  std::vector<Names> arguments;
};

// Calls SeparatorPages directly, row by row, without a print pass. Whether a page printed is read
// from the growth of host_.sent.
class SeparatorTest : public IsolatedTest {
 protected:
  SeparatorTest() : pages_(state_, settings_, list_, host_) {
    // These settings and flags are global to the process, so values left by an earlier test would
    // otherwise decide the outcome here.
    g_SettingsPath = env().Settings();
    g_bStop = false;
    g_bError = 0;
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    g_multiThreadingDisable = 0;
    // Limits the wait for a page's job to a few rounds. The case that times out counts on this
    // value.
    settings_.timeAllow = 5;
    list_.setColumnCount(col::kColumnCount);
  }
  // A page printed on a change of folder sets g_multiThreadingDisable, and a test may leave
  // g_bStop set, so both are put back for the tests that follow.
  ~SeparatorTest() override {
    g_bStop = false;
    g_multiThreadingDisable = 0;
  }
  int AddRow(const std::string& name, const std::string& extra = "") {
    int row = list_.InsertItem(list_.GetItemCount(), "Yes");
    list_.SetItemText(row, col::kFilename, name);
    list_.SetItemText(row, col::kStatus, "Ready.");
    list_.SetItemText(row, col::kPages, "3");
    list_.SetItemText(row, col::kExtraOptions, extra);
    return row;
  }
  // Each row through the page before it, as the pass calls it; the rows a page came before.
  Names RunBefore(const SeparatorPageSettings& s) {
    Names out;
    for (int row = 0; row < list_.GetItemCount(); ++row) {
      // The page before a row takes the row's file from the state and not from the list, so it has
      // to be set before each call.
      state_.printFilename = list_.GetItemText(row, col::kFilename);
      size_t before = host_.sent.size();
      pages_.PrintSeparatorBefore(row, s);
      if (host_.sent.size() > before) out.push_back(state_.printFilename);
    }
    return out;
  }
  Names RunAfter(const SeparatorPageSettings& s, bool after) {
    Names out;
    for (int row = 0; row < list_.GetItemCount(); ++row) {
      // The last row has no next one and passes an empty name, which the folder test takes as a
      // change of folder.
      std::string next = row + 1 < list_.GetItemCount() ? list_.GetItemText(row + 1, col::kFilename) : "";
      size_t before = host_.sent.size();
      pages_.PrintSeparatorAfter(row, list_.GetItemText(row, col::kFilename), next, 0, after, s);
      if (host_.sent.size() > before) out.push_back(list_.GetItemText(row, col::kFilename));
    }
    return out;
  }
  static SeparatorPageSettings Page(const std::string& page = "/pages/sep.txt") {
    SeparatorPageSettings s;
    s.page = page;
    return s;
  }

  GeneralSetup settings_;
  PrintRunState state_;
  ColorListCtrl list_;
  RecordingPageHost host_;
  // Declared last because it is built from the four members above, and members are constructed in
  // the order of their declaration.
  SeparatorPages pages_;
};

// ---------------------------------------------------------------- when a page prints

TEST_F(SeparatorTest, TheFolderMemoryOfThePageBeforeARowLastsUntilTheNextManualRun) {
  for (const char* name : {"C:\\a\\1.pdf", "C:\\a\\2.pdf", "C:\\b\\3.pdf"}) AddRow(name);
  SeparatorPageSettings s = Page();
  s.dirChangeOnly = 1;
  // The memory starts empty, so C:\a is a change, the second row is in the same folder, and C:\b
  // is a change again.
  EXPECT_EQ(RunBefore(s), (Names{"C:\\a\\1.pdf", "C:\\b\\3.pdf"}));
  // A monitored run compares with the last folder of the run before.
  EXPECT_EQ(RunBefore(s), (Names{"C:\\a\\1.pdf", "C:\\b\\3.pdf"}));
  // The memory still holds C:\b from the last run, so the new first row, in C:\a, gets a page.
  list_.DeleteItem(0);
  EXPECT_EQ(RunBefore(s), (Names{"C:\\a\\2.pdf", "C:\\b\\3.pdf"}));
  state_.LastSeparatorFolder.clear();  // what a manual run does
  list_.DeleteItem(1);
  EXPECT_EQ(RunBefore(s), (Names{"C:\\a\\2.pdf"}));
  // The folder test prints the rows in this process.
  EXPECT_EQ(g_multiThreadingDisable, 1);
  EXPECT_EQ(state_.g_multiThreadingDisableTemporary, 1);
}

TEST_F(SeparatorTest, TheFolderMemoryOfThePageAfterARowComparesTheNextFolderAfterAndTheRowsOwnBefore) {
  for (const char* name : {"C:\\a\\1.pdf", "C:\\a\\2.pdf", "C:\\b\\3.pdf"}) AddRow(name);
  SeparatorPageSettings s = Page();
  s.dirChangeOnly = 1;
  // After a row, the folder of the next one counts: row 0 is followed by the same folder, row 1 by
  // C:\b, and row 2 by nothing, so the pages follow rows 1 and 2.
  EXPECT_EQ(RunAfter(s, true), (Names{"C:\\a\\2.pdf", "C:\\b\\3.pdf"}));
  pages_.ClearAfterFolder();  // a manual run
  // With after set to false the row's own folder is compared with the memory: C:\a is new at row
  // 0, known at row 1, and C:\b is new at row 2.
  EXPECT_EQ(RunAfter(s, false), (Names{"C:\\a\\1.pdf", "C:\\b\\3.pdf"}));
  // A second manual run starts afresh; without clearing, the last folder holds.
  pages_.ClearAfterFolder();
  EXPECT_EQ(RunAfter(s, false), (Names{"C:\\a\\1.pdf", "C:\\b\\3.pdf"}));
  EXPECT_EQ(RunAfter(s, false), (Names{"C:\\a\\1.pdf", "C:\\b\\3.pdf"}));
}

TEST_F(SeparatorTest, ExtraOptionsOfExactlyOneRefuseThePageBeforeAndAfter) {
  AddRow("/d/one.pdf", "1");
  // The whole text is compared. A trailing blank, or a longer number that begins with 1, does not
  // refuse the page.
  AddRow("/d/blank.pdf", "1 ");
  AddRow("/d/ten.pdf", "10");
  AddRow("/d/none.pdf", "");
  const Names expected{"/d/blank.pdf", "/d/ten.pdf", "/d/none.pdf"};
  EXPECT_EQ(RunBefore(Page()), expected);
  EXPECT_EQ(RunAfter(Page(), true), expected);
}

TEST_F(SeparatorTest, PagesAskedForBySeparatorRowsOnlyComeAtThoseRowsAndNeverAfterARow) {
  AddRow("/d/1.pdf");
  AddRow(std::string(rowtext::kSeparatorName));
  AddRow("/d/2.pdf");
  SeparatorPageSettings s = Page();
  s.requestedOnly = 1;
  // The separator row is the only one that gets a page, and state_.printFilename holds its special
  // name at that moment.
  EXPECT_EQ(RunBefore(s), (Names{std::string(rowtext::kSeparatorName)}));
  EXPECT_EQ(RunAfter(s, true), Names{});
}

TEST_F(SeparatorTest, NoPageAfterAnAppendedRowWhileListPrintsAsOneNorAfterAnUnselectedOne) {
  int appended = AddRow("/d/1.pdf");
  list_.SetItemText(appended, col::kStatus, "Done Append");
  int off = AddRow("/d/2.pdf");
  list_.SetItemText(off, col::kSelected, "No");
  AddRow("/d/3.pdf");
  // Without either merge flag the "Done Append" status has no effect, so the first row still gets
  // its page. Only the unselected row goes without.
  EXPECT_EQ(RunAfter(Page(), true), (Names{"/d/1.pdf", "/d/3.pdf"}));
  state_.m_appendAll = 1;
  EXPECT_EQ(RunAfter(Page(), true), (Names{"/d/3.pdf"}));
  // Cleared first, so that the next check shows m_monAppendAll holding back the page by itself.
  state_.m_appendAll = 0;
  state_.m_monAppendAll = 1;
  EXPECT_EQ(RunAfter(Page(), true), (Names{"/d/3.pdf"}));
}

TEST_F(SeparatorTest, NoPageForTheRowAfterADirectiveItemNorWithoutAPageFile) {
  AddRow("/d/1.pdf");
  state_.printFilename = "/d/1.pdf";
  state_.PreviousRowWasDirective = 1;
  EXPECT_EQ(pages_.PrintSeparatorBefore(0, Page()), SeparatorPages::Outcome::kGoOn);
  state_.PreviousRowWasDirective = 0;
  pages_.PrintSeparatorBefore(0, Page(""));
  EXPECT_TRUE(host_.sent.empty());
  // The same row does get its page now, which shows that the flag and the empty page name were
  // what held it back above.
  pages_.PrintSeparatorBefore(0, Page());
  EXPECT_EQ(host_.sent, (Names{"shell print /pages/sep.txt on A"}));
  EXPECT_EQ(host_.commandFiles, (Names{"/pages/sep.txt"}));
  // A separator page is logged with 0 pages, whatever the row's own count is.
  EXPECT_EQ(host_.logged, (Names{"/pages/sep.txt 0 A"}));
}

// ---------------------------------------------------------------- what a generated page describes

TEST_F(SeparatorTest, APageBeforeADirectiveRowDescribesTheNextRowAndTheDirectiveRowKeepsItsOwnName) {
  AddRow("HP.printer");
  int report = AddRow("/d/report.docx");
  // With no known count the document's pages have to be counted, which is how the host's 7 gets
  // into both the page and the row.
  list_.SetItemText(report, col::kPages, "Unknown");
  host_.conversions["/d/report.docx"] = "/tmp/report.pdf";
  SeparatorPageSettings s = Page();
  s.generate = 1;
  state_.printFilename = "HP.printer";
  state_.RowExtension = "printer";

  // Row 0 is a directive, so the page describes row 1: its document is converted to PDF and
  // counted, and the count goes to row 1 while row 0 keeps its 3.
  pages_.PrintSeparatorBefore(0, s);

  EXPECT_EQ(host_.generated, (Names{"before /tmp/report.pdf pages 7 into /pages/sep.txt"}));
  EXPECT_EQ(list_.GetItemText(report, col::kPages), "7");  // the described row's count
  EXPECT_EQ(list_.GetItemText(0, col::kPages), "3");
  // The directive's printer is made the default before the page goes out, so that the page comes
  // from the printer the next rows will use.
  EXPECT_EQ(host_.defaults, (Names{"HP"}));
  // Describing row 1 borrows the state's file name, extension and conversion flag. They must be
  // back afterwards, because the pass goes on with row 0.
  EXPECT_EQ(state_.printFilename, "HP.printer");
  EXPECT_EQ(state_.RowExtension, "printer");
  EXPECT_EQ(state_.ConvertedToPdf, 0);
}

TEST_F(SeparatorTest, APageAfterADirectiveRowDescribesTheNextRowUnlessTheFolderTestAsksForItsOwn) {
  AddRow("/d/layout.paperscale");
  int next = AddRow("/e/report.docx");
  list_.SetItemText(next, col::kPages, "Unknown");
  host_.conversions["/e/report.docx"] = "/tmp/report.pdf";
  SeparatorPageSettings s = Page();
  s.generate = 1;
  // Here the names come in as arguments. The first is a directive file, so the page describes the
  // second one and its row.
  pages_.PrintSeparatorAfter(0, "/d/layout.paperscale", "/e/report.docx", 1, true, s);
  EXPECT_EQ(host_.generated, (Names{"after /tmp/report.pdf pages 7 into /pages/sep.txt"}));
  EXPECT_EQ(list_.GetItemText(next, col::kPages), "7");
  EXPECT_EQ(list_.GetItemText(0, col::kPages), "3");

  // A plain document describes itself, with its own pages.
  host_.generated.clear();
  // Row 1 has held 7 pages since the call above. The page names the document itself this time, not
  // its converted PDF.
  pages_.PrintSeparatorAfter(1, "/e/report.docx", "", 1, true, s);
  EXPECT_EQ(host_.generated, (Names{"after /e/report.docx pages 7 into /pages/sep.txt"}));
}

// ---------------------------------------------------------------- how a page is sent

TEST_F(SeparatorTest, AScriptPageGetsThePreviousAndTheCurrentRowsFilesAsTwoArguments) {
  // A quote inside the name and a name that looks like an option must reach the script unchanged,
  // each as an argument of its own.
  AddRow("/d/a\"b");
  AddRow("-r");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/pages/sep.bat", "shell open"}, {"/pages/sep.VBS", "shell open"}, {"/pages/sep.Bat", "shell print"}};
  // ".bat" and ".VBS" are run as scripts, but the mixed case ".Bat" is not recognised and is sent
  // to print without arguments.
  for (const auto& [page, how] : cases) {
    host_.sent.clear();
    host_.arguments.clear();
    RunBefore(Page(page));
    ASSERT_EQ(host_.sent.size(), 2u) << page;
    EXPECT_EQ(host_.sent[0], how + " " + page + " on A");
    if (how == "shell open") {
      // The first row has no row before it, so the first argument is empty. It is empty again for
      // the next script, so the previous name comes from the row's place in the list and not from
      // the last call.
      EXPECT_EQ(host_.arguments[0], (Names{"", "/d/a\"b"}));
      EXPECT_EQ(host_.arguments[1], (Names{"/d/a\"b", "-r"}));
    } else {
      EXPECT_TRUE(host_.arguments[0].empty());
    }
  }
  // With WAITBAT the script runs to its end first.
  settings_.waitBat = 1;
  host_.sent.clear();
  // The page after a row passes the names in the same order, the previous row's file first and
  // this row's second.
  pages_.PrintSeparatorAfter(1, "-r", "", 0, true, Page("/pages/sep.bat"));
  EXPECT_EQ(host_.sent, (Names{"wait open /pages/sep.bat on A"}));
  EXPECT_EQ(host_.arguments.back(), (Names{"/d/a\"b", "-r"}));
}

TEST_F(SeparatorTest, APdfPageTakesTheProgramsOwnPdfPrintingUnlessItIsSwitchedOff) {
  AddRow("/d/1.txt");
  state_.printFilename = "/d/1.txt";
  pages_.PrintSeparatorBefore(0, Page("/pages/Sep.PDF"));
  host_.internalPdf = false;
  pages_.PrintSeparatorBefore(0, Page("/pages/Sep.PDF"));
  // The upper-case extension still counts as PDF. With the internal printing off, the same page
  // goes to the associated program.
  EXPECT_EQ(host_.sent, (Names{"pdf print /pages/Sep.PDF on A", "shell print /pages/Sep.PDF on A"}));
}

// ---------------------------------------------------------------- printer settings on every way out

TEST_F(SeparatorTest, APageWithItsOwnSettingsPrintsThereAndEveryWayOutPutsBackWhatWasInForceBeforeIt) {
  // The host switches to printer B only for a path that ends in this name.
  const std::string prs = env().Work() + "/B.prs";
  const std::string copy = SeparatorSettingsCopy();
  // With no worker mode set the copy is temp.prs in the settings folder. Workers use a file of
  // their own.
  EXPECT_EQ(copy, SettingsFile("temp.prs"));
  AddRow("/d/1.pdf");
  SeparatorPageSettings s = Page();
  s.prs = prs;
  state_.printFilename = "/d/1.pdf";

  // One way a page can end: the result of sending, the host's counters that bring that end about,
  // and the outcome expected for the page before and after a row.
  struct Way {
    const char* name;
    int result;
    int skipAfterRounds;
    int jobShowsAfter;
    SeparatorPages::Outcome before, after;
  };
  // In "skipped" the job never shows and Skip is pressed after round 1. In "timed out" nothing is
  // pressed, the wait runs out, and the pass goes on as if the page had printed.
  const std::vector<Way> ways = {
      {"printed", 42, -1, 0, SeparatorPages::Outcome::kGoOn, SeparatorPages::Outcome::kGoOn},
      {"failed", 2, -1, 0, SeparatorPages::Outcome::kStopPass, SeparatorPages::Outcome::kStopPass},
      {"skipped", 42, 0, 1000, SeparatorPages::Outcome::kSkipRow, SeparatorPages::Outcome::kSkipRow},
      {"timed out", 42, -1, 1000, SeparatorPages::Outcome::kGoOn, SeparatorPages::Outcome::kGoOn},
  };
  for (const Way& way : ways) {
    for (bool after : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (after ? " after" : " before"));
      // Assigned in place: pages_ keeps working with the same host object, whose records and
      // counters start afresh.
      host_ = RecordingPageHost{};
      // The run began on A; a directive row since put C in force, and C is
      // what every way out puts back.
      host_.saved = "A";
      host_.printer = "C";
      host_.result = way.result;
      host_.skipAfterRounds = way.skipAfterRounds;
      host_.jobShowsAfter = way.jobShowsAfter;
      // The skipped case writes "Skipped" into the row, so the status is set back before each way.
      list_.SetItemText(0, col::kStatus, "Ready.");
      SeparatorPages::Outcome outcome = after ? pages_.PrintSeparatorAfter(0, "/d/1.pdf", "", 0, true, s)
                                              : pages_.PrintSeparatorBefore(0, s);
      EXPECT_EQ(outcome, after ? way.after : way.before);
      EXPECT_EQ(host_.sent, (Names{"shell print /pages/sep.txt on B"}));
      // Exactly two loads in each case: the page's own settings before sending, and the copy
      // afterwards.
      EXPECT_EQ(host_.loads, (Names{prs, copy}));
      // The saved name began as A, so ending on C shows that the settings were saved just before
      // the page's own were loaded.
      EXPECT_EQ(host_.printer, "C");
      // Only a page whose job reached the queue is in the print log.
      EXPECT_EQ(host_.logged.size(), way.result > 32 && way.jobShowsAfter == 0 ? 1u : 0u);
      if (way.skipAfterRounds >= 0) EXPECT_EQ(list_.GetItemText(0, col::kStatus), "Skipped");
      // With timeAllow at 5 the wait looks for the job six times before it gives up.
      if (way.jobShowsAfter == 1000 && way.skipAfterRounds < 0) EXPECT_EQ(host_.rounds, 5 + 1);
    }
  }
}

TEST_F(SeparatorTest, AnUnsendablePageIsReportedInTheProgramsWordsAndAFailedPageAfterARowTakesTheStopButton) {
  AddRow("/d/1.pdf");
  state_.printFilename = "/d/1.pdf";
  host_.result = 2;
  EXPECT_EQ(pages_.PrintSeparatorBefore(0, Page()), SeparatorPages::Outcome::kStopPass);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0], "Error spooling seperator page file: /pages/sep.txt\r\nerror 2");
  // The last status names the printer back in force, although the page could not be sent.
  EXPECT_EQ(host_.status.back(), "Printer set to: A");
  EXPECT_TRUE(host_.logged.empty());

  // A stop pressed beforehand makes the call return kGoOn at once. The host still has result 2, so
  // an attempt to send would have added a second error.
  host_.stop = true;
  EXPECT_EQ(pages_.PrintSeparatorAfter(0, "/d/1.pdf", "", 0, false, Page()), SeparatorPages::Outcome::kGoOn);
  host_.stop = false;  // a stop pressed before the page: no page at all
  EXPECT_EQ(host_.errors.size(), 1u);
  pages_.PrintSeparatorAfter(0, "/d/1.pdf", "", 0, true, Page());
  ASSERT_EQ(host_.errors.size(), 2u);
  EXPECT_EQ(host_.errors[1], "Error spooling seperator after page file: /pages/sep.txt\r\nerror 2");
  // A failed page ends the pass through its outcome and not by setting the global stop flag.
  EXPECT_FALSE(g_bStop);
}

TEST_F(SeparatorTest, WaitForPrinterWaitsForTheQueueBeforeTheSettingsAndSkipThereSkipsTheRow) {
  AddRow("/d/1.pdf");
  state_.printFilename = "/d/1.pdf";
  settings_.waitForPrinter = 1;
  SeparatorPageSettings s = Page();
  s.prs = env().Work() + "/B.prs";
  host_.queued = 3;
  EXPECT_EQ(pages_.PrintSeparatorBefore(0, s), SeparatorPages::Outcome::kGoOn);
  // The host counts down only when asked, so 0 means the queue was asked until it was empty.
  EXPECT_EQ(host_.queued, 0);

  // Skip pressed while the queue is busy: nothing loaded, nothing sent, the row skipped.
  host_ = RecordingPageHost{};
  host_.queued = 3;
  // One round is counted in advance, so Skip is already pressed (1 > 0) while the code waits for
  // the queue, before it has looked for any job of its own.
  host_.rounds = 1;
  host_.skipAfterRounds = 0;
  EXPECT_EQ(pages_.PrintSeparatorBefore(0, s), SeparatorPages::Outcome::kSkipRow);
  EXPECT_TRUE(host_.loads.empty());
  EXPECT_TRUE(host_.sent.empty());
  EXPECT_EQ(list_.GetItemText(0, col::kStatus), "Skipped");
  // The pass learns from this flag that the row was skipped, and the list shows it in the status.
  EXPECT_EQ(state_.RowSkipped, 1);
}

// ---------------------------------------------------------------- the extra wait

TEST(ExtraTimeAllowance, BySizeAndTypeAndNoneForWhatCannotBeOpened) {
  IsolatedEnv env;
  const std::string dir = env.Work() + "/allow/";
  std::filesystem::create_directories(dir);
  struct Case {
    std::string name;
    size_t bytes;
    int expected;
  };
  // The dynamic page types get a flat 50000 whatever their size, even when empty. The others fit
  // one unit for each full 350 bytes: 700 gives 2, 349 gives 0 and 3500000 gives 10000. The mixed
  // case "page.Asp" goes by size.
  const std::vector<Case> cases = {
      {"page.asp", 700, 50000}, {"page.ASPX", 10, 50000}, {"page.php", 0, 50000}, {"page.htm", 700, 2},
      {"page.Asp", 700, 2},     {"big.pdf", 3500000, 10000}, {"small.txt", 349, 0},
  };
  for (const Case& c : cases) {
    WriteFile(dir + c.name, std::string(c.bytes, 'x'));
    EXPECT_EQ(GetExtraTimeAllowance(dir + c.name), c.expected) << c.name;
  }
  // The file has to open before its type counts, so a missing .asp gets 0 and not 50000.
  EXPECT_EQ(GetExtraTimeAllowance(dir + "missing.asp"), 0);
  EXPECT_EQ(GetExtraTimeAllowance("http://example.com/page.asp"), 0);
  EXPECT_EQ(GetExtraTimeAllowance(dir), 0);  // a folder is no document
  EXPECT_EQ(GetExtraTimeAllowance(""), 0);
}

// ---------------------------------------------------------------- the page before a monitored batch

TEST(MonitorSeparatorOptions, FillTheFirstFourFieldsAndStopAtTheFirstMissingOne) {
  struct Case {
    std::string text;
    MonitorSeparatorPage expected;
  };
  // The old values are not empty, so a field the text leaves out can be told from one it sets to
  // nothing.
  const MonitorSeparatorPage old{0, "old.txt", "old.prs", "old.rtf"};
  // Fields end at a bar or a line break and lose their trailing blanks, while blanks inside a name
  // stay. A blank field overwrites the old value, but a missing one leaves it and those after it
  // alone. A name of 300 characters is cut to 252 and ends the reading, so the two fields after it
  // keep their old values.
  const std::vector<Case> cases = {
      {"1 |/p/sep.txt |/p/B.prs |/p/t.rtf |1 ", {1, "/p/sep.txt", "/p/B.prs", "/p/t.rtf"}},
      {"0 | | | |0 ", {0, "", "", ""}},
      {"1 |/p/sep.txt ", {1, "/p/sep.txt", "old.prs", "old.rtf"}},
      {"1\n/p/a b.txt  \n/p/B.prs", {1, "/p/a b.txt", "/p/B.prs", "old.rtf"}},
      {"", old},
      {"1 |" + std::string(300, 'x') + " |B.prs |t.rtf ", {1, std::string(252, 'x'), "old.prs", "old.rtf"}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, since the options are applied to the page in place.
    MonitorSeparatorPage page = old;
    ApplyMonitorSeparatorOptions(c.text, page);
    EXPECT_EQ(page.generate, c.expected.generate) << c.text;
    EXPECT_EQ(page.page, c.expected.page) << c.text;
    EXPECT_EQ(page.prs, c.expected.prs) << c.text;
    EXPECT_EQ(page.templateFile, c.expected.templateFile) << c.text;
  }
}

TEST(MonitorSeparatorMemory, TheLastProfileIsKeptForTheNextWorkerUntilTheRunIsForgotten) {
  IsolatedEnv env;
  // -1 stands for no profile. It cannot be 0, because 0 is a valid profile, as the second half of
  // the test shows.
  EXPECT_EQ(LastMonitorSeparatorProfile(), -1);
  RememberMonitorSeparatorProfile(3);
  EXPECT_EQ(LastMonitorSeparatorProfile(), 3);
  RememberMonitorSeparatorProfile(0);
  EXPECT_EQ(LastMonitorSeparatorProfile(), 0);
  ForgetMonitorSeparatorProfile();
  EXPECT_EQ(LastMonitorSeparatorProfile(), -1);
  // Forgetting removes the file but leaves the folder: is_empty throws if the path does not exist.
  EXPECT_TRUE(std::filesystem::is_empty(env.Runtime() + "/TarnwickRovadididi"));
}

// A worker's copy of the printer settings is its own: it goes when its run
// is over, and one left by a worker that was ended from outside goes when
// the main program looks; a running worker's copy stays.
TEST(SeparatorSettingsCopies, AWorkersCopyGoesWithItsRunAndFilesOfEndedProcessesGoLater) {
  IsolatedEnv env;
  const std::string folder = env.Runtime() + "/TarnwickRovadididi/";
  // As a print worker the process gets a copy named after its own process id, so workers running
  // at the same time do not overwrite each other's settings.
  g_PrintWorkerMode = 1;
  const std::string mine = SeparatorSettingsCopy();
  EXPECT_EQ(mine, folder + "separator-" + std::to_string(getpid()) + ".prs");
  WriteFile(mine, "settings");
  RemoveSeparatorSettingsCopy();
  EXPECT_FALSE(std::filesystem::exists(mine));
  g_PrintWorkerMode = 0;
  // The main program's copy is "temp.prs" of the settings folder: not this.
  WriteFile(mine, "settings");
  // Outside worker mode this call leaves files named after a process id alone, even one with this
  // process's own id.
  RemoveSeparatorSettingsCopy();
  EXPECT_TRUE(std::filesystem::exists(mine));

  // Gives the number of a process that has surely ended. _exit leaves without running the test
  // program's exit handlers a second time in the child.
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child stays in the process table and its id would still look
  // alive.
  waitpid(child, nullptr, 0);
  const std::string ended = folder + "separator-" + std::to_string(child) + ".prs";
  // The parent of the test program is still running, so its id stands for a worker at work.
  const std::string running = folder + "separator-" + std::to_string(getppid()) + ".prs";
  // No number, a number with a letter in it, and an extra ending: none is exactly the name a
  // worker's copy has, so they must stay.
  const std::string others[] = {folder + "separator-.prs", folder + "separator-12x.prs",
                                folder + "separator-" + std::to_string(child) + ".prs.bak"};
  for (const std::string& f : {ended, running}) WriteFile(f, "settings");
  for (const std::string& f : others) WriteFile(f, "settings");
  EXPECT_EQ(RemoveStaleSeparatorCopies(folder), 1);
  EXPECT_FALSE(std::filesystem::exists(ended));
  // This process's own copy stays as well, because its id belongs to a running process.
  for (const std::string& f : {mine, running}) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  for (const std::string& f : others) EXPECT_TRUE(std::filesystem::exists(f)) << f;

  // The run's other files of a killed process go the same way, and so does
  // one it was still writing (the atomic writer's hidden temporary).
  const std::string dead = std::to_string(child), alive = std::to_string(getppid());
  // The process id stands last before ".prs" in both kinds of name. The hidden file has a leading
  // dot and a random ending after that.
  const std::string endedRun[] = {folder + "pass_start_" + dead + ".prs", folder + "_default_17000000000-" + dead + ".prs",
                                  folder + ".pass_start_" + dead + ".prs.bbhxDs"};
  // These stay because the process is running, because the name holds no process id, or because
  // ".bak" is not an ending the atomic writer makes.
  const std::string kept[] = {folder + "pass_start_" + alive + ".prs", folder + "_default_17000000000-" + alive + ".prs",
                              folder + "_default_17000000000.prs", folder + ".pass_start_" + alive + ".prs.bbhxDs",
                              folder + ".pass_start_" + dead + ".prs.bak"};
  for (const std::string& f : endedRun) WriteFile(f, "settings");
  for (const std::string& f : kept) WriteFile(f, "settings");
  // Counts only these three. The separator copies still in the folder from above are not touched
  // by this call.
  EXPECT_EQ(RemoveStalePassFiles(folder), 3);
  for (const std::string& f : endedRun) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  for (const std::string& f : kept) EXPECT_TRUE(std::filesystem::exists(f)) << f;
}

TEST_F(SeparatorTest, ThePageBeforeABatchSavesTheSettingsPrintsAndPutsThemBackAndAFailureIsNoStop) {
  MonitorSeparatorPage page;
  // An empty page name counts as success. The settings are saved even so, but since nothing was
  // loaded there is nothing to put back.
  EXPECT_TRUE(pages_.PrintMonitorSeparator(page));  // no page: nothing printed, the copy still written
  EXPECT_EQ(host_.saves, (Names{SeparatorSettingsCopy()}));
  EXPECT_TRUE(host_.sent.empty());
  EXPECT_TRUE(host_.loads.empty());

  page = {1, "/pages/batch.rtf", env().Work() + "/B.prs", "/pages/t.rtf"};
  EXPECT_TRUE(pages_.PrintMonitorSeparator(page));
  // A batch has no row to describe, so the page's own file is passed as the document and its page
  // count is "Unknown".
  EXPECT_EQ(host_.generated, (Names{"before /pages/batch.rtf pages Unknown into /pages/batch.rtf"}));
  EXPECT_EQ(host_.sent, (Names{"shell print /pages/batch.rtf on B"}));
  EXPECT_EQ(host_.printer, "A");

  // 31 is still a failure, since sending succeeds only above 32.
  host_.result = 31;
  page.page = "/pages/batch.PDF";
  // A failure here is shown and returned as false, the printer is put back, and g_bStop stays
  // clear so that the batch itself can still print.
  EXPECT_FALSE(pages_.PrintMonitorSeparator(page));
  EXPECT_EQ(host_.sent.back(), "pdf print /pages/batch.PDF on B");
  EXPECT_EQ(host_.printer, "A");
  EXPECT_EQ(host_.errors.size(), 1u);
  EXPECT_FALSE(g_bStop);
}

}  // namespace
}  // namespace tkr::test
