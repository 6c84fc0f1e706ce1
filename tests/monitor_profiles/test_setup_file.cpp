// The monitor settings file read and written: byte-exact round trips, the
// older file forms, hostile input, protected passwords, saves that never
// replace a file that was not read, and saves that survive a kill.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <unistd.h>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "tests/support/isolated_env.h"
#include "platform/core/atomic_file.h"
#include "platform/process/process.h"
#include "setup_states.h"
#include "tests/support/wait_until.h"

using namespace tkr;
using namespace tkr::monitor;
using tkr::test::ReadFile;
using tkr::test::WriteFile;

namespace {

std::string Fixture(const std::string& name) { return test::SourceDir() + "/tests/monitor_profiles/data/" + name; }

class SetupFileTest : public test::IsolatedTest {
 public:
  SetupFileTest() : file_(setup_, [this](const std::string& line) { trace_ += line; }) {
    g_SettingsPath = env().Settings();
    path_ = env().Settings() + "setup.ini";
    file_.AllocMonitorProfiles();
  }
  ~SetupFileTest() override { g_NoConfigs = 0; }

  int LoadText(const std::string& text) {
    WriteFile(path_, text);
    return file_.LoadSetupIni();
  }
  const std::string& Value(int profile, ProfileKey key) { return file_.Profiles().Get(profile, key); }

  MonitorSetup setup_;
  std::string trace_;
  MonitorSetupFile file_;
  std::string path_;
};

TEST_F(SetupFileTest, GoldenFileRoundTripsByteForByte) {
  const std::string golden = ReadFile(Fixture("setup_golden.ini"));
  WriteFile(path_, golden);
  ASSERT_EQ(file_.LoadSetupIni(), 2);
  EXPECT_EQ(file_.SetupFilePath(), path_);

  EXPECT_EQ(setup_.sound, 0);
  EXPECT_EQ(setup_.monitor, 1);
  EXPECT_EQ(setup_.monitorSecs, 30);
  EXPECT_EQ(setup_.monitorThreads, 6);
  EXPECT_TRUE(setup_.renameOld);
  EXPECT_FALSE(setup_.dirCopyOld);
  EXPECT_EQ(setup_.pdfAssociationCheck, 2);
  EXPECT_EQ(setup_.scheduler, 1);
  EXPECT_EQ(setup_.lastProfile, 1);
  EXPECT_EQ(Value(1, ProfileKey::MONITORPATH), "/srv/in/Ärger & \"quotes\"");
  // Stored as "INT:", used as "INT;".
  EXPECT_EQ(Value(0, ProfileKey::ADDONSETTINGS), "INT;-l1 -x2");
  EXPECT_EQ(Value(0, ProfileKey::MONTRIGGERPARAMS), "1|*.TRG |0|1|go.trg |0|0");
  EXPECT_EQ(file_.CountEnabledProfiles(), 1);
  // The editor holds the last value read for each key.
  EXPECT_EQ(file_.Editor()[static_cast<int>(ProfileKey::MONITORPATH)], Value(1, ProfileKey::MONITORPATH));

  // The written fields carry a blank before each ";": read back, trimmed.
  ASSERT_EQ(setup_.scheduleCount, 2);
  EXPECT_EQ(setup_.schedule[0][0], "08:30");
  EXPECT_EQ(setup_.schedule[9][0], "Move");
  EXPECT_EQ(setup_.schedule[2][1], "");
  EXPECT_EQ(setup_.schedule[3][1], kOptionalJobPath);

  ASSERT_EQ(file_.SaveSetupIni(), 0);
  EXPECT_EQ(ReadFile(path_), golden);

  // A ".mon" copy is the same file under another name.
  setup_.settingsFile = env().Path("copy.mon");
  ASSERT_EQ(file_.SaveSetupIni(), 0);
  EXPECT_EQ(ReadFile(env().Path("copy.mon")), golden);
}

TEST_F(SetupFileTest, OlderFileIsReadAndItsGlobalLinesSpreadIntoEveryProfile) {
  WriteFile(path_, ReadFile(Fixture("setup_old.ini")));
  ASSERT_EQ(file_.LoadSetupIni(), 2);

  EXPECT_EQ(setup_.monitorThreads, 4) << "MONITORTHREADS 0 reads as 4";
  EXPECT_EQ(Value(0, ProfileKey::MONPRINTTHREADS), "8") << "MONPRINTTHREADS 0 reads as 8";
  EXPECT_EQ(Value(0, ProfileKey::MONITORPATH), "c:\\scans\\in");
  EXPECT_EQ(Value(0, ProfileKey::ADDONSETTINGS), "INT;-a1");
  EXPECT_EQ(Value(1, ProfileKey::MONFILETYPE), "");
  EXPECT_EQ(Value(1, ProfileKey::MONITORPATH), "c:\\scans\\two") << "a lower-case key is not a key";
  for (int p = 0; p <= 1; ++p) {
    EXPECT_EQ(Value(p, ProfileKey::MONTRANSFERDELAY), "5") << p;
    EXPECT_EQ(Value(p, ProfileKey::MONCHECK_LOG), "0") << p;
  }
  // Four ";" or fewer: time, job file, printer, move folder, move type.
  ASSERT_EQ(setup_.scheduleCount, 2);
  EXPECT_EQ(setup_.schedule[0][0], "09:15");
  EXPECT_EQ(setup_.schedule[2][0], "HP LaserJet");
  EXPECT_EQ(setup_.schedule[8][0], "c:\\moved");
  EXPECT_EQ(setup_.schedule[3][0], kOptionalJobPath);
  EXPECT_EQ(setup_.schedule[1][1], "c:\\jobs\\b.job");
  EXPECT_EQ(setup_.schedule[8][1], "");
}

// Cases of the reader, each a file and what it must give.
TEST_F(SetupFileTest, ReaderCases) {
  struct Case {
    const char* name;
    std::string text;
    int loaded;
    std::function<void(SetupFileTest&)> check;
  };
  const std::vector<Case> cases = {
      {"no monitored folder", "SOUND;1\r\nMONITOR;1\r\n", 0,
       [](SetupFileTest& t) { EXPECT_EQ(t.setup_.lastProfile, -1); }},
      {"a later profile line ends the migration",
       "TRANSFERDELAY;5\r\nDONT_CHECK_LOG\r\nMONITORPATH;0;/in\r\nMONTRANSFERDELAY;0;2\r\n", 1,
       [](SetupFileTest& t) {
         EXPECT_EQ(t.Value(0, ProfileKey::MONTRANSFERDELAY), "2");
         EXPECT_EQ(t.Value(0, ProfileKey::MONCHECK_LOG), "");
       }},
      {"only DONT_CHECK_LOG: no transfer delay", "MONITORPATH;0;/in\r\nDONT_CHECK_LOG\r\n", 1,
       [](SetupFileTest& t) {
         EXPECT_EQ(t.Value(0, ProfileKey::MONTRANSFERDELAY), "");
         EXPECT_EQ(t.Value(0, ProfileKey::MONCHECK_LOG), "0");
       }},
      {"lines end in \\n alone, text is not a number", "MONITORSECS;abc\nMONITORPATH;0;/in\nPRINTER;0;lp\n", 1,
       [](SetupFileTest& t) {
         EXPECT_EQ(t.setup_.monitorSecs, 0);
         EXPECT_EQ(t.Value(0, ProfileKey::PRINTER), "lp");
       }},
      {"monitor and print worker counts past their tables", "MONITORTHREADS;500\r\nMONPRINTTHREADS;0;900\r\n", 0,
       [](SetupFileTest& t) {
         EXPECT_EQ(t.setup_.monitorThreads, 32);
         EXPECT_EQ(t.Value(0, ProfileKey::MONPRINTTHREADS), "64");
       }},
      {"the last keyed line decides the last profile", "MONITORPATH;3;/c\r\nMONITORPATH;1;/b\r\n", 2,
       [](SetupFileTest& t) { EXPECT_EQ(t.setup_.lastProfile, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    file_.AllocMonitorProfiles();
    EXPECT_EQ(LoadText(c.text), c.loaded);
    c.check(*this);
  }
}

TEST_F(SetupFileTest, ReloadIntoTheSameTablesKeepsWhatTheFileLacks) {
  ASSERT_EQ(LoadText("MONITORPATH;0;/in\r\nMONITORDISABLEALLTIMES;0;1\r\nMONITORSECS;10\r\n"), 1);
  // A disable flag without a value is not taken; the settings start over.
  ASSERT_EQ(LoadText("MONITORPATH;0;/in2\r\nMONITORDISABLEALLTIMES;0;\r\n"), 1);
  EXPECT_EQ(Value(0, ProfileKey::MONITORDISABLEALLTIMES), "1");
  EXPECT_EQ(Value(0, ProfileKey::MONITORPATH), "/in2");
  EXPECT_EQ(setup_.monitorSecs, 60);
}

TEST_F(SetupFileTest, HostileInputLoadsWithoutCrashAndStaysInsideTheTables) {
  std::string text = "MONITORPATH;0;/good\r\nPRINTER;0;lp\r\n";
  text += "MONITORPATH;-1;/negative\r\nPRINTER;10000;/too-far\r\nMONITORPATH;99999999999999999999;/x\r\n";
  text += "PRINTER;0;" + std::string(5000, 'p') + "\r\n";
  for (int i = 0; i < 150; ++i) text += "SCHEDULE;10:" + std::to_string(i) + " ;j ;p ;q ;r ;0 ; ; ; ;Move \r\n";
  std::mt19937 random(20261216);
  for (int i = 0; i < 20000; ++i) text += static_cast<char>(random() & 0xFF);
  text += "\r\nSOUND;7\r\n";

  ASSERT_EQ(LoadText(text), 1);
  EXPECT_EQ(setup_.lastProfile, 0);
  EXPECT_EQ(Value(0, ProfileKey::MONITORPATH), "/good");
  // Cut where a 4096-byte line buffer cuts it: 4094 characters of the line.
  EXPECT_EQ(Value(0, ProfileKey::PRINTER), std::string(4094 - std::string("PRINTER;0;").size(), 'p'));
  EXPECT_EQ(setup_.scheduleCount, kMaxScheduleEntries);
  EXPECT_EQ(setup_.schedule[0][99], "10:99");
  EXPECT_EQ(setup_.sound, 7);
  EXPECT_NE(trace_.find("outside 0..9999"), std::string::npos);
  // What was read is written back whole, without the lines outside the tables.
  ASSERT_EQ(file_.SaveSetupIni(), 0);
  const std::string saved = ReadFile(path_);
  EXPECT_EQ(saved.find("/negative"), std::string::npos);
  EXPECT_EQ(saved.find("/too-far"), std::string::npos);
}

TEST_F(SetupFileTest, PasswordsAreNeverWrittenOrTracedInTheClear) {
  WriteFile(path_, ReadFile(Fixture("setup_old.ini")));
  ASSERT_EQ(file_.LoadSetupIni(), 2);
  EXPECT_EQ(Value(0, ProfileKey::MONITORPOP3PASSWORD), "plainpop");
  EXPECT_EQ(Value(0, ProfileKey::MONITORFTPPASSWORD), "ftp-secret-9");
  ASSERT_EQ(file_.SaveSetupIni(), 0);
  std::string saved = ReadFile(path_);
  EXPECT_EQ(saved.find("plainpop"), std::string::npos);
  EXPECT_EQ(saved.find("ftp-secret-9"), std::string::npos);
  EXPECT_NE(saved.find("MONITORPOP3PASSWORD;0;ENC1:"), std::string::npos);
  EXPECT_NE(saved.find("MONITORPOP3PASSWORD;1;\r\n"), std::string::npos) << "an empty password stays empty";

  // Read back plain; an unchanged password is written back as it was read.
  // (The first reload also fills the profile fields the old file lacked.)
  for (int i = 0; i < 2; ++i) {
    file_.AllocMonitorProfiles();
    ASSERT_EQ(file_.LoadSetupIni(), 2);
    EXPECT_EQ(Value(0, ProfileKey::MONITORFTPPASSWORD), "ftp-secret-9");
    ASSERT_EQ(file_.SaveSetupIni(), 0);
    if (i == 0) saved = ReadFile(path_);
  }
  EXPECT_EQ(ReadFile(path_), saved);
  EXPECT_NE(saved.find("MONPRINTTHREADS;1;8\r\n"), std::string::npos);

  // A changed one is protected anew.
  file_.Profiles().Set(0, ProfileKey::MONITORFTPPASSWORD, "changed-77");
  ASSERT_EQ(file_.SaveSetupIni(), 0);
  saved = ReadFile(path_);
  EXPECT_EQ(saved.find("changed-77"), std::string::npos);
  file_.AllocMonitorProfiles();
  ASSERT_EQ(file_.LoadSetupIni(), 2);
  EXPECT_EQ(Value(0, ProfileKey::MONITORFTPPASSWORD), "changed-77");

  for (const char* secret : {"plainpop", "ftp-secret-9", "changed-77"})
    EXPECT_EQ(trace_.find(secret), std::string::npos) << secret;
  EXPECT_NE(trace_.find("Loaded setup.ini monitor items: 2, scheduler items: 2"), std::string::npos);
}

// A file that is there but could not be read, tables never read, freed
// tables, and settings writes switched off: none of them writes the file.
TEST_F(SetupFileTest, NothingIsSavedOverAFileThatWasNotRead) {
  const std::string golden = ReadFile(Fixture("setup_golden.ini"));
  WriteFile(path_, golden);
  EXPECT_EQ(file_.SaveSetupIni(), -2) << "never read";
  EXPECT_EQ(ReadFile(path_), golden);

  ASSERT_EQ(file_.LoadSetupIni(), 2);
  g_NoConfigs = 1;
  setup_.monitorSecs = 99;
  EXPECT_EQ(file_.SaveSetupIni(), 0) << "writes off";
  EXPECT_EQ(ReadFile(path_), golden);
  g_NoConfigs = 0;

  file_.FreeMonitorProfiles();
  EXPECT_EQ(file_.SaveSetupIni(), -2) << "freed";
  EXPECT_EQ(ReadFile(path_), golden);

  // Not a regular file: it cannot be read, so it is not saved over.
  const std::string fifo = env().Path("setup.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  setup_.settingsFile = fifo;
  file_.AllocMonitorProfiles();
  EXPECT_EQ(file_.LoadSetupIni(), -2);
  EXPECT_EQ(setup_.monitorSecs, 60) << "the defaults stay";
  EXPECT_EQ(file_.SaveSetupIni(), -2);
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A file that does not exist yet is simply made.
  setup_.settingsFile = env().Path("new-setup.ini");
  EXPECT_EQ(file_.LoadSetupIni(), -2);
  EXPECT_EQ(file_.SaveSetupIni(), 0);
  EXPECT_EQ(ReadFile(setup_.settingsFile), "SOUND;1\r\nMONITOR;0\r\nMONITORSECS;60\r\nMONITORTHREADS;4\r\n");
}

// A user edits the file while the program runs (the README tells them
// to): the newer file is kept whether or not the tables changed meanwhile,
// and only a save that would lose something fails. Once read again, both
// are in step and saves go through.
TEST_F(SetupFileTest, AFileChangedOnDiskSinceItWasReadIsNeverSavedOver) {
  const std::string golden = ReadFile(Fixture("setup_golden.ini"));
  WriteFile(path_, golden);
  ASSERT_EQ(file_.LoadSetupIni(), 2);
  std::vector<std::string> appLog;
  file_.SetAppLog([&](const std::string& line) { appLog.push_back(line); });

  const std::string edited = golden + "MONITORPATH;2;/srv/added by hand\r\n";
  WriteFile(path_, edited);
  EXPECT_EQ(file_.SaveSetupIni(), 0) << "nothing of the program's is lost";
  EXPECT_EQ(ReadFile(path_), edited);
  ASSERT_EQ(appLog.size(), 1u);
  EXPECT_NE(appLog[0].find("was changed on disk while the program ran; the newer file is kept"), std::string::npos);

  setup_.monitorSecs = 99;
  EXPECT_EQ(file_.SaveSetupIni(), -2);
  EXPECT_EQ(ReadFile(path_), edited);
  EXPECT_NE(file_.LastError().find("are not saved"), std::string::npos) << file_.LastError();
  ASSERT_EQ(appLog.size(), 2u);

  ASSERT_EQ(file_.LoadSetupIni(), 3);
  setup_.monitorSecs = 99;
  EXPECT_EQ(file_.SaveSetupIni(), 0) << file_.LastError();
  const std::string saved = ReadFile(path_);
  EXPECT_NE(saved.find("MONITORSECS;99\r\n"), std::string::npos);
  EXPECT_NE(saved.find("MONITORPATH;2;/srv/added by hand\r\n"), std::string::npos);
  // Its own save keeps the two in step: the next save goes through too.
  setup_.monitorSecs = 98;
  EXPECT_EQ(file_.SaveSetupIni(), 0) << file_.LastError();
  // A file removed by hand counts as changed as well.
  ASSERT_EQ(::unlink(path_.c_str()), 0);
  EXPECT_EQ(file_.SaveSetupIni(), 0);
  EXPECT_NE(::access(path_.c_str(), F_OK), 0);
  EXPECT_EQ(appLog.size(), 3u);
}

std::string SavedState(const std::string& path, int state) {
  MonitorSetup setup;
  setup.settingsFile = path;
  MonitorSetupFile file(setup);
  file.AllocMonitorProfiles();
  file.LoadSetupIni();
  test::FillSetupState(file, state);
  EXPECT_EQ(file.SaveSetupIni(), 0);
  return ReadFile(path);
}

TEST_F(SetupFileTest, AKillDuringASaveLeavesTheOldFileOrTheNewOne) {
  const std::string states[2] = {SavedState(env().Path("a.ini"), 0), SavedState(env().Path("b.ini"), 1)};
  ASSERT_NE(states[0], states[1]);
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    ::unlink(path_.c_str());
    process::Child saver;
    process::SpawnRequest request;
    request.executable = test::BinaryDir() + "/bin/test_monitor_setup_saver";
    request.argv = {"test_monitor_setup_saver", path_};
    std::string error;
    ASSERT_TRUE(saver.Start(request, &error)) << error;
    // Past its first two saves, then killed at a moment of chance.
    ASSERT_TRUE(test::WaitUntil([&] {
      std::string now;
      return ReadWholeFile(path_, now) && now == states[1];
    }, std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    saver.End(9);
    saver.Wait();
    const std::string left = ReadFile(path_);
    EXPECT_TRUE(left == states[0] || left == states[1]) << "a file of " << left.size() << " bytes";
  }
}

}  // namespace
