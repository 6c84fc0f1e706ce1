// The colour split end to end: PDF rows printed by the window's print pass,
// their pages sorted by the real split library onto two raw queues of a
// private CUPS scheduler, in this process and with print workers on.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "app/shell/colour_printer_commands.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "documents/archive/helper_bridges.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/core/paths.h"
#include "platform/spooler/spooler.h"
#include "printers/pdf_color_printers.h"
#include "printengine/run_state.h"
#include "printengine/workers/print_workers.h"
#include "printengine/workers/worker_command_line.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"
#include "tests/support/wait_until.h"

using namespace tkr;
using namespace std::chrono_literals;

namespace {

int Pages(const std::string& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("job", bytes.data(), bytes.size());
  return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

// One page each: black text, a red box, a box a little off grey, a light tint.
constexpr const char* kGrey = "0 0 0 setrgbcolor 100 100 200 200 rectfill showpage ";
constexpr const char* kRed = "1 0 0 setrgbcolor 100 100 200 200 rectfill showpage ";
constexpr const char* kNearGrey = "0.5 0.52 0.5 setrgbcolor 100 100 200 200 rectfill showpage ";
constexpr const char* kTint = "0.95 0.90 0.80 setrgbcolor 100 100 200 200 rectfill showpage ";

void MakePdf(const std::string& path, const std::string& pages) {
  test::ProgramRun r = test::RunProgram({"gs", "-q", "-sDEVICE=pdfwrite", "-o", path, "-c", pages});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

// One scheduler for the whole run: the modes take turns on it.
class ColourSplitPrint : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue("bwq"));
    ASSERT_EQ(cups.RunTool({"lpadmin", "-p", "colq", "-E", "-v", colour.DeviceUri()}).exitCode, 0);
    ASSERT_TRUE(cups.AddHistoryQueue("homeq"));
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("homeq"));
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    docs = env().Work() + "/docs/";
    std::filesystem::create_directories(docs);
  }
  // A fresh window printing in one process or with print workers.
  void Window(bool workers) {
    dlg.reset();
    dlg = std::make_unique<MainDialog>();
    dlg->m_pPrinterServices->CopyDefaultMfcPrinter2();
    dlg->m_GeneralSetup.multiThreadingDisabled = workers ? 0 : 1;
    g_multiThreadingDisable = workers ? 0 : 1;
    dlg->m_GeneralSetup.rovadididiThreads = 2;
  }
  void TearDown() override {
    dlg.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
  }

  // Prints one row with these colour printers; its Status.
  std::string Print(const std::string& name, PdfColorPrinterSetup setup, const std::string& addon = "") {
    setup.activate = 1;
    dlg->m_PdfColorPrinterSetup = setup;
    dlg->m_pFileList->DeleteAllItems();
    InsertColumns c;
    c.addonParameters = addon;
    EXPECT_GE(dlg->m_pFileListServices->InsertItemsIntoList(docs + name, 1, c), 0) << name;
    dlg->m_pPrintEngineServices->ManualPrint();
    return dlg->m_pFileList->GetItemText(0, col::kStatus);
  }
  // Waits for the jobs a print should bring, then a moment for any too many;
  // the pages of each new job, black-and-white queue and colour queue.
  std::pair<std::vector<int>, std::vector<int>> NewJobs(size_t bw, size_t col) {
    EXPECT_TRUE(cups.Listener().WaitForJobs(bwSeen + bw, 30s));
    EXPECT_TRUE(colour.WaitForJobs(colourSeen + col, 30s));
    std::this_thread::sleep_for(400ms);
    std::pair<std::vector<int>, std::vector<int>> pages;
    std::vector<std::string> b = cups.Listener().Jobs(), c = colour.Jobs();
    for (size_t i = bwSeen; i < b.size(); ++i) pages.first.push_back(Pages(b[i]));
    for (size_t i = colourSeen; i < c.size(); ++i) pages.second.push_back(Pages(c[i]));
    lastColourJobs.assign(c.begin() + colourSeen, c.end());
    bwSeen = b.size();
    colourSeen = c.size();
    return pages;
  }
  // Nothing of a split is left behind: the default printer is the one before
  // and no part or saved settings file stays in the private folder.
  void ExpectPutBack() {
    EXPECT_EQ(spooler::SystemSpooler().GetDefaultDestination(), "homeq");
    for (const auto& entry : std::filesystem::directory_iterator(paths::PrivateWorkFolder())) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find("_BW.pdf"), std::string::npos) << name;
      EXPECT_EQ(name.find("_COLOR.pdf"), std::string::npos) << name;
    }
  }

  test::PrivateCups cups{env()};
  test::JobListener colour;
  std::unique_ptr<MainDialog> dlg;
  std::string docs;
  size_t bwSeen = 0, colourSeen = 0;
  std::vector<std::string> lastColourJobs;
};

TEST_F(ColourSplitPrint, PagesGoToTheirQueuesAndEverythingIsPutBack) {
  MakePdf(docs + "mixed $(x).pdf", std::string(kGrey) + kRed + kNearGrey);
  MakePdf(docs + "grey.pdf", std::string(kGrey) + kNearGrey);
  MakePdf(docs + "tint.pdf", std::string(kGrey) + kTint);
  MakePdf(docs + "-two\n.pdf", std::string(kGrey) + kRed);
  test::WriteFile(docs + "broken.pdf", "%PDF-1.7\n1 0 obj\n<<");
  MakePdf(docs + "five.pdf", std::string(kGrey) + kRed + kGrey + kRed + kGrey);
  const PdfColorPrinterSetup both{1, "bwq", "colq", "", "", 0};

  struct Case {
    const char* what;
    const char* file;
    PdfColorPrinterSetup setup;
    std::vector<int> bwPages, colourPages;
  };
  const Case cases[] = {
      {"mixed", "mixed $(x).pdf", both, {2}, {1}},
      {"black and white only", "grey.pdf", both, {2}, {}},
      {"colour print all", "mixed $(x).pdf", {1, "bwq", "colq", "", "", 1}, {}, {3}},
      {"no black-and-white printer", "mixed $(x).pdf", {1, "", "colq", "", "", 0}, {}, {1}},
      {"a tint counts as colour", "tint.pdf", both, {1}, {1}},
  };
  for (bool workers : {false, true}) {
    SCOPED_TRACE(workers ? "with print workers" : "in one process");
    Window(workers);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(Print(c.file, c.setup), "Done");
      auto [bw, col] = NewJobs(c.bwPages.size(), c.colourPages.size());
      EXPECT_EQ(bw, c.bwPages);
      EXPECT_EQ(col, c.colourPages);
      ExpectPutBack();
    }
    // The whole document went to the colour printer as it is.
    EXPECT_EQ(Print("-two\n.pdf", {1, "bwq", "colq", "", "", 1}), "Done");
    NewJobs(0, 1);
    ASSERT_EQ(lastColourJobs.size(), 1u);
    EXPECT_EQ(lastColourJobs[0], test::ReadFile(docs + "-two\n.pdf"));

    // The colour part's printer does not exist: the black-and-white part
    // prints, the row does not count as printed.
    const std::string status = Print("-two\n.pdf", {1, "bwq", "noq", "", "", 0});
    EXPECT_EQ(status.rfind("Error - ", 0), 0u) << status;
    auto [bw, col] = NewJobs(1, 0);
    EXPECT_EQ(bw, std::vector<int>{1});
    ExpectPutBack();
    EXPECT_EQ(Print("broken.pdf", both), "Error - PDF colour split - the document could not be read for the split (-1)");
    NewJobs(0, 0);
    ExpectPutBack();

    // No printer for any part: nothing was sent, so the row fails and its
    // file stays where it was.
    EXPECT_EQ(Print("grey.pdf", {1, "", "", "", "", 0}),
              "Error - PDF colour split - no printer is set for the black-and-white pages of the document");
    EXPECT_EQ(Print("mixed $(x).pdf", {1, "", "", "bw.prs", "col.prs", 0}),
              "Error - PDF colour split - no printer is set for the black-and-white or the colour pages of the "
              "document");
    NewJobs(0, 0);
    EXPECT_TRUE(std::filesystem::exists(docs + "grey.pdf"));
    ExpectPutBack();

    // A page range picks pages of the document; the split sorts those:
    // page 2 is red, page 3 grey.
    EXPECT_EQ(Print("five.pdf", both, "INT;2-3"), "Done");
    auto [rangeBw, rangeCol] = NewJobs(1, 1);
    EXPECT_EQ(rangeBw, std::vector<int>{1});
    EXPECT_EQ(rangeCol, std::vector<int>{1});
    ASSERT_EQ(lastColourJobs.size(), 1u);
    const std::string pdfText = test::ReadFile(docs + "five.pdf");
    EXPECT_NE(lastColourJobs[0], pdfText);
    ExpectPutBack();
    // With colour print all, the range is what goes whole to the colour printer.
    EXPECT_EQ(Print("five.pdf", {1, "bwq", "colq", "", "", 1}, "INT;2-3"), "Done");
    auto [allBw, allCol] = NewJobs(0, 1);
    EXPECT_TRUE(allBw.empty());
    EXPECT_EQ(allCol, std::vector<int>{2});
    ExpectPutBack();
  }
  const std::string printLog = test::ReadFile(g_SettingsPath + "print.log");
  EXPECT_EQ(printLog.find("broken.pdf"), std::string::npos) << printLog;
  // Printed once in each mode, never when it had no printer.
  std::size_t greyLines = 0;
  for (std::size_t at = printLog.find("grey.pdf"); at != std::string::npos; at = printLog.find("grey.pdf", at + 1))
    ++greyLines;
  EXPECT_EQ(greyLines, 2u) << printLog;

  // Trained on the tint, the same page counts as black and white.
  Window(false);
  OchrevaneModule library;
  ASSERT_TRUE(library.Loaded()) << library.LoadError();
  std::string path = docs + "tint.pdf";
  HelperPathBuffer buffer(path);
  EXPECT_GT(library.AddPageToGrayList(buffer.bytes, 2), 0);
  EXPECT_EQ(library.AddPageToGrayList(buffer.bytes, 2), 0) << "nothing left to add";
  EXPECT_TRUE(std::filesystem::exists(SettingsFile("PDFPageColorGray.csv")));
  EXPECT_EQ(Print("tint.pdf", both), "Done");
  auto [bw, col] = NewJobs(1, 0);
  EXPECT_EQ(bw, std::vector<int>{2});
  EXPECT_TRUE(col.empty());
  ExpectPutBack();

  // A damaged list is not taken for an empty one: nothing prints.
  test::WriteFile(SettingsFile("PDFPageColorGray.csv"), "Red,Green,Blue\r\n242,two,204\r\n");
  EXPECT_EQ(Print("tint.pdf", both), "Error - PDF colour split - the grey list PDFPageColorGray.csv cannot be read");
  NewJobs(0, 0);
  ExpectPutBack();
}

// Two print workers, each a copy of the program, split a document of the same
// name at once: each part reaches its own queue whole and no part file stays.
class SplitWorkersHost : public PrintWorkersHost {
 public:
  void Trace(const std::string&) override {}
  std::string RowText(int, int) override { return {}; }
  std::uint64_t RowKey(int row) override { return static_cast<std::uint64_t>(row) + 1; }
  int RowOfKey(std::uint64_t key) override { return static_cast<int>(key) - 1; }
  void SetRowStatus(int row, const std::string& status) override { statuses[row] = status; }
  void StopOnErrorCheck(int) override {}
  std::string PrintErrorText(int error) override { return "error " + std::to_string(error); }
  void WorkerRowEnded(int slot, int row, bool printed, const std::string& text) override {
    ended.push_back(std::to_string(row) + (printed ? " printed" : " failed: " + text) + " in slot " +
                    std::to_string(slot));
  }
  void PumpMessages() override {}
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::optional<bool> PrintWorkerProcessFound() override { return std::nullopt; }
  std::map<int, std::string> statuses;
  std::vector<std::string> ended;
};

TEST_F(ColourSplitPrint, TwoWorkersSplitDocumentsOfTheSameNameAtOnce) {
  // Page counts tell the four parts apart: 1 and 3 grey, 2 and 4 colour.
  std::filesystem::create_directories(docs + "a");
  std::filesystem::create_directories(docs + "b");
  MakePdf(docs + "a/report.pdf", std::string(kRed) + kGrey + kRed);
  MakePdf(docs + "b/report.pdf", std::string(kGrey) + kRed + kGrey + kRed + kGrey + kRed + kRed);
  // The workers read the colour printers from the program's settings folder.
  std::filesystem::create_directories(DefaultSettingsFolder());
  ASSERT_EQ(SavePdfColorPrinters({1, "bwq", "colq", "", "", 0}, DefaultSettingsFolder() + "pdfcolorprinters.ini"), 0);

  PrintRunState run;
  run.g_multiUseThreads = 2;
  SplitWorkersHost host;
  PrintWorkers workers(run, host, ProgramWorkerLaunch(test::BinaryDir() + "/bin/TarnwickRovadididi"));
  workers.QueueInitThreads();
  for (int row : {0, 1}) {
    WorkerRowValues values;
    values.printerUsed = "homeq";
    values.file = docs + (row == 0 ? "a" : "b") + "/report.pdf";
    ASSERT_EQ(workers.ProcessFile(BuildWorkerCommand(WorkerCommandKind::ShellPrint, {}, values), row), row);
  }
  // Each worker switches to the part's printer for its own jobs only: the
  // user's default, which the other worker and this program read meanwhile,
  // stays the one before throughout.
  std::set<std::string> defaultsSeen;
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        workers.RefreshPrintWorkers();
        defaultsSeen.insert(spooler::SystemSpooler().GetDefaultDestination());
        return host.ended.size() == 2;
      },
      120s));
  EXPECT_EQ(defaultsSeen, std::set<std::string>{"homeq"});
  std::sort(host.ended.begin(), host.ended.end());
  EXPECT_EQ(host.ended[0].rfind("0 printed", 0), 0u) << host.ended[0];
  EXPECT_EQ(host.ended[1].rfind("1 printed", 0), 0u) << host.ended[1];

  auto [bw, col] = NewJobs(2, 2);
  std::sort(bw.begin(), bw.end());
  std::sort(col.begin(), col.end());
  EXPECT_EQ(bw, (std::vector<int>{1, 3}));
  EXPECT_EQ(col, (std::vector<int>{2, 4}));
  ExpectPutBack();
}

// A row's "Color/BW Options" override the saved printers only while the
// directory monitor runs; missing fields keep the saved values.
TEST(ColourOptionsOfARow, OverrideTheSavedPrintersOnlyWhileMonitoring) {
  const PdfColorPrinterSetup saved{0, "Saved BW", "Saved Colour", "bw.prs", "c.prs", 1};
  EXPECT_EQ(WorkingColorPrinters(saved, true, "1|BW Printer|Colour Printer"),
            (PdfColorPrinterSetup{1, "BW Printer", "Colour Printer", "", "", 1}));
  EXPECT_EQ(WorkingColorPrinters(saved, false, "1|BW Printer|Colour Printer"), saved);
  EXPECT_EQ(WorkingColorPrinters(saved, true, ""), saved);
  EXPECT_EQ(WorkingColorPrinters(saved, true, "1|A|B|a.prs|b.prs|0"), (PdfColorPrinterSetup{1, "A", "B", "a.prs", "b.prs", 0}));
}

// The setup command: Save/Exit takes the dialog's values into the working
// copy, and the split cannot be switched on while the monitor or the
// scheduler runs.
TEST_F(ColourSplitPrint, TheSetupCommandRefusesTheSplitWhileMonitoringOrScheduling) {
  std::vector<std::string> messages;
  ui::SetResponder([&messages](const ui::MessageRequest& r) {
    messages.push_back(r.text);
    return ui::Answer::Ok;
  });
  auto saveExit = [] {
    QTimer::singleShot(0, [] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        if (auto* box = w->findChild<QAbstractButton*>("check1043")) box->setChecked(true);
        if (auto* b = w->findChild<QPushButton*>("button1022")) b->click();
      }
    });
  };
  Window(false);
  saveExit();
  dlg->m_Commands.Run(33080);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(dlg->m_PdfColorPrinterSetup2.activate, 1);
  EXPECT_EQ(test::ReadFile(SettingsFile("pdfcolorprinters.ini")).rfind("PDC_ACTIVATE;1\r\n", 0), 0u);

  dlg->m_MonitorSetup.monitor = 1;
  saveExit();
  dlg->m_Commands.Run(33080);
  dlg->m_MonitorSetup.monitor = 0;
  dlg->m_bSchedulerActive = 1;
  saveExit();
  dlg->m_Commands.Run(33080);
  dlg->m_bSchedulerActive = 0;
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "You can't activate PDF Color Split when monitoring is running!, color split has now been deactivated.",
                "You can't activate PDF Color Split when scheduler is running!, color split has now been deactivated."}));
  EXPECT_EQ(dlg->m_PdfColorPrinterSetup.activate, 0);
  EXPECT_EQ(dlg->m_PdfColorPrinterSetup2.activate, 0);
  EXPECT_EQ(test::ReadFile(SettingsFile("pdfcolorprinters.ini")).rfind("PDC_ACTIVATE;0\r\n", 0), 0u);
}

}  // namespace
