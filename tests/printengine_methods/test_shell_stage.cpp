// The shell stage of a row: which method prints it, with which verb and
// arguments, and what it leaves for the spool wait.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "platform/locks/busy_flag.h"
#include "platform/registry/registry_store.h"
#include "printengine/methods/shell_launcher.h"
#include "printengine/methods/shell_printer.h"
#include "printengine/methods/worker_handled_type.h"
#include "settings/general_setup.h"
#include "tests/printengine_methods/method_fakes.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

class ShellStageTest : public IsolatedTest {
 protected:
  void SetUp() override {
    g_multiThreadingDisable = 1;
    g_bError = 0;
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    badPDFFile = 0;
    list.setColumnCount(col::kColumnCount);
  }
  void TearDown() override {
    g_multiThreadingDisable = 0;
    g_bError = 0;
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    badPDFFile = 0;
  }

  // Adds a row for a real file and returns its path.
  std::string AddRow(const std::string& name, const std::string& bytes = "text\n") {
    std::string path = env().Path("docs/" + name);
    WriteFile(path, bytes);
    int row = list.InsertItem(list.GetItemCount(), "Yes");
    list.SetItemText(row, col::kFilename, path);
    return path;
  }
  void Print(int row) {
    state.printFilename = list.GetItemText(row, col::kFilename);
    auto dot = state.printFilename.rfind('.');
    state.RowExtension = dot == std::string::npos ? "" : state.printFilename.substr(dot + 1);
    state.g_didspool = 0;
    state.printResult = 0;
    state.RowErrorText.clear();
    shell.RunShellStage(row);
  }

  ColorListCtrl list;
  GeneralSetup setup;
  PrintRunState state;
  RecordingMethodSteps steps;
  RecordingMethodHost host;
  RecordingSpooler spooler;
  registry::RegistryStore store{env().Path("registry.sqlite")};
  ShellAssociations associations{&store};
  ShellLauncher launcher{associations, spooler};
  ShellPrinter shell{state, setup, list, steps, host, launcher, &store};
};

TEST_F(ShellStageTest, PrintServerTypesGoToTheDefaultPrinterNamedByTitle) {
  for (const char* name : {"a.pdf", "b.ps", "c.txt", "d.png"}) AddRow(name);
  for (int row = 0; row < 4; ++row) {
    Print(row);
    EXPECT_EQ(state.printResult, kShellStarted) << state.RowErrorText;
  }
  ASSERT_EQ(spooler.jobs.size(), 4u);
  EXPECT_EQ(spooler.jobs[0].name, "a.pdf");
  EXPECT_EQ(spooler.jobs[3].name, "d.png");
  EXPECT_EQ(spooler.jobs[3].printer, "rawq");
  EXPECT_EQ(host.status.front(), "Printing file: " + list.GetItemText(0, col::kFilename));
  // The spooler timer runs only inside the stage.
  EXPECT_EQ(host.timers.front(), "set 8");
  EXPECT_EQ(host.timers.back(), "kill 8");
  EXPECT_TRUE(steps.Called("StoreJobsForPrinter rawq"));
  EXPECT_TRUE(steps.Called("ApplyDocumentCommandFile " + list.GetItemText(1, col::kFilename)));
}

TEST_F(ShellStageTest, EntryChecks) {
  AddRow("a.txt");
  state.printFilename = "-------Separator-------";
  shell.RunShellStage(0);
  EXPECT_EQ(state.g_didspool, 1);

  state.g_didspool = 0;
  state.RowBadFile = 1;
  Print(0);
  EXPECT_EQ(state.printResult, 50);
  EXPECT_EQ(g_bError, 1);
  EXPECT_EQ(badPDFFile, 1);
  EXPECT_TRUE(spooler.jobs.empty());
}

TEST_F(ShellStageTest, ScriptRowsGetTheNeighbouringFileNames) {
  std::string record = env().Path("record.args");
  auto script = [&](const std::string& name) {
    std::string path = AddRow(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" + record + "'\n");
    chmod(path.c_str(), 0755);
    return path;
  };
  setup.waitBat = 1;  // so the script has ended when the stage returns
  std::string first = script("first.BAT");
  std::string middle = AddRow("it's $(x).txt");
  std::string last = script("last.vbs");

  Print(0);
  EXPECT_EQ(state.g_didspool, 1);
  EXPECT_EQ(ReadFile(record), "|" + middle + "|");
  Print(2);
  EXPECT_EQ(ReadFile(record), middle + "||");

  // Mixed case is not a script: it is printed, and nothing knows the type.
  std::string mixed = script("report.Bat");
  unlink(record.c_str());
  Print(3);
  EXPECT_EQ(state.printResult, kShellNoAssociation);
  EXPECT_NE(state.RowErrorText.find("report.Bat"), std::string::npos);
  EXPECT_NE(access(record.c_str(), F_OK), 0);

  // A script that came from a download is not run.
  state.OriginalHttpItem = "http://127.0.0.1/x.bat";
  Print(0);
  EXPECT_EQ(state.printResult, kShellAccessDenied);
  EXPECT_NE(access(record.c_str(), F_OK), 0);
}

TEST_F(ShellStageTest, MultiProcessHandOverOrWaitForWorkers) {
  g_multiThreadingDisable = 0;
  steps.workerHandled = true;
  // A worker's type that the print server takes as it is: sent here, on the
  // row's own queue, without waiting for the workers; later rows may still
  // go to workers.
  std::string tif = AddRow("scan.tif");
  list.SetItemText(0, col::kPrinterUsed, "other");
  Print(0);
  EXPECT_FALSE(steps.Called("ProcessFile direct-command-line 0"));
  EXPECT_FALSE(steps.Called("WaitUntilPrintWorkersDone"));
  EXPECT_EQ(state.printResult, kShellStarted);
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(spooler.jobs[0].printer, "other");
  EXPECT_EQ(g_multiThreadingDisable, 0);

  // Printed by an outside program, or too large to send at once: a worker's.
  for (bool program : {true, false}) {
    SCOPED_TRACE(program ? "an outside program" : "a large file");
    steps.calls.clear();
    if (program) ASSERT_TRUE(associations.SetCommand(".tif", "print", "viewer --print %1"));
    else ASSERT_TRUE(associations.SetCommand(".tif", "print", kSpoolerHandler));
    std::filesystem::resize_file(tif, program ? 5 : kDirectSpoolHereLimit + 1);
    Print(0);
    EXPECT_TRUE(steps.Called("ProcessFile direct-command-line 0"));
    EXPECT_EQ(state.printResult, 33);
    EXPECT_EQ(spooler.jobs.size(), 1u);
    EXPECT_EQ(g_multiThreadingDisable, 0);
  }

  steps.workerHandled = false;
  AddRow("letter.txt");
  Print(1);
  EXPECT_TRUE(steps.Called("WaitUntilPrintWorkersDone"));
  EXPECT_EQ(state.g_multiThreadingDisableTemporary, 1);
  EXPECT_EQ(spooler.jobs.size(), 2u);

  // No worker could start: printed here, and this process prints on.
  g_multiThreadingDisable = 0;
  steps.workerHandled = true;
  steps.processFileResult = -99;
  Print(0);
  EXPECT_EQ(g_multiThreadingDisable, 1);
  EXPECT_EQ(spooler.jobs.size(), 3u);
}

TEST_F(ShellStageTest, PdfRoutes) {
  AddRow("a.pdf", "%PDF-1.4\n");
  host.colorSplit = true;
  Print(0);
  EXPECT_TRUE(steps.Called("DoSplitPDFOnColor print " + list.GetItemText(0, col::kFilename)));
  EXPECT_EQ(state.PdfDocumentTitle, "a title");

  // With processing parameters: no PDF mode, so no colour split.
  steps.calls.clear();
  list.SetItemText(0, col::kProcessingParameters, "-r2");
  Print(0);
  EXPECT_FALSE(steps.Called("DoSplitPDFOnColor print " + list.GetItemText(0, col::kFilename)));
  EXPECT_EQ(spooler.jobs.size(), 1u);

  // Internal PDF printing, also by "INT;" add-on parameters; ".PDF" too.
  steps.calls.clear();
  AddRow("b.PDF", "%PDF-1.4\n");
  state.addonParams = "INT;2";
  Print(1);
  EXPECT_TRUE(steps.Called("DoShellExecutePDF print " + list.GetItemText(1, col::kFilename)));
  state.addonParams.clear();
}

TEST_F(ShellStageTest, PrintToReplacesTheCallersVerbAndParameters) {
  setup.useAdobePrintTo = 1;
  std::string pdf = AddRow("a.pdf", "%PDF-1.4\n");
  std::string verb = "print";
  std::vector<std::string> params;
  host.printer = "other";
  EXPECT_EQ(shell.DoShellExecutePrint(verb, pdf, params, false, true, 0), kShellStarted);
  EXPECT_EQ(verb, "printto");
  EXPECT_EQ(params, (std::vector<std::string>{"other"}));
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(spooler.jobs[0].printer, "other");
}

TEST_F(ShellStageTest, StartWaitEndsWhenTheJobReachesOrLeavesTheQueue) {
  struct Case {
    std::vector<int> states;
    long queries;
  } cases[] = {{{-1, -1, 1}, 3}, {{-1, 3, 2, -1}, 4}, {{0, -1}, 2}};
  std::string pdf = AddRow("a.pdf", "%PDF-1.4\n");
  for (const Case& c : cases) {
    steps.calls.clear();
    steps.jobStates = c.states;
    std::string verb = "print";
    std::vector<std::string> params;
    shell.DoShellExecutePrint(verb, pdf, params, true, true, 0);
    EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "ListJobsForPrinter"), c.queries);
    EXPECT_TRUE(steps.Called("CloseAcrobat"));
  }
  // A job never seen is waited for up to the allowance.
  setup.timeAllow = 25;
  steps.calls.clear();
  std::string verb = "print";
  std::vector<std::string> params;
  shell.DoShellExecutePrint(verb, pdf, params, true, true, 0);
  EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "ListJobsForPrinter"), 25);
}

TEST_F(ShellStageTest, LockedPrintSwitchesTheDefaultOnlyWhenItDiffers) {
  g_PrintWorkerMode = 1;
  std::string pdf = AddRow("a.pdf", "%PDF-1.4\n");
  list.SetItemText(0, col::kPrinterUsed, "other");
  Print(0);
  EXPECT_TRUE(steps.Called("DPSetDefaultPrinter other"));
  EXPECT_EQ(state.g_multiThreadingDisableTemporary, 1);
  EXPECT_EQ(state.bThreadMonTKR_overide, 0);

  steps.calls.clear();
  Print(0);  // already the default
  EXPECT_FALSE(steps.Called("DPSetDefaultPrinter other"));
  EXPECT_EQ(spooler.jobs.size(), 2u);

  // Another process between its switch and its start holds the lock.
  BusyFlag other("Tarnwick Single");
  ASSERT_TRUE(other.TryAcquire());
  bool released = false;
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    released = true;
    other.Release();
  });
  Print(0);
  later.join();
  EXPECT_TRUE(released);
  EXPECT_EQ(spooler.jobs.size(), 3u);
}

TEST_F(ShellStageTest, HtmlFallbackAndWebAddresses) {
  std::string page = AddRow("page.htm", "<html></html>");
  Print(0);
  EXPECT_EQ(state.printResult, kShellNoAssociation) << "no HTML print command: the result stays";

  steps.htmlPrintCommand = "\"%systemroot%\\system32\\rundll32.exe\" %systemroot%\\system32\\mshtml.dll,PrintHTML \"%1\"";
  EXPECT_EQ(ShellPrinter::RewriteHtmlPrintCommand(steps.htmlPrintCommand, "c:\\windows"),
            "c:\\windows\\system32\\rundll32.exe c:\\windows\\system32\\mshtml.dll,PrintHTML %1");
  g_multiThreadingDisable = 0;
  steps.workerHandled = false;
  Print(0);
  // The rundll32 entry is tried, and this system has none.
  EXPECT_EQ(state.printResult, kShellFileNotFound);
  EXPECT_EQ(g_multiThreadingDisable, 1);

  // Only "http://" and "https://" in small letters are web addresses: a
  // web address makes this process print on for good, any other row waits
  // for the workers and prints here for this row only.
  g_multiThreadingDisable = 0;
  state.g_multiThreadingDisableTemporary = 0;
  state.printFilename = "HTTP://127.0.0.1/x";
  state.RowExtension.clear();
  shell.PrintRowByShell(0);
  EXPECT_EQ(state.g_multiThreadingDisableTemporary, 1);
  EXPECT_EQ(g_multiThreadingDisable, 0);

  steps.calls.clear();
  g_multiThreadingDisable = 0;
  state.g_multiThreadingDisableTemporary = 0;
  state.printFilename = "http://127.0.0.1/x";
  shell.PrintRowByShell(0);
  EXPECT_TRUE(steps.Called("WaitUntilPrintWorkersDone"));
  EXPECT_EQ(state.g_multiThreadingDisableTemporary, 0);
  EXPECT_EQ(g_multiThreadingDisable, 1);
  EXPECT_EQ(state.printResult, kShellFileNotFound);
}

TEST_F(ShellStageTest, ResetInkwardenTargetName) {
  ASSERT_TRUE(shell.ResetInkwardenTargetName());
  auto values = store.Values(registry::Hive::LocalMachine, "SOFTWARE\\Morrowfen Software\\Inkwarden");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "TKRPrintFilename");
  EXPECT_EQ(values[0].data, "");
  ShellPrinter without{state, setup, list, steps, host, launcher, nullptr};
  EXPECT_FALSE(without.ResetInkwardenTargetName());
}

}  // namespace
}  // namespace tkr::test
