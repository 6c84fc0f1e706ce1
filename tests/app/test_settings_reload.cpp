// The settings reload of a running window and its scheduler tick, with the
// subsystems that are not built in stood in for by recorders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/argument_table.h"
#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/timer_dispatch.h"
#include "settings/settings_folder.h"
#include "core/support_trace.h"
#include "core/mode_flags.h"
#include "monitor/profiles/schedule_table.h"
#include "platform/ui/message_box.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;
using tkr::test::CallLog;

namespace {

class Reload : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ResetModes();
    FreeArgumentTable();
    test::InstallRecordingServices(calls_, built_);
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages_.push_back("[" + r.caption + "] " + r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override {
    test::UninstallServices();
    ui::SetResponder({});
    SetSupportTrace({});
    FreeArgumentTable();
    ResetModes();
    g_SettingsPath.clear();
  }
  static void ResetModes() {
    g_ServiceMode = g_ConfigOnlyMode = g_ConfigOnlyServiceRunning = 0;
    g_PrintWorkerMode = g_MonitorWorkerMode = g_NoLogs = g_NoMoveLog = g_NoConfigs = 0;
    g_NetworkLogging = g_RegistryFileHandover = 0;
  }
  std::string Folder() { return env().Root() + "/config/TarnwickRovadididi/"; }
  void WriteSettings(const std::string& name, const std::string& text) { test::WriteFile(Folder() + name, text); }
  std::string Text(const std::string& name) { return test::ReadFile(Folder() + name); }
  int Count(const std::string& call) { return static_cast<int>(std::count(calls_.begin(), calls_.end(), call)); }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  static bool Running(MainDialog& d, unsigned id, int period) {
    return d.Timers().TimerRunning(id) && d.Timers().TimerPeriod(id) == period;
  }
  // What the monitor settings file gives the window each time it is read.
  void MonitorSettings(MainDialog& d, int monitor, int seconds, int scheduler) {
    built_.monitor->onLoadSetupIni = [&d, monitor, seconds, scheduler] {
      d.m_MonitorSetup.monitor = monitor;
      d.m_MonitorSetup.monitorSecs = seconds;
      d.m_MonitorSetup.scheduler = scheduler;
    };
  }

  CallLog calls_;
  test::RecordingSubsystems built_;
  std::vector<std::string> messages_;
};

}  // namespace

TEST_F(Reload, AMarkerFoundWhileBusyIsTakenByTheNextTickOfEither) {
  g_ServiceMode = 1;
  WriteSettings("general_setup.ini", "CLEARPRINTLOG\r\nNOSPLASH\r\nDEFAULTPRINTER\r\n");
  WriteSettings("DefaultPrinter.prs", "kept");
  MainDialog dlg;
  MonitorSettings(dlg, 1, 2, 1);
  dlg.OnInitDialog();
  WriteSettings("print.log", "a line of the last run\r\n");
  const int loads = Count("LoadSetupIni");

  WriteSettings("reload", "");
  dlg.Timers().OnTimer(timer_id::kReloadMarker);
  // Monitoring and the scheduler are on: the reload waits.
  EXPECT_TRUE(dlg.Timers().State().reloadPending);
  EXPECT_FALSE(dlg.Timers().TimerRunning(timer_id::kReloadMarker));
  EXPECT_FALSE(fs::exists(Folder() + "reload"));
  EXPECT_EQ(Count("LoadSetupIni"), loads);

  dlg.Timers().OnTimer(timer_id::kMonitorTick);
  EXPECT_FALSE(dlg.Timers().State().reloadPending);
  EXPECT_EQ(Count("LoadSetupIni"), loads + 1);
  EXPECT_EQ(Text("print.log"), "");  // CLEARPRINTLOG empties it at every reload
  EXPECT_EQ(Text("DefaultPrinter.prs"), "kept");
  EXPECT_TRUE(Running(dlg, timer_id::kMonitorTick, 2000));  // MONITORSECS 2, no lower limit of 4
  EXPECT_TRUE(Running(dlg, timer_id::kScheduler, 20000));
  EXPECT_TRUE(Running(dlg, timer_id::kReloadMarker, 30000));
  EXPECT_TRUE(Has(dlg.m_pStatusLine->text().toStdString(), "Settings have been reloaded at "));

  // A second marker: this time the scheduler's tick takes it.
  WriteSettings("reload", "");
  dlg.Timers().OnTimer(timer_id::kReloadMarker);
  EXPECT_TRUE(dlg.Timers().State().reloadPending);
  dlg.Timers().OnTimer(timer_id::kScheduler);
  EXPECT_EQ(Count("LoadSetupIni"), loads + 2);
  EXPECT_TRUE(Running(dlg, timer_id::kMonitorTick, 2000));
  EXPECT_TRUE(Running(dlg, timer_id::kScheduler, 20000));
  EXPECT_TRUE(messages_.empty());
  dlg.OnButtonClose();
}

TEST_F(Reload, WhenIdleTheMarkerPollReloadsAtOnce) {
  g_ServiceMode = 1;
  MainDialog dlg;
  MonitorSettings(dlg, 0, 3, 0);
  dlg.OnInitDialog();
  dlg.m_MonitorSetup.monitor = 0;  // monitoring stopped by hand
  dlg.KillTimer(timer_id::kMonitorTick);
  WriteSettings("reload", "");
  dlg.Timers().OnTimer(timer_id::kReloadMarker);
  EXPECT_FALSE(dlg.Timers().State().reloadPending);
  EXPECT_TRUE(Has(dlg.m_pStatusLine->text().toStdString(), "Settings have been reloaded at "));
  // Under the service something always runs: with monitoring and the
  // scheduler off in the settings, monitoring is switched on.
  EXPECT_EQ(dlg.m_MonitorSetup.monitor, 1);
  EXPECT_TRUE(Has(Text("tkv.log"), "Service Starting Monitor After Reload"));
  EXPECT_TRUE(Running(dlg, timer_id::kMonitorTick, 3000));
  EXPECT_TRUE(Running(dlg, timer_id::kReloadMarker, 30000));
  dlg.OnButtonClose();
}

TEST_F(Reload, AnUnreadableSettingsFileOrLogLeavesMonitoringRunning) {
  g_ServiceMode = 1;
  MainDialog dlg;
  MonitorSettings(dlg, 1, 5, 0);
  dlg.OnInitDialog();
  const int loads = Count("LoadSetupIni");
  // Folders in their place: they exist and cannot be read as files.
  fs::create_directories(Folder() + "setup.ini");
  fs::remove(Folder() + "error.log");
  fs::create_directories(Folder() + "error.log");
  dlg.KillTimer(timer_id::kMonitorTick);
  dlg.LoopHost().Init2();
  EXPECT_EQ(Count("LoadSetupIni"), loads);  // the monitor record is kept
  EXPECT_EQ(dlg.m_MonitorSetup.monitor, 1);
  EXPECT_TRUE(Running(dlg, timer_id::kMonitorTick, 5000));
  const std::string log = Text("tkv.log");
  EXPECT_TRUE(Has(log, "Reload: can't read " + Folder() + "setup.ini")) << log;
  EXPECT_TRUE(Has(log, "Reload: can't open error.log")) << log;
  EXPECT_TRUE(messages_.empty());  // the service shows no box
  dlg.OnButtonClose();
}

// A reload reads the PDF print settings again: a value gone from the file
// is off, a ".pfs" held in memory only is no longer in force; a file that
// cannot be read keeps the settings as they are and says so.
TEST_F(Reload, ThePdfPrintSettingsAreReadAgain) {
  g_ServiceMode = 1;
  WriteSettings("pdfprintsettings.ini", "DONTUSEINTPRINTINGPDF\r\nPDFFITTOPAPER\r\n");
  MainDialog dlg;
  dlg.OnInitDialog();
  ASSERT_EQ(dlg.m_PdfPrintSettingsInForce.Current().dontUseInternalPrinting, 1);
  const std::string pfs = env().Work() + "/turn.pfs";
  test::WriteFile(pfs, "ENABLEROTATION;1\r\nROTATEALLPAGES;1\r\nROTATEALLPAGESVAL;90\r\n");
  dlg.m_PdfPrintSettingsInForce.LoadIntoSavedSettings(pfs);
  EXPECT_EQ(dlg.m_PdfPrintSettingsInForce.FileInForce(), pfs);

  WriteSettings("pdfprintsettings.ini", "PDFFITTOPAPER\r\n");
  dlg.LoopHost().Init2();
  const PdfPrintSettings& now = dlg.m_PdfPrintSettingsInForce.Current();
  EXPECT_EQ(now.dontUseInternalPrinting, 0);
  EXPECT_EQ(now.fitToPaper, 1);
  EXPECT_EQ(now.enableRotation, 0);
  EXPECT_EQ(dlg.m_PdfPrintSettingsInForce.FileInForce(), "");

  fs::remove(Folder() + "pdfprintsettings.ini");
  fs::create_directories(Folder() + "pdfprintsettings.ini");
  dlg.LoopHost().Init2();
  EXPECT_EQ(dlg.m_PdfPrintSettingsInForce.Current().fitToPaper, 1);
  EXPECT_TRUE(Has(Text("tkv.log"), "Reload: can't read " + Folder() + "pdfprintsettings.ini")) << Text("tkv.log");
  dlg.OnButtonClose();
}

TEST_F(Reload, TheWindowsSchedulerTickRunsADueEntry) {
  // The job file is this user's own, in a folder no one else may write.
  const std::string jobs = env().Work() + "/jobs";
  fs::create_directories(jobs);
  fs::permissions(jobs, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const std::string job = jobs + "/-a \"b\" $(x).job";
  test::WriteFile(job, "\r\r\n\r\r\n\r\r\n\r\r\n");
  fs::permissions(job, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read);
  MainDialog dlg;
  built_.monitor->onLoadSetupIni = [&dlg, job] {
    MonitorSetup& s = dlg.m_MonitorSetup;
    s.scheduler = 1;
    s.scheduleCount = 2;
    s.schedule[monitor::kSchedTime][0] = "05-03-2024 10:30:00";
    s.schedule[monitor::kSchedJobFile][0] = job;
    s.schedule[monitor::kSchedPrinter][0] = "rawq";
    s.schedule[monitor::kSchedTime][1] = "Weekly Monday 09:00";
    s.schedule[monitor::kSchedScanDir][1] = "/in";
  };
  dlg.OnInitDialog();
  EXPECT_TRUE(Running(dlg, timer_id::kScheduler, 20000));
  calls_.clear();
  dlg.Timers().OnTimer(timer_id::kScheduler);
  const CallLog expected = {"SaveSetupIni", "LoadJobFile " + job, "ManualPrint"};
  CallLog seen;
  for (const std::string& c : calls_)
    if (std::find(expected.begin(), expected.end(), c) != expected.end()) seen.push_back(c);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(dlg.m_MonitorSetup.scheduleCount, 1);
  EXPECT_EQ(dlg.m_MonitorSetup.schedule[monitor::kSchedTime][0], "Weekly Monday 09:00");
  EXPECT_TRUE(Running(dlg, timer_id::kScheduler, 20000));
  dlg.OnButtonClose();
}
