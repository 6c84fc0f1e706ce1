// The update reminder, the "Update" dialog and the first-start question, on
// the real window (offscreen), the registry store of the test and an updater
// library that records its calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QPushButton>
#include <filesystem>

#include "app/shell/acrobat_path.h"
#include "app/shell/argument_table.h"
#include "app/shell/main_dialog.h"
#include "app/shell/settings_set_commands.h"
#include "app/shell/startup_checks.h"
#include "app/shell/update_check.h"
#include "app/support/registry_key.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "platform/registry/registry_store.h"
#include "settings/misc_settings.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

using namespace tkr;

namespace {

class UpdateCheck : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = g_MonitorWorkerMode = g_ServiceMode = g_ConfigOnlyMode = g_NoConfigs = 0;
    g_ArgCount = 0;
    g_SettingsPath = env().Settings();
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    test::InstallRecordingServices(log, built);
    window = std::make_unique<MainDialog>();
    calls = env().Path("updater-calls");
    setenv("TKR_TEST_UPDATER_LOG", calls.c_str(), 1);
    ::chdir(env().Path("").c_str());
  }
  void TearDown() override {
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_SettingsPath.clear();
    g_PrintWorkerMode = g_MonitorWorkerMode = g_ServiceMode = g_ConfigOnlyMode = g_NoConfigs = 0;
    g_ArgCount = 0;
    SettingsSetHooksInUse().appPath = {};
    unsetenv("TKR_TEST_UPDATER_LOG");
  }
  static std::string Value(const char* name) {
    RegistryKey key;
    std::string v;
    if (key.Open(ProductRegistryKey())) key.ReadString(name, v);
    return v;
  }
  static void SetValue(const char* name, const std::string& v) {
    RegistryKey key;
    ASSERT_TRUE(key.Create(ProductRegistryKey()));
    key.WriteString(name, v);
  }
  int Calls() {
    std::error_code e;
    if (!std::filesystem::exists(calls, e)) return 0;
    const std::string text = test::ReadFile(calls);
    int n = 0;
    for (std::size_t at = text.find("--\n"); at != std::string::npos; at = text.find("--\n", at + 1)) ++n;
    return n;
  }

  test::CallLog log;
  test::RecordingSubsystems built;
  std::unique_ptr<MainDialog> window;
  std::string calls;
};

TEST_F(UpdateCheck, TheReminderCallsTheUpdaterOnlyWhenDue) {
  UpdaterModule updater(TKR_TEST_UPDATER);
  ASSERT_TRUE(updater.Usable());
  // Never stored: the first start stores the default and calls nothing.
  EXPECT_FALSE(CheckUpdateReminder(*window, updater, 0));
  EXPECT_EQ(Value("AdvCheckUpdate"), "14 Days");
  EXPECT_EQ(Calls(), 0);
  // The next start calls it, with the program's names and the start-up flag.
  EXPECT_TRUE(CheckUpdateReminder(*window, updater, 0));
  EXPECT_EQ(test::ReadFile(calls),
            "Tarnwick Rovadididi\n9.07\nTarnwickRovadididi\nhttps://www.morrowfen.com/rovadididi/\n"
            "https://www.morrowfen.com/download/\nhttps://www.morrowfen.com/upgrade/\n0\n1\n--\n");

  struct Case {
    const char* what;
    std::function<void()> set, reset;
  };
  const Case cases[] = {
      {"print worker", [] { g_PrintWorkerMode = 1; }, [] { g_PrintWorkerMode = 0; }},
      {"service", [] { g_ServiceMode = 1; }, [] { g_ServiceMode = 0; }},
      {"configuration only", [] { g_ConfigOnlyMode = 1; }, [] { g_ConfigOnlyMode = 0; }},
      {"no settings writes", [] { g_NoConfigs = 1; }, [] { g_NoConfigs = 0; }},
      {"files on the command line", [] { g_ArgCount = 1; }, [] { g_ArgCount = 0; }},
      {"monitoring", [this] { window->m_MonitorSetup.monitor = 1; }, [this] { window->m_MonitorSetup.monitor = 0; }},
      {"scheduler", [this] { window->m_bSchedulerActive = 1; }, [this] { window->m_bSchedulerActive = 0; }},
      {"branded without updates",
       [this] {
         window->m_pBranding->present = 1;
         window->m_pBranding->update = 0;
       },
       [this] { window->m_pBranding->present = 0; }},
      {"noupdates file", [this] { test::WriteFile(env().Path("noupdates"), ""); },
       [this] { std::filesystem::remove(env().Path("noupdates")); }},
      {"interval Never", [] { SetValue("AdvCheckUpdate", "Never"); }, [] { SetValue("AdvCheckUpdate", "30 days"); }},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_FALSE(CheckUpdateReminder(*window, updater, 0)) << c.what;
    c.reset();
    EXPECT_EQ(Calls(), 1) << c.what;
  }
  // An interval the user typed counts as any other.
  SetValue("AdvCheckUpdate", "every full moon");
  EXPECT_TRUE(CheckUpdateReminder(*window, updater, 1));
  EXPECT_EQ(Calls(), 2);
  // Without the library the reminder is still due, and nothing is called.
  UpdaterModule missing(env().Path("no/Updater.so"));
  EXPECT_FALSE(missing.Usable());
  EXPECT_TRUE(CheckUpdateReminder(*window, missing, 0));
  EXPECT_EQ(Calls(), 2);
}

TEST_F(UpdateCheck, TheDialogStoresTheIntervalBeforeACheckAndCancelStoresNothing) {
  SetValue("AdvCheckUpdate", "30 days");
  struct Case {
    const char* button;
    const char* chosen;
    const char* stored;
  };
  const Case cases[] = {{"1022", "Never", "Never"}, {"2", "7 days", "Never"}, {"1202", "14 days", "14 days"}};
  for (const Case& c : cases) {
    test::ModalAnswers answers;
    std::string shown;
    answers.Then([&](QDialog& d) {
      auto* combo = d.findChild<QComboBox*>("1203");
      shown = combo->currentText().toStdString();
      combo->setCurrentText(c.chosen);
      d.findChild<QPushButton*>(c.button)->click();
    });
    window->m_Commands.Run(33065);
    EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Update"}) << c.button;
    EXPECT_EQ(Value("AdvCheckUpdate"), c.stored) << c.button;
  }
}

TEST_F(UpdateCheck, TheFirstStartQuestionComesOnceAndOnlyWhereItMay) {
  auto proInstalled = [this] {
    SettingsSetHooksInUse().appPath = [this](const std::string& entry) {
      return entry == "Tarnwick.exe" ? env().Path("TarnwickPro/Tarnwick") : std::string();
    };
  };
  // No key at all: no question, nothing written.
  proInstalled();
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  RegistryKey probe;
  EXPECT_FALSE(probe.Open(ProductRegistryKey()));
  // The key without the marker and the other edition installed: asked once.
  SetValue("AdvCheckUpdate", "30 days");
  g_ServiceMode = 1;
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  EXPECT_EQ(Value("AdvFirstTimeMigrate"), "");
  g_ServiceMode = 0;
  EXPECT_TRUE(AskFirstTimeMigration(*window));
  EXPECT_EQ(Value("AdvFirstTimeMigrate"), "ok");
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  // Monitoring at start: the marker is set without asking.
  SetValue("AdvFirstTimeMigrate", "");
  window->m_MonitorSetup.monitor = 1;
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  EXPECT_EQ(Value("AdvFirstTimeMigrate"), "ok");
  window->m_MonitorSetup.monitor = 0;
  // Without the other edition the marker is set and nothing asked.
  SetValue("AdvFirstTimeMigrate", "");
  SettingsSetHooksInUse().appPath = [](const std::string&) { return std::string(); };
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  EXPECT_EQ(Value("AdvFirstTimeMigrate"), "ok");
}

class AcrobatRegistration : public test::IsolatedTest {};

TEST_F(AcrobatRegistration, TheReaderComesFromItsAppPathsEntry) {
  using registry::Hive;
  const std::string reader = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\AcroRd32.exe";
  const std::string acrobat = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Acrobat.exe";
  registry::RegistryStore store;
  ASSERT_TRUE(store.Ok());
  std::string path = "before";
  EXPECT_FALSE(GetAcrobatPath(store, path));  // neither registered: unchanged
  EXPECT_EQ(path, "before");
  ASSERT_TRUE(store.CreateKey(Hive::LocalMachine, acrobat));
  EXPECT_TRUE(GetAcrobatPath(store, path));  // registered without a value
  EXPECT_EQ(path, "");
  ASSERT_TRUE(store.SetValue(Hive::LocalMachine, acrobat, "", "/opt/acrobat/acrobat"));
  EXPECT_TRUE(GetAcrobatPath(store, path));
  EXPECT_EQ(path, "/opt/acrobat/acrobat");
  ASSERT_TRUE(store.CreateKey(Hive::LocalMachine, reader));
  ASSERT_TRUE(store.SetValue(Hive::LocalMachine, reader, "", "/opt/reader/acroread"));
  EXPECT_TRUE(GetAcrobatPath(store, path));  // the reader comes first
  EXPECT_EQ(path, "/opt/reader/acroread");
}

}  // namespace
