// The PDF print settings in force for printing: a monitored folder's ".pfs"
// file (column 22 of its rows) is what the print engine reads for those rows,
// the next row without one goes back to the saved settings, and "-N" on the
// command line keeps the window off the system's default printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "core/argument_table.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/pdf_print_settings_commands.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/filelist_services.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

using namespace tkr;

namespace {

// Runs a MainDialog in isolated folders and checks which PDF print settings printing would use.
// Rows go in through Insert, and the tests then compare the settings in force and the print
// engine's answers with the saved settings, which they edit directly on the window. SetUp changes
// process-wide state (settings path, message responder, services, threading flag), so TearDown
// undoes each of these for the next test.
class PdfSettingsInForce : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    // Answers every message box at once, so that no test waits for a person.
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    InstallFileListServices();
    InstallPrintEngineServices();
    g_multiThreadingDisable = 1;
    window = std::make_unique<MainDialog>();
    docs = env().Work() + "/docs/";
    std::filesystem::create_directories(docs);
    test::WriteFile(docs + "a.pdf", "%PDF-1.4\n%%EOF\n");
    test::WriteFile(docs + "b.pdf", "%PDF-1.4\n%%EOF\n");
  }
  void TearDown() override {
    // The sink set by the first test refers to that test's local variables, which are gone by now,
    // so it is removed before the window is torn down.
    SetSupportTrace({});
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_SettingsPath.clear();
    g_multiThreadingDisable = 0;
  }
  // An empty pfs stands for a row without a settings file. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  void Insert(const std::string& name, const std::string& pfs) {
    InsertColumns columns;
    columns.pdfPrintOptions = pfs;
    ASSERT_GE(window->m_pFileListServices->InsertItemsIntoList(docs + name, 1, columns), 0);
  }
  // Looked up afresh on each call, so it follows the window when a test replaces it. The window
  // must already have engine parts, since the pointer is dereferenced unchecked.
  PrintEngineParts& Engine() { return *WindowEngineParts(*window); }
  // Asks about a.pdf whichever row was inserted last, so a changed answer comes from the settings
  // in force and not from the document.
  bool WorkerTakesPdf() {
    PrintMethodSteps& steps = Engine();
    return steps.IsWorkerHandledType(docs + "a.pdf", "");
  }

  std::unique_ptr<MainDialog> window;
  std::string docs;
};

TEST_F(PdfSettingsInForce, AMonitoredRowsPfsFileIsInForceUntilTheNextRowWithoutOne) {
  const std::string pfs = env().Work() + "/folder.pfs";
  // Each line is a key, a semicolon and a value. The first three keys have no value and count by
  // being present; ENABLEROTATION;1 and ROTATEALLPAGESVAL;90 are read back below as 1 and "90".
  test::WriteFile(pfs, "DONTUSEINTPRINTINGPDF;\r\nFORCEADOBEPRINTPDF;\r\nPDFFITTOPAPER;\r\n"
                       "USEOPENPASSWORD;row-secret-7\r\nENABLEROTATION;1\r\nROTATEALLPAGESVAL;90\r\n");
  window->m_MonitorSetup.monitor = 1;
  // Differs from the password in the row's file, so the checks below can tell which source is in
  // force.
  window->m_PdfPrintSettings.openPassword = "general-secret";
  window->m_PdfPrintSettings.skipZeroPagePdf = 1;
  ASSERT_NE(WindowEngineParts(*window), nullptr);
  std::vector<std::string> trace;
  std::mutex traceMutex;
  // The lock covers trace lines that come from another thread.
  SetSupportTrace([&](const std::string& line) {
    std::lock_guard lock(traceMutex);
    trace.push_back(line);
  });

  Insert("a.pdf", pfs);
  // Calls Current() each time, so the same lambda shows the change after the second row.
  auto inForce = [&]() -> const PdfPrintSettings& { return window->m_PdfPrintSettingsInForce.Current(); };
  EXPECT_FALSE(Engine().InternalPdfPrintingInForce());
  EXPECT_TRUE(Engine().ForceAdobePrintPdf());
  EXPECT_TRUE(Engine().pdfPrintSettingsInForce());
  EXPECT_FALSE(WorkerTakesPdf());  // printed through the shell by this process
  EXPECT_EQ(inForce().fitToPaper, 1);
  EXPECT_EQ(inForce().openPassword, "row-secret-7");
  EXPECT_EQ(inForce().enableRotation, 1);
  EXPECT_EQ(inForce().allPagesAngle, "90");
  EXPECT_EQ(inForce().skipZeroPagePdf, 1) << "not a file value: it stays as the saved settings say";
  // The saved settings the dialog edits are not touched by a row.
  EXPECT_EQ(window->m_PdfPrintSettings.dontUseInternalPrinting, 0);
  EXPECT_EQ(window->m_PdfPrintSettings.openPassword, "general-secret");
  {
    std::lock_guard lock(traceMutex);
    bool named = false;
    for (const std::string& line : trace) {
      // No trace line may carry the password, though at least one must name the file it came from.
      EXPECT_EQ(line.find("row-secret-7"), std::string::npos) << line;
      if (line.find(pfs) != std::string::npos) named = true;
    }
    EXPECT_TRUE(named) << "the trace names the file that is in force";
  }

  // The empty column brings back the saved values: fitToPaper drops from 1 to 0 and the password
  // is the general one again.
  Insert("b.pdf", "");
  EXPECT_TRUE(Engine().InternalPdfPrintingInForce());
  EXPECT_FALSE(Engine().ForceAdobePrintPdf());
  EXPECT_TRUE(WorkerTakesPdf());
  EXPECT_EQ(inForce().fitToPaper, 0);
  EXPECT_EQ(inForce().openPassword, "general-secret");
  EXPECT_EQ(inForce().enableRotation, 0);
}

TEST_F(PdfSettingsInForce, AFileIsTakenOnlyWhileTheMonitorRunsAndAnUnreadableOneChangesNothing) {
  const std::string pfs = env().Work() + "/folder.pfs";
  test::WriteFile(pfs, "DONTUSEINTPRINTINGPDF;\r\n");
  window->m_PdfPrintSettings.fitToPaper = 1;

  // A ".pfs" named by hand, without the monitor, does not change printing.
  Insert("a.pdf", pfs);
  EXPECT_TRUE(Engine().InternalPdfPrintingInForce());
  // The 1 was set on the saved settings after the window was built, so inserting a row picks up
  // later edits too.
  EXPECT_EQ(window->m_PdfPrintSettingsInForce.Current().fitToPaper, 1);

  // A folder's file that is gone changes nothing: the saved settings stay in
  // force (the row itself fails before it prints).
  window->m_MonitorSetup.monitor = 1;
  // Makes the saved settings differ from the defaults, under which internal printing is on. The
  // false below therefore shows a return to the saved settings, not to defaults.
  window->m_PdfPrintSettings.dontUseInternalPrinting = 1;
  window->m_PdfPrintSettings.openPassword = "general-secret";
  Insert("b.pdf", env().Work() + "/missing.pfs");
  EXPECT_FALSE(Engine().InternalPdfPrintingInForce());
  EXPECT_EQ(window->m_PdfPrintSettingsInForce.Current().fitToPaper, 1);
  EXPECT_EQ(window->m_PdfPrintSettingsInForce.Current().openPassword, "general-secret");
}

TEST_F(PdfSettingsInForce, TheDialogsSettingsAreInForceAtOnceAndAtStartUp) {
  window->m_PdfPrintSettings.dontUseInternalPrinting = 1;
  window->m_PdfPrintSettings.fitToPaper = 1;
  // Puts the edited settings in force by itself; no row is inserted in this test.
  ApplyPdfPrintSettingsDialog(*window);
  // The window's start chooses the user's own settings folder.
  std::filesystem::create_directories(env().Path("config/TarnwickRovadididi"));
  window->m_PdfPrintSettings.SavePdfPrintSettings(env().Path("config/TarnwickRovadididi/pdfprintsettings.ini"));

  EXPECT_FALSE(Engine().InternalPdfPrintingInForce());
  EXPECT_EQ(window->m_PdfPrintSettingsInForce.Current().fitToPaper, 1);

  // A new window starts with the saved file in force, before any row.
  window.reset();
  // The old window is destroyed first, so the values checked below can only have come through the
  // saved file.
  window = std::make_unique<MainDialog>();
  window->OnInitDialog();
  EXPECT_EQ(window->m_PdfPrintSettings.dontUseInternalPrinting, 1);
  EXPECT_FALSE(Engine().InternalPdfPrintingInForce());
  EXPECT_EQ(window->m_PdfPrintSettingsInForce.Current().fitToPaper, 1);
}

// Feeds argument tokens to ParseDashNOption and checks the two flags it sets. The argument table
// is shared state, so TearDown frees the one left by the last case.
class DashN : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    InstallFileListServices();
    window = std::make_unique<MainDialog>();
  }
  void TearDown() override {
    window.reset();
    FreeArgumentTable();
    ui::SetResponder({});
    test::UninstallServices();
  }
  std::unique_ptr<MainDialog> window;
};

TEST_F(DashN, AnArgumentAfterTheProgramsNameBeginningDashNTurnsTheDefaultPrinterOff) {
  struct Case {
    std::vector<std::string> tokens;
    bool set;
  };
  // The match is a case-sensitive prefix on any token after the first: "-Nanything " counts, while
  // "-n ", a token opening with a quote and "x-N " do not. In the second case the option is found
  // behind "-p ".
  const Case cases[] = {
      {{"prog ", "-N "}, true},
      {{"prog ", "-p ", "-N"}, true},
      {{"prog ", "-Nanything "}, true},
      {{"prog ", "-n "}, false},
      {{"-N "}, false},  // the program's own name is not an option
      {{"prog ", "\"-N\" "}, false},
      {{"prog ", " ", "x-N "}, false},
      {{"prog "}, false},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The bars make trailing spaces visible in a failure, as in "prog |-N |".
    for (const std::string& t : c.tokens) shown += t + "|";
    SCOPED_TRACE(shown);
    // Each case needs its own table, as an "-N" kept from an earlier case would turn the false
    // cases true.
    AllocateArgumentTable();
    for (const std::string& t : c.tokens) AppendArgument(t);
    // Both flags are cleared because a true left by the previous case would fail the cases that
    // expect false.
    window->m_PrinterSettings.noDefaultPrinter = false;
    window->m_bDashN = false;
    window->m_pFileListServices->ParseDashNOption();
    EXPECT_EQ(window->m_PrinterSettings.noDefaultPrinter, c.set);
    EXPECT_EQ(window->m_bDashN, c.set);
  }
}

}  // namespace
