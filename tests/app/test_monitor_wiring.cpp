// Folder monitoring joined to the window: a setup.ini of one monitored folder
// is read through the window's monitor services, and the window's monitor
// tick runs the pass, whose scan, triggers and printer step reach the print
// engine and a private CUPS queue.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/monitor_tick.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/service_menu.h"
#include "app/shell/services.h"
#include "app/shell/timer_dispatch.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "monitor/monitor_services.h"
#include "monitor/profiles/monitor_setup_file.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_pump.h"
#include "printengine/print_engine_services.h"
#include "printers/main_printer_services.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

using namespace tkr;
using monitor::ProfileKey;
namespace fs = std::filesystem;

namespace {

const std::string kDocument = "%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (m) show showpage\n";

class MonitorWiring : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    g_ServiceMode = 0;
    g_bStop = false;
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return ui::Answer::Ok;
    });
    g_SettingsPath = env().Settings();
    watched = env().Work() + "/in";
    printed = env().Work() + "/printed";
    fs::create_directories(watched);
    fs::create_directories(printed);
  }
  void TearDown() override {
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
  }

  // setup.ini with one monitored folder, written by the program's own writer.
  void WriteSetupIni(const std::string& printer, const std::string& triggerParams = {}) {
    MonitorSetup setup;
    setup.settingsFile = SetupIni();
    monitor::MonitorSetupFile file(setup);
    file.AllocMonitorProfiles();
    ASSERT_GE(file.LoadSetupIni(), -2);  // no file yet: nothing to lose
    setup.monitor = 1;
    setup.monitorSecs = 30;
    setup.lastProfile = 0;
    monitor::MonitorProfiles& p = file.Profiles();
    for (int k = 0; k < monitor::kProfileKeyCount; ++k)
      p.Set(0, static_cast<ProfileKey>(k), monitor::ProfileKeyInitial(static_cast<ProfileKey>(k)));
    p.Set(0, ProfileKey::MONITORPATH, watched);
    p.Set(0, ProfileKey::MONFILETYPE, ".ps");
    p.Set(0, ProfileKey::PRINTER, printer);
    p.Set(0, ProfileKey::MONMOVETODIR, printed);
    p.Set(0, ProfileKey::MONTRANSFERDELAY, "0");
    if (!triggerParams.empty()) p.Set(0, ProfileKey::MONTRIGGERPARAMS, triggerParams);
    ASSERT_EQ(file.SaveSetupIni(), 0) << file.LastError();
  }
  std::string SetupIni() { return setupIni_.empty() ? env().Work() + "/setup.ini" : setupIni_; }

  // The program's own subsystems, the window, and its monitored folders read
  // as the start reads them.
  void OpenWindow() {
    test::UninstallServices();
    Services().printers = [](MainDialog& d) -> std::unique_ptr<PrinterServices> {
      return std::make_unique<printers::MainPrinterServices>(d.m_PrinterSettings);
    };
    InstallFileListServices();
    InstallPrintEngineServices();
    InstallMonitorServices();
    window = std::make_unique<MainDialog>();
    MainDialog& d = *window;
    d.m_GeneralSetup.multiThreadingDisabled = 1;
    d.m_GeneralSetup.rovadididiThreadsMon = 1;
    d.m_pFileList->setColumnCount(col::kColumnCount);
    ASSERT_NE(d.m_pMonitorServices, nullptr);
    d.m_MonitorSetup.settingsFile = SetupIni();
    d.m_pMonitorServices->AllocMonitorProfiles();
    ASSERT_EQ(d.m_pMonitorServices->LoadSetupIni(), 1);
    ASSERT_EQ(d.m_pMonitorServices->CountEnabledProfiles(), 1);
  }
  // One tick of timer 2, as the main loop dispatches it.
  void Tick() { window->Timers().OnTimer(2); }
  std::string In(const std::string& name) { return watched + "/" + name; }
  std::string Out(const std::string& name) { return printed + "/" + name; }

  std::unique_ptr<MainDialog> window;
  std::vector<std::string> messages;
  std::string watched, printed;
  std::string setupIni_;
};

TEST_F(MonitorWiring, ADroppedFileIsPrintedOnTheNextTickAndMovedAndNotTakenAgain) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  WriteSetupIni("rawq");
  OpenWindow();

  test::WriteFile(In("drop.ps"), kDocument);
  test::WriteFile(In("notes.txt"), "not a monitored type\n");
  Tick();

  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_EQ(cups.Listener().Jobs(), std::vector<std::string>{kDocument});
  EXPECT_FALSE(fs::exists(In("drop.ps")));
  EXPECT_EQ(test::ReadFile(Out("drop.ps")), kDocument);
  EXPECT_TRUE(fs::exists(In("notes.txt")));
  // The pass started the tick again for the next interval.
  EXPECT_TRUE(window->Timers().TimerRunning(2));

  // The next tick finds nothing new: the file went to print once.
  Tick();
  EXPECT_FALSE(cups.Listener().WaitForJobs(2, std::chrono::seconds(2)));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// A file is taken only beside its ".TRG" file, and the trigger is used up by
// the file going to print, not by the file being seen.
TEST_F(MonitorWiring, APerFileTriggerIsConsumedOnlyWhenItsFilePrints) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  WriteSetupIni("rawq", "0|print |0|0|copy |0|1");
  OpenWindow();

  test::WriteFile(In("released.ps"), kDocument);
  test::WriteFile(In("released.ps.TRG"), "");
  test::WriteFile(In("waiting.ps"), kDocument);
  Tick();

  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_TRUE(fs::exists(Out("released.ps")));
  EXPECT_FALSE(fs::exists(In("released.ps.TRG")));
  EXPECT_TRUE(fs::exists(In("waiting.ps")));

  // Its trigger arrives later: the file prints at the next tick.
  test::WriteFile(In("waiting.ps.TRG"), "");
  Tick();
  ASSERT_TRUE(cups.Listener().WaitForJobs(2));
  EXPECT_TRUE(fs::exists(Out("waiting.ps")));
  EXPECT_FALSE(fs::exists(In("waiting.ps.TRG")));
}

// The profile's printer is not installed: nothing prints, and the file and
// its trigger stay for a later pass.
TEST_F(MonitorWiring, AMissingPrinterLeavesTheFileAndItsTriggerInPlace) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  WriteSetupIni("no-such-printer", "0|print |0|0|copy |0|1");
  OpenWindow();

  test::WriteFile(In("held.ps"), kDocument);
  test::WriteFile(In("held.ps.TRG"), "");
  Tick();

  EXPECT_FALSE(cups.Listener().WaitForJobs(1, std::chrono::seconds(2)));
  EXPECT_EQ(test::ReadFile(In("held.ps")), kDocument);
  EXPECT_TRUE(fs::exists(In("held.ps.TRG")));
  EXPECT_FALSE(fs::exists(Out("held.ps")));
  EXPECT_EQ(window->m_pFileList->GetItemCount(), 0);
  EXPECT_EQ(spooler::SystemSpooler().GetDefaultDestination(), "rawq");
}

// With monitor workers allowed, the tick hands the folder to a copy of the
// program started as the profile's monitor worker; the worker reads the same
// setup.ini, prints the file once and moves it, and its slot is free again.
TEST_F(MonitorWiring, AMonitorWorkerProcessPrintsTheFolderOnce) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
  // The worker finds its settings in the settings folder of the user.
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  g_SettingsPath = settings;
  setupIni_ = settings + "setup.ini";
  WriteSetupIni("rawq");
  OpenWindow();
  MainDialog& d = *window;
  d.m_GeneralSetup.multiThreadingDisabled = 0;
  d.m_GeneralSetup.rovadididiThreadsMon = 2;

  auto workersRunning = [&d] {
    d.m_pPrintEngineServices->RefreshMonitorWorkers();
    return d.m_pPrintEngineServices->MonitorWaitForAllThreadsToFinish();
  };
  auto waitForWorkers = [&] {
    for (int i = 0; i < 1200 && workersRunning() > 0; ++i) {
      ui::PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return workersRunning() == 0;
  };

  test::WriteFile(In("worker.ps"), kDocument);
  Tick();
  EXPECT_NE(d.MonitorTickOfWindow()->tick.LastWorkerCommandLine().find("-u0"), std::string::npos);
  ASSERT_TRUE(waitForWorkers());
  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_EQ(test::ReadFile(Out("worker.ps")), kDocument);
  EXPECT_FALSE(fs::exists(In("worker.ps")));

  // A second worker finds nothing left to print.
  Tick();
  ASSERT_TRUE(waitForWorkers());
  EXPECT_FALSE(cups.Listener().WaitForJobs(2, std::chrono::seconds(2)));
  EXPECT_EQ(cups.Listener().Jobs().size(), 1u);
}

// The join as the rest of the window sees it: the print run reads the
// profile's settings, and the close saves the profiles it loaded.
TEST_F(MonitorWiring, TheWindowReadsProfileValuesAndSavesTheSettingsItLoaded) {
  WriteSetupIni("rawq");
  OpenWindow();
  MainDialog& d = *window;
  const auto& value = d.LoopHost().hooks.monitorProfileValue;
  ASSERT_TRUE(value);
  EXPECT_EQ(value(0, "MONITORPATH"), watched);
  EXPECT_EQ(value(0, "PRINTER"), "rawq");
  EXPECT_EQ(value(0, "NO_SUCH_KEY"), "");
  EXPECT_EQ(value(7, "MONITORPATH"), "");
  // A file put back on the list for the profile gets the profile's columns.
  InsertColumns columns = d.LoopHost().MonitorProfileColumns(0);
  EXPECT_EQ(columns.moveTo, printed);
  EXPECT_EQ(columns.fromDirectory, watched);
  EXPECT_EQ(columns.printerUsed, "rawq");

  // The Service menu's monitor switch restarts the joined tick.
  ServiceMenu menu(d);
  d.m_MonitorSetup.monitor = 1;
  menu.OnToggleMonitor();
  EXPECT_FALSE(d.Timers().TimerRunning(2));
  menu.OnToggleMonitor();
  EXPECT_TRUE(d.Timers().TimerRunning(2));
  EXPECT_EQ(d.Timers().TimerPeriod(2), 30000);

  const std::string before = test::ReadFile(SetupIni());
  d.m_pMonitorServices->SaveSetupIni();
  EXPECT_EQ(test::ReadFile(SetupIni()), before);
}

// A window whose monitor services are someone else's (a test's) keeps the
// tick as it was: nothing of this program's monitor is joined to it.
TEST_F(MonitorWiring, ForeignMonitorServicesAreNotJoined) {
  test::CallLog log;
  test::RecordingSubsystems built;
  test::InstallRecordingServices(log, built);
  InstallMonitorServices();  // installed first by the test: kept
  MainDialog d;
  EXPECT_EQ(WindowMonitorScripts(d), nullptr);
  EXPECT_FALSE(d.LoopHost().hooks.monitorProfileValue);
}

}  // namespace
