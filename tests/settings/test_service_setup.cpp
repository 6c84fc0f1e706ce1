// The service setup edits the service runner's settings file in place: only
// the lines of its five keys change, the password is stored protected, and
// the runner reads back what the setup wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/string_table.h"
#include "platform/secrets/secrets.h"
#include "service/runner/profile.h"
#include "settings/service_setup.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

using tkr::settings::ServiceSetupFile;
using tkr::settings::ServiceSetupFields;
using namespace tkr::test;

namespace {

class ServiceIni : public IsolatedTest {
 protected:
  std::string Ini() { return env().Path("TKVNTService.ini"); }
};

const char* kTwoChildren =
    "[Settings]\r\n"
    "ServiceName = TKVNTService\r\n"
    "ProcCount = 2\r\n"
    "AccountUsername = \r\n"
    "AccountPassword = \r\n"
    "; a comment the setup keeps\r\n"
    "[Process0]\r\n"
    "CommandLine = REGISTRY\r\n"
    "WorkingDir = REGISTRY\r\n"
    "UserInterface = No\r\n"
    "PauseStart = 1000\r\n"
    "[Process1]\r\n"
    "CommandLine = \"/opt/other/prog -x\"\r\n"
    "WorkingDir = \"/opt/other\"\r\n"
    "UserInterface = Yes\r\n";

}  // namespace

TEST_F(ServiceIni, ReadsTheKeyLinesTheLastOneWinning) {
  WriteFile(Ini(), kTwoChildren);
  ServiceSetupFile setup(Ini());
  auto r = setup.Read();
  EXPECT_FALSE(r.tooLong);
  EXPECT_EQ(setup.Lines().size(), 15u);
  EXPECT_EQ(r.fields.accountUsername, "");
  EXPECT_EQ(r.fields.commandLine, "/opt/other/prog -x");  // quotes removed
  EXPECT_EQ(r.fields.workingDir, "/opt/other");
  EXPECT_TRUE(r.fields.showUserInterface);
}

TEST_F(ServiceIni, WritesEveryKeyLineAndKeepsTheRest) {
  WriteFile(Ini(), kTwoChildren);
  ::chmod(Ini().c_str(), 0640);
  ServiceSetupFile setup(Ini());
  setup.Read();
  ServiceSetupFields f;
  f.accountUsername = "printsvc";
  f.accountPassword = "pa ss\"word";
  f.commandLine = "/opt/tr/TarnwickRovadididi -FS";
  f.workingDir = "Rdata";  // begins with R: REGISTRY
  f.showUserInterface = false;
  ASSERT_EQ(setup.Save(f), "");
  std::string text = ReadFile(Ini());
  for (const char* line : {"AccountUsername = \"printsvc\"\r\n", "; a comment the setup keeps\r\n",
                           "PauseStart = 1000\r\n", "[Process1]\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Both children get the same lines.
  for (const char* line : {"CommandLine = \"/opt/tr/TarnwickRovadididi -FS\"\r\n", "WorkingDir = REGISTRY\r\n",
                           "UserInterface = No\r\n"}) {
    auto first = text.find(line);
    ASSERT_NE(first, std::string::npos) << line;
    EXPECT_NE(text.find(line, first + 1), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("pa ss"), std::string::npos) << "the password was written in the clear";
  struct stat st {};
  ASSERT_EQ(::stat(Ini().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // What the runner reads back.
  auto profile = tkr::service::ProfileFile::Load(Ini());
  std::string stored = profile.Get("Settings", "AccountPassword");
  ASSERT_TRUE(tkr::secrets::IsProtected(stored)) << stored;
  EXPECT_EQ(tkr::secrets::UnprotectSecret(stored).value, "pa ss\"word");
  EXPECT_EQ(profile.Get("Settings", "AccountUsername"), "printsvc");
  EXPECT_EQ(profile.Get("Process1", "CommandLine"), "/opt/tr/TarnwickRovadididi -FS");

  // Read again by the setup: the same fields.
  auto again = ServiceSetupFile(Ini()).Read();
  EXPECT_EQ(again.fields.accountPassword, "pa ss\"word");
  EXPECT_EQ(again.fields.accountUsername, "printsvc");
}

TEST_F(ServiceIni, RegistryCommandLinesStayUnquoted) {
  const struct {
    const char* typed;
    const char* line;
  } cases[] = {{"REGISTRY", "CommandLine = REGISTRY"},
               {"REGISTRYLOG", "CommandLine = REGISTRYLOG"},
               {"/usr/bin/x", "CommandLine = \"/usr/bin/x\""},
               {"registry", "CommandLine = \"registry\""}};
  for (const auto& c : cases) {
    WriteFile(Ini(), "[Process0]\nCommandLine = x\n");
    ServiceSetupFile setup(Ini());
    setup.Read();
    ServiceSetupFields f;
    f.commandLine = c.typed;
    ASSERT_EQ(setup.Save(f), "");
    EXPECT_EQ(ReadFile(Ini()), "[Process0]\r\n" + std::string(c.line) + "\r\n") << c.typed;
  }
}

TEST_F(ServiceIni, AMissingOrTooLongFileIsNeverWritten) {
  ServiceSetupFile missing(Ini());
  auto r = missing.Read();
  EXPECT_EQ(r.fields.commandLine, "");
  EXPECT_EQ(missing.Save({}), tkr::LoadString(tkr::str::kServiceIniReadError));
  struct stat st {};
  EXPECT_NE(::stat(Ini().c_str(), &st), 0);

  std::string longFile;
  for (int i = 0; i < 30; ++i) longFile += "; line " + std::to_string(i) + "\r\n";
  WriteFile(Ini(), longFile);
  ServiceSetupFile tooLong(Ini());
  EXPECT_TRUE(tooLong.Read().tooLong);
  EXPECT_EQ(tooLong.Save({}), tkr::LoadString(tkr::str::kServiceIniReadError));
  EXPECT_EQ(ReadFile(Ini()), longFile);
}

TEST_F(ServiceIni, LongLinesRoundTripByteForByte) {
  // A command line past 254 characters (the runner reads up to 499), a long
  // comment, and an empty last line.
  const std::string command = "/opt/" + std::string(300, 'p') + "/TarnwickRovadididi -V/srv/" + std::string(80, 's') + " -FS";
  const std::string file = "[Settings]\r\nProcCount = 1\r\nAccountUsername = \"svc\"\r\n; " + std::string(2000, 'c') +
                           "\r\n[Process0]\r\nCommandLine = \"" + command + "\"\r\nWorkingDir = REGISTRY\r\n"
                           "UserInterface = No\r\n\r\n";
  WriteFile(Ini(), file);
  ServiceSetupFile setup(Ini());
  auto r = setup.Read();
  EXPECT_EQ(setup.Lines().size(), 9u);
  EXPECT_EQ(r.fields.commandLine, command);
  EXPECT_EQ(setup.Save(r.fields), "");
  EXPECT_EQ(ReadFile(Ini()), file);
  EXPECT_EQ(tkr::service::ProfileFile::Load(Ini()).Get("Process0", "CommandLine"), command);
}

TEST_F(ServiceIni, AFailedWriteLeavesTheOldFileWhole) {
  const std::string ini = env().Path("locked/TKVNTService.ini");
  WriteFile(ini, kTwoChildren);
  ChownTree(env().Root());
  ::chmod(env().Path("locked").c_str(), 0555);  // no new file can be made beside it
  int rc = RunAsOtherUser([&] {
    ServiceSetupFile setup(ini);
    setup.Read();
    ServiceSetupFields f;
    f.commandLine = "/opt/new";
    std::string error = setup.Save(f);
    return error.rfind(tkr::LoadString(tkr::str::kServiceIniUpdateError), 0) == 0 ? 0 : 1;
  });
  ::chmod(env().Path("locked").c_str(), 0755);
  EXPECT_EQ(rc, 0) << "the failed save was not reported";
  EXPECT_EQ(ReadFile(ini), kTwoChildren);
}
