// The debug trace in this process: its file per process kind, its header,
// masking, the system block; the print error texts; the Acrobat window
// diagnostics.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <filesystem>
#include <thread>

#include "core/mode_flags.h"
#include "app/shell/debug_start.h"
#include "printengine/windows/acrobat_windows.h"
#include "logs/debug_trace.h"
#include "printengine/pass/print_error_texts.h"
#include "settings/settings_folder.h"
#include "core/support_trace.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/message_box.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
namespace fs = std::filesystem;

namespace {

class Trace : public test::IsolatedTest {
 protected:
  void SetUp() override { g_SettingsPath = env().Settings(); }
  void TearDown() override {
    StopDebugTrace();
    ui::SetResponder({});
    g_SettingsPath.clear();
    g_bErrorCode = 0;
  }
  std::string File(const char* name) { return test::ReadFile(env().Settings() + name); }
  TraceStartInfo Info(std::vector<std::string> args) {
    std::string line;
    for (auto& a : args) line += (line.empty() ? "" : " ") + a;
    for (auto& a : args) a += " ";
    return TraceStartInfo{"9.07", line, args};
  }
};

TEST_F(Trace, TheMainTraceStartsEmptyWithItsHeaderAndRemovesTheWorkerFiles) {
  test::WriteFile(env().Settings() + "debug.txt", "an old trace\r\n");
  test::WriteFile(env().Settings() + "debug-thread.txt", "old print worker lines\r\n");
  test::WriteFile(env().Settings() + "debug-mon.txt", "old monitor worker lines\r\n");
  StartDebugTrace(Info({"/opt/tkr/TarnwickRovadididi", "-D", "/in/a b.pdf"}), TraceProcessKind::Main);
  ASSERT_TRUE(DebugTraceOn());
  SupportTrace("a traced step\r\n");
  StopDebugTrace();
  SupportTrace("after the end\r\n");

  EXPECT_FALSE(fs::exists(env().Settings() + "debug-thread.txt"));
  EXPECT_FALSE(fs::exists(env().Settings() + "debug-mon.txt"));
  std::string t = File("debug.txt");
  EXPECT_EQ(t.rfind("Started Application version: 9.07\r\nTarnwick Rovadididi 32bit\r\nProduct Version : 9.07\r\n", 0),
            0u)
      << t;
  const char* labels[] = {"Processors : ",        "Processor Level : ",       "CPU Manufacturer : ",
                          "CPU Speed : ",         "Application Memory Used : ", "Total Physical Memory : ",
                          "Physical Memory Available : ", "Total Virtual Memory : ", "Operating System : ",
                          "OS Version : Linux ",  "Service Pack : ",          "Build : ",
                          "Qt Version : "};
  std::size_t at = 0;
  for (const char* label : labels) {
    std::size_t found = t.find(std::string("\r\n") + label, at);
    EXPECT_NE(found, std::string::npos) << label;
    if (found != std::string::npos) at = found + 1;
  }
  EXPECT_NE(t.find("Qt Version : " + std::string(qVersion()) + "\r\nWorking vPath: " + env().Settings() + "\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(t.find("\r\n\r\nCommand line: /opt/tkr/TarnwickRovadididi -D /in/a b.pdf, args: 3\r\n"
                   "argc: 0, argv: /opt/tkr/TarnwickRovadididi \r\n"
                   "argc: 1, argv: -D \r\n"
                   "argc: 2, argv: /in/a b.pdf \r\n"
                   "a traced step\r\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("an old trace"), std::string::npos);
  EXPECT_EQ(t.find("after the end"), std::string::npos);
}

TEST_F(Trace, WorkersAppendToTheirOwnFile) {
  test::WriteFile(env().Settings() + "debug.txt", "the main trace\r\n");
  struct Case {
    TraceProcessKind kind;
    const char* file;
  };
  for (const Case& c : {Case{TraceProcessKind::PrintWorker, "debug-thread.txt"},
                        Case{TraceProcessKind::MonitorWorker, "debug-mon.txt"}}) {
    for (int run = 1; run <= 2; ++run) {
      StartDebugTrace(Info({"-THREAD", "-D"}), c.kind);
      EXPECT_EQ(DebugTracePath(), env().Settings() + c.file);
      SupportTrace("worker run " + std::to_string(run) + "\r\n");
      StopDebugTrace();
    }
    std::string t = File(c.file);
    EXPECT_EQ(t.rfind("Started Application version: 9.07\r\n", 0), 0u) << c.file;
    std::size_t first = t.find("worker run 1\r\n");
    std::size_t second = t.find("Started Application version: 9.07\r\n", 1);
    EXPECT_NE(first, std::string::npos) << c.file;
    EXPECT_NE(second, std::string::npos) << c.file;
    EXPECT_LT(first, second) << c.file;
    EXPECT_NE(t.find("worker run 2\r\n", second), std::string::npos) << c.file;
  }
  EXPECT_EQ(File("debug.txt"), "the main trace\r\n");
}

TEST_F(Trace, TheProcessKindFollowsTheRunMode) {
  struct Case {
    int print, monitor, service;
    const char* file;
  };
  for (const Case& c : {Case{0, 0, 0, "debug.txt"}, Case{0, 0, 1, "debug.txt"}, Case{1, 0, 0, "debug-thread.txt"},
                        Case{1, 0, 1, "debug-thread.txt"}, Case{0, 1, 0, "debug-mon.txt"},
                        Case{0, 1, 1, "debug-mon.txt"}}) {
    g_PrintWorkerMode = c.print;
    g_MonitorWorkerMode = c.monitor;
    g_ServiceMode = c.service;
    EXPECT_EQ(TraceFileName(CurrentTraceProcessKind()), c.file);
  }
  g_PrintWorkerMode = g_MonitorWorkerMode = g_ServiceMode = 0;
}

TEST_F(Trace, AFileThatCannotBeOpenedLeavesTheTraceOff) {
  g_SettingsPath = env().Path("no such folder/");
  StartDebugTrace(Info({"prog"}), TraceProcessKind::Main);
  EXPECT_FALSE(DebugTraceOn());
  EXPECT_FALSE(SupportTraceOn());
  // A link where the trace belongs is not followed.
  g_SettingsPath = env().Settings();
  fs::create_symlink(env().Path("elsewhere.txt"), env().Settings() + "debug.txt");
  StartDebugTrace(Info({"prog"}), TraceProcessKind::Main);
  EXPECT_FALSE(DebugTraceOn());
  EXPECT_FALSE(fs::exists(env().Path("elsewhere.txt")));
}

TEST_F(Trace, NoPasswordReachesTheTrace) {
  secrets::RememberSecret("Tr0ub4dor&3");
  StartDebugTrace(Info({"prog", "/in/Tr0ub4dor&3.pdf"}), TraceProcessKind::Main);
  SupportTrace("opened with Tr0ub4dor&3, fetched DL;ftp://bob:s3cr3t-pw@host/x.pdf\r\n");
  std::thread other([] { SupportTrace("from another thread: Tr0ub4dor&3\r\n"); });
  other.join();
  StopDebugTrace();
  std::string t = File("debug.txt");
  EXPECT_EQ(t.find("Tr0ub4dor&3"), std::string::npos) << t;
  EXPECT_EQ(t.find("s3cr3t-pw"), std::string::npos) << t;
  EXPECT_NE(t.find("argc: 1, argv: /in/********.pdf \r\n"), std::string::npos) << t;
  EXPECT_NE(t.find("opened with ********, fetched DL;ftp://bob:********@host/x.pdf\r\n"), std::string::npos);
  EXPECT_NE(t.find("from another thread: ********\r\n"), std::string::npos);
}

TEST_F(Trace, CtrlDTellsTheUserAndTracesTheWindowScale) {
  std::string said;
  ui::SetResponder([&](const ui::MessageRequest& r) {
    said = "[" + r.caption + "] " + r.text;
    return ui::Answer::Ok;
  });
  OnDebugStart(120, 125, 1.25);
  EXPECT_EQ(said.rfind("[Debug session started] Debug started, Please send debug.txt to ", 0), 0u) << said;
  EXPECT_NE(said.find(" when finished printing by closing application.\n\nThank You."), std::string::npos);
  ASSERT_TRUE(DebugTraceOn());
  StopDebugTrace();
  std::string t = File("debug.txt");
  EXPECT_NE(t.find("g_screenDPI: 120, g_screenDPIScale: 125, g_screenDPIPercent: 1.250000\r\n"), std::string::npos);
}

TEST_F(Trace, TheSystemBlock) {
  SystemInfo facts;
  facts.Refresh();
  EXPECT_NE(facts.processors, "");
  EXPECT_NE(facts.processors, "0");
  for (const std::string* kb : {&facts.memoryUsed, &facts.totalPhysical, &facts.physicalAvailable, &facts.totalVirtual}) {
    ASSERT_GT(kb->size(), 3u);
    EXPECT_EQ(kb->substr(kb->size() - 3), " KB");
    EXPECT_NE((*kb)[0], ' ');
  }
  EXPECT_EQ(facts.osVersion.rfind("Linux ", 0), 0u);
  EXPECT_EQ(facts.qtVersion, qVersion());

  SystemInfo fixed;
  fixed.processors = "8";
  fixed.osVersion = "Linux 6.1";
  fixed.is64Bit = true;
  std::string block = SystemInfoBlock(fixed, "9.07");
  EXPECT_EQ(block.rfind("Tarnwick Rovadididi 32bit\r\nProduct Version : 9.07\r\nProcessors : 8\r\n", 0), 0u);
  EXPECT_NE(block.find("\r\nOS Version : Linux 6.1 64bit\r\n"), std::string::npos);
  EXPECT_EQ(block.substr(block.size() - 13), "Qt Version : ");  // the last line has no line end
  fixed.is64Bit = false;
  EXPECT_NE(SystemInfoBlock(fixed, "9.07").find("OS Version : Linux 6.1 32bit"), std::string::npos);
}

TEST_F(Trace, MemoryTextsFromMeminfo) {
  struct Case {
    std::string meminfo;
    std::string load, available, virtualAvailable, pageFile, pageFileAvailable;
  };
  const Case cases[] = {
      {"MemTotal: 1000 kB\nMemFree: 10 kB\nMemAvailable: 250 kB\nSwapTotal: 400 kB\nSwapFree: 100 kB\n",
       "75 Percent", "250 KB", "350 KB", "400 KB", "100 KB"},
      // An old kernel without MemAvailable, and no swap.
      {"MemTotal: 2048 kB\nMemFree: 2048 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n", "0 Percent", "2048 KB",
       "2048 KB", "0 KB", "0 KB"},
      // Damaged: nothing made up.
      {"MemTotal: lots\nMemAvailable: 99 kB\n", "", "99 KB", "99 KB", "", ""},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    test::WriteFile(env().Path("meminfo"), c.meminfo);
    SystemInfo info;
    info.RefreshMemory(env().Path("meminfo").c_str());
    EXPECT_EQ(info.memoryLoad, c.load) << c.meminfo;
    EXPECT_EQ(info.physicalAvailable, c.available) << c.meminfo;
    EXPECT_EQ(info.virtualAvailable, c.virtualAvailable) << c.meminfo;
    EXPECT_EQ(info.totalPageFile, c.pageFile) << c.meminfo;
    EXPECT_EQ(info.pageFileAvailable, c.pageFileAvailable) << c.meminfo;
  }
  EXPECT_TRUE(SystemInfo::IsWindowsXPOrLater());
  EXPECT_EQ(SystemInfo::IsWow64(), false);  // the tests are 64-bit builds
}

// ---------------------------------------------------------------- print error texts

TEST_F(Trace, PrintErrorTexts) {
  const std::string hint =
      " - This could be due to an association error, please check the print action in your association setup for "
      "this file type.";
  struct Case {
    int errorCode;  // g_bErrorCode before the call
    int messageId;
    std::string text;
    int errorCodeAfter;
  };
  const std::vector<Case> cases = {
      {-4, 2, "The printer does not exist", -4},
      {-4, 99999, "The printer does not exist", -4},
      {0, 2, "The system cannot find the file specified.", 2},
      {0, 5, "Access is denied.", 5},
      {0, 31, "A device attached to the system is not functioning." + hint, 31},
      {0, 1155, "No application is associated with the specified file for this operation.", 1155},
      {0, 1801, "The printer name is invalid.", 1801},
      {0, 77777, "", 77777},
      {-104, 13, "PDF - The Strength parameter passed to the Encrypt function was invalid", -104},
      {-105, 13,
       "PDF - The Permissions parameter passed to the Encrypt function was invalid. Use the EncodePermissions "
       "function to construct a value for this parameter",
       -105},
      {-106, 13, "PDF - The Encrypt function was used on a document that was already encrypted", -106},
      {-107, 13, "PDF - The Encrypt function failed for an unknown reason", -107},
      {-204, 13, "PDF - The SetInformation function failed because the document is encrypted", -204},
      {-205, 13, "PDF - The Key parameter passed to the SetInformation function was out of range", -205},
      {-304, 13, "PDF - An invalid combination of barcode and option was sent to the DrawBarcode function", -304},
      {-305, 13, "PDF - Non-numeric characters were sent to DrawBarcode using EAN-13", -305},
      {-306, 13, "PDF - The EAN-13 barcode has an invalid checksum character", -306},
      {-404, 13, "PDF - Could not open input file", -404},
      {-405, 13, "PDF - Output file already exists and could not be deleted", -405},
      {-406, 13, "PDF - Could not open output file", -406},
      {-407, 13, "PDF - Invalid password", -407},
      {-408, 13, "PDF - Document is not encrypted", -408},
      {-409, 13, "PDF - Document is already encrypted", -409},
      {-410, 13, "PDF - Invalid encryption strength", -410},
      {-411, 13, "PDF - Invalid permissions", -411},
      {-412, 13, "PDF - Invalid file structure, file is damaged", -412},
      {-413, 13, "PDF - One of the input files is encrypted", -413},
      {-414, 13, "PDF - File not found", -414},
      {-415, 13, "PDF - Invalid page range list", -415},
      {-504, 13, "PDF - The specified FileHandle was invalid", -504},
      // An unknown message id still gets the program's text of the error set.
      {-404, 77777, "PDF - Could not open input file", -404},
      // A number the program has no text for keeps the system's text of the id.
      {5, 3, "The system cannot find the path specified.", 5},
      {-999, 77777, "", -999},
  };
  for (const auto& c : cases) {
    g_bErrorCode = c.errorCode;
    EXPECT_EQ(PrintErrorText(c.messageId), c.text) << c.errorCode << "/" << c.messageId;
    EXPECT_EQ(g_bErrorCode, c.errorCodeAfter) << c.errorCode << "/" << c.messageId;
  }
  for (int id : {0, 2, 3, 5, 31, 32, 1155, 1801})
    EXPECT_EQ(SystemMessageText(id).find_first_of("\r\n"), std::string::npos) << id;
}

// ---------------------------------------------------------------- Acrobat windows

TEST_F(Trace, AcrobatDocumentWindows) {
  const std::vector<std::pair<std::string, bool>> titles = {
      {"report.pdf - Adobe Acrobat Reader DC", false},  // does not begin with the product
      {"Adobe Acrobat Reader DC - report.pdf", true},
      {"Adobe Reader - [invoice.pdf]", true},
      {"Acrobat Reader 5.0 - file.pdf", true},
      {"Adobe Acrobat Pro", false},
      {"Adobe Acrobat Reader DC", false},
      {"Acrobat", false},
      {"AcrobatTrayIcon", false},
      {"Acrobat Broker Msg Handling Window", false},
      {"Adobe Acrobat Updater - checking", false},
      {"Adobe Reader Updater", false},
      {"Acrobat Distiller 9", false},
      {"Adobe Acrobat Standard - a.pdf", true},
      {"Notepad", false},
      {"", false},
  };
  for (const auto& [title, document] : titles) EXPECT_EQ(IsAcrobatDocumentTitle(title), document) << title;
}

TEST_F(Trace, FindingAFileInAcrobatWindows) {
  std::vector<std::string> desktop = {"Terminal", "Adobe Acrobat", "Mail - inbox"};
  WindowTitleLister lister = [&] { return desktop; };
  StartDebugTrace(Info({"prog"}), TraceProcessKind::Main);

  EXPECT_FALSE(FindFileInAcrobatWindows("a.pdf", true, lister));
  desktop.push_back("a.pdf - Viewer");
  EXPECT_TRUE(FindFileInAcrobatWindows("a.pdf", true, lister));
  EXPECT_FALSE(FindFileInAcrobatWindows("a.pdf", false, lister));  // PDF files printed internally
  desktop = {"Adobe Reader - b.pdf"};
  EXPECT_TRUE(FindFileInAcrobatWindows("a.pdf", true, lister));     // busy with another document
  desktop = {"Terminal"};
  EXPECT_FALSE(FindFileInAcrobatWindows("", true, lister));        // an empty name matches nothing
  EXPECT_FALSE(FindFileInAcrobatWindows("a.pdf", true, WindowTitleLister{}));  // no display

  desktop = {"Adobe Acrobat", "Terminal", "Acrobat Distiller"};
  ListAcrobatWindows(lister);
  StopDebugTrace();
  std::string t = File("debug.txt");
  EXPECT_NE(t.find("looking for file in Acrobat window: a.pdf\r\n"), std::string::npos);
  EXPECT_NE(t.find("Matched file in Acrobat window: a.pdf - Viewer\r\n"), std::string::npos);
  EXPECT_NE(t.find("Matched Acrobat window busy: Adobe Reader - b.pdf\r\n"), std::string::npos);
  EXPECT_NE(t.find("Listing Acrobat windows: Adobe Acrobat\r\nListing Acrobat windows: Acrobat Distiller\r\n"),
            std::string::npos);
}

}  // namespace
