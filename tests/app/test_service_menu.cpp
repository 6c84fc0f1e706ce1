// The service menu's commands on a real main window. The programs they start
// are real processes: the real service runner and its scripts (copied into a
// folder of their own, with a systemctl first on PATH that records its calls)
// and small recording stand-ins for the desktop's opener, the viewer client
// and a task manager.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "settings/dialogs/service_dialogs.h"
#include "app/shell/service_menu.h"
#include "app/shell/timer_dispatch.h"
#include "app/shell/window_menus.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;
using namespace tkr;
using namespace tkr::test;

namespace {

// The log services of the window, which also note when the sockets close.
class SocketLogs : public RecordingLogs {
 public:
  // The base class and this class write to the same log, so socket closings and sent log lines end
  // up in one list in the order they happened.
  explicit SocketLogs(CallLog& log) : RecordingLogs(log), log_(log) {}
  void CloseNetworkLogSockets() override { log_.push_back("CloseNetworkLogSockets"); }

 private:
  CallLog& log_;
};

// Overwrites a script that is already there, which lets a test swap the recording systemctl for a
// failing one.
void Executable(const std::string& path, const std::string& body) {
  WriteFile(path, body);
  ::chmod(path.c_str(), 0755);
}

// Gives each test a real window, a program folder with recording scripts and a responder that
// collects messages. Commands act on the window and on process-wide flags, so a test checks three
// places: the window's state, shown_ and calls_ for what happened in this process, and the record
// files for what the started programs did. InstallRunner is called only by tests that need the
// service scripts.
class ServiceMenuTest : public IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    g_multiThreadingDisable = 1;  // the status line without the multi-process prefix
    // Copied into a string at once, because a later setenv may invalidate the pointer getenv
    // returns.
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown_.push_back(r.text);
      return ui::Answer::Ok;
    });
    // Ends in a slash because file names are appended to it directly.
    inst_ = env().Path("inst/");
    fs::create_directories(inst_);
    // Each stand-in records one line: its name and its arguments.
    for (const char* name : {"opener", "TarnwickRovadididiViewer", "taskmanager"})
      Executable(inst_ + name, std::string("#!/bin/sh\necho \"") + name + " $*\" >> " + Record() + "\n");
    window_ = std::make_unique<MainDialog>();
    window_->m_pLogServices = std::make_unique<SocketLogs>(calls_);
  }

  void TearDown() override {
    // The window goes first, while calls_ still exists: its log services refer to calls_, which is
    // declared after window_ and would otherwise be destroyed before it.
    window_.reset();
    ui::SetResponder({});
    setenv("PATH", oldPath_.c_str(), 1);
    // These flags belong to the process, not the window. Starting the service sets
    // g_ConfigOnlyMode and stopping it does not clear it, so without the reset it would leak into
    // the next test.
    g_SettingsPath.clear();
    g_ConfigOnlyMode = 0;
    g_NetworkLogging = 0;
    g_multiThreadingDisable = 0;
  }

  // A menu can be made afresh for each command because what the tests follow lives in the window
  // and the global flags. The first task manager candidate does not exist, so the command has to
  // move on to the second.
  ServiceMenu Menu() {
    return ServiceMenu(*window_, ServiceProgramPaths{inst_, inst_ + "opener",
                                                     {inst_ + "no-such-monitor", inst_ + "taskmanager"}});
  }
  std::string Record() { return env().Path("started"); }
  // The programs run side by side: their lines may come in any order.
  bool Recorded(const std::string& expected) {
    // Started programs write their lines after the command has returned, so this polls. The whole
    // content must match, not just a part: a line too many that is already there keeps it from
    // matching.
    return WaitUntil([&] { return SortedLines(ReadFile(Record())) == SortedLines(expected); });
  }
  // Keeps duplicates, and a final line break adds no empty entry: "b\na\n" becomes a, b.
  static std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // The real service runner and its scripts beside the "program", and a
  // systemctl that records its calls.
  void InstallRunner() {
    // Needs the built runner and scripts under BinaryDir()/bin. copy_file throws when the target
    // already exists, so call this at most once in a test.
    for (const char* file : {"TKVNTService", "TKVServiceStart.sh", "TKVServiceStartLog.sh", "TKVServiceKill.sh"}) {
      fs::copy_file(BinaryDir() + "/bin/" + file, inst_ + file);
      ::chmod((inst_ + file).c_str(), 0755);
    }
    // Replaces any settings file a test wrote earlier. The service name TkvPrint is what appears
    // as TkvPrint.service in the recorded systemctl calls, and REGISTRY is the command line that a
    // start with logging changes.
    WriteFile(inst_ + "TKVNTService.ini",
              "[Settings]\r\nServiceName = \"TkvPrint\"\r\nProcCount = 1\r\n[Process0]\r\nCommandLine = REGISTRY\r\n");
    ::chmod((inst_ + "TKVNTService.ini").c_str(), 0644);
    fs::create_directories(env().Path("bin"));
    Executable(env().Path("bin/systemctl"), "#!/bin/sh\necho \"$*\" >> " + Systemctl() + "\n");
    // Child processes inherit this PATH, so the scripts find the recording systemctl before a real
    // one, while the usual tools stay reachable behind it.
    setenv("PATH", (env().Path("bin") + ":/usr/bin:/bin").c_str(), 1);
  }
  std::string Systemctl() { return env().Path("systemctl-calls"); }
  std::string Ini() { return ReadFile(inst_ + "TKVNTService.ini"); }

  // Locks the service settings behind the answer "Green".
  void LockServiceSettings() {
    // Changes the window's own lock object, so the lock holds for each menu made on this window
    // afterwards. Only the service flag is set.
    PasswordProtect& lock = WindowLock(*window_);
    lock.m_Lock.question = "Colour?";
    lock.m_Lock.SetAnswer("Green");
    lock.m_Lock.SetFlag(kLockService, true);
  }

  std::unique_ptr<MainDialog> window_;
  CallLog calls_;
  std::vector<std::string> shown_;
  std::string inst_;
  std::string oldPath_;
};

// Ends the dialog with result 0, which is QDialog::Rejected.
ModalAnswers::Answer Cancel() {
  return [](QDialog& d) { d.done(0); };
}

// The text is captured by value because the returned function runs later, when the prompt is up.
// The cast to a reference throws if some other dialog is showing, so a wrong order of dialogs
// cannot pass unnoticed.
ModalAnswers::Answer Answer(const std::string& text) {
  return [text](QDialog& d) {
    auto& prompt = dynamic_cast<PasswordPrompt&>(d);
    prompt.m_editAnswer->setText(QString::fromStdString(text));
    prompt.OnOK();
  };
}

}  // namespace

// Rows 0 and 2 are selected and row 1 is not, so /data/skip must be missing from the opened
// folders. The settings and log cases check the full path handed to the opener.
TEST_F(ServiceMenuTest, TheOpenAndRunCommandsStartTheirProgramByPath) {
  window_->m_pFileList->setColumnCount(2);
  window_->m_pFileList->setRowCount(3);
  window_->m_pFileList->SetItemText(0, 1, "/data/in/a.pdf");
  window_->m_pFileList->SetItemText(1, 1, "/data/skip/b.pdf");
  window_->m_pFileList->SetItemText(2, 1, "/data/out/c d.pdf");
  window_->m_pFileList->selectRow(0);
  // Select without Clear adds row 2 to the selection and keeps row 0.
  window_->m_pFileList->selectionModel()->select(window_->m_pFileList->model()->index(2, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The expected text follows the script's echo of its name, a space and its arguments. A program
  // started without arguments therefore records a trailing space, as in "taskmanager \n".
  struct Case {
    const char* name;
    std::function<void(ServiceMenu&)> run;
    std::string started;
  } cases[] = {
      {"edit the service settings", [](ServiceMenu& m) { m.OnEditServiceIni(); },
       "opener " + inst_ + "TKVNTService.ini\n"},
      {"view the service log", [](ServiceMenu& m) { m.OnViewServiceLog(); },
       "opener " + inst_ + "TKVNTService.log\n"},
      {"open the settings folder", [](ServiceMenu& m) { m.OnOpenSettingsFolder(); },
       "opener " + env().Settings() + "\n"},
      {"open the folders of the selected rows", [](ServiceMenu& m) { m.OnOpenContainingFolder(); },
       "opener /data/in\nopener /data/out\n"},
      {"run the viewer client", [](ServiceMenu& m) { m.OnRunViewerClient(); }, "TarnwickRovadididiViewer \n"},
      {"the first task manager present", [](ServiceMenu& m) { m.OnShowTaskManager(); }, "taskmanager \n"},
  };
  for (const Case& c : cases) {
    // Starts each case with no record, so lines from the case before cannot count. Removing a file
    // that does not exist is no error.
    fs::remove(Record());
    ServiceMenu menu = Menu();
    c.run(menu);
    EXPECT_TRUE(Recorded(c.started)) << c.name << ": " << ReadFile(Record());
  }
  EXPECT_EQ(window_->m_nTotalItems, 3);
  // The streamed shown_[0] is evaluated only when the check fails, and then there is an element to
  // read.
  EXPECT_TRUE(shown_.empty()) << shown_[0];
}

// The three commands run in turn and each reports once, so the index in shown_ is the command's
// position. The viewer and the script are named by path, while the task manager has a general
// message because several candidates were tried.
TEST_F(ServiceMenuTest, AMissingProgramIsReported) {
  fs::remove(inst_ + "TarnwickRovadididiViewer");
  fs::remove(inst_ + "taskmanager");
  ServiceMenu menu = Menu();
  menu.OnRunViewerClient();
  menu.OnShowTaskManager();
  menu.OnStopService();  // the scripts are not installed either
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_NE(shown_[0].find(inst_ + "TarnwickRovadididiViewer"), std::string::npos) << shown_[0];
  EXPECT_EQ(shown_[1], LoadString(str::kNoTaskManager));
  EXPECT_NE(shown_[2].find(inst_ + "TKVServiceKill.sh"), std::string::npos) << shown_[2];
}

// Runs start, start with logging and stop on one window, each step building on the state the last
// one left. The systemctl record is never cleared, so it grows from one line to three, and each
// comparison also confirms the earlier calls were not repeated.
TEST_F(ServiceMenuTest, StartAndStopRunTheScriptsThatCallSystemctl) {
  InstallRunner();
  window_->m_GeneralSetup.LoadGeneralSetup();
  window_->m_MonitorSetup.monitor = 1;
  // Makes monitoring look active, with its flag and timer 2 both on, so the start has something to
  // switch off.
  window_->SetTimer(2, 4000);
  g_NetworkLogging = 1;

  // Start: this process lets go of network logging and monitoring, and
  // only configures from now on.
  Menu().OnStartService();
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(Systemctl()) == "start TkvPrint.service\n"; })) << ReadFile(Systemctl());
  EXPECT_EQ(g_NetworkLogging, 0);
  // Starting only closes the sockets; unlike stopping, it sends no log line first.
  EXPECT_EQ(calls_, CallLog{"CloseNetworkLogSockets"});
  EXPECT_EQ(window_->m_MonitorSetup.monitor, 0);
  EXPECT_FALSE(window_->Timers().TimerRunning(2));
  EXPECT_EQ(shown_, std::vector<std::string>{LoadString(str::kMonitorStoppedForService)});
  EXPECT_EQ(g_ConfigOnlyMode, 1);
  EXPECT_EQ(window_->m_pStatusLine->text().toStdString(), LoadString(str::kRunningConfigOnly));
  EXPECT_NE(Ini().find("CommandLine = REGISTRY\r\n"), std::string::npos);

  // Start with network logging: the port typed is kept, the service's
  // program gets the logging command line.
  {
    // The answers have to be in place before the command, which does not return until its dialog
    // has closed. The block ends their life before the next step.
    ModalAnswers answers;
    answers.Then([](QDialog& d) {
      auto& dialog = dynamic_cast<ServiceLoggingDialog&>(d);
      EXPECT_EQ(dialog.m_editPort->value(), 2000);
      dialog.m_editPort->setValue(2345);
      dialog.OnOK();
    });
    Menu().OnStartServiceWithLogging();
  }
  // Two identical lines are needed: the first start already left one, so finding just one would
  // prove nothing about this start.
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(Systemctl()) == "start TkvPrint.service\nstart TkvPrint.service\n"; }))
      << ReadFile(Systemctl());
  // The line end is part of the search, here and in the plain start above, so REGISTRY and
  // REGISTRYLOG cannot be mistaken for each other.
  EXPECT_NE(Ini().find("CommandLine = REGISTRYLOG\r\n"), std::string::npos) << Ini();
  // Checked in memory and then in general_setup.ini, so the port is also there for a later run.
  EXPECT_EQ(window_->m_GeneralSetup.socketPort, 2345);
  EXPECT_NE(ReadFile(env().Settings() + "general_setup.ini").find("2345"), std::string::npos);
  EXPECT_EQ(shown_.size(), 1u) << "the monitor was already stopped";

  // Stop: the viewers hear it first.
  g_NetworkLogging = 1;
  // Drops the socket closing recorded by the first start, so the list below holds only what
  // stopping did.
  calls_.clear();
  Menu().OnStopService();
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFile(Systemctl()) == "start TkvPrint.service\nstart TkvPrint.service\nstop TkvPrint.service\n";
  })) << ReadFile(Systemctl());
  // The order counts: a line sent after the sockets are closed would reach no viewer.
  EXPECT_EQ(calls_, (CallLog{"SendNetworkLogLine Stopping service", "CloseNetworkLogSockets"}));
  EXPECT_EQ(g_NetworkLogging, 0);
  EXPECT_EQ(g_ConfigOnlyMode, 1) << "configuration-only mode ends with the process only";
}

// The start must learn the script's outcome before it touches monitoring or the configuration-only
// flag. The first half uses a script that runs and fails while the monitor is on, the second a
// script that is absent while the monitor is off.
TEST_F(ServiceMenuTest, AFailedStartIsShownAndLeavesMonitoringAsItWas) {
  InstallRunner();
  // systemctl fails the start (the unit is missing, say).
  Executable(env().Path("bin/systemctl"), "#!/bin/sh\necho \"$*\" >> " + Systemctl() + "\nexit 5\n");
  window_->m_MonitorSetup.monitor = 1;
  window_->SetTimer(2, 4000);
  Menu().OnStartService();
  // No polling is needed here: the message reports the script's exit status, so the script has
  // ended by the time the command returns.
  EXPECT_EQ(ReadFile(Systemctl()), "start TkvPrint.service\n");
  ASSERT_EQ(shown_.size(), 1u);
  // The 5 is the exit code of the systemctl written above, carried through the start script into
  // the message.
  EXPECT_NE(shown_[0].find("The service was not started: the start script " + inst_ + "TKVServiceStart.sh failed (it "
                           "ended with status 5)"),
            std::string::npos)
      << shown_[0];
  EXPECT_EQ(window_->m_MonitorSetup.monitor, 1);
  EXPECT_TRUE(window_->Timers().TimerRunning(2));
  // The period is compared as well, since a timer restarted with another interval would still
  // count as running.
  EXPECT_EQ(window_->Timers().TimerPeriod(2), 4000);
  EXPECT_EQ(g_ConfigOnlyMode, 0);

  // A missing script likewise; with the monitor off it stays off.
  fs::remove(inst_ + "TKVServiceStart.sh");
  // Switched off by hand, so that a failed start which simply turned the timer on again would be
  // caught.
  window_->KillTimer(2);
  window_->m_MonitorSetup.monitor = 0;
  Menu().OnStartService();
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_NE(shown_[1].find("failed (the script does not exist)"), std::string::npos) << shown_[1];
  EXPECT_FALSE(window_->Timers().TimerRunning(2));
  EXPECT_EQ(g_ConfigOnlyMode, 0);
}

// The port is set to 2100 beforehand so that a cancelled dialog has a known value to leave alone.
// No systemctl record may exist afterwards, because the command ends at the dialog.
TEST_F(ServiceMenuTest, CancellingThePortStartsNothing) {
  InstallRunner();
  window_->m_GeneralSetup.socketPort = 2100;
  ModalAnswers answers;
  answers.Then(Cancel());
  Menu().OnStartServiceWithLogging();
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"NT Service Logging"});
  EXPECT_EQ(window_->m_GeneralSetup.socketPort, 2100);
  EXPECT_EQ(g_ConfigOnlyMode, 0);
  EXPECT_FALSE(fs::exists(Systemctl()));
}

TEST_F(ServiceMenuTest, TheLockGuardsTheCommandsThatEditTheServiceSettings) {
  // The user name svc is a marker: seeing it in the dialog later proves the setup opened on this
  // very file.
  WriteFile(inst_ + "TKVNTService.ini", "[Settings]\r\nAccountUsername = \"svc\"\r\n");
  LockServiceSettings();
  {  // Cancelled at the prompt: no setup dialog, no editor.
    // One Cancel is queued for each command. Unexpected() staying at 0 shows that no further
    // dialog followed a cancelled prompt.
    ModalAnswers answers;
    answers.Then(Cancel());
    answers.Then(Cancel());
    Menu().OnServiceSetup();
    Menu().OnEditServiceIni();
    EXPECT_EQ(answers.Seen(), (std::vector<std::string>{"Password required!", "Password required!"}));
    EXPECT_EQ(answers.Unexpected(), 0);
    // The editor would be a separate process that records a little later, so the check waits long
    // enough for a wrongly started one to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(Record())) << "the editor started behind the lock";
  }
  {  // A wrong answer, then the right one: the setup dialog opens on the file.
    ModalAnswers answers;
    // A wrong answer does not end the command but brings the prompt back, hence two prompts before
    // the setup dialog. The accepted "green" differs from the stored "Green" only in case.
    answers.Then(Answer("Red"));
    answers.Then(Answer("green"));
    answers.Then([](QDialog& d) {
      EXPECT_EQ(dynamic_cast<ServiceSetup&>(d).m_editUser->text(), "svc");
      d.done(0);
    });
    Menu().OnServiceSetup();
    EXPECT_EQ(answers.Seen(),
              (std::vector<std::string>{"Password required!", "Password required!", "NT Service Setup"}));
  }
  {  // Right away for the editor too.
    ModalAnswers answers;
    answers.Then(Answer("GREEN"));
    Menu().OnEditServiceIni();
    EXPECT_TRUE(Recorded("opener " + inst_ + "TKVNTService.ini\n"));
  }
  {  // Starting and stopping the service and the other commands do not ask.
    InstallRunner();
    // No answers are queued, so a password prompt would turn up in Seen(), which must stay empty.
    ModalAnswers answers;
    Menu().OnStartService();
    Menu().OnViewServiceLog();
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(Systemctl()) == "start TkvPrint.service\n"; }));
    EXPECT_TRUE(answers.Seen().empty());
  }
}

// Only the service flag gets locked here, yet the command that changes the locks themselves asks
// for the password. Otherwise a user could lift the lock without knowing the answer.
TEST_F(ServiceMenuTest, ThePasswordCommandAsksWhenAnythingIsLocked) {
  {  // Nothing locked: straight to the dialog.
    ModalAnswers answers;
    answers.Then(Cancel());
    Menu().OnPasswordProtect();
    EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Password Protect Settings"});
  }
  // The lock stays on the window for both blocks that follow.
  LockServiceSettings();
  {  // Locked: the prompt first; Cancel ends the command.
    ModalAnswers answers;
    answers.Then(Cancel());
    Menu().OnPasswordProtect();
    EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Password required!"});
  }
  {
    ModalAnswers answers;
    answers.Then(Answer("Green"));
    answers.Then(Cancel());
    Menu().OnPasswordProtect();
    EXPECT_EQ(answers.Seen(), (std::vector<std::string>{"Password required!", "Password Protect Settings"}));
  }
}

// Calls the same command three times: refused without a profile, then on, then off. Flag, timers
// and status line are checked together after each call because they have to change together.
TEST_F(ServiceMenuTest, TheMonitorSwitchTurnsMonitoringOnAndOff) {
  MonitorSetup& monitor = window_->m_MonitorSetup;
  monitor.monitorSecs = 7;

  // lastProfile is the index of the last profile, so -1 means there are none and 0 means there is
  // one.
  monitor.lastProfile = -1;
  Menu().OnToggleMonitor();
  EXPECT_EQ(monitor.monitor, 0);
  EXPECT_FALSE(window_->Timers().TimerRunning(2));
  EXPECT_EQ(window_->m_pStatusLine->text().toStdString(), LoadString(str::kNoMonitorsSetup));

  monitor.lastProfile = 0;
  Menu().OnToggleMonitor();
  EXPECT_EQ(monitor.monitor, 1);
  EXPECT_TRUE(window_->Timers().TimerRunning(2));
  // Timer periods are in milliseconds: monitorSecs of 7 gives 7 * 1000 = 7000.
  EXPECT_EQ(window_->Timers().TimerPeriod(2), 7000);
  EXPECT_TRUE(window_->Timers().TimerRunning(100)) << "the countdown did not start";
  EXPECT_EQ(window_->m_pStatusLine->text().toStdString(), "Monitor Started");

  Menu().OnToggleMonitor();
  EXPECT_EQ(monitor.monitor, 0);
  EXPECT_FALSE(window_->Timers().TimerRunning(2));
  // The countdown has to stop along with the monitor timer, or it would go on counting towards a
  // check that never comes.
  EXPECT_FALSE(window_->Timers().TimerRunning(100));
  EXPECT_EQ(window_->m_pStatusLine->text().toStdString(), "Monitor Stopped");
}

// The other tests call ServiceMenu directly; this one checks that a user can get to the commands
// from the window. It gathers the visible entries of the menu bar and the list's pop-up, then
// triggers one to show that entries are connected and not merely listed.
TEST_F(ServiceMenuTest, TheWindowsMenusReachTheCommands) {
  auto* layout = qobject_cast<QBoxLayout*>(window_->layout());
  ASSERT_NE(layout, nullptr);
  auto* bar = qobject_cast<QMenuBar*>(layout->menuBar());
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> texts;
  QAction* password = nullptr;
  // A std::function, because the lambda has to call itself for submenus. Hidden entries are
  // skipped together with whatever is below them, and a submenu's own title is not collected, only
  // the entries that run something.
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (!a->isVisible()) continue;
      if (a->menu()) {
        walk(a->menu());
        continue;
      }
      texts.push_back(a->text().toStdString());
      if (a->text() == "Password Protect Settings...") password = a;
    }
  };
  // Each entry of the bar is expected to have a menu, since walk uses the pointer without checking
  // it.
  for (QAction* top : bar->actions()) walk(top->menu());
  walk(ListPopupMenu(*window_));  // the list's pop-up menu
  for (const char* expected :
       {"Setup...", "Edit NT Service Setup Directly", "Start NT Service", "Start NT Service with advanced network logging",
        "Stop NT Service", "View NT Service Log", "Run Tarnwick Rovadididi Viewer Client Application (network logging)",
        "Show Task Manager", "Open folder containing settings files", "Open containing &folder",
        "Password Protect Settings..."})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  // Stops the test here if the entry was not found, because the pointer is used below.
  ASSERT_NE(password, nullptr);
  ModalAnswers answers;
  answers.Then(Cancel());
  // Goes through the action's own connection, and the dialog title seen shows which command it
  // reached. Nothing is locked in this test, so no prompt comes first.
  password->trigger();
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Password Protect Settings"});
}
