// The association table and the launcher of the shell verbs: what runs, with
// which arguments, and what is refused. Real programs, real files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/registry_store.h"
#include "printengine/methods/shell_launcher.h"
#include "tests/printengine_methods/method_fakes.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"
#include "tests/support/wait_until.h"

namespace tkr::test {
namespace {

// Arguments a recording program wrote, one per NUL.
std::vector<std::string> RecordedArgs(const std::string& path) {
  // A missing file gives an empty list, as does a program that ran without arguments. Tests that
  // need to tell the two apart pass at least one argument.
  std::vector<std::string> out;
  if (access(path.c_str(), F_OK) != 0) return out;
  std::string bytes = ReadFile(path), arg;
  for (char c : bytes) {
    // Each argument ends with a NUL, so empty ones survive: the bytes "a", NUL, NUL give "a" and
    // "".
    if (c == '\0') {
      out.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(c);
    }
  }
  return out;
}

// Uses the real launcher with real child processes; only the spooler is a recorder. The store lies
// in the test's own folder, so associations set in one test do not reach another.
class ShellLauncherTest : public IsolatedTest {
 protected:
  void SetUp() override {
    bin = env().Path("bin");
    record = env().Path("record.args");
    // Copied into a string before PATH is changed, because the pointer from getenv may no longer
    // be valid after setenv.
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The test's folder comes first, so a recorder named soffice is found ahead of an installed
    // one.
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

  // A program that writes its arguments (after argv[0]) to `record`.
  std::string Recorder(const std::string& name, bool shebang = true, mode_t mode = 0755) {
    // The script writes each argument followed by a NUL, which keeps spaces, line breaks and empty
    // arguments apart. Without the first line the kernel cannot start the file by itself, which is
    // the case that needs /bin/sh.
    std::string path = bin + "/" + name;
    WriteFile(path, std::string(shebang ? "#!/bin/sh\n" : "") + "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                        record + "'\n");
    // Sets the mode explicitly, since the bits given to a newly written file depend on the umask.
    chmod(path.c_str(), mode);
    return path;
  }
  // Waits by default, so the record is complete when the call returns and can be read at once.
  ShellOutcome Run(const std::string& verb, const std::string& file, std::vector<std::string> args = {},
                   bool wait = true, bool fromOutside = false) {
    return launcher.Execute({verb, file, std::move(args), {}, wait, fromOutside});
  }

  std::string bin, record, oldPath;
  RecordingSpooler spooler;
  registry::RegistryStore store{env().Path("registry.sqlite")};
  ShellAssociations associations{&store};
  ShellLauncher launcher{associations, spooler};
};

// Extensions match with or without the dot and in any case. An empty command means that there is
// no association: .bat can be opened but has no print verb.
TEST_F(ShellLauncherTest, DefaultAssociations) {
  struct Case {
    const char* ext;
    const char* verb;
    const char* command;
  } cases[] = {
      {".pdf", "print", kSpoolerHandler},     {"PDF", "printto", kSpoolerHandler},
      {".ps", "print", kSpoolerHandler},      {".txt", "print", kSpoolerHandler},
      {".PNG", "print", kSpoolerHandler},     {".jpg", "printto", kSpoolerHandler},
      {".docx", "print", "soffice --headless --pt %p %1"}, {".ODS", "printto", "soffice --headless --pt %p %1"},
      {".xyz", "print", ""},                  {".bat", "print", ""},
      {".pdf", "open", "xdg-open %1"},        {".BAT", "open", kScriptHandler},
      {".vbs", "open", kScriptHandler},
  };
  for (const Case& c : cases) EXPECT_EQ(associations.Command(c.ext, c.verb), c.command) << c.ext << " " << c.verb;

  // The program's own writes take effect, for any spelling of the extension.
  ASSERT_TRUE(associations.SetCommand("XYZ", "print", "viewer --print %1"));
  EXPECT_EQ(associations.Command(".xyz", "print"), "viewer --print %1");
  // Quotes group words and are removed, an empty pair gives an empty argument, and a quoted part
  // joins the text it touches, so d"e f" becomes one argument, "de f".
  EXPECT_EQ(ShellLauncher::SplitCommandLine("a \"b c\" \"\" d\"e f\""),
            (std::vector<std::string>{"a", "b c", "", "de f"}));
}

// A missing document and a missing program give the same result, kShellFileNotFound. A document
// that exists but whose type has no command gives kShellNoAssociation instead, with the file named
// in the error.
TEST_F(ShellLauncherTest, WindowsStyleResults) {
  std::string doc = env().Path("docs/a.xyz");
  WriteFile(doc, "x");
  EXPECT_EQ(Run("print", env().Path("docs/missing.pdf")).result, kShellFileNotFound);
  ShellOutcome none = Run("print", doc);
  EXPECT_EQ(none.result, kShellNoAssociation);
  EXPECT_NE(none.error.find("a.xyz"), std::string::npos);
  EXPECT_EQ(Run("open", "no-such-program-here").result, kShellFileNotFound);

  associations.SetCommand(".xyz", "print", "no-such-program-here %1");
  EXPECT_EQ(Run("print", doc).result, kShellFileNotFound);
  Recorder("rec");
  associations.SetCommand(".xyz", "print", "rec %1");
  EXPECT_GT(Run("print", doc).result, 32);
}

TEST_F(ShellLauncherTest, FileNamesReachTheProgramAsThemselves) {
  Recorder("soffice");  // the default office association, recorded instead of run
  // A shell would make "ran" in the working folder the program inherits.
  std::string marker = env().Work() + "/ran";
  // "100%1 %p.docx" covers placeholders inside a name: filling in %1 must not cause the inserted
  // text to be searched for placeholders again.
  const std::string names[] = {
      "it's \"quoted\".docx",
      "$(touch ran).docx",
      "`touch ran`; touch ran; .docx",
      "-p.docx",
      "two\nlines.docx",
      "100%1 %p.docx",
  };
  for (const std::string& name : names) {
    std::string path = env().Work() + "/" + name;
    WriteFile(path, "doc");
    // Removes the previous record, so a program that did not run cannot pass on old arguments.
    unlink(record.c_str());
    // Given relative: a leading "-" must not become an option.
    ShellOutcome out = Run("printto", name, {"rawq"});
    ASSERT_GT(out.result, 32) << name << ": " << out.error;
    // The name was given relative but arrives as a full path. It therefore starts with a slash,
    // and "-p.docx" cannot be read as an option by the program.
    EXPECT_EQ(RecordedArgs(record), (std::vector<std::string>{"--headless", "--pt", "rawq", path})) << name;
  }
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a file name ran a command";

  // "print" names the user's default printer explicitly.
  spooler.defaultName = "default-printer";
  unlink(record.c_str());
  ASSERT_GT(Run("print", env().Work() + "/-p.docx").result, 32);
  EXPECT_EQ(RecordedArgs(record)[2], "default-printer");
  // With no default printer there is nothing to put in place of %p, so the launch fails with an
  // error and the program is not left to pick a printer.
  spooler.defaultName.clear();
  ShellOutcome noPrinter = Run("print", env().Work() + "/-p.docx");
  EXPECT_LE(noPrinter.result, 32);
  EXPECT_NE(noPrinter.error.find("no printer"), std::string::npos);
}

// These types name no program: the launcher hands the file to the spooler, using the default
// destination for "print" and the first argument for "printto". The job is named by the title,
// with quotes and the dollar sign left as they are.
TEST_F(ShellLauncherTest, PrintServerTypesAreSubmittedNamedByTheirTitle) {
  std::string doc = env().Path("docs/it's $(x) a.pdf");
  WriteFile(doc, "%PDF-1.4\n");
  ASSERT_GT(Run("print", doc).result, 32);
  ASSERT_GT(Run("printto", doc, {"other"}).result, 32);
  ASSERT_EQ(spooler.jobs.size(), 2u);
  EXPECT_EQ(spooler.jobs[0].printer, "rawq");
  EXPECT_EQ(spooler.jobs[1].printer, "other");
  EXPECT_EQ(spooler.jobs[0].name, "it's $(x) a.pdf");
  EXPECT_EQ(spooler.jobs[0].path, doc);

  // The refusal comes back as kShellFailed with the spooler's own reason in the text, so the
  // caller can show why nothing was printed.
  spooler.refusing = {"other"};
  ShellOutcome refused = Run("printto", doc, {"other"});
  EXPECT_EQ(refused.result, kShellFailed);
  EXPECT_NE(refused.error.find("not accepting jobs"), std::string::npos);
}

TEST_F(ShellLauncherTest, ScriptsRunOnlyWhenExecutableAndOwnAndNeverFromOutside) {
  std::string withShebang = Recorder("with.bat");
  std::string withoutShebang = Recorder("plain.vbs", false);
  std::string notExecutable = Recorder("off.bat", true, 0644);

  // The empty second argument must arrive too; dropping it would shift whatever a script expects
  // after it.
  ShellOutcome ran = Run("open", withShebang, {"prev file", ""});
  ASSERT_GT(ran.result, 32) << ran.error;
  EXPECT_EQ(RecordedArgs(record), (std::vector<std::string>{"prev file", ""}));

  unlink(record.c_str());
  ASSERT_GT(Run("open", withoutShebang, {"x"}).result, 32);  // runs with /bin/sh
  EXPECT_EQ(RecordedArgs(record), (std::vector<std::string>{"x"}));

  // Removed before the two refusals, so that an empty record at the end shows that neither script
  // ran.
  unlink(record.c_str());
  ShellOutcome off = Run("open", notExecutable);
  EXPECT_EQ(off.result, kShellAccessDenied);
  EXPECT_NE(off.error.find("execute bit"), std::string::npos);
  // The same script ran a moment ago; the last argument, which marks it as coming from outside, is
  // all that differs.
  ShellOutcome outside = Run("open", withShebang, {}, true, true);
  EXPECT_EQ(outside.result, kShellAccessDenied);
  EXPECT_NE(outside.error.find("download, an archive or a mail"), std::string::npos);
  EXPECT_TRUE(RecordedArgs(record).empty()) << "a refused script ran";

}

// A script runs only when it and its folder are this user's (or root's) and
// no one else may write them: one another user dropped in its own folder,
// ours in a folder anyone may write, and ours that anyone may change never
// run; a marker each would write never appears.
TEST_F(ShellLauncherTest, ScriptsThatAnotherUserCouldHaveWrittenNeverRun) {
  ::chmod(env().Root().c_str(), 0711);  // the other user reaches its folder
  const std::string drop = env().Path("drop"), shared = env().Path("shared");
  mkdir(drop.c_str(), 0755);
  mkdir(shared.c_str(), 0755);
  // The folder is open to everyone, with the sticky bit set. That bit limits deleting and renaming
  // but still lets others add files, so the folder has to be refused.
  chmod(shared.c_str(), 01777);
  ChownTree(drop);
  auto body = [&](const std::string& marker) { return "#!/bin/sh\necho ran > '" + env().Path(marker) + "'\n"; };
  // The other user creates this script itself, executable and not writable by others, so that
  // ownership is the reason for refusing it.
  ASSERT_EQ(RunAsOtherUser([&] {
              int fd = ::open((drop + "/evil.bat").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
              const std::string text = body("marker-dropped");
              if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 1;
              return ::close(fd);
            }),
            0);
  WriteFile(shared + "/ours.bat", body("marker-shared"));
  chmod((shared + "/ours.bat").c_str(), 0755);
  WriteFile(bin + "/writable.bat", body("marker-writable"));
  // Lies in the same folder as fine.bat and differs from it in mode, 0777 against 0755, which
  // isolates the write permission as the cause.
  chmod((bin + "/writable.bat").c_str(), 0777);
  WriteFile(bin + "/fine.bat", body("marker-fine"));
  chmod((bin + "/fine.bat").c_str(), 0755);

  for (const std::string& script : {drop + "/evil.bat", shared + "/ours.bat", bin + "/writable.bat"}) {
    ShellOutcome out = Run("open", script);
    EXPECT_EQ(out.result, kShellAccessDenied) << script;
    EXPECT_NE(out.error.find("no one else may write them"), std::string::npos) << out.error;
  }
  // The counterpart that must run: without it, a launcher that refused every script would pass the
  // checks above.
  ASSERT_GT(Run("open", bin + "/fine.bat").result, 32);
  EXPECT_TRUE(access(env().Path("marker-fine").c_str(), F_OK) == 0);
  for (const char* marker : {"marker-dropped", "marker-shared", "marker-writable"})
    EXPECT_NE(access(env().Path(marker).c_str(), F_OK), 0) << marker;
}

TEST_F(ShellLauncherTest, WaitedProgramsGiveTheirExitCodeAndAreEndedAtTheLimit) {
  std::string script = bin + "/exit3.bat";
  WriteFile(script, "#!/bin/sh\nexit 3\n");
  chmod(script.c_str(), 0755);
  ShellOutcome out = Run("open", script);
  // Starting the program and its own result are kept apart: an exit code of 3 still counts as a
  // successful launch.
  EXPECT_GT(out.result, 32);
  EXPECT_EQ(out.exitCode, 3);

  // A second launcher with a limit of one second, so that the test does not have to sit out the
  // fixture's limit. Run uses the fixture's launcher, so Execute is called directly.
  ShellLauncher quick(associations, spooler, std::chrono::seconds(1));
  std::string hang = bin + "/hang.bat";
  // exec replaces the shell with sleep, so the process the launcher ends is the one that hangs and
  // no child is left behind.
  WriteFile(hang, "#!/bin/sh\nexec sleep 600\n");
  chmod(hang.c_str(), 0755);
  ShellOutcome ended = quick.Execute({"open", hang, {}, {}, true, false});
  EXPECT_EQ(ended.result, kShellFailed);
  EXPECT_NE(ended.error.find("did not end"), std::string::npos);

  // Programs started without waiting are reaped once they end.
  Recorder("rec");
  associations.SetCommand(".xyz", "print", "rec %1");
  WriteFile(env().Path("a.xyz"), "x");
  ASSERT_GT(launcher.Execute({"print", env().Path("a.xyz"), {}, {}, false, false}).result, 32);
  // Polled because the program ends in its own time; a count that stayed above 0 would mean a
  // finished child was still being held.
  EXPECT_TRUE(WaitUntil([&] { return launcher.RunningCount() == 0; }, std::chrono::seconds(30)));
}

// The PDF association decides what "Force Adobe" prints with: the print
// server itself names no program; a program it names is found, and only the
// copies of it this launcher started are ended, never one started elsewhere.
TEST_F(ShellLauncherTest, ThePdfAssociationsProgramIsFoundAndOnlyItsOwnStartsAreEnded) {
  // An empty answer stands both for the print server's handler, which names no program, and for a
  // command whose program cannot be found. Callers get a path only for a program that is there.
  EXPECT_EQ(ShellLauncher::AssociatedProgram(associations, ".pdf", "print"), "");
  associations.SetCommand(".pdf", "print", "no-such-reader --print %1");
  EXPECT_EQ(ShellLauncher::AssociatedProgram(associations, ".pdf", "print"), "");

  const std::string reader = bin + "/reader";
  WriteFile(reader, "#!/bin/sh\nexec sleep 600\n");
  chmod(reader.c_str(), 0755);
  associations.SetCommand(".pdf", "print", "reader --print %1");
  EXPECT_EQ(ShellLauncher::AssociatedProgram(associations, ".PDF", "print"), reader);

  WriteFile(env().Path("a.pdf"), "%PDF-1.4\n");
  // A copy of the same program started past the launcher. Ending by program path alone would hit
  // it too, so it shows that the launcher goes by its own list of children.
  process::Child other;
  process::SpawnRequest spawn;
  spawn.executable = reader;
  spawn.argv = {reader};
  ASSERT_TRUE(other.Start(spawn));
  // Started without waiting, since the reader sleeps for 600 seconds and both copies have to be
  // running when the count is taken.
  ASSERT_GT(launcher.Execute({"print", env().Path("a.pdf"), {}, {}, false, false}).result, 32);
  ASSERT_GT(launcher.Execute({"print", env().Path("a.pdf"), {}, {}, false, false}).result, 32);
  EXPECT_EQ(launcher.RunningCount(), 2u);
  // A path that matches none of the started programs must end nothing; the next line then still
  // finds both copies.
  EXPECT_EQ(launcher.EndStarted(bin + "/other"), 0u);
  EXPECT_EQ(launcher.EndStarted(reader), 2u);
  EXPECT_EQ(launcher.RunningCount(), 0u);
  EXPECT_EQ(other.Poll().state, process::State::Running) << "a program this launcher did not start was ended";
  // The launcher does not own this copy, so the test ends it and waits for it, leaving no sleeping
  // process or zombie behind.
  other.End(0);
  other.Wait();
}

}  // namespace
}  // namespace tkr::test
