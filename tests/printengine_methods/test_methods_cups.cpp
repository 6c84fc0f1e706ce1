// Rows printed through the print methods to a private print server whose
// queue ends in a socket listener: what arrives, under which job name, and
// how a refused or vanished queue fails the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/spooler/spooler.h"
#include "printengine/methods/print_method_chooser.h"
#include "printengine/methods/raw_print.h"
#include "printengine/methods/shell_launcher.h"
#include "printengine/methods/shell_printer.h"
#include "settings/general_setup.h"
#include "tests/printengine_methods/method_fakes.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/wait_until.h"

namespace tkr::test {
namespace {

std::string EveryByte() {
  std::string s = "%!PS-Adobe-3.0\r\n";
  for (int round = 0; round < 300; ++round)
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s + "\r\n%%EOF\x04";
}

class MethodsCupsTest : public IsolatedTest {
 protected:
  void SetUp() override {
    g_multiThreadingDisable = 1;
    g_bError = 0;
    g_PrintWorkerMode = 0;
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue("rawq"));
    ASSERT_TRUE(spooler.SetDefaultDestination("rawq"));
    list.setColumnCount(col::kColumnCount);
    setup.useRawFileTitle = 1;
  }
  void TearDown() override {
    g_multiThreadingDisable = 0;
    g_bError = 0;
  }

  // One row through the method choice and, when it goes on, the shell stage.
  void PrintRow(const std::string& path) {
    int row = list.InsertItem(list.GetItemCount(), "Yes");
    list.SetItemText(row, col::kFilename, path);
    state = PrintRunState{};
    g_bError = 0;
    state.printFilename = path;
    if (chooser.ChoosePrintMethod(row) == MethodOutcome::ShellStage) shell.RunShellStage(row);
  }
  std::vector<std::string> JobNames() {
    std::vector<std::string> names;
    for (const spooler::JobInfo& job : spooler.ListJobs("rawq", true)) names.push_back(job.name);
    std::sort(names.begin(), names.end());
    return names;
  }

  PrivateCups cups{env()};
  spooler::Spooler& spooler = spooler::CupsSpooler();
  ColorListCtrl list;
  GeneralSetup setup;
  PrintRunState state;
  RecordingSteps steps;
  RecordingHost host;
  RawPrinter raw{spooler, {}};
  ShellAssociations associations;
  ShellLauncher launcher{associations, spooler};
  PrintMethodChooser chooser{state, setup, list, steps, host, raw, launcher};
  ShellPrinter shell{state, setup, list, steps, host, launcher, nullptr};
};

TEST_F(MethodsCupsTest, EachTypeGivesOneJobNamedByItsTitleAndPostScriptArrivesUnchanged) {
  const std::string ps = EveryByte();
  struct Doc {
    std::string name, bytes;
  } docs[] = {
      {"report.pdf", "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"},
      {"page.ps", ps},
      {"notes.txt", "first line\nsecond line\n"},
      {"picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
  };
  for (const Doc& d : docs) {
    WriteFile(env().Path("docs/" + d.name), d.bytes);
    PrintRow(env().Path("docs/" + d.name));
    EXPECT_EQ(g_bError, 0) << d.name << ": " << state.RowErrorText;
    EXPECT_GT(state.printResult, 32) << d.name << ": " << state.RowErrorText;
  }
  ASSERT_TRUE(cups.Listener().WaitForJobs(4, std::chrono::seconds(120)));
  EXPECT_EQ(JobNames(), (std::vector<std::string>{"notes.txt", "page.ps", "picture.png", "report.pdf"}));
  std::vector<std::string> arrived = cups.Listener().Jobs();
  EXPECT_EQ(arrived.size(), 4u);
  EXPECT_EQ(std::count(arrived.begin(), arrived.end(), ps), 1) << "the PostScript file changed on its way";
  // Only the PostScript row was sent by this program itself.
  EXPECT_EQ(state.SpooledByProgram, 0);
}

TEST_F(MethodsCupsTest, RawJobNameIsThePathUnlessTitlesAreAsked) {
  setup.useRawFileTitle = 0;
  std::string path = env().Path("docs/page.ps");
  WriteFile(path, "%!PS\nshowpage\n");
  PrintRow(path);
  ASSERT_EQ(state.SpooledByProgram, 1);
  ASSERT_TRUE(cups.Listener().WaitForJobs(1, std::chrono::seconds(120)));
  EXPECT_EQ(JobNames(), (std::vector<std::string>{path}));
}

TEST_F(MethodsCupsTest, ChunkSizedFilesArriveWholeAndAnEmptyFileFailsTheRow) {
  // Around the sizes where a copy loop would split or drop a chunk.
  const std::string sizes[] = {std::string(65535, 'a'), std::string(65536, 'b'), std::string(3 * 65535 + 7, 'c')};
  host.commandLinePrinter = "rawq";  // "-P" wins over the current printer
  host.printer = "other";
  for (const std::string& bytes : sizes) {
    std::string path = env().Path("docs/size" + std::to_string(bytes.size()) + ".prn");
    WriteFile(path, bytes);
    PrintRow(path);
    EXPECT_EQ(g_bError, 0) << bytes.size() << ": " << state.RowErrorText;
    EXPECT_EQ(state.printerToUse, "rawq");
  }
  ASSERT_TRUE(cups.Listener().WaitForJobs(3, std::chrono::seconds(120)));
  std::vector<std::string> arrived = cups.Listener().Jobs();
  for (const std::string& bytes : sizes) EXPECT_EQ(std::count(arrived.begin(), arrived.end(), bytes), 1) << bytes.size();

  // Nothing to send is not a print.
  std::string empty = env().Path("docs/empty.prn");
  WriteFile(empty, "");
  PrintRow(empty);
  EXPECT_EQ(g_bError, 1);
  EXPECT_NE(state.RowErrorText.find("is empty"), std::string::npos) << state.RowErrorText;
  EXPECT_EQ(state.g_didspool, 0);
}

TEST_F(MethodsCupsTest, RefusedOrVanishedQueueFailsTheRowAndTheNextRowStillPrints) {
  ASSERT_TRUE(cups.AddRawQueue("refq"));
  ASSERT_EQ(cups.RunTool({"cupsreject", "refq"}).exitCode, 0);
  ASSERT_TRUE(cups.AddRawQueue("gone"));
  ASSERT_EQ(cups.RunTool({"lpadmin", "-x", "gone"}).exitCode, 0);

  std::string path = env().Path("docs/page.ps");
  WriteFile(path, "%!PS\nshowpage\n");
  struct Case {
    const char* printer;
    int code;
  } cases[] = {{"refq", kRawNotStarted}, {"gone", kRawNoPrinter}};
  for (const Case& c : cases) {
    host.printer = c.printer;
    PrintRow(path);
    EXPECT_EQ(g_bError, 1) << c.printer;
    EXPECT_EQ(g_bErrorCode, c.code) << c.printer;
    EXPECT_NE(state.RowErrorText.find(c.printer), std::string::npos) << state.RowErrorText;
    EXPECT_LE(state.printResult, 32);
    EXPECT_EQ(state.g_didspool, 0);
  }
  host.printer = "rawq";
  PrintRow(path);
  EXPECT_EQ(g_bError, 0) << state.RowErrorText;
  ASSERT_TRUE(cups.Listener().WaitForJobs(1, std::chrono::seconds(120)));
  EXPECT_EQ(cups.Listener().Jobs().size(), 1u);
}

TEST_F(MethodsCupsTest, OddFileNamesPrintAsThemselves) {
  const std::string names[] = {"it's \"quoted\".txt", "$(touch ran).txt", "-n.txt", "two\nlines.txt"};
  std::set<std::string> sent;
  for (const std::string& name : names) {
    std::string body = "body of " + name + "\n";
    WriteFile(env().Path("docs/" + name), body);
    sent.insert(body);
    PrintRow(env().Path("docs/" + name));
    EXPECT_GT(state.printResult, 32) << name << ": " << state.RowErrorText;
  }
  ASSERT_TRUE(cups.Listener().WaitForJobs(4, std::chrono::seconds(120)));
  std::vector<std::string> arrived = cups.Listener().Jobs();
  EXPECT_EQ(std::set<std::string>(arrived.begin(), arrived.end()), sent);
  std::vector<std::string> jobNames = JobNames();
  for (const char* name : {"it's \"quoted\".txt", "$(touch ran).txt", "-n.txt"})
    EXPECT_NE(std::find(jobNames.begin(), jobNames.end(), name), jobNames.end()) << name;
  EXPECT_NE(access((env().Work() + "/ran").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace tkr::test
