// The scripts around a monitor pass: real scripts that record the arguments
// and the folder they were given, the run rules and the time limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "monitor/profiles/monitor_profiles.h"
#include "monitor/scripts/monitor_scripts.h"
#include "tests/monitor_remote/recording_host.h"
#include "tests/support/isolated_env.h"

namespace tkr::monitor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes each argument followed by a zero byte to argv.out, and the working
// folder to pwd.out, both beside the script.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    ": > \"$here/argv.out\"\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$here/argv.out\"; done\n"
    "pwd -P > \"$here/pwd.out\"\n";

// Each zero byte closes a piece, so an empty argument still counts: "a\0\0" gives "a" and "".
// Bytes after the last zero are dropped.
std::vector<std::string> Zeroed(const std::string& bytes) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : bytes) {
    if (c == '\0') {
      out.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  return out;
}

// A DOSEXEPARAMS text as the options dialog writes it.
std::string ScriptParams(const ScriptStep& scanBefore, const ScriptStep& scanAfter, const ScriptStep& itemBefore,
                         const ScriptStep& itemAfter) {
  std::string text;
  for (const ScriptStep* s : {&scanBefore, &scanAfter, &itemBefore, &itemAfter}) {
    if (!text.empty()) text += "|";
    // Every field ends in a blank, and the bar between steps is added by the next round. A step of
    // "/s", 1, "-x", 1 becomes "/s |1 |-x |1 ", and four steps make sixteen fields.
    text += s->file + " |" + std::to_string(s->wait) + " |" + s->params + " |" + std::to_string(s->passArgument) + " ";
  }
  return text;
}

// Signal 0 delivers nothing and only asks whether the process exists. An ended child that has not
// been waited for still exists, so this also proves that it was reaped.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Scripts live in a folder with a blank in its name, so every run also tests that the script path
// is not split. The host records the traces and statuses that the tests read back.
class MonitorScriptsTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    profiles.Alloc();
    scriptDir = env().Path("scripts dir");
    fs::create_directories(scriptDir);
  }
  // The given permissions replace those of the new file; the default gives the owner read, write
  // and execute, without which the script would be refused.
  std::string Script(const std::string& name, const std::string& body, fs::perms perms = fs::perms::owner_all) {
    std::string path = scriptDir + "/" + name;
    test::WriteFile(path, body);
    fs::permissions(path, perms);
    return path;
  }
  // The recorder empties argv.out at each start, so this shows the latest run only, and only after
  // a run that was waited for.
  std::vector<std::string> RecordedArgs() { return Zeroed(test::ReadFile(scriptDir + "/argv.out")); }
  std::string RecordedFolder() {
    std::string pwd = test::ReadFile(scriptDir + "/pwd.out");
    return pwd.substr(0, pwd.find('\n'));
  }
  // Resolves links, because the recorder writes its folder with "pwd -P"; the path must exist or
  // this throws.
  std::string Real(const std::string& path) { return fs::canonical(path).string(); }
  std::string AllTraces() {
    std::string all;
    for (const std::string& t : host.Traces()) all += t;
    return all;
  }

  MonitorProfiles profiles;
  test::RecordingHost host;
  std::string scriptDir;
};

TEST_F(MonitorScriptsTest, ItemScriptGetsAHostileFileNameAsOneArgumentInItsOwnFolder) {
  std::string script = Script("record.sh", kRecorder);
  std::string name = env().Path("in/we \"ird; $(touch pwned) `id` name.pdf");
  MonitorScripts scripts(profiles, host);
  // The last two steps are the item scripts: false in RunItemScript picks the third, true the
  // fourth.
  std::string params = ScriptParams({}, {}, {script, 1, "-x \"two words\"", 1}, {script, 1, "", 1});

  ScriptOutcome before = scripts.RunItemScript(0, params, false, name);
  EXPECT_TRUE(before.started && before.waited) << before.error;
  EXPECT_EQ(before.exitCode, 0);
  // The file name comes first and unsplit; the quotes in the parameters group "two words" and are
  // then removed.
  EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{name, "-x", "two words"}));
  EXPECT_EQ(RecordedFolder(), Real(scriptDir));

  scripts.RunItemScript(0, params, true, name);
  EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{name}));
  // Had a shell expanded the name, "touch pwned" would have left its file in one of these folders,
  // depending on where it ran.
  EXPECT_FALSE(fs::exists(env().Path("in/pwned")));
  EXPECT_FALSE(fs::exists(scriptDir + "/pwned"));
  EXPECT_FALSE(fs::exists(env().Work() + "/pwned"));

  // Without pass-name the parameters alone are given; the script still runs
  // in its own folder.
  scripts.RunItemScript(0, ScriptParams({}, {}, {script, 1, "a;b $(x)", 0}, {}), false, name);
  // The parameters are split at blanks but not interpreted: the semicolon and "$(x)" arrive as
  // plain text.
  EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"a;b", "$(x)"}));
  EXPECT_EQ(RecordedFolder(), Real(scriptDir));
}

TEST_F(MonitorScriptsTest, ScanScriptGetsTheMonitoredFolderFirstWhenAsked) {
  std::string script = Script("record.sh", kRecorder);
  ::setenv("TKR_SCRIPT_ROOT", env().Root().c_str(), 1);
  profiles.Set(3, ProfileKey::MONITORPATH, "%TKR_SCRIPT_ROOT%/in box");
  std::string folder = env().Root() + "/in box";
  MonitorScripts scripts(profiles, host);

  // Pass-folder on, no parameters: the folder, blanks and all, is one argument.
  scripts.RunMonitorScript(3, ScriptParams({script, 1, "", 1}, {}, {}, {}), false);
  EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{folder}));
  EXPECT_EQ(RecordedFolder(), Real(scriptDir));

  // With parameters they follow the folder.
  scripts.RunMonitorScript(3, ScriptParams({}, {script, 1, "-x", 1}, {}, {}), true);
  EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{folder, "-x"}));

  // Pass-folder off: the parameters alone, in the program's own folder.
  scripts.RunMonitorScript(3, ScriptParams({script, 1, "-y \"z z\"", 0}, {}, {}, {}), false);
  EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"-y", "z z"}));
  // Unlike an item script, a scan script changes to its own folder only when the monitored folder
  // is passed.
  EXPECT_EQ(RecordedFolder(), Real(env().Work()));

  std::string traces = AllTraces();
  EXPECT_NE(traces.find(" - Running script: '" + script + "' started\r\n"), std::string::npos) << traces;
  EXPECT_NE(traces.find(" - Running script '" + script + "' finished\r\n"), std::string::npos) << traces;
  // The first status names the script and the last one is empty, which clears the display after
  // the run.
  EXPECT_EQ(host.Statuses().front(), "Running script: " + script);
  EXPECT_EQ(host.Statuses().back(), "");
}

TEST_F(MonitorScriptsTest, OnlyAnExecutableRegularFileRuns) {
  std::string plain = Script("plain.sh", "#!/bin/sh\ntouch ran\n", fs::perms::owner_read | fs::perms::owner_write);
  std::string noShebang = Script("bare.sh", "touch \"$(dirname \"$0\")/bare.ran\"\n");
  MonitorScripts scripts(profiles, host);
  ScriptOutcome none = scripts.RunMonitorScript(0, ScriptParams({}, {}, {}, {}), false);
  EXPECT_FALSE(none.started);
  EXPECT_NE(AllTraces().find("Scripting activated but No script to run\r\n"), std::string::npos);

  // One case for each way to fail: a regular file without the execute bit, a folder, and a path
  // where nothing exists.
  for (const std::string& refused : {plain, scriptDir, scriptDir + "/missing.sh"}) {
    ScriptOutcome out = scripts.RunMonitorScript(0, ScriptParams({refused, 1, "", 0}, {}, {}, {}), false);
    EXPECT_FALSE(out.started) << refused;
    EXPECT_NE(out.error.find("\"" + refused + "\" is not run: only a regular file with its execute bit set runs"),
              std::string::npos)
        << out.error;
    EXPECT_NE(AllTraces().find(out.error), std::string::npos) << "a refused script leaves its trace";
  }
  ScriptOutcome bare = scripts.RunMonitorScript(0, ScriptParams({noShebang, 1, "", 0}, {}, {}, {}), false);
  EXPECT_TRUE(bare.started && bare.waited) << bare.error;
  EXPECT_FALSE(fs::exists(env().Work() + "/ran"));
  EXPECT_TRUE(fs::exists(scriptDir + "/bare.ran")) << "a script without a \"#!\" line runs with /bin/sh";
}

TEST_F(MonitorScriptsTest, AScriptThatHangsIsEndedAtTheTimeLimit) {
  // "exec" lets sleep take over the shell's process, so the recorded pid is that of the process
  // that hangs.
  std::string hang = Script("hang.sh", "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 120\n");
  MonitorScripts scripts(profiles, host, 1s);
  auto start = std::chrono::steady_clock::now();
  ScriptOutcome out = scripts.RunItemScript(0, ScriptParams({}, {}, {hang, 1, "", 0}, {}), false, "a.pdf");
  // The bound lies well above the 1 second limit, for slow machines, and well below the 120
  // seconds of sleep, so a script that ended by itself would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
  EXPECT_TRUE(out.timedOut);
  EXPECT_NE(out.error.find("did not end within 1 seconds"), std::string::npos) << out.error;
  EXPECT_NE(AllTraces().find(out.error), std::string::npos);
  pid_t pid = std::stoi(test::ReadFile(scriptDir + "/pid"));
  EXPECT_TRUE(ProcessGone(pid));
}

TEST_F(MonitorScriptsTest, ScriptsNotWaitedForAreEndedAtTheLimitToo) {
  // Appends, since two runs of this script share the file.
  std::string hang = Script("hang.sh", "#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/pids\"\nexec sleep 120\n");
  MonitorScripts scripts(profiles, host, 1s);
  // Started without waiting, and a waited one whose wait a stop request ended.
  ScriptOutcome free = scripts.RunMonitorScript(0, ScriptParams({}, {hang, 0, "", 0}, {}, {}), true);
  EXPECT_TRUE(free.started);
  EXPECT_FALSE(free.waited);
  // The stop request ends the wait, not the script: the next outcome is started but not waited
  // for, and its process is left to Reap.
  host.stop = true;
  ScriptOutcome stopped = scripts.RunMonitorScript(0, ScriptParams({hang, 1, "", 0}, {}, {}, {}), false);
  EXPECT_TRUE(stopped.started);
  EXPECT_FALSE(stopped.waited);

  // Reap returns how many scripts are still left, so it is polled until 0; the deadline keeps a
  // failure from hanging the test.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (scripts.Reap() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(scripts.Reap(), 0u);
  std::string pids = test::ReadFile(scriptDir + "/pids");
  // Both scripts must have written their pid before they were ended, or the loop below would check
  // too few processes.
  ASSERT_EQ(std::count(pids.begin(), pids.end(), '\n'), 2);
  // stoi stops at the line end, and the step past the last newline lands on the size and ends the
  // loop.
  for (size_t at = 0; at < pids.size(); at = pids.find('\n', at) + 1) EXPECT_TRUE(ProcessGone(std::stoi(pids.substr(at))));
}

// Four fields per step, in the order scan before, scan after, item before, item after: "/s3" is
// field 9 and "/s4" field 13. The blank before each bar is cut, while the blank inside "/a b/s1"
// stays.
TEST(ScriptOptionsTest, SixteenFieldsInTheirOrder) {
  RunScriptOptions o = ParseScriptOptions("/a b/s1 |1 |-p one |1 | |0 | |0 |/s3 |1 |x |0 |/s4 |0 |y z |1 ");
  EXPECT_EQ(o.scanBefore.file, "/a b/s1");
  EXPECT_EQ(o.scanBefore.wait, 1);
  EXPECT_EQ(o.scanBefore.params, "-p one");
  EXPECT_EQ(o.scanBefore.passArgument, 1);
  EXPECT_EQ(o.scanAfter.file, "");
  EXPECT_EQ(o.itemBefore.file, "/s3");
  EXPECT_EQ(o.itemBefore.params, "x");
  EXPECT_EQ(o.itemAfter.file, "/s4");
  EXPECT_EQ(o.itemAfter.params, "y z");
  EXPECT_EQ(o.itemAfter.passArgument, 1);
  // A short text leaves the later fields empty.
  RunScriptOptions shortText = ParseScriptOptions("/s1 |1 ");
  EXPECT_EQ(shortText.scanBefore.file, "/s1");
  EXPECT_EQ(shortText.scanBefore.wait, 1);
  EXPECT_EQ(shortText.itemAfter.file, "");
}

}  // namespace
}  // namespace tkr::monitor
