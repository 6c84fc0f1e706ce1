// The update reminder, the "Update" dialog and the first-start question, on
// the real window (offscreen), the registry store of the test and an updater
// library that records its calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>

#include "printengine/methods/acrobat_path.h"
#include "core/argument_table.h"
#include "app/shell/main_dialog.h"
#include "app/shell/settings_set_window.h"
#include "app/shell/start_prompts.h"
#include "platform/registry/registry_key.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "helpers/updater/update_manifest.h"
#include "platform/desktop/desktop.h"
#include "platform/registry/registry_store.h"
#include "settings/misc_settings.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/run_program.h"

using namespace tkr;

namespace {

// Each test gets a real MainDialog over isolated settings and a zeroed set of process-wide mode
// flags. The window is built after the message responder and the recording services are in place,
// and TearDown destroys it before taking them away, so it does not outlive what it was built on.
class UpdateCheck : public test::IsolatedTest {
 protected:
  void SetUp() override {
    // These flags are globals that outlive a test. The reminder returns false while one of the
    // tested flags is set, so a leftover 1 would make a later test see "not due" for the wrong
    // reason; TearDown zeroes them again.
    g_PrintWorkerMode = g_MonitorWorkerMode = g_ServiceMode = g_ConfigOnlyMode = g_NoConfigs = 0;
    g_ArgCount = 0;
    g_SettingsPath = env().Settings();
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    test::InstallRecordingServices(log, built);
    window = std::make_unique<MainDialog>();
    calls = env().Path("updater-calls");
    // The recording library reads this variable on each call of Update. Without it the library
    // returns 0 and writes nothing, and Calls() would stay at 0.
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
    // The first-start test installs a hook that captures its fixture. Clearing it here keeps a
    // later test from calling into a fixture that is already destroyed.
    SettingsSetHooksInUse().appPath = {};
    unsetenv("TKR_TEST_UPDATER_LOG");
  }
  // An empty result can mean a missing key or a value stored as empty. A test that has to tell
  // whether the key exists opens it itself, as the first-start test does with its probe.
  static std::string Value(const char* name) {
    RegistryKey key;
    std::string v;
    if (key.Open(ProductRegistryKey())) key.ReadString(name, v);
    return v;
  }
  // Creates the key when it is missing, so a first call also changes the "no key at all" state.
  // The ASSERT leaves this helper only; the calling test goes on.
  static void SetValue(const char* name, const std::string& v) {
    RegistryKey key;
    ASSERT_TRUE(key.Create(ProductRegistryKey()));
    key.WriteString(name, v);
  }
  // Counts calls by the "--" line that closes each record in the updater's log. Two calls write
  // two records of eight argument lines and one end line, 18 lines in all, and give 2.
  int Calls() {
    std::error_code e;
    // The log comes into being with the first recorded call, so a missing file means none has been
    // made. The error_code form keeps exists from throwing.
    if (!std::filesystem::exists(calls, e)) return 0;
    const std::string text = test::ReadFile(calls);
    int n = 0;
    for (std::size_t at = text.find("--\n"); at != std::string::npos; at = text.find("--\n", at + 1)) ++n;
    return n;
  }

  test::CallLog log;
  test::RecordingSubsystems built;
  // Held by pointer because a plain member would be constructed before SetUp runs, and so before
  // the services are installed.
  std::unique_ptr<MainDialog> window;
  std::string calls;
};

// The steps share one log and one stored interval, so their order matters: the count is 0 after
// the first start, 1 after the second and through the whole table, and 2 after the typed interval.
TEST_F(UpdateCheck, TheReminderCallsTheUpdaterOnlyWhenDue) {
  UpdaterModule updater(TKR_TEST_UPDATER);
  ASSERT_TRUE(updater.Usable());
  // Never stored: the first start stores the default and calls nothing.
  EXPECT_FALSE(CheckUpdateReminder(*window, updater, 0));
  EXPECT_EQ(Value("AdvCheckUpdate"), "14 Days");
  EXPECT_EQ(Calls(), 0);
  // The next start calls it, with the program's names and the start-up flag.
  EXPECT_TRUE(CheckUpdateReminder(*window, updater, 0));
  // The whole log is compared, which also fixes the argument order: six strings, then the asked
  // argument as 0, then the constant 1, then the end of the record.
  EXPECT_EQ(test::ReadFile(calls),
            "Tarnwick Rovadididi\n9.07\nTarnwickRovadididi\nhttps://www.morrowfen.com/rovadididi/\n"
            "https://www.morrowfen.com/download/\nhttps://www.morrowfen.com/upgrade/\n0\n1\n--\n");

  // set brings about one blocking condition and reset takes it away, so a row tests its condition
  // alone.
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
  // The count stays at the 1 left by the call before the loop. reset has to run before the next
  // row, or the old condition would hide whether the new one blocks anything.
  for (const Case& c : cases) {
    c.set();
    EXPECT_FALSE(CheckUpdateReminder(*window, updater, 0)) << c.what;
    c.reset();
    EXPECT_EQ(Calls(), 1) << c.what;
  }
  // An interval the user typed counts as any other.
  SetValue("AdvCheckUpdate", "every full moon");
  // Being due here also shows that the resets in the table worked: a condition left behind would
  // give false.
  EXPECT_TRUE(CheckUpdateReminder(*window, updater, 1));
  EXPECT_EQ(Calls(), 2);
  // Without the library the reminder is still due, and nothing is called.
  UpdaterModule missing(env().Path("no/Updater.so"));
  EXPECT_FALSE(missing.Usable());
  EXPECT_TRUE(CheckUpdateReminder(*window, missing, 0));
  EXPECT_EQ(Calls(), 2);
}

// The rows run in order on one stored value. The first stores "Never" over "30 days", the
// cancelled second has to leave that "Never" although "7 days" was chosen, and the third replaces
// it with "14 days".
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
    // The answer is queued before the command runs, because Run does not return while the dialog
    // is open. The handler finds the controls by their numbers, which serve as object names.
    answers.Then([&](QDialog& d) {
      auto* combo = d.findChild<QComboBox*>("1203");
      shown = combo->currentText().toStdString();
      combo->setCurrentText(c.chosen);
      d.findChild<QPushButton*>(c.button)->click();
    });
    window->m_Commands.Run(33065);
    // "&Check NOW!" runs the updater installed beside the program, which
    // says that no update source is set.
    const std::vector<std::string> seen = std::string(c.button) == "1202"
                                              ? std::vector<std::string>{"Update", "Tarnwick Rovadididi - Update"}
                                              : std::vector<std::string>{"Update"};
    EXPECT_EQ(answers.Seen(), seen) << c.button;
    EXPECT_EQ(Value("AdvCheckUpdate"), c.stored) << c.button;
  }
}

// Uses conditions that stop the reminder (files on the command line, monitoring, "Never") to show
// that they do not stop a check the user asks for. A "noupdates" file and an unusable library
// still do, each with a message.
TEST_F(UpdateCheck, CheckNowRunsTheUpdaterWhateverTheStartWouldWeighAndSaysWhenItCannot) {
  UpdaterModule updater(TKR_TEST_UPDATER);
  ASSERT_TRUE(updater.Usable());
  std::vector<std::string> said;
  // Keeps the messages in order, so said[0] belongs to the "noupdates" file and said[1] to the
  // missing library.
  ui::SetResponder([&](const ui::MessageRequest& r) {
    said.push_back(r.text);
    return ui::Answer::Ok;
  });
  // A program started with files, monitoring, an interval of "Never": the
  // user asked, so the updater runs, told that the user asked.
  g_ArgCount = 2;
  window->m_MonitorSetup.monitor = 1;
  SetValue("AdvCheckUpdate", "Never");
  EXPECT_TRUE(CheckUpdateNow(updater));
  EXPECT_EQ(Calls(), 1);
  // The record ends with asked as 1, where the reminder's record at start-up has 0 in that place.
  EXPECT_NE(test::ReadFile(calls).find("\n1\n1\n--\n"), std::string::npos) << test::ReadFile(calls);
  EXPECT_TRUE(said.empty());
  // Where it cannot run, the user is told why.
  test::WriteFile(env().Path("noupdates"), "");
  EXPECT_FALSE(CheckUpdateNow(updater));
  // The file has to go before the library is tested, or it could be the reason for the second
  // refusal as well.
  std::filesystem::remove(env().Path("noupdates"));
  UpdaterModule missing(env().Path("no/Updater.so"));
  EXPECT_FALSE(CheckUpdateNow(missing));
  EXPECT_EQ(Calls(), 1);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("\"noupdates\""), std::string::npos) << said[0];
  EXPECT_NE(said[1].find("No update check is possible"), std::string::npos) << said[1];
}

// Follows the AdvFirstTimeMigrate marker through its states. It becomes "ok" once the question was
// asked or found needless; without the key and in service mode nothing is written, so the question
// can still come at a later start.
TEST_F(UpdateCheck, TheFirstStartQuestionComesOnceAndOnlyWhereItMay) {
  auto proInstalled = [this] {
    // Stands in for the lookup of installed programs: only "Tarnwick.exe" is answered with a path.
    // The test puts no program there, since the answer alone decides.
    SettingsSetHooksInUse().appPath = [this](const std::string& entry) {
      return entry == "Tarnwick.exe" ? env().Path("TarnwickPro/Tarnwick") : std::string();
    };
  };
  // No key at all: no question, nothing written.
  proInstalled();
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  RegistryKey probe;
  // Has to be checked before the first SetValue, which creates the key.
  EXPECT_FALSE(probe.Open(ProductRegistryKey()));
  // The key without the marker and the other edition installed: asked once.
  SetValue("AdvCheckUpdate", "30 days");
  g_ServiceMode = 1;
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  EXPECT_EQ(Value("AdvFirstTimeMigrate"), "");
  g_ServiceMode = 0;
  EXPECT_TRUE(AskFirstTimeMigration(*window));
  EXPECT_EQ(Value("AdvFirstTimeMigrate"), "ok");
  // The same call as two lines above, now false: the "ok" just written is what stops a second
  // question.
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  // Monitoring at start: the marker is set without asking.
  SetValue("AdvFirstTimeMigrate", "");
  window->m_MonitorSetup.monitor = 1;
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  // The empty string stored beforehand counts as no marker, so this "ok" was written by the call
  // under test.
  EXPECT_EQ(Value("AdvFirstTimeMigrate"), "ok");
  window->m_MonitorSetup.monitor = 0;
  // Without the other edition the marker is set and nothing asked.
  SetValue("AdvFirstTimeMigrate", "");
  SettingsSetHooksInUse().appPath = [](const std::string&) { return std::string(); };
  EXPECT_FALSE(AskFirstTimeMigration(*window));
  EXPECT_EQ(Value("AdvFirstTimeMigrate"), "ok");
}

TEST(ScreenDpi, IsNinetySixWithoutADesktopToAsk) {
  desktop::Desktop none(":65000");
  // Makes sure that no display answered under that number; with a real one the 96 would not show
  // the fallback.
  ASSERT_FALSE(none.HasDisplay());
  EXPECT_EQ(GetScreenDpi(none), 96);
}

class AcrobatRegistration : public test::IsolatedTest {};

// The registry is filled step by step: no entry, an Acrobat key without a value, the same key with
// a path, then a reader beside it. The result tells whether an entry was found, not whether its
// path is filled.
TEST_F(AcrobatRegistration, TheReaderComesFromItsAppPathsEntry) {
  using registry::Hive;
  const std::string reader = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\AcroRd32.exe";
  const std::string acrobat = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Acrobat.exe";
  registry::RegistryStore store;
  ASSERT_TRUE(store.Ok());
  // A recognizable start value, so that a write to path in the failing case would show.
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

// ---------------------------------------------------------------- the updater library

TEST(UpdateManifest, VersionsCompareAsNumbersAndManifestsNeedAVersion) {
  struct Order {
    const char *a, *b;
    int sign;
  };
  // The parts compare as numbers: "10.0" is above "9.99" although it sorts lower as text, and
  // "9.7" equals "9.07". A missing part counts as 0, so "9.07" equals "9.07.0" and is below
  // "9.07.1".
  for (const Order& o : {Order{"9.08", "9.07", 1}, Order{"9.07", "9.07", 0}, Order{"9.07", "9.08", -1},
                         Order{"9.10", "9.08", 1}, Order{"10.0", "9.99", 1}, Order{"9.7", "9.07", 0},
                         Order{"9.07.1", "9.07", 1}, Order{"9.07", "9.07.0", 0}}) {
    const int got = updater::CompareVersions(o.a, o.b);
    // Reduces the result to its sign, since only the sign matters: 5 gives 1 - 0 = 1 and -3 gives
    // 0 - 1 = -1.
    EXPECT_EQ((got > 0) - (got < 0), o.sign) << o.a << " vs " << o.b;
  }
  updater::Manifest m;
  std::string error;
  // One text covers the tolerated forms: a "#" line, an empty line, CRLF ends, blanks around "=",
  // and names in any mix of capitals.
  ASSERT_TRUE(updater::ParseManifest("# newest\r\n\r\nVersion = 9.08\r\nDOWNLOAD=https://x.example/d\r\n", m, error));
  EXPECT_EQ(m.version, "9.08");
  EXPECT_EQ(m.downloadPage, "https://x.example/d");
  // A version that is absent, empty or not a number is refused with the same error, and so is a
  // web page that arrives in place of a manifest.
  for (const char* bad : {"", "download=https://x.example/d\n", "version=\n", "version=beta\n", "<html>9.08</html>"}) {
    EXPECT_FALSE(updater::ParseManifest(bad, m, error)) << bad;
    EXPECT_EQ(error, "The update manifest names no version");
  }
}

// The real Updater.so beside the program, called through the program's own
// bridge, reading its manifest address from the registry.
class UpdaterLibrary : public test::IsolatedTest {
 protected:
  void SetUp() override {
    RegistryKey key;
    ASSERT_TRUE(key.Create(ProductRegistryKey()));
  }
  static void SetSource(const std::string& source) {
    RegistryKey key;
    ASSERT_TRUE(key.Create(ProductRegistryKey()));
    key.WriteString(updater::kUpdateSourceValue, source);
  }
  // The tests below expect 1 when a newer version is announced, 0 when there is nothing newer or
  // no source, and -1 when the check fails.
  struct Shown {
    int result = 0;
    std::vector<std::string> texts;
  };
  // Calls Update and takes every message it shows.
  static Shown Call(const UpdaterModule& module, int asked) {
    Shown shown;
    test::ModalAnswers answers;
    // Three answers are queued although the tests expect one message at most. A surplus message is
    // then closed and lands in texts, where the comparison reports it.
    for (int i = 0; i < 3; ++i)
      answers.Then([&shown](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        shown.texts.push_back(box ? box->text().toStdString() : "not a message box");
        d.done(0);
      });
    shown.result = module.Update(asked);
    return shown;
  }
  void WriteManifest(const std::string& folder, const std::string& version) {
    test::WriteFile(folder + "/manifest.txt", "version=" + version + "\ndownload=https://downloads.example/tr/\n");
  }
};

TEST_F(UpdaterLibrary, IsInstalledBesideTheProgramAndLoadsThere) {
  // canonical resolves links and relative parts, so two spellings of one file compare equal. It
  // throws when the file is missing, which fails the test too.
  EXPECT_EQ(std::filesystem::canonical(UpdaterModule::DefaultPath()), std::filesystem::canonical(TKR_UPDATER));
  UpdaterModule module(UpdaterModule::DefaultPath());
  EXPECT_TRUE(module.Usable()) << module.LoadError();
}

TEST_F(UpdaterLibrary, AnnouncesANewerVersionFromAnHttpsManifest) {
  test::TestCa ca(env().Path("ca"));
  ASSERT_TRUE(ca.Ready());
  test::HttpTestServer https(env().Path("https"), ca);
  ASSERT_TRUE(https.Ready());
  // Makes the program trust the test's own authority for the rest of the test; the HTTPS source is
  // accepted only because of it.
  test::CaTrust trust(ca.CaFile());
  UpdaterModule module(TKR_UPDATER);
  ASSERT_TRUE(module.Usable()) << module.LoadError();
  SetSource(https.Url("/manifest.txt"));

  WriteManifest(https.Docs(), "9.08");
  for (int asked : {0, 1}) {
    const Shown s = Call(module, asked);
    EXPECT_EQ(s.result, 1) << asked;
    EXPECT_EQ(s.texts, std::vector<std::string>{"Tarnwick Rovadididi 9.08 is available; this is version 9.07.\n\n"
                                                "Download it from:\nhttps://downloads.example/tr/"})
        << asked;
  }
  // The current version: quiet at start-up, told when asked.
  WriteManifest(https.Docs(), "9.07");
  Shown s = Call(module, 0);
  EXPECT_EQ(s.result, 0);
  EXPECT_TRUE(s.texts.empty());
  s = Call(module, 1);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.texts, std::vector<std::string>{"Tarnwick Rovadididi 9.07 is the latest version."});
  // A local file serves as well; no source at all checks nothing.
  WriteManifest(env().Path("local"), "9.08");
  SetSource(env().Path("local/manifest.txt"));
  EXPECT_EQ(Call(module, 0).result, 1);
  SetSource("");
  s = Call(module, 0);
  EXPECT_EQ(s.result, 0);
  EXPECT_TRUE(s.texts.empty());
}

TEST_F(UpdaterLibrary, RefusesPlainHttpOtherSchemesAndUntrustedServers) {
  test::TestCa ca(env().Path("ca"));
  ASSERT_TRUE(ca.Ready());
  test::CaTrust trust(ca.CaFile());
  // A certificate for 127.0.0.1 that signed itself: no CA the program trusts.
  const std::string self = env().Path("self");
  std::filesystem::create_directories(self);
  ASSERT_EQ(test::RunProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", self + "/key.pem", "-out",
                              self + "/cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1"})
                .exitCode,
            0);
  test::HttpTestServer selfSigned(env().Path("self-https"), self + "/cert.pem", self + "/key.pem");
  test::HttpTestServer plain(env().Path("http"));
  ASSERT_TRUE(selfSigned.Ready() && plain.Ready());
  // Both servers offer a newer version. A check that got through would announce 9.08, which the
  // last line of the loop looks for.
  WriteManifest(selfSigned.Docs(), "9.08");
  WriteManifest(plain.Docs(), "9.08");
  UpdaterModule module(TKR_UPDATER);
  ASSERT_TRUE(module.Usable()) << module.LoadError();

  struct Case {
    std::string source, says;
  };
  // The bare "manifest.txt" is refused as a source, while the absolute path of a missing file is
  // accepted as local and fails only on opening.
  const Case cases[] = {
      {plain.Url("/manifest.txt"), "only https:// addresses and local files are read"},
      {"ftp://127.0.0.1/manifest.txt", "only https:// addresses and local files are read"},
      {"manifest.txt", "only https:// addresses and local files are read"},
      {selfSigned.Url("/manifest.txt"), "certificate"},
      {env().Path("missing.txt"), "cannot be opened"},
  };
  for (const Case& c : cases) {
    SetSource(c.source);
    Shown s = Call(module, 0);  // at start-up a failure is quiet
    EXPECT_EQ(s.result, -1) << c.source;
    EXPECT_TRUE(s.texts.empty()) << c.source;
    s = Call(module, 1);
    EXPECT_EQ(s.result, -1) << c.source;
    ASSERT_EQ(s.texts.size(), 1u) << c.source;
    // rfind with position 0 tests for a prefix: it gives 0 only when the message starts with this
    // text.
    EXPECT_EQ(s.texts[0].rfind("The update check failed.\n\n", 0), 0u) << s.texts[0];
    EXPECT_NE(s.texts[0].find(c.says), std::string::npos) << s.texts[0];
    EXPECT_EQ(s.texts[0].find("9.08"), std::string::npos) << s.texts[0];
  }
}

}  // namespace
