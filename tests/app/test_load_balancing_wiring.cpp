// Load balancing and the queue limit in the window, on a private CUPS
// scheduler: balanced rows go to the second printer while the first is at
// its limit, the command line's queue limit waits for the default printer's
// queue, and the list commands edit and clear the Balanced Printers column.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/shell/filelist_wiring.h"
#include "app/shell/load_balancing_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "printers/load_balancing.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

using namespace tkr;

namespace {

class Balancing : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return answer;
    });
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
  }
  void TearDown() override {
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
    g_SettingsPath.clear();
  }
  // The real printer settings, list and engine.
  void InstallRealServices() {
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
  }
  int Jobs(const std::string& queue) {
    std::vector<spooler::JobInfo> jobs;
    return spooler::SystemSpooler().ReadActiveJobs(queue, jobs) ? static_cast<int>(jobs.size()) : -1;
  }
  void Hold(const std::string& queue, int count) {
    const std::string file = env().Work() + "/held.txt";
    test::WriteFile(file, "held\n");
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(cups.RunTool({"lp", "-d", queue, "-t", "held " + std::to_string(i), file}).exitCode, 0);
  }

  ui::Answer answer = ui::Answer::Ok;
  std::vector<std::string> messages;
  test::CallLog log;
  test::RecordingSubsystems built;
  test::PrivateCups cups{env()};
};

std::string BalancedText(const std::string& a, int limitA, const std::string& b, int limitB) {
  LoadBalancingSetup setup;
  setup.slots[0] = {a, "", limitA};
  setup.slots[1] = {b, "", limitB};
  return ToBalancedPrintersString(setup);
}

// Printer A is stopped with two jobs at its limit of 2: every balanced row
// prints on B, in the default multi-process mode, names with quotes,
// "$(...)", a leading "-" and a newline included.
TEST_F(Balancing, BalancedRowsPrintOnTheSecondPrinterWhileTheFirstIsAtItsLimit) {
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddStoppedQueue("A"));
  ASSERT_TRUE(cups.AddRawQueue("B"));
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("A"));
  Hold("A", 2);
  ASSERT_EQ(Jobs("A"), 2);
  InstallRealServices();
  MainDialog dlg;
  ASSERT_EQ(dlg.m_GeneralSetup.multiThreadingDisabled, 0);
  const std::string docs = env().Work() + "/docs/";
  std::filesystem::create_directories(docs);
  const std::string pdf = test::ReadFile(test::SourceDir() + "/samples/batch/01-welcome.pdf");
  const std::vector<std::string> names = {"a.pdf", "-b \"q\" $(touch x).pdf", "c\\d\nnl.pdf"};
  for (const std::string& name : names) {
    test::WriteFile(docs + name, pdf);
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(docs + name, 1, InsertColumns{}), 0) << name;
  }
  ColorListCtrl& list = *dlg.m_pFileList;
  ASSERT_EQ(list.GetItemCount(), 3);
  dlg.m_pPrintEngineServices->SetBalancedPrintersAllRows(BalancedText("A", 2, "B", 0));

  dlg.m_pPrintEngineServices->ManualPrint();

  ASSERT_TRUE(cups.Listener().WaitForJobs(names.size()));
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(names[row]);
    EXPECT_EQ(list.GetItemText(row, col::kPrinterUsed), "B");
    EXPECT_EQ(list.GetItemText(row, col::kStatus), "Done");
  }
  EXPECT_EQ(Jobs("A"), 2);
  EXPECT_EQ(cups.Listener().Jobs().size(), names.size());
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));
}

TEST_F(Balancing, TheQueueLimitWaitsForTheDefaultPrintersQueueAndStopEndsIt) {
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddStoppedQueue("stopq"));
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("stopq"));
  Hold("stopq", 3);
  test::InstallRecordingServices(log, built);
  g_multiThreadingDisable = 1;  // the status line without the workers' "MT: "
  MainDialog dlg;

  // "-U2" with three jobs: the wait shows its text until two have gone.
  std::vector<std::string> shown;
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    shown.push_back(dlg.m_strStatusText);
    if (dlg.m_strStatusText.rfind("Waiting for ", 0) == 0 && Jobs("stopq") == 3) {
      std::vector<spooler::JobInfo> jobs;
      ASSERT_TRUE(spooler::SystemSpooler().ReadActiveJobs("stopq", jobs));
      for (int i = 0; i < 2; ++i)
        EXPECT_EQ(cups.RunTool({"cancel", std::to_string(jobs[i].id)}).exitCode, 0);
    }
  });
  cancel.start(50);
  const auto started = std::chrono::steady_clock::now();
  WaitForPrintsOnPrinter(dlg, 2);
  cancel.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(Jobs("stopq"), 1);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Waiting for 2 of 3 prints to finish on printer: stopq"),
            shown.end())
      << ::testing::PrintToString(shown);

  // With one job left a limit of 1 waits until Stop.
  QTimer::singleShot(300, [] { g_bStop = true; });
  WaitForPrintsOnPrinter(dlg, 1);
  EXPECT_EQ(dlg.m_strStatusText, "Waiting for 1 of 1 prints to finish on printer: stopq");
  g_bStop = false;
  // A limit of 0, and a printer that cannot be read, do not wait.
  WaitForPrintsOnPrinter(dlg, 0);
  EXPECT_EQ(GetBalancedQueueCount(dlg, "no such queue"), -1);
  EXPECT_EQ(dlg.m_strStatusText, "Load balancing, spooler queue count: no such queue");
}

TEST_F(Balancing, ListCommandsWriteAndClearTheColumn) {
  test::InstallRecordingServices(log, built);
  MainDialog dlg;
  ColorListCtrl& list = *dlg.m_pFileList;
  // No rows: said so, nothing opened.
  dlg.m_Commands.Run(32999);
  dlg.m_Commands.Run(33001);
  EXPECT_EQ(messages.size(), 2u);
  for (const std::string& m : messages) EXPECT_NE(m.find("Please add some files to list first!"), std::string::npos);

  list.setColumnCount(col::kColumnCount);
  for (int i = 0; i < 3; ++i) list.SetItemText(list.InsertItem(i, "Yes"), col::kFilename, "f" + std::to_string(i));
  list.SetItemText(1, col::kBalancedPrinters, "x");
  list.SetItemText(2, col::kBalancedPrinters, "y");
  // Clearing with no selection asks; No keeps the rows, Yes clears them all.
  messages.clear();
  answer = ui::Answer::No;
  dlg.m_Commands.Run(33001);
  EXPECT_EQ(messages, (std::vector<std::string>{"Printer Load Balancing Clear|Do you want to apply to all in list?"}));
  EXPECT_EQ(list.GetItemText(1, col::kBalancedPrinters), "x");
  answer = ui::Answer::Yes;
  dlg.m_Commands.Run(33001);
  EXPECT_EQ(list.GetItemText(1, col::kBalancedPrinters), "");
  EXPECT_EQ(list.GetItemText(2, col::kBalancedPrinters), "");
  // A selected row alone is cleared without a question.
  list.SetItemText(0, col::kBalancedPrinters, "x");
  list.SetItemText(2, col::kBalancedPrinters, "y");
  list.selectRow(2);
  messages.clear();
  dlg.m_Commands.Run(33001);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(list.GetItemText(0, col::kBalancedPrinters), "x");
  EXPECT_EQ(list.GetItemText(2, col::kBalancedPrinters), "");
}

TEST_F(Balancing, TheDrawingViewersPrinterIsWrittenOnlyWhereItsKeyExists) {
  registry::RegistryStore store(env().Work() + "/registry.sqlite");
  const char* key = "Software\\EDS\\VisView_Retained\\5.0\\Common\\C\\Printing\\CurrentDefaults\\Last Used";
  EXPECT_FALSE(SetVisViewPrinter(store, "B"));
  EXPECT_FALSE(store.KeyExists(registry::Hive::CurrentUser, key));
  ASSERT_TRUE(store.CreateKey(registry::Hive::CurrentUser, key));
  EXPECT_TRUE(SetVisViewPrinter(store, "Office \"B\""));
  auto values = store.Values(registry::Hive::CurrentUser, key);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "PrinterName");
  EXPECT_EQ(values[0].data, "Office \"B\"");
}

}  // namespace
