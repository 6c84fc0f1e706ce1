// The service runner's pieces that need no running service: how its settings
// file reads, where its files are, how command lines split, what its log
// entries and systemd unit look like, and the network-logging rewrite.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "service/runner/profile.h"
#include "service/runner/runner_settings.h"
#include "service/runner/service_log.h"
#include "service/runner/service_logging.h"
#include "service/runner/service_manager.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

using namespace tkr::service;
using namespace tkr::test;
namespace fs = std::filesystem;

namespace {

// These tests call the runner's parts directly, so no service is started. Text goes through
// ProfileFile into the runner's and the children's settings, while paths, command lines, log
// entries and unit text are compared as strings. Tests that write files use this fixture and take
// their paths from env(); the plain tests work on literals, though choosing an account also
// depends on the machine's users. The network-logging and file-ownership tests work in steps on
// the same files, so reordering their steps changes what they check.
class ServiceSettings : public IsolatedTest {};

}  // namespace

TEST(ServiceProfile, ReadsValuesAsTheRunnersSettingsAlwaysRead) {
  // Has to be longer than kProfileValueLimit, or the cut checked below could not show.
  const std::string longValue(10000, 'x');
  ProfileFile p = ProfileFile::Parse(
      "junk before any section = 1\r\n"
      "[Settings]\r\n"
      "  ServiceName   =   \"My Service\"  \r\n"
      "procCOUNT=3\r\n"
      "AccountUsername =\r\n"
      "no equals sign here\r\n"
      "ServiceName = second wins not\r\n"
      "[process0]\r\n"
      "CommandLine = \"/opt/x\" -FS\r\n"
      "WorkingDir = " + longValue + "\r\n"
      "[Process1\r\n"
      "Key = in an unclosed header still belongs to Process0\r\n");
  // The outer blanks go before the enclosing quotes do, and the later ServiceName line does not
  // replace the first.
  EXPECT_EQ(p.Get("settings", "servicename"), "My Service");
  EXPECT_EQ(p.Get("Settings", "ProcCount"), "3");
  // A key with nothing after its "=" counts as present and gives "". The default stands in only
  // when the key or its whole section is absent, as the next two checks show.
  EXPECT_EQ(p.Get("Settings", "AccountUsername", "dflt"), "");
  EXPECT_EQ(p.Get("Settings", "Missing", "dflt"), "dflt");
  EXPECT_EQ(p.Get("Nowhere", "ProcCount", "0"), "0");
  EXPECT_EQ(p.Get("Process0", "CommandLine"), "\"/opt/x\" -FS");  // quotes only go when they enclose it
  EXPECT_EQ(p.Get("Process0", "WorkingDir"), std::string(kProfileValueLimit, 'x'));
  EXPECT_EQ(p.Get("Process0", "Key"), "in an unclosed header still belongs to Process0");
  EXPECT_EQ(p.Get("Settings", "junk before any section"), "");
}

TEST(ServiceProfile, YesIsAFirstCharacterOf1YOrY) {
  for (const char* yes : {"y", "Y", "1", "Yes", "yes please"}) EXPECT_TRUE(IsYes(yes)) << yes;
  // Only the first character counts and nothing is trimmed: " Yes" fails on its blank and "true"
  // on its "t".
  for (const char* no : {"", "N", "No", "0", "true", " Yes"}) EXPECT_FALSE(IsYes(no)) << no;
}

TEST(ServiceProfile, ChildSectionsHaveTheirDefaultsAndJunkNumbersReadAsAtoi) {
  ProfileFile p = ProfileFile::Parse(
      "[Process1]\nPauseStart = 250ms\nPauseEnd = junk\nRestart = yes\nUserInterface = 1\n");
  // The text has no [Process0], so all four fields come from the defaults.
  ChildSettings missing = ReadChildSettings(p, 0);
  EXPECT_EQ(missing.pauseStartMs, 100);
  EXPECT_EQ(missing.pauseEndMs, 100);
  EXPECT_FALSE(missing.restart);
  EXPECT_FALSE(missing.userInterface);
  ChildSettings one = ReadChildSettings(p, 1);
  EXPECT_EQ(one.pauseStartMs, 250);
  // The default of 100 is for an absent key. One that is present but starts with no digit reads as
  // 0, while "250ms" gives the 250 in front of its letters.
  EXPECT_EQ(one.pauseEndMs, 0);
  EXPECT_TRUE(one.restart);
  EXPECT_TRUE(one.userInterface);
}

// The count is kept within 0 to kMaxChildren: -4 becomes 0, and a number too large for a 32-bit
// int ends at the maximum instead of wrapping round.
TEST_F(ServiceSettings, ChildCountIsHeldToWhatControlCodesCanAddress) {
  const struct {
    const char* text;
    int count;
  } cases[] = {{"", 0}, {"ProcCount = abc\n", 0}, {"ProcCount = -4\n", 0}, {"ProcCount = 2 children\n", 2},
               {"ProcCount = 99999999999999\n", kMaxChildren}};
  for (const auto& c : cases) {
    WriteFile(env().Path("TKVNTService.ini"), std::string("[Settings]\n") + c.text);
    EXPECT_EQ(ReadRunnerSettings(env().Path("TKVNTService.ini")).procCount, c.count) << c.text;
  }
  // A settings file that does not exist still yields a usable service name.
  EXPECT_EQ(ReadRunnerSettings(env().Path("missing.ini")).serviceName, "TKVNTService");
}

TEST(ServicePaths, SettingsAndLogLieBesideTheProgram) {
  RunnerPaths p = DerivePaths("/opt/tr/TKVNTService");
  EXPECT_EQ(p.settingsPath, "/opt/tr/TKVNTService.ini");
  EXPECT_EQ(p.logPath, "/opt/tr/TKVNTService.log");
  EXPECT_EQ(DerivePaths("/opt/tr/TKVNTService.exe").settingsPath, "/opt/tr/TKVNTService.ini");
  // Only a dot in the last path component may count as an extension. Cutting at the last dot of
  // the whole path would give "/opt/t.ini" here.
  EXPECT_EQ(DerivePaths("/opt/t.r/TKVNTService").settingsPath, "/opt/t.r/TKVNTService.ini");
  // Without a folder the result is a bare file name, and it is not "svc.ini": the name stays fixed
  // whatever the program is called.
  EXPECT_EQ(DerivePaths("svc").settingsPath, "TKVNTService.ini");
  EXPECT_EQ(DerivePaths("svc").logPath, "TKVNTService.log");
}

TEST(ServiceCommandLine, SplitsLikeTheSystemThatWroteIt) {
  const struct {
    const char* text;
    // Quotes group text without ending an argument, so "b c" followed by d is one argument, and an
    // empty pair still makes an empty one. Backslashes are special only in front of a quote: the
    // two in a\\b both stay, while the two before the closing quote become one and the quote still
    // closes. An unclosed quote runs to the end of the text.
    std::vector<std::string> argv;
  } cases[] = {
      {"/opt/x -FS", {"/opt/x", "-FS"}},
      {"\"/opt/my prog/x\"   -FS  ", {"/opt/my prog/x", "-FS"}},
      {"a \"b c\"d e", {"a", "b cd", "e"}},
      {"a \"\" b", {"a", "", "b"}},
      {"a \\\"q\\\" b", {"a", "\"q\"", "b"}},
      {"a\\\\b \"c\\\\\"", {"a\\\\b", "c\\"}},
      {"", {}},
      {"\"unclosed quote", {"unclosed quote"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLineText(c.text), c.argv) << c.text;
}

TEST(ServiceLogFormat, EntriesAreStampedAndEveryLineFeedBecomesCrLf) {
  // The arguments run month, day, year, hour, minute, second, and single digits are padded to two.
  EXPECT_EQ(FormatLogEntry(3, 4, 2026, 5, 6, 7, "Bounced process 1.\n"),
            "03/04/2026 05:06:07 - Bounced process 1.\r\n");
  // The line feed is expanded without a look at what precedes it, so a message that already ends
  // in "\r\n" gets a second "\r". The log checks further down expect that doubled form.
  EXPECT_EQ(FormatLogEntry(12, 31, 2026, 23, 59, 58, "Set Network Logging\r\n"),
            "12/31/2026 23:59:58 - Set Network Logging\r\r\n");
}

TEST(ServiceUnit, TheAccountMustExistAndIsNeverRootUnlessNamed) {
  EXPECT_EQ(ChooseUnitAccount("root").user, "root");
  EXPECT_EQ(ChooseUnitAccount("root").error, 0);
  UnitAccount missing = ChooseUnitAccount("no-such-user-tkv");
  EXPECT_EQ(missing.error, ENOENT);
  // The refusal has to name the settings key, so that whoever installs the service knows which
  // value to change.
  EXPECT_NE(missing.refused.find("AccountUsername"), std::string::npos);
  // Names of an unfit form give EINVAL, which keeps them apart from a well-formed name that no
  // user has (ENOENT).
  for (const char* odd : {"-rf", "a b", "x\"y", "50%"}) EXPECT_EQ(ChooseUnitAccount(odd).error, EINVAL) << odd;
  // No account: the installing user, never root.
  for (const char* blank : {"", "LOCALSYSTEM"}) {
    // The outcome depends on who runs the test, so either an error or a non-empty installer
    // account passes.
    UnitAccount a = ChooseUnitAccount(blank);
    EXPECT_NE(a.user, "root") << blank;
    EXPECT_TRUE(a.error != 0 || (a.fromInstaller && !a.user.empty())) << blank;
  }
  // Filled in by hand, so UnitText is tested without any account having to exist.
  UnitAccount named;
  named.user = "printsvc";
  std::string unit = UnitText("/opt/my tr/TKVNTService", "TKVNTService", named);
  // The program path holds a blank, so ExecStart must quote it; systemd would otherwise split the
  // path there.
  for (const char* line : {"Type=notify\n", "Restart=on-failure\n", "ExecStart=\"/opt/my tr/TKVNTService\"\n",
                           "KillMode=mixed\n", "WantedBy=multi-user.target\n", "RuntimeDirectory=TKVNTService\n"})
    EXPECT_NE(unit.find(line), std::string::npos) << line;
  // The account variable is written only for an account taken from the installer, not for one
  // named in the settings.
  EXPECT_EQ(unit.find("Environment="), std::string::npos);
  UnitAccount installer;
  installer.user = "alice";
  installer.fromInstaller = true;
  std::string byInstaller = UnitText("/opt/100%/TKVNTService", "Svc", installer);
  EXPECT_NE(byInstaller.find("Environment=TKVNTSERVICE_ACCOUNT=alice\n"), std::string::npos);
  // systemd reads "%" as the start of a specifier, so a literal one must be doubled.
  EXPECT_NE(byInstaller.find("ExecStart=\"/opt/100%%/TKVNTService\""), std::string::npos);
}

TEST(ServiceUnit, NamesThatCouldLeaveTheUnitFolderAreRefused) {
  // A dot is fine inside a name, as in "a.b", but not at its start.
  for (const char* good : {"TKVNTService", "tkv-print_2", "a.b"}) EXPECT_TRUE(IsValidServiceName(good)) << good;
  for (const char* bad : {"", "../etc/passwd", "a/b", "with blank", ".hidden", "x\ny"})
    EXPECT_FALSE(IsValidServiceName(bad)) << bad;
}

TEST_F(ServiceSettings, NetworkLoggingRewritesOnlyTheRegistryCommandLines) {
  const std::string ini = env().Path("TKVNTService.ini");
  const std::string logPath = env().Path("TKVNTService.log");
  ServiceLog log(logPath);
  // [Process1] ends in a bare "\n" to show whether the file was rewritten, and WorkingDir holds
  // REGISTRY to show that the key decides, not the value alone.
  const std::string normal =
      "[Settings]\r\nProcCount = 2\r\n[Process0]\r\nCommandLine = REGISTRY\r\n[Process1]\n"
      "CommandLine = \"/opt/other\" -x\r\nWorkingDir = REGISTRY\r\n";
  const std::string logging =
      "[Settings]\r\nProcCount = 2\r\n[Process0]\r\nCommandLine = REGISTRYLOG\r\n[Process1]\r\n"
      "CommandLine = \"/opt/other\" -x\r\nWorkingDir = REGISTRY\r\n";
  WriteFile(ini, normal);
  ::chmod(ini.c_str(), 0640);

  SetServiceLogging(ini, false, log);  // already normal: untouched, nothing logged
  EXPECT_EQ(ReadFile(ini), normal);
  EXPECT_EQ(ReadFile(logPath), "");

  SetServiceLogging(ini, true, log);
  EXPECT_EQ(ReadFile(ini), logging);
  struct stat st {};
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  // The mode set before the rewrite must survive it, also if the rewrite puts a new file in place
  // of the old.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  SetServiceLogging(ini, true, log);  // a second "-l" finds nothing to do
  std::string text = ReadFile(logPath);
  EXPECT_NE(text.find(" - Updating TKVNTService.ini for Network Logging\r\r\n"), std::string::npos);
  // The search restarts one character past the first hit, so finding nothing means the second call
  // logged no entry.
  EXPECT_EQ(text.find("Updating", text.find("Updating") + 1), std::string::npos) << text;

  SetServiceLogging(ini, false, log);
  // Every line is written back with "\r\n", the one that had a bare "\n" too.
  std::string normalCrLf = normal;
  // 11 is the length of "[Process1]\n": ten characters and the line feed.
  normalCrLf.replace(normalCrLf.find("[Process1]\n"), 11, "[Process1]\r\n");
  EXPECT_EQ(ReadFile(ini), normalCrLf);
  EXPECT_NE(ReadFile(logPath).find("for NON Network Logging (Normal)\r\r\n"), std::string::npos);
}

TEST_F(ServiceSettings, NetworkLoggingOnAMissingFileCreatesNothing) {
  const std::string ini = env().Path("TKVNTService.ini");
  ServiceLog log(env().Path("TKVNTService.log"));
  SetServiceLogging(ini, true, log);
  struct stat st {};
  EXPECT_NE(::stat(ini.c_str(), &st), 0);
  // The failure is reported through the log alone, since the call's result is not looked at here.
  EXPECT_NE(ReadFile(env().Path("TKVNTService.log")).find("An error occured trying to change service file"),
            std::string::npos);
}

TEST_F(ServiceSettings, TheRunnerAndItsSettingsMustBelongToRootOrTheRunningAccount) {
  const std::string dir = env().Path("inst");
  fs::create_directories(dir);
  ::chmod(dir.c_str(), 0755);
  // Folder and runner start out with modes that pass, so each refusal below comes from the one
  // thing its case spoils.
  const RunnerPaths paths = DerivePaths(dir + "/TKVNTService");
  WriteFile(paths.ownPath, "runner");
  ::chmod(paths.ownPath.c_str(), 0755);
  EXPECT_EQ(CheckRunnerFilesTrusted(paths), "");  // missing settings: no children, nothing to refuse
  WriteFile(paths.settingsPath, "[Settings]\nProcCount = 1\n");
  // Reading by group or others is allowed; it is write permission that gets the file refused.
  for (unsigned mode : {0600u, 0644u, 0640u}) {
    ::chmod(paths.settingsPath.c_str(), mode);
    EXPECT_EQ(CheckRunnerFilesTrusted(paths), "") << mode;
  }
  struct Case {
    const char* what;
    std::function<void()> spoil, mend;
  };
  const std::vector<Case> refused = {
      {"settings writable by others", [&] { ::chmod(paths.settingsPath.c_str(), 0666); },
       [&] { ::chmod(paths.settingsPath.c_str(), 0644); }},
      {"settings writable by the group", [&] { ::chmod(paths.settingsPath.c_str(), 0620); },
       [&] { ::chmod(paths.settingsPath.c_str(), 0644); }},
      {"folder writable by others", [&] { ::chmod(dir.c_str(), 0777); }, [&] { ::chmod(dir.c_str(), 0755); }},
      {"runner writable by others", [&] { ::chmod(paths.ownPath.c_str(), 0757); },
       [&] { ::chmod(paths.ownPath.c_str(), 0755); }},
      {"settings a link", [&] {
         // The link leads to the same file with the same owner and mode, so the link itself is the
         // reason for the refusal.
         fs::rename(paths.settingsPath, dir + "/real.ini");
         fs::create_symlink(dir + "/real.ini", paths.settingsPath);
       }, [&] {
         fs::remove(paths.settingsPath);
         fs::rename(dir + "/real.ini", paths.settingsPath);
       }},
  };
  for (const Case& c : refused) {
    c.spoil();
    std::string why;
    // A refusal fills `why` and hands back a profile without the file's values: the count reads 0
    // although the file says 1, so no child would be started.
    ProfileFile p = LoadTrustedProfile(paths, why);
    EXPECT_NE(why, "") << c.what;
    EXPECT_EQ(ReadRunnerSettings(p).procCount, 0) << c.what;
    c.mend();
    // Must pass again before the next case, which could otherwise be refused for this one's
    // reason.
    EXPECT_EQ(CheckRunnerFilesTrusted(paths), "") << c.what;
  }
  std::string why;
  // The counterpart to the zeros above: with nothing spoiled, the file's count of 1 comes through.
  EXPECT_EQ(ReadRunnerSettings(LoadTrustedProfile(paths, why)).procCount, 1);
  EXPECT_EQ(why, "");
  // Giving files to another user needs root, so other accounts skip this part.
  if (RunningAsRoot()) {
    // Another user's files are never trusted by root, even read-only to others.
    for (const std::string& path : {paths.settingsPath, dir, paths.ownPath}) {
      ASSERT_EQ(::chown(path.c_str(), kOtherUid, kOtherGid), 0);
      // The uid in the text has to agree with kOtherUid.
      EXPECT_NE(CheckRunnerFilesTrusted(paths).find("belongs to another user (uid 65534), not to root"),
                std::string::npos) << path;
      // Handed back each time, so the next path is the only one with a foreign owner.
      ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    }
  }
}
