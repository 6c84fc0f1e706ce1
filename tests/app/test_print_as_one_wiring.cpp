// "Print pdf's as one file" on the window, printing to a private CUPS
// scheduler's raw queue: each run of PDF rows reaches the printer as one
// merged job, in the one-process mode and through print workers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

#include <filesystem>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/core/paths.h"
#include "platform/spooler/spooler.h"
#include "tests/app/recording_services.h"
#include "tests/quirebind/pdf_fixture.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

using namespace tkr;

namespace {

class PrintAsOneRun : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue());
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    docs = env().Work() + "/docs/";
    std::filesystem::create_directories(docs);
  }
  void TearDown() override {
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
    g_SettingsPath.clear();
  }
  static int PagesOf(const std::string& bytes, const std::string& file) {
    test::WriteFile(file, bytes);
    test::ProgramRun run = test::RunProgram({"qpdf", "--show-npages", file});
    return run.exitCode == 0 ? std::atoi(run.out.c_str()) : -1;
  }
  std::vector<std::string> MergedFilesLeft() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(paths::PrivateWorkFolder()))
      if (e.path().filename().string().rfind("TKRMerged_", 0) == 0) out.push_back(e.path());
    return out;
  }

  test::PrivateCups cups{env()};
  std::string docs;
};

TEST_F(PrintAsOneRun, FivePdfsATextAndThreePdfsPrintAsThreeJobs) {
  struct Source {
    std::string name;
    int pages;  // 0: the text file
  };
  const std::vector<Source> sources = {
      {"-a \"q\" $(touch x).pdf", 1}, {"back\\slash.pdf", 2}, {"new\nline.pdf", 1}, {"p4.pdf", 1}, {"p5.pdf", 3},
      {"notes.txt", 0},               {"q1.pdf", 2},          {"q2.pdf", 1},        {"q3.pdf", 1},
  };
  const std::string text = "plain text between the runs\n";
  for (const auto& s : sources) {
    if (s.pages == 0) test::WriteFile(docs + s.name, text);
    else test::MakeTextPdf(docs + s.name, "S", s.pages);
  }
  for (int workers = 0; workers <= 1; ++workers) {
    SCOPED_TRACE(workers ? "print workers" : "one process");
    MainDialog dlg;
    dlg.m_GeneralSetup.multiThreadingDisabled = workers ? 0 : 1;
    dlg.m_PdfPrintSettings.dontUseInternalPrinting = 1;  // the printer gets the PDF as it is
    for (const auto& s : sources)
      ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(docs + s.name, 1, InsertColumns{}), 0) << s.name;
    ColorListCtrl& list = *dlg.m_pFileList;
    ASSERT_EQ(list.GetItemCount(), 9);
    // The list offers the merge once two PDF rows are there; the user ticks it.
    EXPECT_EQ(dlg.m_PrintRun.printAsOne, 1);
    dlg.m_pPrintAsOne->setChecked(true);
    const std::size_t before = cups.Listener().JobCount();

    dlg.m_pPrintEngineServices->ManualPrint();

    std::string rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
      rows += list.GetItemText(row, col::kSelected) + " | " + list.GetItemText(row, col::kFilename) + " | " +
              list.GetItemText(row, col::kStatus) + "\n";
    ASSERT_TRUE(cups.Listener().WaitForJobs(before + 3)) << cups.Listener().JobCount() - before << " jobs\n" << rows;
    std::vector<std::string> jobs = cups.Listener().Jobs();
    ASSERT_EQ(jobs.size(), before + 3);
    EXPECT_EQ(PagesOf(jobs[before], env().Path("job1.pdf")), 8);
    EXPECT_EQ(jobs[before + 1], text);
    EXPECT_EQ(PagesOf(jobs[before + 2], env().Path("job3.pdf")), 4);
    ASSERT_EQ(list.GetItemCount(), 9);  // the merged rows went with their files
    for (int row = 0; row < 9; ++row)
      EXPECT_EQ(list.GetItemText(row, col::kStatus), row == 5 ? "Done" : "Done Append") << row;
    EXPECT_TRUE(MergedFilesLeft().empty());
    for (const auto& s : sources) EXPECT_TRUE(std::filesystem::exists(docs + s.name)) << s.name;
  }
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));
}

// While the merge fetches a "DL;" row, the status line says so in the words
// the pass uses for such a row, with no progress window open yet.
TEST_F(PrintAsOneRun, ADownloadInTheMergeShowsItsTextInTheStatusLine) {
  test::HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  test::MakeTextPdf(docs + "a.pdf", "A", 1);
  test::MakeTextPdf(docs + "b.pdf", "B", 1);
  MainDialog dlg;
  dlg.m_GeneralSetup.multiThreadingDisabled = 1;
  dlg.m_PdfPrintSettings.dontUseInternalPrinting = 1;
  const std::string row = "DL;" + web.Url("/slow");
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(row, 1, InsertColumns{}), 0);
  for (const char* f : {"a.pdf", "b.pdf"})
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(docs + f, 1, InsertColumns{}), 0);
  dlg.m_pPrintAsOne->setChecked(true);
  std::string shown;
  QTimer::singleShot(500, [&] { shown = dlg.m_pStatusLine->text().toStdString(); });

  dlg.m_pPrintEngineServices->ManualPrint();

  // (The window puts its own mode mark before every status text.)
  EXPECT_TRUE(shown.ends_with("Downloading file: " + row)) << shown;
}

}  // namespace
