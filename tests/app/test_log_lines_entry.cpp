// What the logs get when something goes wrong around a printed row, with the
// real program printing through a private CUPS scheduler's raw queue, in one
// process and with four print workers: a move that fails after the print
// reaches error.log from whichever process moved the file, and log lines
// that cannot be written (a full file system) are reported once and change
// the exit code. The full file systems are small tmpfs mounts made in a
// mount namespace of the program's own, so nothing outside it sees them.
// The monitor ("-FS") loses its lines the same way in its monitor workers.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "logs/log_layout.h"
#include "monitor/profiles/monitor_profiles.h"
#include "platform/process/process.h"
#include "tests/app/program_entry.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;
using namespace tkr::test;

namespace {

// Mounts a small tmpfs on $1 (in the program's own mount namespace), copies
// the contents of $2 into it, fills what is left, and runs the rest.
constexpr const char* kFullFolderScript = R"(set -e
full=$1
stage=$2
shift 2
mount -t tmpfs -o size=256k,mode=0700 tkrfull "$full"
cp -a "$stage"/. "$full"/
dd if=/dev/zero of="$full/filler" bs=4096 2>/dev/null || true
exec "$@")";

bool MountNamespacesWork() {
  ProgramOptions o;
  o.timeout = std::chrono::seconds(20);
  ProgramRun run = RunProgram({"unshare", "--mount", "sh", "-c", "mount -t tmpfs tkrprobe /mnt", "sh"}, o);
  return run.started && run.exitCode == 0;
}

class LogLinesEntry : public ProgramEntryTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue());
    docs = Folder("docs");
  }
  // Two documents with names a shell would read as commands or options.
  std::vector<std::string> Documents(const std::string& mode) {
    const std::vector<std::string> names = {"-a 'q' $(touch x) " + mode + ".ps", "b\\\"c\"\nd " + mode + ".ps"};
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      WriteFile(docs + "/" + name, PostScriptPage(name.substr(0, 1)));
      if (mode == "workers") MakeWorkerSized(docs + "/" + name);
      paths.push_back(docs + "/" + name);
    }
    return paths;
  }
  // The program run with `full` a full tmpfs holding what `stage` holds.
  ProgramRun RunWithFullFolder(const std::string& full, const std::string& stage, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"unshare", "--mount", "sh", "-c", kFullFolderScript, "sh", full, stage,
                                     BinaryDir() + "/bin/TarnwickRovadididi"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramOptions o;
    o.timeout = std::chrono::seconds(300);
    o.mergeErrors = true;
    o.environment = EnvironmentWithoutDisplay();
    fs::current_path(Folder("elsewhere"));
    return RunProgram(argv, o);
  }
  void WaitForJobs(std::size_t count) {
    cups.Listener().WaitForJobs(count, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }

  PrivateCups cups{env()};
  std::string docs;
};

// The rows print; their Move To folder lies below a file, so no move can
// succeed. Each row's file stays, and error.log gets one line for it, whether
// the main process or a print worker moved it.
TEST_F(LogLinesEntry, AMoveThatFailsAfterThePrintReachesErrorLogInEveryMode) {
  WriteFile(docs + "/blocked", "a file, not a folder");
  const std::string moveTo = docs + "/blocked/printed/";
  for (const PrintMode& mode : kPrintModes) {
    SCOPED_TRACE(mode.name);
    WriteFile(Settings() + "general_setup.ini", std::string(mode.generalSetup) + "ERRORLOG\r\n");
    fs::remove(Settings() + "error.log");
    fs::remove(Settings() + "print.log");
    const std::vector<std::string> paths = Documents(mode.name[0] == 'i' ? "one" : "workers");
    const std::size_t before = cups.Listener().JobCount();

    auto run = RunMain({"-F", "-Prawq", "-M" + moveTo, paths[0], paths[1], "-p", "-q"});
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    WaitForJobs(before + paths.size());
    EXPECT_EQ(cups.Listener().JobCount(), before + paths.size());

    const std::string errors = SettingsText("error.log"), printed = SettingsText("print.log");
    EXPECT_EQ(CountOf(errors, "Move Error"), 2) << errors << run.out;
    for (const std::string& path : paths) {
      EXPECT_TRUE(fs::exists(path)) << path;
      EXPECT_EQ(CountOf(errors, tkr::EscapeLogPath(path)), 1) << errors;
      EXPECT_EQ(CountOf(printed, tkr::EscapeLogPath(path)), 1) << printed;
    }
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

// print.log lies on a full file system: the rows print, their print.log lines
// are lost, tkv.log says so once, and the exit code is 3.
TEST_F(LogLinesEntry, LostPrintLogLinesAreSaidOnceInTheApplicationLogAndInTheExitCode) {
  if (!MountNamespacesWork()) GTEST_SKIP() << "no mount namespace with tmpfs here (needs root)";
  const std::string full = Folder("full"), stage = Folder("stage");
  WriteFile(stage + "/print.log", "");
  fs::remove(Settings() + "print.log");
  fs::create_symlink(full + "/print.log", Settings() + "print.log");
  for (const PrintMode& mode : kPrintModes) {
    SCOPED_TRACE(mode.name);
    WriteFile(Settings() + "general_setup.ini", mode.generalSetup);
    fs::remove(Settings() + "tkv.log");
    const std::vector<std::string> paths = Documents(mode.name[0] == 'i' ? "one" : "workers");
    const std::size_t before = cups.Listener().JobCount();

    auto run = RunWithFullFolder(full, stage, {"-F", "-Prawq", paths[0], paths[1], "-p", "-q"});
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 3) << run.out << SettingsText("tkv.log");
    WaitForJobs(before + paths.size());
    EXPECT_EQ(cups.Listener().JobCount(), before + paths.size());
    const std::string app = SettingsText("tkv.log");
    EXPECT_EQ(CountOf(app, "A log line could not be written to \"" + Settings() + "print.log\" (No space left on "
                           "device); the logs of this run are not complete."),
              1)
        << app;
    EXPECT_EQ(CountOf(run.out, "could not be written"), 0) << run.out;
  }
}

// move.log lies on a full file system and the rows are moved after their
// print: a print worker moves its own row and loses its move.log line there,
// and the program still says it once in tkv.log and ends with 3.
TEST_F(LogLinesEntry, LostMoveLogLinesOfPrintWorkersAreSaidOnceByTheProgramAndInItsExitCode) {
  if (!MountNamespacesWork()) GTEST_SKIP() << "no mount namespace with tmpfs here (needs root)";
  const std::string full = Folder("full"), stage = Folder("stage");
  WriteFile(stage + "/move.log", "");
  fs::remove(Settings() + "move.log");
  fs::create_symlink(full + "/move.log", Settings() + "move.log");
  for (const PrintMode& mode : kPrintModes) {
    SCOPED_TRACE(mode.name);
    const std::string tag = mode.name[0] == 'i' ? "one" : "workers";
    const std::string done = Folder("done-" + tag);
    WriteFile(Settings() + "general_setup.ini", mode.generalSetup);
    fs::remove(Settings() + "tkv.log");
    const std::vector<std::string> paths = Documents(tag);
    const std::size_t before = cups.Listener().JobCount();

    auto run = RunWithFullFolder(full, stage, {"-F", "-Prawq", "-M" + done, paths[0], paths[1], "-p", "-q"});
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 3) << run.out << SettingsText("tkv.log");
    WaitForJobs(before + paths.size());
    EXPECT_EQ(cups.Listener().JobCount(), before + paths.size());
    for (const std::string& path : paths) EXPECT_FALSE(fs::exists(path)) << path;
    const std::string app = SettingsText("tkv.log");
    EXPECT_EQ(CountOf(app, "A log line could not be written to \"" + Settings() + "move.log\" (No space left on "
                           "device); the logs of this run are not complete."),
              1)
        << app;
    EXPECT_EQ(CountOf(run.out, "could not be written"), 0) << run.out;
  }
}

// The whole settings folder is full: no log can be written, standard error
// says so once, and the exit code is 3.
TEST_F(LogLinesEntry, AFullSettingsFolderIsSaidOnceOnStandardErrorAndInTheExitCode) {
  if (!MountNamespacesWork()) GTEST_SKIP() << "no mount namespace with tmpfs here (needs root)";
  for (const PrintMode& mode : kPrintModes) {
    SCOPED_TRACE(mode.name);
    const std::string stage = Folder(std::string("stage-") + (mode.name[0] == 'i' ? "one" : "workers"));
    WriteFile(stage + "/general_setup.ini", mode.generalSetup);
    const std::vector<std::string> paths = Documents(mode.name[0] == 'i' ? "one" : "workers");
    const std::size_t before = cups.Listener().JobCount();

    auto run = RunWithFullFolder(Settings(), stage, {"-F", "-Prawq", paths[0], paths[1], "-p", "-q"});
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 3) << run.out;
    WaitForJobs(before + paths.size());
    EXPECT_EQ(cups.Listener().JobCount(), before + paths.size());
    EXPECT_EQ(CountOf(run.out, "Tarnwick Rovadididi: A log line could not be written to \"" + Settings() +
                                   "tkv.log\" (No space left on device); the logs of this run are not complete.\n"),
              1)
        << run.out;
    EXPECT_EQ(CountOf(run.out, "could not be written"), 1) << run.out;
  }
}

// The monitor ("-FS") with print.log on a full file system: the file dropped
// in the watched folder prints and is moved, its print.log line is lost in
// whichever process printed it (a monitor worker by default), tkv.log says so
// once, and the program ends with 3 at its close.
TEST_F(LogLinesEntry, LostLinesOfAMonitorWorkerAreSaidOnceByTheProgramAndInItsExitCode) {
  if (!MountNamespacesWork()) GTEST_SKIP() << "no mount namespace with tmpfs here (needs root)";
  using tkr::monitor::ProfileKey;
  const std::string full = Folder("full"), stage = Folder("stage");
  WriteFile(stage + "/print.log", "");
  fs::remove(Settings() + "print.log");
  fs::create_symlink(full + "/print.log", Settings() + "print.log");
  for (const PrintMode& mode : kPrintModes) {
    SCOPED_TRACE(mode.name);
    const std::string tag = mode.name[0] == 'i' ? "one" : "workers";
    const std::string in = Folder("in-" + tag), printed = Folder("printed-" + tag);
    // Monitoring on, every two seconds, one profile printing every file of
    // `in` on the raw queue and moving it to `printed`.
    const std::map<ProfileKey, std::string> profile = {
        {ProfileKey::MONCHECK_LOG, "0"},          {ProfileKey::MONITORPATH, in},
        {ProfileKey::PRINTER, "rawq"},            {ProfileKey::MONMOVETODIR, printed},
        {ProfileKey::SORTON, "Filename Alphabetically"}, {ProfileKey::MONFILETYPE, ""},
        {ProfileKey::MONTRANSFERDELAY, "1"},      {ProfileKey::REPEATCOPIES, "1"}};
    std::string setup = "SOUND;0\r\nMONITOR;1\r\nMONITORSECS;2\r\nMONITORTHREADS;4\r\n";
    for (int k = 0; k < tkr::monitor::kProfileKeyCount; ++k) {
      const auto key = static_cast<ProfileKey>(k);
      const auto given = profile.find(key);
      setup += std::string(tkr::monitor::ProfileKeyName(key)) + ";0;" + (given == profile.end() ? "" : given->second) +
               "\r\n";
    }
    WriteFile(Settings() + "setup.ini", setup);
    WriteFile(Settings() + "general_setup.ini", mode.generalSetup);
    fs::remove(Settings() + "tkv.log");
    const std::string name = "-a 'q' $(touch x) b\\\"c\"\nd " + tag + ".ps";
    WriteFile(in + "/" + name, PostScriptPage(tag));
    const std::size_t before = cups.Listener().JobCount();

    tkr::process::SpawnRequest r;
    r.executable = "/usr/bin/unshare";
    r.argv = {r.executable, "--mount", "sh", "-c", kFullFolderScript, "sh", full, stage,
              BinaryDir() + "/bin/TarnwickRovadididi", "-FS"};
    r.workingFolder = Folder("elsewhere");
    tkr::process::Child program;
    std::string error;
    ASSERT_TRUE(program.Start(r, &error)) << error;
    const bool moved = WaitUntil([&] { return fs::exists(printed + "/" + name); }, std::chrono::seconds(240));
    if (moved) WaitForJobs(before + 1);
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the worker's end is read at the next tick
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const bool ended = WaitUntil([&] { return program.Poll().state != tkr::process::State::Running; },
                                 std::chrono::seconds(180));
    if (!ended) program.End(-1);
    ASSERT_TRUE(moved) << SettingsText("tkv.log");
    ASSERT_TRUE(ended) << "the program did not close";
    const tkr::process::Status end = program.Poll();
    EXPECT_EQ(end.state, tkr::process::State::Exited) << end.detail;
    EXPECT_EQ(end.exitCode, 3) << SettingsText("tkv.log");
    EXPECT_EQ(cups.Listener().JobCount(), before + 1);
    const std::string app = SettingsText("tkv.log");
    EXPECT_EQ(CountOf(app, "A log line could not be written to \"" + Settings() + "print.log\" (No space left on "
                           "device); the logs of this run are not complete."),
              1)
        << app;
    EXPECT_EQ(CountOf(app, "could not be written"), 1) << app;
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

}  // namespace
