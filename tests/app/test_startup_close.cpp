// The start and the close of the main window, in this process, with the
// subsystems that are not built yet stood in for by recorders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <map>
#include <QTimer>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/mode_flags.h"
#include "app/shell/about_dialog.h"
#include "core/argument_table.h"
#include "app/shell/close_sequence.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/misc_settings_wiring.h"
#include "app/shell/timer_dispatch.h"
#include "app/shell/office_password_thread.h"
#include "app/shell/plugin_exports.h"
#include "app/shell/services.h"
#include "app/shell/start_prompts.h"
#include "app/shell/startup_sequence.h"
#include "app/shell/window_shell.h"
#include "settings/settings_folder.h"
#include "core/support_trace.h"
#include "filelist/color_list_ctrl.h"
#include "platform/ipc/instance_channel.h"
#include "platform/registry/registry_store.h"
#include "platform/ui/message_box.h"
#include "settings/misc_settings.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;
using tkr::test::CallLog;

namespace {

// Tests read what the window did from three places: calls_ holds the recorded service calls in
// order, messages_ the boxes shown, and built_ the recorders whose results a test can set. The
// mode flags, the argument table, g_bStop and g_SettingsPath are globals of the process, so they
// outlive a window and have to be put back around each test.
class Shell : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ResetModes();
    FreeArgumentTable();
    test::InstallRecordingServices(calls_, built_);
    // The responder stands for the user. It keeps each box as "[caption] text" and reads answer_
    // at the moment of the question, so a test can change the answer between two windows.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages_.push_back("[" + r.caption + "] " + r.text);
      return answer_;
    });
  }
  // The responder captured this fixture's address, so it is taken out here; a box shown after the
  // fixture is gone would otherwise call into a dead object.
  void TearDown() override {
    test::UninstallServices();
    ui::SetResponder({});
    SetSupportTrace({});
    FreeArgumentTable();
    ResetModes();
    // A close leaves g_bStop raised, as CloseSavesWhatWasReadAndWritesTheClosingLine checks.
    // Without this line the next test in the process would begin with the stop already requested.
    g_bStop = false;
    g_SettingsPath.clear();
  }
  // Tests with a table of cases call this between rounds too, because the case lambdas set flags
  // to 1 and none of them clears a flag.
  static void ResetModes() {
    g_ServiceMode = g_ConfigOnlyMode = g_ConfigOnlyServiceRunning = 0;
    g_PrintWorkerMode = g_MonitorWorkerMode = g_NoLogs = g_NoMoveLog = g_NoConfigs = 0;
    g_NetworkLogging = g_RegistryFileHandover = 0;
    g_multiThreadingDisable = 0;
  }
  // Arguments after the program path (the table then holds the path too).
  static void SetArguments(const std::vector<std::string>& args) {
    // The table is allocated before the first append. Each entry goes in with a trailing blank,
    // and the program's own entry comes first, so {"-u3", "-q"} makes three appends.
    AllocateArgumentTable();
    AppendArgument("TarnwickRovadididi ");
    for (const auto& a : args) AppendArgument(a + " ");
  }
  // The folder a start takes when no argument chooses another one. It ends in a slash, so file
  // names are appended to it directly.
  std::string Folder() { return env().Root() + "/config/TarnwickRovadididi/"; }
  void WriteSettings(const std::string& name, const std::string& text) { test::WriteFile(Folder() + name, text); }
  std::string LogText(const std::string& name) { return test::ReadFile(Folder() + name); }
  // The calls recorded, from the first that begins with `from` on.
  CallLog CallsFrom(const std::string& from) {
    // rfind with position 0 can match at the very start of the string and nowhere else, which
    // makes it a prefix test. When no call matches, the iterator is the end and the returned log
    // is empty.
    auto it = std::find_if(calls_.begin(), calls_.end(), [&](const std::string& c) { return c.rfind(from, 0) == 0; });
    return CallLog(it, calls_.end());
  }
  // Gives the running timers as "id:period " pairs with the period in milliseconds and a blank
  // after each pair, for example "911:30000 ". An empty string means that no timer runs.
  static std::string Timers(MainDialog& d) { return test::RunningTimers(d); }

  CallLog calls_;
  test::RecordingSubsystems built_;
  std::vector<std::string> messages_;
  ui::Answer answer_ = ui::Answer::Ok;
};

}  // namespace

// ---------------------------------------------------------------- start-up

TEST_F(Shell, StartupCallsEveryReaderInItsFixedOrder) {
  // The DEFAULTPRINTER line is what brings the SavePrinterSettings call into the expected list;
  // the SCREEN line gives the command line hook below a value it can look for.
  WriteSettings("general_setup.ini", "SCREEN;Current Size\r\nSNAPSHOTRESTORE\r\nDEFAULTPRINTER\r\n");
  SetArguments({"file.pdf"});
  std::string screenSeenByCommandLine;
  // This replaces the recorder's own hook, so it has to push "RunCommandLine" itself, or the entry
  // would be missing from the compared log.
  Services().runCommandLine = [&](MainDialog& d) {
    calls_.push_back("RunCommandLine");
    screenSeenByCommandLine = d.m_GeneralSetup.screen;
  };
  MainDialog dlg;
  // Set before OnInitDialog, because the start asks for the printer name and puts it into the
  // status line. With an empty name the start would show the box about the missing printer, and
  // the check for no messages would fail.
  built_.printers->printerName = "rawq";
  // 1 is the result of a normal start. Elsewhere in these tests a log that cannot be opened gives
  // -1, and a worker gives 0.
  EXPECT_EQ(dlg.OnInitDialog(), 1);
  // The whole log is compared, so a reader that is added, dropped or moved fails the test. A
  // deliberate change of the order in the start has to be made here as well.
  const CallLog expected = {"MonitorQueueInitThreads", "QueueInitThreads", "LoadEmailSetupIni", "LoadLogSetup 0",
                            "LoadSeparatorSetup", "LoadPrintFileSettings", "LoadPrintPdfSettings",
                            "LoadPrintLogCheckOptions", "LoadPrintXpsSettings", "LoadPdfColorPrinters",
                            "LoadConversionSettings", "ParseDashNOption", "CopyDefaultMfcPrinter2", "GetPrinterName",
                            "AllocMonitorProfiles", "LoadSetupIni", "SavePrinterSettings " + Folder() + "DefaultPrinter.prs",
                            "RunCommandLine", "CheckSnapshotAtStart"};
  EXPECT_EQ(calls_, expected);
  // The command line runs after every record was read, so its options win.
  EXPECT_EQ(screenSeenByCommandLine, "Current Size");
  EXPECT_EQ(g_SettingsPath, Folder());
  EXPECT_EQ(g_MainDialog, &dlg);
  // The "MT: " prefix appears because g_multiThreadingDisable is 0 after ResetModes.
  EXPECT_EQ(dlg.m_pStatusLine->text().toStdString(), "MT: Printer set to: rawq");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Shell, TheListHasItsTwentyThreeColumns) {
  MainDialog dlg;
  dlg.OnInitDialog();
  const std::vector<std::pair<std::string, int>> columns = {
      {"Selected", 60}, {"Filename", 294}, {"Pages", 60}, {"Status", 150},
      {"Move To Directory After Printed", 200}, {"Created Date", 110}, {"Modified Date", 110},
      {"Addon Parameters", 300}, {"From Directory", 0}, {"Size KB", 80}, {"Processing Parameters", 300},
      {"Printer Used", 200}, {"Balanced Printers", 400}, {"Priority", 50}, {"Print Direct", 70},
      {"Move To Directory On Error", 200}, {"File Title", 200}, {"Extra Options", 50}, {"Profiling", 90},
      {"Zip Options", 100}, {"Color/BW Options", 120}, {"Separator Options (monitor)", 140},
      {"PDF Print Options (monitor)", 140}};
  ColorListCtrl* list = dlg.m_pFileList;
  // This is an assertion that ends the test, because the loop below dereferences a header item for
  // each of the 23 indices and a missing column would give a null pointer.
  ASSERT_EQ(list->columnCount(), 23);
  for (int i = 0; i < 23; ++i) {
    EXPECT_EQ(list->horizontalHeaderItem(i)->text().toStdString(), columns[i].first) << i;
    // A width of 0 in the table marks a hidden column, here index 8, "From Directory". For it the
    // hidden state is checked instead of a width.
    if (columns[i].second == 0)
      EXPECT_TRUE(list->isColumnHidden(i)) << i;
    else
      EXPECT_EQ(list->columnWidth(i), columns[i].second) << i;
  }
  // Qt delivers drag and drop events to widgets that accept drops, so the drop tests further down
  // depend on this flag.
  EXPECT_TRUE(dlg.acceptDrops());
}

TEST_F(Shell, EachModeStartsTheTimersItAllows) {
  struct Case {
    const char* name;
    std::function<void()> mode;
    std::string timers;
  };
  // Monitoring is off in the settings; under the service start-up switches
  // it on. MONITORSECS of 0 runs the monitor timer at 4 s.
  const std::vector<Case> cases = {
      {"interactive", [] {}, "1:10 100:1000 312:1800000 488:500 911:30000 "},
      {"service", [] { g_ServiceMode = 1; }, "1:10 2:4000 100:1000 312:1800000 888:30000 911:30000 "},
      {"configuration only", [] { g_ConfigOnlyMode = 1; }, "1:10 911:30000 "},
      {"print worker", [] { g_PrintWorkerMode = g_NoLogs = g_NoConfigs = 1; }, "312:1800000 911:30000 "},
      {"monitor worker", [] { g_MonitorWorkerMode = g_NoConfigs = 1; }, "312:1800000 911:30000 "},
      // The reload marker is the main program's to take.
      {"service print worker", [] { g_ServiceMode = g_PrintWorkerMode = g_NoLogs = g_NoConfigs = 1; },
       "312:1800000 911:30000 "},
      {"service monitor worker", [] { g_ServiceMode = g_MonitorWorkerMode = g_NoConfigs = 1; },
       "312:1800000 911:30000 "},
      {"hand-over", [] { g_RegistryFileHandover = 1; }, "1:10 100:1000 312:1800000 488:500 911:30000 8080:200 "},
  };
  for (const Case& c : cases) {
    ResetModes();
    c.mode();
    MainDialog dlg;
    dlg.OnInitDialog();
    // Timer 1 ticks once after 10 ms and ends itself: on a busy machine the
    // start-up's message pumping may already have run it.
    std::string running = Timers(dlg);
    // "1:10 " is five characters long, so the erase takes away exactly the first timer. The worker
    // rows do not begin with it, and for them both accepted strings are the same.
    std::string withoutFirst = c.timers;
    if (withoutFirst.rfind("1:10 ", 0) == 0) withoutFirst.erase(0, 5);
    EXPECT_TRUE(running == c.timers || running == withoutFirst) << c.name << ": " << running;
    dlg.OnButtonClose();
    EXPECT_EQ(Timers(dlg), "") << c.name;  // an ended window has no timers
  }
}

TEST_F(Shell, TheStartLineNamesTheRunMode) {
  struct Case {
    std::function<void()> mode;
    std::string line;
  };
  // The texts are compared exactly: the plain line keeps its trailing blank, and with both flags
  // set the configuration mode wins over the service.
  const std::vector<Case> cases = {
      {[] {}, "Started Tarnwick Rovadididi 9.07 32bit "},
      {[] { g_ServiceMode = 1; }, "Started Tarnwick Rovadididi 9.07 32bit as a Service"},
      {[] { g_ConfigOnlyMode = 1; }, "Started Tarnwick Rovadididi 9.07 32bit in Config Mode"},
      {[] { g_ServiceMode = g_ConfigOnlyMode = 1; }, "Started Tarnwick Rovadididi 9.07 32bit in Config Mode"},
  };
  for (const Case& c : cases) {
    ResetModes();
    c.mode();
    EXPECT_EQ(StartLineText(), c.line);
  }
  EXPECT_EQ(CloseLineText(), "Closed Tarnwick Rovadididi 9.07");
}

TEST_F(Shell, TheHeartBeatOfZeroMinutesDoesNotSpin) {
  // A zero period runs at the shortest timer period, never on every pass of
  // the message loop.
  MainDialog dlg;
  dlg.SetTimer(777, 0);
  EXPECT_EQ(dlg.Timers().TimerPeriod(777), 10);
  // Setting a timer that already runs changes its period under the same id, here from 10 to 120000
  // ms.
  dlg.SetTimer(777, 120000);
  EXPECT_EQ(dlg.Timers().TimerPeriod(777), 120000);
  dlg.KillTimer(777);
  // -1 is the period reported for a timer that is not running, which keeps it apart from any real
  // period.
  EXPECT_EQ(dlg.Timers().TimerPeriod(777), -1);
  dlg.KillTimer(5);  // never set: nothing happens
}

TEST_F(Shell, DashVChoosesTheSettingsFolder) {
  // The folder name contains a blank, which is why the argument below carries quotes around the
  // path. The start has to strip them, and it adds the closing slash itself.
  std::string folder = env().Path("my settings");
  SetArguments({"-V\"" + folder + "\""});
  MainDialog dlg;
  dlg.OnInitDialog();
  EXPECT_EQ(g_SettingsPath, folder + "/");
  EXPECT_NE(test::ReadFile(folder + "/tkv.log").find("Started Tarnwick"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder + "/print.log"));
}

TEST_F(Shell, UnderTheServiceNoMonitorSettingsFallsBackToTheLastFolder) {
  std::string last = env().Path("last") + "/";
  fs::create_directories(last);
  // The file with the last folder holds a single "CONFIG;" line. It is written before the window
  // exists, because the start reads it when it looks for a folder to fall back to.
  test::WriteFile(LastSettingsFilePath(), "CONFIG;" + last + "\r\n");
  g_ServiceMode = 1;
  MainDialog dlg;
  // With 0 the recorder reports that no monitor settings were loaded. Under the service that makes
  // the start switch folders and load again, hence the two LoadSetupIni calls.
  built_.monitor->settingsLoaded = 0;
  dlg.OnInitDialog();
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "LoadSetupIni"), 2);
  EXPECT_EQ(g_SettingsPath, last);
  // Outside the service the folder stays.
  ResetModes();
  calls_.clear();
  // g_SettingsPath still holds the fallback folder from the first window at this point, so the
  // last check also shows that a new start chooses its folder afresh.
  MainDialog interactive;
  built_.monitor->settingsLoaded = 0;
  interactive.OnInitDialog();
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "LoadSetupIni"), 1);
  EXPECT_EQ(g_SettingsPath, Folder());
}

// ---------------------------------------------------------------- a start that ends early

TEST_F(Shell, ALogThatCannotBeOpenedEndsTheStartAndNothingIsSavedOverIt) {
  // With "Last Used Size" an ordinary close writes the window's rectangle into this file. Finding
  // the text unchanged at the end therefore shows that the save was skipped. A start that stopped
  // early has not read all its settings, and saving them would replace the user's values.
  const std::string general = "SCREEN;Last Used Size\r\nSTARTUPRECT;10;500;20;700\r\nERRORLOG\r\n";
  WriteSettings("general_setup.ini", general);
  fs::create_directories(Folder() + "print.log");  // a folder: it cannot be opened as a file
  MainDialog dlg;
  EXPECT_EQ(dlg.OnInitDialog(), -1);
  EXPECT_EQ(messages_, (std::vector<std::string>{"[Log File Error] Can't open print.log for append"}));
  // Nothing after the logs ran: no monitor settings, no command line, no
  // timers but those of the very start.
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "LoadSetupIni"), 0);
  // Timer 911 is the one already running when the logs are opened. The others of an interactive
  // start are set later, so they are absent here.
  EXPECT_EQ(Timers(dlg), "911:30000 ");
  EXPECT_FALSE(dlg.Ended());  // the window stays open
  // The close still has work to do after a failed start: it ends the window and writes the closing
  // line, although it saves no settings.
  dlg.OnButtonClose();
  EXPECT_TRUE(dlg.Ended());
  EXPECT_EQ(test::ReadFile(Folder() + "general_setup.ini"), general);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "SaveSetupIni"), 0);
  EXPECT_NE(LogText("tkv.log").find("Closed Tarnwick Rovadididi 9.07"), std::string::npos);
}

TEST_F(Shell, EveryLogFailureHasItsOwnBox) {
  struct Case {
    std::string file;
    std::string clearKey;  // the setting that empties the log at start, or ""
    std::string box;
  };
  // The wording follows the way the log is opened: "for append" when its content is kept, "for
  // writing" when a clear setting empties it. print.log is the exception and says "for append" in
  // both cases. The error, move and FTP logs have captions of their own.
  const std::vector<Case> cases = {
      {"print.log", "", "[Log File Error] Can't open print.log for append"},
      {"print.log", "CLEARPRINTLOG", "[Log File Error] Can't open print.log for append"},
      {"tkv.log", "", "[Log File Error] Can't open tkv.log for append"},
      {"email.log", "CLEAREMAILLOG", "[Log File Error] Can't open email.log for writing"},
      {"error.log", "", "[Error Log File Error] Can't open error.log for append"},
      {"move.log", "CLEARMOVELOG", "[Move Log File Error] Can't open move.log for writing"},
      {"ftp.log", "", "[FTP Log File Error] Can't open ftp.log for append"},
      {"ftp-error.log", "CLEARFTPERRORLOG", "[FTP Error Log File Error] Can't open ftp-error.log for writing"},
  };
  for (const Case& c : cases) {
    // Emptying the folder removes the directory that blocked the log in the previous round, so
    // each round has exactly one log that cannot be opened.
    fs::remove_all(Folder());
    WriteSettings("general_setup.ini", c.clearKey.empty() ? "" : c.clearKey + "\r\n");
    fs::create_directories(Folder() + c.file);
    messages_.clear();
    MainDialog dlg;
    EXPECT_EQ(dlg.OnInitDialog(), -1) << c.file;
    // One box and no more: the start ends at the first log that fails, before it comes to the
    // question of the printer, which would add a second box here.
    EXPECT_EQ(messages_, std::vector<std::string>{c.box}) << c.file;
  }
}

TEST_F(Shell, NoLogsOpensNoLog) {
  g_NoLogs = 1;
  MainDialog dlg;
  // g_NoLogs alone does not make the run a worker, so the start still goes through to the end and
  // returns 1.
  EXPECT_EQ(dlg.OnInitDialog(), 1);
  for (const char* log : {"tkv.log", "email.log", "error.log", "move.log", "ftp.log", "ftp-error.log"})
    EXPECT_FALSE(fs::exists(Folder() + log)) << log;
  // The folder choice leaves print.log behind when it tries the folder.
  EXPECT_EQ(fs::file_size(Folder() + "print.log"), 0u);
}

// ---------------------------------------------------------------- close

TEST_F(Shell, CloseSavesWhatWasReadAndWritesTheClosingLine) {
  WriteSettings("general_setup.ini", "SCREEN;Last Used Size\r\nSTARTUPRECT;10;500;20;700\r\n");
  MainDialog dlg;
  dlg.OnInitDialog();
  // This rectangle has its left edge at 30 and its top at 40, inside the screen.
  // AWindowOffTheScreenKeepsTheStoredRectangle covers the other case.
  dlg.setGeometry(30, 40, 600, 400);
  // The log is emptied after the start so that the exact comparison below sees the calls of the
  // close and nothing else.
  calls_.clear();
  dlg.OnButtonClose();
  EXPECT_EQ(dlg.g_closing, 1);
  EXPECT_TRUE(g_bStop);
  EXPECT_TRUE(dlg.m_PrintPDFThreaded.RefuseNewPrints);
  // The order is part of the check: the monitor settings are saved before their profiles are
  // freed, and the workers are refreshed last.
  EXPECT_EQ(calls_, (CallLog{"SaveSetupIni", "FreeMonitorProfiles", "SendNetworkLogLine Closing Application",
                             "RefreshMonitorWorkers", "RefreshPrintWorkers"}));
  // The stored order is top, bottom, left, right, with bottom and right computed as position plus
  // size. QRect::bottom() would be one less. A frame equal to the geometry set above gives
  // "STARTUPRECT;40;440;30;630".
  QRect r = dlg.frameGeometry();
  std::string rect = "STARTUPRECT;" + std::to_string(r.top()) + ";" + std::to_string(r.top() + r.height()) + ";" +
                     std::to_string(r.left()) + ";" + std::to_string(r.left() + r.width());
  EXPECT_NE(test::ReadFile(Folder() + "general_setup.ini").find(rect), std::string::npos);
  std::string log = LogText("tkv.log");
  EXPECT_LT(log.find("Started Tarnwick"), log.find("Closed Tarnwick Rovadididi 9.07\r\n"));
  // A second close only stops timers again.
  calls_.clear();
  dlg.OnButtonClose();
  EXPECT_TRUE(calls_.empty());
}

TEST_F(Shell, AWindowOffTheScreenKeepsTheStoredRectangle) {
  const std::string general = "SCREEN;Last Used Size\r\nSTARTUPRECT;10;500;20;700\r\n";
  WriteSettings("general_setup.ini", general);
  MainDialog dlg;
  dlg.OnInitDialog();
  // A left edge of -50 puts part of the window outside the screen. Such a position is not stored,
  // so the whole file stays as it was written.
  dlg.setGeometry(-50, 40, 600, 400);
  dlg.OnButtonClose();
  EXPECT_EQ(test::ReadFile(Folder() + "general_setup.ini"), general);
}

TEST_F(Shell, TheSavedDefaultPrinterIsGivenBack) {
  WriteSettings("general_setup.ini", "DEFAULTPRINTER\r\n");
  std::string prs = Folder() + "DefaultPrinter.prs";
  {
    // Each run has a block of its own, so that one window is destroyed before the next one starts,
    // as with separate runs of the program.
    MainDialog dlg;
    built_.printers->printerName = "office";
    dlg.OnInitDialog();
    EXPECT_EQ(test::ReadFile(prs), "printer settings of office");
    dlg.OnButtonClose();
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "LoadPrinterSettings " + prs), 1);
    EXPECT_FALSE(fs::exists(prs));
  }
  // A file left by a run that never closed holds the printer from before it:
  // it is kept, and given back at the close.
  test::WriteFile(prs, "the printer before the crash");
  calls_.clear();
  {
    MainDialog dlg;
    // The printer has a different name in this run, so a start that saved over the old file would
    // show up as changed text.
    built_.printers->printerName = "switched";
    dlg.OnInitDialog();
    EXPECT_EQ(test::ReadFile(prs), "the printer before the crash");
    // A printer that cannot be given back keeps its file for the next close.
    built_.printers->loadResult = 5;
    // The recorder's load result is now nonzero, which counts as a failure. The file is deleted
    // after a successful restore, so it must still be there after this close.
    dlg.OnButtonClose();
    EXPECT_EQ(test::ReadFile(prs), "the printer before the crash");
  }
  // The tray's Exit ends at once: nothing is restored.
  {
    // The file kept by the failed restore above is still in place, so this window does have
    // something it could give back when it exits.
    MainDialog dlg;
    dlg.OnInitDialog();
    calls_.clear();
    dlg.OnTrayExit();
    EXPECT_TRUE(dlg.Ended());
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "LoadPrinterSettings " + prs), 0);
    EXPECT_TRUE(fs::exists(prs));
  }
}

// The logs and the saved default printer belong to the program's run: a
// worker, started for every pass and every row, neither empties, converts
// nor cleans a log, at its start or at a reload, nor saves or gives back the
// default printer. The main program does all of it.
TEST_F(Shell, AWorkerLeavesTheLogsAndTheSavedDefaultPrinterAlone) {
  const std::vector<std::string> logs = {"print.log", "tkv.log",  "email.log",    "error.log",
                                         "move.log",  "ftp.log",  "ftp-error.log"};
  // print.log in the old layout (a first line of 167 bytes) is converted when
  // it is kept; every other log just holds a line.
  const std::string oldPrintLog = std::string(165, 'x') + "\r\n";
  const std::string prs = Folder() + "DefaultPrinter.prs";
  // Each clear setting is switched on and each log gets old content, so a worker that acted on
  // even one of the settings would lose text that is checked later. It is called again for each
  // worker, because the previous round may have added to the files.
  auto prepare = [&] {
    WriteSettings("general_setup.ini", "CLEARPRINTLOG\r\nCLEARTKRLOG\r\nCLEAREMAILLOG\r\nCLEARERRORLOG\r\n"
                                       "CLEARMOVELOG\r\nCLEARFTPLOG\r\nCLEARFTPERRORLOG\r\nDEFAULTPRINTER\r\n");
    for (const std::string& log : logs) WriteSettings(log, log == "print.log" ? oldPrintLog : "a line\r\n");
    test::WriteFile(prs, "the printer before the run");
    calls_.clear();
  };
  struct Case {
    const char* name;
    std::function<void()> mode;
  };
  const Case workers[] = {
      {"monitor worker", [] { g_MonitorWorkerMode = g_NoConfigs = 1; }},
      {"service monitor worker", [] { g_ServiceMode = g_MonitorWorkerMode = g_NoConfigs = 1; }},
      {"print worker", [] { g_PrintWorkerMode = g_NoLogs = g_NoConfigs = 1; }},
  };
  for (const Case& c : workers) {
    SCOPED_TRACE(c.name);
    ResetModes();
    prepare();
    c.mode();
    {
      MainDialog dlg;
      // This asks for the scheduled cleanup at the start. The main program obeys it in the second
      // half of the test, so the zero count for workers comes from the worker mode and not from a
      // missing setting.
      dlg.m_LogFileOptions.runStartup = 1;
      dlg.OnInitDialog();
      // Runs the initialization a second time, as a reload does; the checks below then cover both
      // the start and the reload.
      dlg.LoopHost().Init2();
      EXPECT_FALSE(dlg.Timers().TimerRunning(timer_id::kReloadMarker));
      dlg.OnButtonClose();
    }
    // Only the beginning is compared, because a worker that keeps logs may append lines of its own
    // after the old ones.
    EXPECT_EQ(LogText("print.log").substr(0, oldPrintLog.size()), oldPrintLog);
    for (const std::string& log : logs)
      if (log != "print.log") EXPECT_EQ(LogText(log).substr(0, 8), "a line\r\n") << log;
    // A backup next to print.log would mean that the worker had converted the old layout.
    EXPECT_FALSE(fs::exists(Folder() + "print.log.bak"));
    EXPECT_EQ(test::ReadFile(prs), "the printer before the run");
    for (const std::string& call :
         {std::string("RunScheduledLogCleanup"), "LoadPrinterSettings " + prs, "SavePrinterSettings " + prs})
      EXPECT_EQ(std::count(calls_.begin(), calls_.end(), call), 0) << call;
  }

  ResetModes();
  // The counterpart with the same files and settings in the main program. Without it the worker
  // half would also pass if the settings had no effect on anybody.
  prepare();
  {
    MainDialog dlg;
    dlg.m_LogFileOptions.runStartup = 1;
    dlg.OnInitDialog();
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "RunScheduledLogCleanup"), 1);
    dlg.OnButtonClose();
  }
  EXPECT_EQ(LogText("print.log").find('x'), std::string::npos);
  EXPECT_EQ(LogText("email.log"), "");
  // The main program writes its start line into this log after emptying it, so the check looks for
  // the old line being gone and not for an empty file.
  EXPECT_EQ(LogText("tkv.log").find("a line"), std::string::npos);
  EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "LoadPrinterSettings " + prs), 1);
  EXPECT_FALSE(fs::exists(prs));
}

// Both lines have fixed lengths for the 23 columns: "HDR;" with two digits each gives 50
// characters, "COL;" with five digits each gives 119. The parsers take a line whole or not at all.
// The refused lines below repeat column 0, name a column 99, have a wrong length, or hold
// characters that are not digits.
TEST_F(Shell, TheColumnLayoutLinesHoldEveryColumnInFixedFields) {
  std::vector<int> order(kLayoutColumns), widths(kLayoutColumns, 60);
  // Shifts the columns by one, so the order runs 1, 2, up to 22, and then 0. That is why the
  // expected line begins with 01 and ends with 00.
  for (int i = 0; i < kLayoutColumns; ++i) order[i] = (i + 1) % kLayoutColumns;
  widths[8] = 0;
  widths[1] = 123456;  // more than the field holds
  const std::string hdr = ColumnOrderLine(order), col = ColumnWidthLine(widths);
  EXPECT_EQ(hdr, "HDR;0102030405060708091011121314151617181920212200");
  // The first four widths are 60, 123456, 60 and 60. The second does not fit in five digits and is
  // written as 99999, which gives 00060, 99999, 00060, 00060 after the tag.
  EXPECT_EQ(col.substr(0, 24), "COL;00060999990006000060");
  EXPECT_EQ(col.size(), 4u + 5 * kLayoutColumns);
  EXPECT_EQ(ParseColumnOrderLine(hdr), order);
  // The width that was cut to the largest value of the field comes back as that value, so the
  // expectation is adjusted before the line is read back.
  widths[1] = 99999;
  EXPECT_EQ(ParseColumnWidthLine(col), widths);
  // A line that would mix the columns up, or is cut short, is not used.
  for (const std::string& bad : {std::string("HDR;0000030405060708091011121314151617181920212200"),
                                 std::string("HDR;0102030405060708091011121314151617181920212299"),
                                 hdr.substr(0, hdr.size() - 2), std::string("COL;00060"),
                                 "HDR;0x" + hdr.substr(6), "COL;" + std::string(115, 'a'), std::string(5000, '5')})
    EXPECT_FALSE(ParseColumnOrderLine(bad) || ParseColumnWidthLine(bad)) << bad;
}

// Close hands the list's layout to misc.ini without losing its other lines;
// the next start applies it only when asked to.
TEST_F(Shell, TheColumnLayoutIsSavedAtCloseAndAppliedAtTheNextStart) {
  WriteSettings("misc.ini", "BULKLOADDIR;/data/in\r\nREPORTFONTHEIGHT;40\r\nREPORTFONTWIDTH;17\r\n");
  {
    MainDialog dlg;
    ASSERT_EQ(dlg.OnInitDialog(), 1);
    QHeaderView* header = dlg.m_pFileList->horizontalHeader();
    // moveSection works on visual positions. Column 3 keeps its logical number and is shown in
    // front of columns 0, 1 and 2.
    header->moveSection(3, 0);  // Status first
    dlg.m_pFileList->setColumnWidth(1, 321);
    dlg.OnButtonClose();
  }
  const std::string saved = LogText("misc.ini");
  // The HDR line lists logical column numbers in the order shown, so after the move it begins 03,
  // 00, 01, 02, 04. The match at position 0 also shows that the three earlier lines are kept, in
  // their order and ahead of the layout.
  EXPECT_EQ(saved.rfind("BULKLOADDIR;/data/in\r\nREPORTFONTHEIGHT;40\r\nREPORTFONTWIDTH;17\r\nHDR;03000102040506", 0), 0u)
      << saved;
  // The widths are stored by logical number and not by place on the screen: 321 belongs to column
  // 1 and stands second, although that column is now shown third. The ninth field is 00000 for the
  // hidden column 8.
  EXPECT_NE(saved.find("\r\nCOL;000600032100060001500020000110001100030000000"), std::string::npos) << saved;

  // The round without LOADCOLPOS comes first and does not press Close. A close writes the layout
  // on display to misc.ini, and the default one would then replace the saved one before the second
  // round reads it.
  for (bool load : {false, true}) {
    WriteSettings("general_setup.ini", load ? "LOADCOLPOS\r\n" : "");
    MainDialog dlg;
    ASSERT_EQ(dlg.OnInitDialog(), 1);
    QHeaderView* header = dlg.m_pFileList->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), load ? 3 : 0) << load;
    EXPECT_EQ(dlg.m_pFileList->columnWidth(1), load ? 321 : 294) << load;
    // The hidden column has to stay hidden in both rounds; its stored width of 0 must not turn
    // into a visible column.
    EXPECT_TRUE(dlg.m_pFileList->isColumnHidden(8)) << load;
    EXPECT_EQ(dlg.m_pMiscSettings->bulkLoadDir, "/data/in");
  }
}

// The first-start question: once per machine, never in a run that nobody
// watches or whose branding switches it off; the key must be there first.
TEST_F(Shell, TheFirstStartQuestionComesAtMostOnce) {
  registry::RegistryStore store;
  const std::string key = ProductRegistryKey();
  // Tells three states apart: "<no key>" when the product key is missing, an empty string when the
  // key is there without a marker, and otherwise the marker's data.
  auto marker = [&]() -> std::string {
    if (!store.KeyExists(registry::Hive::LocalMachine, key)) return "<no key>";
    for (const auto& v : store.Values(registry::Hive::LocalMachine, key))
      if (v.name == kFirstStartMarker) return v.data;
    return "";
  };
  // The question learns of an installed pro edition through a function that returns its folder. An
  // empty string means that there is none.
  auto pro = [] { return std::string("/opt/Tarnwick Pro/"); };
  auto none = [] { return std::string(); };
  StartPromptConditions plain;
  EXPECT_FALSE(AskFirstTimeMigration(store, plain, pro));
  EXPECT_EQ(marker(), "<no key>") << "no key: nothing is written";

  struct Case {
    const char* name;
    StartPromptConditions when;
    bool proInstalled;
    bool asked;
    std::string markerAfter;
  };
  // Each of the four sets a single condition, so a wrong result points at the one that caused it.
  StartPromptConditions worker, monitoring, branded, noWrites;
  worker.noDesktop = true;
  monitoring.monitoring = true;
  branded.brandedQuiet = true;
  noWrites.writesOff = true;
  // The worker row is the special one: it is not asked and leaves no marker, so a later start may
  // still ask. The other rows write "ok", whether or not the question was shown.
  for (const Case& c : {Case{"worker", worker, true, false, ""}, Case{"monitoring", monitoring, true, false, "ok"},
                        Case{"branded", branded, true, false, "ok"}, Case{"writes off", noWrites, true, false, "ok"},
                        Case{"no pro edition", plain, false, false, "ok"}, Case{"first start", plain, true, true, "ok"}}) {
    ASSERT_TRUE(store.CreateKey(registry::Hive::LocalMachine, key));
    // The marker is deleted so that each row begins like a first start, whatever the row before it
    // stored.
    store.DeleteValue(registry::Hive::LocalMachine, key, kFirstStartMarker);
    EXPECT_EQ(AskFirstTimeMigration(store, c.when, c.proInstalled ? pro : none), c.asked) << c.name;
    EXPECT_EQ(marker(), c.markerAfter) << c.name;
    // Only a run that gave it no chance leaves the question for the next.
    EXPECT_EQ(AskFirstTimeMigration(store, plain, pro), c.markerAfter.empty()) << c.name << ": the next start";
  }
}

TEST_F(Shell, TheUpdateReminderStoresItsIntervalFirstAndStaysQuietWhereItMust) {
  registry::RegistryStore store;
  auto interval = [&] {
    for (const auto& v : store.Values(registry::Hive::LocalMachine, ProductRegistryKey()))
      if (v.name == kUpdateInterval) return v.data;
    return std::string("<none>");
  };
  std::vector<int> calls;
  // The callback notes the number it is handed, so the test sees both whether the update was
  // called and with which value.
  auto update = [&](int asked) { calls.push_back(asked); };
  StartPromptConditions plain;
  // The first run stores the default and calls nothing.
  EXPECT_FALSE(CheckUpdateReminder(store, plain, 0, false, update));
  EXPECT_EQ(interval(), "14 Days");
  EXPECT_TRUE(calls.empty());
  // The interval is stored by now, so this call goes through. The 1 passed in reaches the callback
  // unchanged.
  EXPECT_TRUE(CheckUpdateReminder(store, plain, 1, false, update));
  EXPECT_EQ(calls, std::vector<int>{1});

  StartPromptConditions withArguments, branded, worker;
  withArguments.hasArguments = true;
  branded.brandedQuiet = true;
  worker.noDesktop = true;
  for (const StartPromptConditions& when : {withArguments, branded, worker})
    EXPECT_FALSE(CheckUpdateReminder(store, when, 0, false, update));
  EXPECT_FALSE(CheckUpdateReminder(store, plain, 0, true, update)) << "the noupdates file";
  ASSERT_TRUE(store.SetValue(registry::Hive::LocalMachine, ProductRegistryKey(), kUpdateInterval, "Never"));
  EXPECT_FALSE(CheckUpdateReminder(store, plain, 0, false, update));
  // The list still holds the single call from above, so none of the five refused reminders reached
  // the callback.
  EXPECT_EQ(calls, std::vector<int>{1});
}

// branding.ini in the working folder: its title names the window and the
// About box, and without BR_UPDATE the start-up prompts stay away.
TEST_F(Shell, BrandingTitlesTheWindowAndTheAboutBoxAndSilencesTheStartPrompts) {
  test::WriteFile(env().Work() + "/branding.ini", "BR_TITLE;Acme Print Station\r\n");
  registry::RegistryStore store;
  // The marker is written only where the product key already exists, so the key is created before
  // the start; otherwise the check for "ok" further down would find nothing.
  ASSERT_TRUE(store.CreateKey(registry::Hive::LocalMachine, ProductRegistryKey()));
  MainDialog dlg;
  ASSERT_EQ(dlg.OnInitDialog(), 1);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Acme Print Station");
  // The branded run does not ask, yet the marker is there afterwards, so a later start without the
  // branding stays quiet as well.
  EXPECT_FALSE(dlg.LoopHost().AskFirstTimeMigration());
  std::map<std::string, std::string> values;
  for (const auto& v : store.Values(registry::Hive::LocalMachine, ProductRegistryKey())) values[v.name] = v.data;
  EXPECT_EQ(values[kFirstStartMarker], "ok");
  // A reminder that runs for the first time stores its default interval, as the previous test
  // shows. A missing value therefore means that it was never run.
  EXPECT_EQ(values.count(kUpdateInterval), 0u) << "the reminder did not run";

  std::string caption;
  // The About box is modal and holds up Run until it is closed, so the timer is queued beforehand.
  // It fires inside the box's own event loop, takes the title and closes the box; without it the
  // test would hang there.
  QTimer::singleShot(0, [&] {
    // The cast gives null when no modal window is active or when it is a different one. The
    // caption then stays empty and the comparison below fails.
    if (auto* about = dynamic_cast<AboutDialog*>(QApplication::activeModalWidget())) {
      caption = about->windowTitle().toStdString();
      about->done(0);
    }
  });
  ASSERT_TRUE(dlg.m_Commands.Run(kAboutCommand));
  EXPECT_EQ(caption, "About Acme Print Station");
}

TEST_F(Shell, RunningWorkersAtClose) {
  struct Case {
    const char* name;
    bool service;
    bool withArguments;
    bool singleProcess;
    ui::Answer answer;
    std::vector<std::string> asked;
    bool stopped;
  };
  // The question about the monitor's print threads comes before the one about print threads in
  // general, and messages_ is compared in that order.
  const std::string monitorQ = "[Processing] Print threads still processing/spooling from monitor, do you want to "
                               "stop all monitor processing?";
  const std::string printQ = "[Processing] Print threads still processing/spooling, do you want to stop all print "
                             "processing?";
  // A plain start asks both questions, and the answer decides whether the workers are stopped.
  // Arguments or the single-process setting suppress the questions and let the workers run on. The
  // service row sets both of these and answers No, and its workers are stopped all the same.
  const std::vector<Case> cases = {
      {"plain start, Yes", false, false, false, ui::Answer::Yes, {monitorQ, printQ}, true},
      {"plain start, No", false, false, false, ui::Answer::No, {monitorQ, printQ}, false},
      {"with arguments", false, true, false, ui::Answer::Yes, {}, false},
      {"single-process setting", false, false, true, ui::Answer::Yes, {}, false},
      // Under the service no one is asked, and workers never outlive the stop,
      // whatever the command line or the setting.
      {"service", true, true, true, ui::Answer::No, {}, true},
  };
  for (const Case& c : cases) {
    ResetModes();
    FreeArgumentTable();
    g_ServiceMode = c.service ? 1 : 0;
    if (c.withArguments) SetArguments({"-FS"});
    // Written in each round, with empty text where the setting is off, so the setting from an
    // earlier row cannot reach a later one.
    WriteSettings("general_setup.ini", c.singleProcess ? "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n" : "");
    MainDialog dlg;
    dlg.OnInitDialog();
    // The counts are set after the start, so that it is the close that finds two print workers and
    // one monitor worker running.
    built_.engine->runningPrintWorkers = 2;
    built_.engine->runningMonitorWorkers = 1;
    answer_ = c.answer;
    messages_.clear();
    calls_.clear();
    dlg.OnButtonClose();
    EXPECT_EQ(messages_, c.asked) << c.name;
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "StopMonitorWorkers"), c.stopped ? 1 : 0) << c.name;
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "StopPrintWorkers"), c.stopped ? 1 : 0) << c.name;
    EXPECT_TRUE(dlg.Ended()) << c.name;  // on No the window closes all the same
  }
}

TEST_F(Shell, AWorkerEndsWithItsExitResult) {
  g_PrintWorkerMode = g_NoLogs = g_NoConfigs = 1;
  MainDialog dlg;
  EXPECT_EQ(dlg.OnInitDialog(), 0);
  // The exit result is set after the start and has to come out as the dialog's result, 7 here.
  dlg.m_nExitResult = 7;
  dlg.OnButtonClose();
  EXPECT_EQ(dlg.result(), 7);
  EXPECT_EQ(TKRThreadClose(42), 42);
}

TEST_F(Shell, ExitAndReloadTheService) {
  {
    // Under the service the command is refused with a box, the window stays open and no "reload"
    // file is written. That is why this block ends with a close of its own.
    g_ServiceMode = 1;
    MainDialog dlg;
    dlg.OnInitDialog();
    dlg.OnExitAndReloadService();
    EXPECT_EQ(messages_, std::vector<std::string>{"[Tarnwick Rovadididi] Only a non service can do this operation"});
    EXPECT_FALSE(dlg.Ended());
    EXPECT_FALSE(fs::exists(Folder() + "reload"));
    dlg.OnButtonClose();
  }
  ResetModes();
  MainDialog dlg;
  dlg.OnInitDialog();
  dlg.OnExitAndReloadService();
  EXPECT_TRUE(dlg.Ended());
  EXPECT_TRUE(fs::exists(Folder() + "reload"));
  std::string log = LogText("tkv.log");
  // The log already holds the closing line of the service window above. rfind takes the last one,
  // which belongs to this window and has to come after the reload line.
  EXPECT_LT(log.find("Quit & Reload"), log.rfind("Closed Tarnwick"));
}

TEST_F(Shell, ACloseAskedForDuringTheStartWaitsForItsEnd) {
  WriteSettings("general_setup.ini", "SNAPSHOTRESTORE\r\n");
  SetArguments({"file.pdf"});
  bool closedInside = false;
  Services().runCommandLine = [&](MainDialog& d) {
    // The request arrives while OnInitDialog is still running. It is kept until the start is done,
    // so the window has not ended right after the call and has ended once OnInitDialog returns.
    d.OnClose();  // as SIGTERM arriving while the command line runs
    closedInside = d.Ended();
  };
  MainDialog dlg;
  EXPECT_EQ(dlg.OnInitDialog(), 1);
  EXPECT_FALSE(closedInside);
  EXPECT_TRUE(dlg.Ended());
  EXPECT_NE(CallsFrom("CheckSnapshotAtStart"), CallLog{});  // the start ran on after the command line first
}

// ---------------------------------------------------------------- the window shell

TEST(StatusLine, MultiProcessPrefix) {
  struct Case {
    std::string text;
    bool multi;
    std::string shown;
  };
  // The prefix is left out in two cases even with several processes: for an empty text, which has
  // to stay empty, and for the count of selected files.
  for (const Case& c : {Case{"Printing", true, "MT: Printing"}, Case{"Printing", false, "Printing"},
                        Case{"", true, ""}, Case{"3 files selected.", true, "3 files selected."}}) {
    EXPECT_EQ(StatusLineText(c.text, c.multi), c.shown) << c.text;
  }
}

TEST(StatusLine, StatusBarTexts) {
  EXPECT_EQ(StatusBarText(true, 3, 60, 15, false, 0), "Monitor: Active (3) : 45");
  EXPECT_EQ(StatusBarText(true, 3, 10, 15, false, 0), "Monitor: Active (3) : 0");
  EXPECT_EQ(StatusBarText(true, 3, 60, 15, true, 7), "Scheduler: Active (7)");  // the scheduler's text wins
  EXPECT_EQ(StatusBarText(false, 3, 60, 15, false, 7), "");
}

TEST_F(Shell, TheStatusLineIsQuietWhileClosingAndInWorkers) {
  MainDialog dlg;
  dlg.OnInitDialog();
  dlg.SetStatusText("Ready to print");
  EXPECT_EQ(dlg.m_pStatusLine->text().toStdString(), "MT: Ready to print");
  // The flag is read each time a text is set and not just at the start, so the same text now
  // appears without its prefix.
  g_multiThreadingDisable = 1;
  dlg.SetStatusText("Ready to print");
  EXPECT_EQ(dlg.m_pStatusLine->text().toStdString(), "Ready to print");
  dlg.OnButtonClose();
  dlg.SetStatusText("after close");
  EXPECT_EQ(dlg.m_pStatusLine->text().toStdString(), "Ready to print");
  ResetModes();
  g_PrintWorkerMode = 1;
  // This window is never started. The worker flag alone has to keep both fields empty.
  MainDialog worker;
  worker.SetStatusText("worker");
  worker.SetStatusBarText("DPM:3  ETA:01:00");
  EXPECT_EQ(worker.m_pStatusLine->text().toStdString(), "");
  EXPECT_EQ(worker.m_pStatusBarField->text().toStdString(), "");
}

TEST_F(Shell, UnderTheServiceTheStatusSaysSo) {
  g_ServiceMode = 1;
  g_multiThreadingDisable = 1;
  MainDialog dlg;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_pStatusLine->text().toStdString(), "Printer set to: printer not set...");
  // No printer under the service: no box (no one would answer it).
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Shell, NoPrinterIsSaidOnceInAPlainStart) {
  MainDialog dlg;
  dlg.OnInitDialog();
  // The count is asserted first, because the next check reads the first message and must not do so
  // on an empty list. The text itself is compared to the letter.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            "[Tarnwick Rovadididi] ERROR! No default printer!\n\nNo printers are installed or Windows isn't allowing "
            "access due to permissions issues!\nTo resolve this first quit application and restart by double clicking "
            "on \"Tarnwick Rovadididi \" icon on desktop (it will run in elevated permissions mode), if you still get "
            "this later then try right mouse on the \"Tarnwick Rovadididi \" icon and select \"Run as Adminsitrator\"");
}

TEST_F(Shell, MinimizingWithoutATrayKeepsTheWindow) {
  // Qt's offscreen platform has no notification area: hiding the window
  // there would leave no way back to it.
  MainDialog dlg;
  dlg.OnInitDialog();
  dlg.show();
  dlg.showMinimized();
  EXPECT_EQ(dlg.m_bHideToTray, 0);
  EXPECT_EQ(dlg.m_pTray, nullptr);
  EXPECT_TRUE(dlg.isVisible());
  // Restoring has to work without a tray icon too: it brings the window out of its minimized
  // state.
  dlg.OnTrayRestore();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(dlg.isMinimized());
}

TEST_F(Shell, AWorkerWindowIsNeverMapped) {
  WriteSettings("general_setup.ini", "SCREEN;Maximized\r\n");
  // The loop runs over pointers to the two flags, so one body checks both kinds of worker after a
  // reset.
  for (auto worker : {&g_PrintWorkerMode, &g_MonitorWorkerMode}) {
    ResetModes();
    *worker = 1;
    MainDialog dlg;
    dlg.OnInitDialog();
    dlg.show();
    dlg.showMaximized();
    dlg.showNormal();
    dlg.OnTrayRestore();
    dlg.ShowOrHideWindow();
    dlg.OnCheckItsMe(0, 0);
    // Calls setVisible through the base class, as code does that knows the window only as a
    // QWidget. This way of showing it must be refused like the others.
    static_cast<QWidget&>(dlg).setVisible(true);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.testAttribute(Qt::WA_Mapped));
    // A window that was never shown may have no native handle yet, so the pointer is tested before
    // it is asked whether it is exposed.
    EXPECT_FALSE(dlg.windowHandle() && dlg.windowHandle()->isExposed());
  }
}

namespace {

// The events carry a plain pointer to the local mime data. sendEvent handles them before it
// returns, so the data lives long enough; events that were posted and handled later would find it
// gone.
void Drop(MainDialog& dlg, const std::vector<std::string>& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  mime.setUrls(urls);
  // As the desktop delivers a drop: the window is entered, then dropped on.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dlg, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dlg, &drop);
}

}  // namespace

TEST_F(Shell, DroppedFilesAndFolders) {
  std::string w = env().Work();
  test::WriteFile(w + "/a.pdf", "%PDF");
  fs::create_directories(w + "/docs");
  // The links are resolved before anything is added: the expected calls name the target, and a
  // link to a folder is scanned as the folder itself is.
  fs::create_symlink(w + "/a.pdf", w + "/link-to-file");
  fs::create_symlink(w + "/docs", w + "/link-to-folder");
  // Its target is never created, so there is nothing to add and the path has to be reported in the
  // box.
  fs::create_symlink(w + "/gone.pdf", w + "/dangling");
  test::WriteFile(w + "/b.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + w + "/a.pdf\n");
  // 5000 characters, whose first 260 name an existing folder: never cut.
  std::string prefix = w + "/";
  // Fills the path up to 259 characters, and the slash added below makes 260. This needs a working
  // folder whose path is shorter than that, as the subtraction is unsigned and would wrap.
  prefix += std::string(259 - prefix.size(), 'p');
  fs::create_directories(prefix);
  // 259 characters, a slash and 4740 times 'x' make 5000. A path cut after 260 characters would
  // name the folder created above and be scanned, so the expected outcome is that nothing is
  // added.
  std::string longPath = prefix + "/" + std::string(5000 - prefix.size() - 1, 'x');
  struct Case {
    std::string dropped;
    std::string call;  // "" when nothing is added
  };
  // A file goes to InsertItemsIntoList with the profile from the command line, a folder goes to
  // DoScanDir. An item that leads to nothing causes no call and one box instead.
  const std::vector<Case> cases = {
      {w + "/a.pdf", "InsertItemsIntoList " + w + "/a.pdf | 1 | moveTo= | profiling=night | atEnd=-1 | replaceRow=0"},
      {w + "/docs", "DoScanDir " + w + "/docs |  | 110"},
      {w + "/link-to-file", "InsertItemsIntoList " + w + "/a.pdf | 1 | moveTo= | profiling=night | atEnd=-1 | replaceRow=0"},
      {w + "/link-to-folder", "DoScanDir " + w + "/docs |  | 110"},
      {w + "/b.desktop", "InsertItemsIntoList " + w + "/a.pdf | 1 | moveTo= | profiling=night | atEnd=-1 | replaceRow=0"},
      {w + "/dangling", ""},
      {w + "/missing.pdf", ""},
      {longPath, ""},
  };
  for (const Case& c : cases) {
    MainDialog dlg;
    dlg.OnInitDialog();
    dlg.m_strCommandLineProfiling = "night";
    calls_.clear();
    // The start has already shown the box about the missing printer, since no printer name is set
    // here. Without the clearing it would count as an answer to the drop.
    messages_.clear();
    Drop(dlg, {c.dropped});
    EXPECT_EQ(calls_, c.call.empty() ? CallLog{} : CallLog{c.call}) << c.dropped.substr(0, 80);
    if (c.call.empty()) {
      ASSERT_EQ(messages_.size(), 1u) << c.dropped.substr(0, 80);
      EXPECT_EQ(messages_[0].rfind("[Tarnwick Rovadididi] These dropped items were not added to the list", 0), 0u);
    } else {
      EXPECT_TRUE(messages_.empty()) << c.dropped.substr(0, 80);
    }
  }
}

TEST_F(Shell, ADropStopsMonitoringFirstAndSaysSo) {
  test::WriteFile(env().Work() + "/a.pdf", "%PDF");
  MainDialog dlg;
  dlg.OnInitDialog();
  // These lines put the window into the state of running monitoring and scheduling, timers
  // included, without really starting either.
  dlg.m_MonitorSetup.monitor = 1;
  dlg.m_bSchedulerActive = 1;
  dlg.SetTimer(2, 4000);
  dlg.SetTimer(3, 20000);
  calls_.clear();
  messages_.clear();
  // The same file is dropped twice. Both items are inserted and counted, while the warning appears
  // once for the whole drop.
  Drop(dlg, {env().Work() + "/a.pdf", env().Work() + "/a.pdf"});
  EXPECT_EQ(dlg.m_MonitorSetup.monitor, 0);
  EXPECT_EQ(dlg.m_bSchedulerActive, 0);
  EXPECT_FALSE(dlg.Timers().TimerRunning(2));
  EXPECT_FALSE(dlg.Timers().TimerRunning(3));
  EXPECT_FALSE(dlg.Timers().TimerRunning(100));
  EXPECT_EQ(messages_, std::vector<std::string>{"[WARNING! Monitor & Scheduler have to be turned off] You can not print "
                                                "and monitor/schedule at the same time!\n\nBoth have been turned off "
                                                "automatically, press OK to continue"});
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(dlg.m_nTotalItems, 2);
  EXPECT_EQ(dlg.m_pTotalItemsEdit->text(), "2");
}

// ---------------------------------------------------------------- exports for plug-ins

TEST_F(Shell, ExportsReachTheList) {
  // Called before any window is constructed: the export has no list to reach and returns 0 instead
  // of failing.
  EXPECT_EQ(ExInsertItemsIntoList(const_cast<char*>("/x.pdf"), 1, const_cast<char*>("")), 0);  // no window yet
  MainDialog dlg;
  dlg.OnInitDialog();
  calls_.clear();
  // The exports take char* that is not const, so the arguments are kept in std::string objects and
  // passed through data().
  std::string file = "/docs/a.pdf", moveTo = "/done", params = "PDF;pages 1-2";
  EXPECT_EQ(ExInsertItemsIntoList(file.data(), 1, moveTo.data()), 1);
  EXPECT_EQ(ExInsertItemsIntoListPos(file.data(), 1, moveTo.data(), 0, params.data()), 1);
  std::string none;
  EXPECT_EQ(ExInsertItemsIntoListPos(file.data(), 0, moveTo.data(), 1, none.data()), 1);
  OnButtonPrint();
  // The plain export passes atEnd=-1, while the variant with a position passes its fourth argument
  // on, 0 and then 1 here.
  EXPECT_EQ(calls_, (CallLog{"InsertItemsIntoList /docs/a.pdf | 1 | moveTo=/done | profiling= | atEnd=-1 | replaceRow=0",
                             "InsertItemsIntoList /docs/a.pdf | 1 | moveTo=/done | profiling= | atEnd=0 | replaceRow=0",
                             "InsertItemsIntoList /docs/a.pdf | 0 | moveTo=/done | profiling= | atEnd=1 | replaceRow=1",
                             "OnButtonPrint"}));
  ColorListCtrl* list = dlg.m_pFileList;
  ASSERT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->item(0, col::kAddonParameters)->text().toStdString(), params);
  // A null item shows that the cell was never created, which an empty text in it would not prove.
  EXPECT_EQ(list->item(1, col::kAddonParameters), nullptr);  // empty parameters leave the column alone
}

TEST_F(Shell, TheStartRegistersTheProgramsPathButAWorkerDoesNot) {
  // On Linux /proc/self/exe is a link to the running program, so this is the test binary's own
  // path, the value the start is expected to register.
  std::string self = fs::read_symlink("/proc/self/exe").string();
  {
    // The worker goes first, while nothing is registered yet. After the normal start below the
    // entry would be there in any case and would prove nothing.
    g_PrintWorkerMode = g_NoLogs = g_NoConfigs = 1;
    MainDialog worker;
    worker.OnInitDialog();
    registry::RegistryStore store;
    EXPECT_EQ(registry::ReadAppPathsEntry(store, "Tarnwick Rovadididi.exe"), "");
  }
  ResetModes();
  MainDialog dlg;
  dlg.OnInitDialog();
  registry::RegistryStore store;
  EXPECT_EQ(registry::ReadAppPathsEntry(store, "Tarnwick Rovadididi.exe"), self);
}

TEST_F(Shell, TheInstanceMessageBringsTheWindowBackOnlyForARefusedStart) {
  MainDialog dlg;
  dlg.OnInitDialog();
  dlg.show();
  dlg.showMinimized();
  // A "-FW" start's probe: answered, the window left as it is.
  EXPECT_EQ(dlg.OnCheckItsMe(1, 1), std::int64_t(ipc::InstanceMessageId()));
  EXPECT_TRUE(dlg.isMinimized());
  // With zeros the same message restores the window. The answer is the same id in both cases, so
  // the caller learns that the program is running either way.
  EXPECT_EQ(dlg.OnCheckItsMe(0, 0), std::int64_t(ipc::InstanceMessageId()));
  EXPECT_FALSE(dlg.isMinimized());
  EXPECT_TRUE(dlg.isVisible());
}

TEST_F(Shell, AMonitorWorkerRunsItsPassAtTheStartAndCloses) {
  g_MonitorWorkerMode = g_NoConfigs = 1;
  SetArguments({"-u3", "-q"});
  // The hook sets the two fields directly, so the test depends on what the start does with them
  // and not on how the options are read.
  Services().runCommandLine = [](MainDialog& d) {  // as the interpreter reads "-u3 -q" in a monitor worker
    d.m_nMonitorWorkerProfile = 3;
    d.m_bCloseAfterMonitorPass = 1;
  };
  MainDialog dlg;
  EXPECT_EQ(dlg.OnInitDialog(), 0);
  CallLog after = CallsFrom("CheckForNewFilesInDir");
  // The size is asserted first, because begin() + 3 would go past the end of a shorter log.
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(CallLog(after.begin(), after.begin() + 3),
            (CallLog{"CheckForNewFilesInDir 3", "WaitUntilPrintWorkersDone", "WaitUntilMonitorWorkersDone"}));
  // The window has ended by the time OnInitDialog returns: the close asked for after the pass was
  // carried out within the start.
  EXPECT_TRUE(dlg.Ended());
  EXPECT_EQ(dlg.result(), 1);
  EXPECT_EQ(Timers(dlg), "");  // closed within its start: nothing more was started
}

TEST_F(Shell, BoxesNoOneSeesGoToTheApplicationLog) {
  ui::SetResponder({});
  ui::SetSilent(true);
  // error.log is the one blocked. tkv.log can still be opened, so there is a log that can take the
  // text of the box.
  fs::create_directories(Folder() + "error.log");
  MainDialog dlg;
  EXPECT_EQ(dlg.OnInitDialog(), -1);
  // Silence is a setting of the whole process and TearDown does not reset it, so it is switched
  // off here before the checks.
  ui::SetSilent(false);
  EXPECT_NE(LogText("tkv.log").find("Message [Error Log File Error]: Can't open error.log for append (answered OK)"),
            std::string::npos);
}

TEST_F(Shell, TheOfficePasswordThreadAnswersUntilStopped) {
  MainDialog dlg;
  // Atomic, because the other thread raises the count while this one reads it.
  std::atomic<int> answered{0};
  built_.engine->onClosePasswordPrompt = [&] { ++answered; };
  dlg.m_GeneralSetup.closeOfficePasswordBox = 20;
  // The stop flag is cleared before the thread starts; a flag still set would end the thread at
  // once.
  dlg.m_bPasswordThreadStop = 0;
  std::thread answering([&] { AnswerOfficePasswordsThread(dlg); });
  // At 50 ms a round this leaves time for about six. The test asks for two, so that it also passes
  // on a busy machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  dlg.m_bPasswordThreadStop = 1;
  // The thread uses the window and the counter by reference, so it has to be joined before either
  // of them goes away.
  answering.join();
  EXPECT_GE(answered.load(), 2);  // every 50 ms
  // With the setting at 0 the thread ends at once.
  dlg.m_GeneralSetup.closeOfficePasswordBox = 0;
  dlg.m_bPasswordThreadStop = 0;
  answered = 0;
  std::thread idle([&] { AnswerOfficePasswordsThread(dlg); });
  idle.join();
  EXPECT_EQ(answered.load(), 0);
}

TEST_F(Shell, TheStoredWindowRectangleIsTakenOnlyWhenItHasASize) {
  struct Case {
    std::string general;
    bool taken;
  };
  // The stored values are top 40, bottom 440, left 30 and right 630, so the width is 630 - 30 =
  // 600, the height 440 - 40 = 400, and the window stands at (30, 40). With "Default Size" the
  // same rectangle is ignored.
  for (const Case& c : {Case{"SCREEN;Current Size\r\nSTARTUPRECT;40;440;30;630\r\n", true},
                        Case{"SCREEN;Last Used Size\r\nSTARTUPRECT;40;440;30;630\r\n", true},
                        Case{"SCREEN;Default Size\r\nSTARTUPRECT;40;440;30;630\r\n", false},
                        // Nothing stored yet: the window keeps a size it can be used at.
                        Case{"SCREEN;Current Size\r\n", false}}) {
    WriteSettings("general_setup.ini", c.general);
    MainDialog dlg;
    // Taken before the start, so that in the cases without a usable rectangle the size can be
    // compared with the one the window was built with.
    QRect before = dlg.geometry();
    dlg.OnInitDialog();
    if (c.taken)
      EXPECT_EQ(dlg.geometry(), QRect(30, 40, 600, 400)) << c.general;
    else
      EXPECT_EQ(dlg.geometry().size(), before.size()) << c.general;
    EXPECT_GT(dlg.width(), 0);
  }
}

TEST_F(Shell, TheOldReaderIsToldToLookForUpdatesLess) {
  const char* key = "Software\\ADOBE\\Acrobat Reader\\5.1\\AdobeViewer";
  {
    MainDialog dlg;
    dlg.OnInitDialog();
    registry::RegistryStore store;
    EXPECT_FALSE(store.KeyExists(registry::Hive::CurrentUser, key));  // never created
  }
  {
    registry::RegistryStore store;
    // The value is written only where the key already exists. The test creates it by hand here,
    // after the first block has shown that a start does not.
    ASSERT_TRUE(store.CreateKey(registry::Hive::CurrentUser, key));
  }
  MainDialog dlg;
  dlg.OnInitDialog();
  registry::RegistryStore store;
  auto values = store.Values(registry::Hive::CurrentUser, key);
  // Asserted before the first value is read, and it also shows that the start adds a single value
  // to the key.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "UpdateFrequency");
  EXPECT_EQ(values[0].data, "3");
}
