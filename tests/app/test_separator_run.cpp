// Separator pages in the window's own pass, printing through a private CUPS
// scheduler with two raw queues, A and B, each with a listener of its own:
// generated pages only where the folder changes, each with the facts of its
// document and logged with no pages; a page whose printer settings name B
// prints there while the rows print on A, with A's settings also after Skip
// and after a failed page; a page that cannot be sent ends the pass with the
// rows after it unprinted and the start settings back; a script page gets the
// file names of the rows around it as two arguments.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "app/shell/spool_animation.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/spooler/spooler.h"
#include "printengine/pass/print_engine.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

using namespace tkr;

namespace {

std::string Document(const std::string& name) {
  return "%!PS-Adobe-3.0\n%%Title: " + name + "\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (" + name +
         ") show showpage\n";
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One integer attribute of each job a queue was sent, oldest first (-1 where
// a job has none).
std::vector<int> JobIntegers(const std::string& queue, const char* name) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<int> ids;
  for (int i = 0; i < n; ++i) ids.push_back(jobs[i].id);
  cupsFreeJobs(n, jobs);
  std::sort(ids.begin(), ids.end());
  std::vector<int> values;
  for (int id : ids) {
    char uri[256];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_INTEGER) : nullptr;
    if (!a) a = response ? ippFindAttribute(response, name, IPP_TAG_ENUM) : nullptr;
    values.push_back(a ? ippGetInteger(a, 0) : -1);
    ippDelete(response);
  }
  return values;
}

class SeparatorRun : public test::IsolatedTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return ui::Answer::Ok;
    });
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue("A"));
    ASSERT_EQ(cups.RunTool({"lpadmin", "-p", "B", "-E", "-v", listenerB.DeviceUri()}).exitCode, 0);
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("A"));
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    docs = env().Work() + "/docs/";
    pages = env().Work() + "/pages/";
    std::filesystem::create_directories(docs + "a");
    std::filesystem::create_directories(docs + "b");
    std::filesystem::create_directories(pages);
  }
  void TearDown() override {
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
    g_SettingsPath.clear();
  }

  // The window with its rows; in worker mode rows may go to print workers.
  void Open(const std::vector<std::string>& names) {
    dlg = std::make_unique<MainDialog>();
    dlg->m_GeneralSetup.multiThreadingDisabled = GetParam() ? 0 : 1;
    dlg->m_GeneralSetup.timeAllow = 50;
    for (const std::string& name : names) {
      test::WriteFile(docs + name, Document(name));
      ASSERT_GE(dlg->m_pFileListServices->InsertItemsIntoList(docs + name, 1, InsertColumns{}), 0) << name;
    }
  }
  // Both the setup and its working copy, as a run starts with them.
  void Setup(const SeparatorSetup& s) {
    dlg->m_SeparatorSetup = s;
    dlg->m_SeparatorSetupWork = s;
  }
  // A ".prs" file of queue B, made by the window's own printer settings.
  std::string PrsOfB() {
    const std::string path = pages + "B.prs";
    EXPECT_TRUE(spooler::SystemSpooler().SetDefaultDestination("B"));
    dlg->m_pPrinterServices->CopyDefaultMfcPrinter2();
    dlg->m_pPrinterServices->SavePrinterSettings(path);
    EXPECT_TRUE(spooler::SystemSpooler().SetDefaultDestination("A"));
    dlg->m_pPrinterServices->CopyDefaultMfcPrinter2();
    EXPECT_EQ(dlg->m_pPrinterServices->GetPrinterName(), "A");
    return path;
  }
  std::string Status(int row) { return dlg->m_pFileList->GetItemText(row, col::kStatus); }
  std::string Log(const std::string& name) {
    std::string path = env().Settings() + name;
    return std::filesystem::exists(path) ? test::ReadFile(path) : std::string();
  }

  test::PrivateCups cups{env()};
  test::JobListener listenerB;
  std::unique_ptr<MainDialog> dlg;
  std::string docs, pages;
  std::vector<std::string> messages;
};

TEST_P(SeparatorRun, GeneratedPagesComeOnlyWhereTheFolderChangesEachDescribingItsDocument) {
  ASSERT_NO_FATAL_FAILURE(Open({"a/1.ps", "a/2.ps", "b/3.ps"}));
  test::WriteFile(pages + "template.txt", "Separator [FILETITLE] [PAGES]\n");
  SeparatorSetup s;
  s.separatorBefore = pages + "sep.txt";
  s.templateBefore = pages + "template.txt";
  s.generateBefore = true;
  s.printOnDirChangeOnly = true;
  Setup(s);

  dlg->m_pPrintEngineServices->ManualPrint();

  ASSERT_TRUE(cups.Listener().WaitForJobs(5));
  const std::vector<std::string> jobs = cups.Listener().Jobs();
  ASSERT_EQ(jobs.size(), 5u);
  const std::string pages1 = dlg->m_pFileList->GetItemText(0, col::kPages);
  const std::string pages3 = dlg->m_pFileList->GetItemText(2, col::kPages);
  EXPECT_EQ(jobs[0], "Separator 1.ps " + pages1 + "\r\n");
  EXPECT_EQ(jobs[1], Document("a/1.ps"));
  EXPECT_EQ(jobs[2], Document("a/2.ps"));
  EXPECT_EQ(jobs[3], "Separator 3.ps " + pages3 + "\r\n");
  EXPECT_EQ(jobs[4], Document("b/3.ps"));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Status(row), "Done") << row;
  const std::string printLog = Log("print.log");
  EXPECT_EQ(Count(printLog, pages + "sep.txt "), 2) << printLog;
  EXPECT_EQ(listenerB.JobCount(), 0u);
  EXPECT_TRUE(messages.empty()) << messages.front();

  // A second manual run starts with a new folder again.
  dlg->m_pPrintEngineServices->ManualPrint();
  ASSERT_TRUE(cups.Listener().WaitForJobs(10));
  EXPECT_EQ(cups.Listener().Jobs()[5], "Separator 1.ps " + pages1 + "\r\n");
}

TEST_P(SeparatorRun, APageWithSettingsOfQueueBPrintsThereAndTheRowsStayOnA) {
  ASSERT_NO_FATAL_FAILURE(Open({"a/1.ps", "a/2.ps"}));
  test::WriteFile(pages + "sep.txt", "before\n");
  SeparatorSetup s;
  s.separatorBefore = pages + "sep.txt";
  s.separatorBeforeSettings = PrsOfB();
  s.separatorAfter = pages + "missing-after.txt";  // fails after each row: no box stops the run
  Setup(s);

  dlg->m_pPrintEngineServices->ManualPrint();

  ASSERT_TRUE(cups.Listener().WaitForJobs(2));
  ASSERT_TRUE(listenerB.WaitForJobs(2));
  EXPECT_EQ(cups.Listener().Jobs(), (std::vector<std::string>{Document("a/1.ps"), Document("a/2.ps")}));
  EXPECT_EQ(listenerB.Jobs(), (std::vector<std::string>{"before\n", "before\n"}));
  EXPECT_EQ(Status(0), "Done");
  EXPECT_EQ(Status(1), "Done");
  // Each failed page after a row said so once; the settings were put back each time.
  EXPECT_EQ(messages.size(), 2u);
  for (const std::string& m : messages)
    EXPECT_EQ(m.rfind("Print Error!|Error spooling seperator after page file: " + pages + "missing-after.txt\r\n", 0),
              0u)
        << m;
  EXPECT_EQ(dlg->m_pPrinterServices->GetPrinterName(), "A");
  EXPECT_EQ(spooler::SystemSpooler().GetDefaultDestination(), "A");
}

// Pages with B's settings before a new folder and after each row. Queue A
// holds a job, so the page before the first row waits for it, and Skip there
// skips the row; the page after each other row cannot be sent, which ends
// nothing. The rows after each print on A, landscape as A is set up.
TEST_P(SeparatorRun, AfterSkipAndAfterAFailedPageTheNextRowPrintsOnAWithItsOwnSettings) {
  ASSERT_NO_FATAL_FAILURE(Open({"a/1.ps", "a/2.ps", "a/3.ps"}));
  test::WriteFile(pages + "held.txt", "held\n");
  ASSERT_TRUE(cups.DisableQueue("A"));
  ASSERT_EQ(cups.RunTool({"lp", "-d", "A", pages + "held.txt"}).exitCode, 0);
  test::WriteFile(pages + "sep.txt", "before\n");
  SeparatorSetup s;
  s.separatorBefore = pages + "sep.txt";
  s.separatorBeforeSettings = PrsOfB();
  s.printOnDirChangeOnly = true;
  s.separatorAfter = pages + "missing-after.txt";
  s.separatorAfterSettings = s.separatorBeforeSettings;
  Setup(s);
  ASSERT_EQ(dlg->m_pPrinterServices->SetPaperOrientation(2), 0);
  dlg->m_GeneralSetup.waitForPrinter = 1;

  // Skip while the page waits for A's queue, then let A print again once the
  // row shows the skip (or 20 s on, so that a lost Skip fails the checks
  // below instead of waiting for ever). Enabling A in the same moment could
  // empty the queue before the wait looks at Skip again.
  QTimer press;
  bool pressed = false;
  bool enabled = false;
  QElapsedTimer sincePress;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (!pressed) {
      if (!dlg->m_pSpoolAnimation ||
          dlg->m_strStatusText.find("Waiting - Checking spool queue") == std::string::npos)
        return;
      pressed = true;
      sincePress.start();
      dlg->m_pSpoolAnimation->SkipButton()->click();
    } else if (!enabled && (Status(0) == "Skipped" || sincePress.elapsed() > 20000)) {
      enabled = true;
      EXPECT_TRUE(cups.EnableQueue("A"));
    }
  });
  press.start(10);
  dlg->m_pPrintEngineServices->ManualPrint();
  press.stop();
  if (!enabled) EXPECT_TRUE(cups.EnableQueue("A"));

  ASSERT_TRUE(pressed);
  ASSERT_TRUE(cups.Listener().WaitForJobs(3));
  EXPECT_EQ(cups.Listener().Jobs(), (std::vector<std::string>{"held\n", Document("a/2.ps"), Document("a/3.ps")}));
  EXPECT_EQ(Status(0), "Skipped");
  EXPECT_EQ(Status(1), "Done");
  EXPECT_EQ(Status(2), "Done");
  // orientation-requested 4 is landscape; the held job has no setting of ours.
  EXPECT_EQ(JobIntegers("A", "orientation-requested"), (std::vector<int>{-1, 4, 4}));
  EXPECT_TRUE(JobIntegers("B", "orientation-requested").empty());
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(dlg->m_pPrinterServices->GetPrinterName(), "A");
  EXPECT_EQ(spooler::SystemSpooler().GetDefaultDestination(), "A");
}

TEST_P(SeparatorRun, APageThatCannotBeSentEndsThePassWithTheLaterRowsUnprinted) {
  ASSERT_NO_FATAL_FAILURE(Open({"a/1.ps", "b/2.ps"}));
  SeparatorSetup s;
  s.separatorBefore = pages + "missing.txt";
  s.separatorBeforeSettings = PrsOfB();
  Setup(s);

  dlg->m_pPrintEngineServices->ManualPrint();

  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Print Error!|Error spooling seperator page file: " + pages + "missing.txt\r\n", 0), 0u)
      << messages[0];
  EXPECT_EQ(cups.Listener().JobCount(), 0u);
  EXPECT_EQ(listenerB.JobCount(), 0u);
  EXPECT_NE(Status(0), "Done");
  EXPECT_NE(Status(1), "Done");
  EXPECT_EQ(dlg->m_pPrinterServices->GetPrinterName(), "A");
  EXPECT_EQ(spooler::SystemSpooler().GetDefaultDestination(), "A");
}

TEST_P(SeparatorRun, AScriptPageGetsTheFilesOfTheRowsAroundItAsTwoArguments) {
  ASSERT_NO_FATAL_FAILURE(Open({"a\"b.ps", "-r.ps"}));
  const std::string out = env().Work() + "/arguments.txt";
  const std::string script = pages + "sep.bat";
  test::WriteFile(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$1\" \"$2\" >> '" + out + "'\necho >> '" + out + "'\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  SeparatorSetup s;
  s.separatorBefore = script;
  Setup(s);
  dlg->m_GeneralSetup.waitBat = 1;

  dlg->m_pPrintEngineServices->ManualPrint();

  ASSERT_TRUE(cups.Listener().WaitForJobs(2));
  EXPECT_EQ(test::ReadFile(out), "2||" + docs + "a\"b.ps|\n2|" + docs + "a\"b.ps|" + docs + "-r.ps|\n");
  EXPECT_EQ(Status(0), "Done");
  EXPECT_EQ(Status(1), "Done");
  EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(Modes, SeparatorRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Workers" : "SingleProcess";
                         });

}  // namespace
