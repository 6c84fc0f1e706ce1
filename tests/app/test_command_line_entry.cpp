// The command line run for real: a second start handing its files to the
// running instance, and the program printing a batch through a private CUPS
// scheduler by itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "app/commandline/registry_handover.h"
#include "platform/registry/registry_store.h"
#include "platform/secrets/secrets.h"
#include "tests/app/probe_support.h"
#include "logs/log_layout.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"
#include "tests/app/program_entry.h"

namespace fs = std::filesystem;
using tkr::process::Child;
using tkr::process::State;
using namespace tkr::test;

namespace {

class CommandLineEntry : public IsolatedTest {
 protected:
  std::string Out(const std::string& name) { return env().Path(name); }
  std::string Folder(const std::string& name) {
    fs::create_directories(env().Path(name));
    return env().Path(name);
  }
};

bool HandoverTaken(int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    tkr::registry::RegistryStore store;
    bool pending = false;
    for (const auto& v : store.Values(tkr::registry::Hive::LocalMachine, tkr::handover::KeyPath()))
      pending = pending || v.name.rfind("Filename", 0) == 0;
    if (!pending && !store.ReadFailed()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(CommandLineEntry, SecondStartHandsItsFilesAsAbsolutePathsToTheRunningInstance) {
  ProbeOptions first;
  first.argv = {ProbeProgram(), "-f"};
  first.out = Out("first.txt");
  first.action = "stay";
  first.answer = "ok";
  first.subsystems = true;
  first.realHandover = true;
  Child running;
  ASSERT_TRUE(StartProbe(running, first));
  ASSERT_TRUE(WaitForInstanceSocket(running.Pid(), 60)) << "the first instance never listened";

  ProbeOptions second;
  second.argv = {ProbeProgram(), "-f", "a.pdf", "b c.pdf"};
  second.out = Out("second.txt");
  second.answer = "ok";
  second.realHandover = true;
  second.workingFolder = Folder("elsewhere");
  Child sender;
  ASSERT_TRUE(StartProbe(sender, second));
  auto sent = WaitWithin(sender, 60);
  EXPECT_EQ(sent.state, State::Exited) << sent.detail;
  auto senderLines = ReadLines(second.out);
  EXPECT_EQ(LineStarting(senderLines, "flags"), "");  // never showed its window
  EXPECT_EQ(CountStarting(senderLines, "message"), 0);

  EXPECT_TRUE(HandoverTaken(60)) << "the running instance never took the files";
  ::kill(running.Pid(), SIGTERM);
  auto end = WaitWithin(running, 60);
  EXPECT_EQ(end.state, State::Exited) << end.detail;
  auto lines = ReadLines(first.out);
  const std::string elsewhere = env().Path("elsewhere");
  EXPECT_EQ(CountStarting(lines, "call InsertItemsIntoList " + elsewhere + "/a.pdf | 1 |"), 1);
  EXPECT_EQ(CountStarting(lines, "call InsertItemsIntoList " + elsewhere + "/b c.pdf | 1 |"), 1);
}

// ---------------------------------------------------------------- printing a batch

class PrintEntry : public CommandLineEntry {
 protected:
  // The program in its bin folder, run from another folder with no display.
  ProgramRun RunMain(const std::vector<std::string>& args) { return RunTheProgram(args, Folder("elsewhere")); }
  std::string SettingsText(const std::string& name) {
    std::string path = env().Root() + "/config/TarnwickRovadididi/" + name;
    return fs::exists(path) ? ReadFile(path) : std::string();
  }
  // What the runs left in the program's private work folder.
  std::vector<std::string> LeftInWorkFolder() {
    const std::string work = env().Runtime() + "/TarnwickRovadididi";
    std::vector<std::string> left;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(work, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      left.push_back(fs::relative(it->path(), work).string());
    return left;
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(PrintEntry, CommandLinePrintsTheBatchOnceThroughCupsAndEndsByItself) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  const std::string docs = Folder("docs");
  const std::string samples = SourceDir() + "/samples/batch/";
  auto merge = RunProgram({"qpdf", "--empty", "--pages", samples + "01-welcome.pdf", samples + "02-two-pages.pdf", "--",
                           docs + "/three pages.pdf"});
  ASSERT_EQ(merge.exitCode, 0) << merge.err;
  const std::string ps = "%!PS-Adobe-3.0\n%%Pages: 1\n/Helvetica findfont 12 scalefont setfont\n"
                         "72 720 moveto (note) show showpage\n%%EOF\n";
  WriteFile(docs + "/note.ps", ps);

  auto run = RunMain({"-F", "-Prawq", docs + "/three pages.pdf", docs + "/note.ps", "-p", "-q"});
  ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
  EXPECT_TRUE(run.started) << run.err;

  ASSERT_TRUE(cups.Listener().WaitForJobs(2));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // room for a job that should not come
  auto jobs = cups.Listener().Jobs();
  EXPECT_EQ(jobs.size(), 2u);
  EXPECT_EQ(std::count(jobs.begin(), jobs.end(), ps), 1);
  const std::string log = SettingsText("print.log");
  EXPECT_EQ(Count(log, "three pages.pdf"), 1) << log;
  EXPECT_EQ(Count(log, "note.ps"), 1) << log;
}

TEST_F(PrintEntry, UnknownPrinterClosesInOrderAndPrintsNothing) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  const std::string docs = Folder("docs");
  WriteFile(docs + "/note.ps", "%!PS\nshowpage\n");

  auto run = RunMain({"-F", "-Pnosuchq", docs + "/note.ps", "-p", "-q"});
  ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
  EXPECT_TRUE(run.started) << run.err;

  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(cups.Listener().Jobs().empty());
  EXPECT_EQ(Count(SettingsText("print.log"), "note.ps"), 0);
  EXPECT_NE(SettingsText("tkv.log").find("Can't change default printer - check printer name 'nosuchq'"),
            std::string::npos)
      << SettingsText("tkv.log");
}

// What the program ends with tells a script how the run went: 1 clean, 2
// rows failed, 255 (-1) the printer of the run could not be had; in the
// default mode with print workers and in one process alike. An ordinary run
// leaves the user's CUPS options without settings it never changed, and only
// ".bat" and ".vbs" rows run as scripts.
TEST_F(PrintEntry, TheExitCodeTellsHowTheRunEnded) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  const std::string docs = Folder("docs");
  WriteFile(docs + "/note.ps", "%!PS\nshowpage\n");
  WriteFile(docs + "/odd.xyz", "no program prints this type\n");
  WriteFile(docs + "/-empty \"q\".ps", "");
  auto script = [&](const std::string& name) {
    const std::string path = docs + "/" + name;
    WriteFile(path, "#!/bin/sh\ntouch '" + env().Path(name + ".ran") + "'\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  };
  const std::string bat = script("run me.bat"), sh = script("run me.sh");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> ran, notRan;
  };
  const Case cases[] = {
      {"clean run", {"-F", "-Prawq", docs + "/note.ps", "-p", "-q"}, 1, {}, {}},
      {"missing printer", {"-F", "-Pnosuchq", docs + "/note.ps", "-p", "-q"}, 255, {}, {}},
      {"a row that cannot print", {"-F", "-Prawq", docs + "/note.ps", docs + "/odd.xyz", "-p", "-q"}, 2, {}, {}},
      {"an empty file", {"-F", "-Prawq", docs + "/note.ps", docs + "/-empty \"q\".ps", "-p", "-q"}, 2, {}, {}},
      {"script rows", {"-F", "-Prawq", bat, sh, "-p", "-q"}, 2, {"run me.bat"}, {"run me.sh"}},
  };
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  for (const char* mode : {"", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n"}) {
    WriteFile(settings + "general_setup.ini", mode);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (*mode ? " in one process" : " with print workers"));
      for (const std::string& name : c.ran) fs::remove(env().Path(name + ".ran"));
      auto run = RunMain(c.args);
      ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
      EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
      for (const std::string& name : c.ran) EXPECT_TRUE(fs::exists(env().Path(name + ".ran"))) << name;
      for (const std::string& name : c.notRan) EXPECT_FALSE(fs::exists(env().Path(name + ".ran"))) << name;
    }
  }
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
  const std::string lpoptions = env().Home() + "/.cups/lpoptions";
  const std::string options = fs::exists(lpoptions) ? ReadFile(lpoptions) : std::string();
  for (const char* pinned : {"orientation-requested", "scaling", "sides", "media", "copies"})
    EXPECT_EQ(options.find(pinned), std::string::npos) << pinned << " in " << options;
}

// The program run as another user (uid 65534, through setpriv) is given
// documents it may not read: root's files, closed to others, with names a
// shell would take for commands or options. Each of their rows fails with its
// reason in error.log, their bytes never reach the printer, the document it
// may read prints, and the run ends with 2; in one process and with the
// default print workers.
TEST_F(PrintEntry, DocumentsTheProgramMayNotReadFailTheirRowsAndNeverReachThePrinter) {
  if (!RunningAsRoot()) GTEST_SKIP() << "running the program as another user needs root";
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  ::chmod(env().Root().c_str(), 0711);
  const std::string docs = Folder("docs"), settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  Folder("elsewhere");
  const std::string readable = "%!PS-Adobe-3.0\n%%Pages: 1\n72 720 moveto (open) show showpage\n%%EOF\n";
  const std::string secret = "%!PS-Adobe-3.0\n%%Pages: 1\n72 720 moveto (root only) show showpage\n%%EOF\n";
  const std::vector<std::string> closed = {"-secret 'q' $(touch x).ps", "back\\slash \"q\"\nline.ps"};
  for (const char* folder : {"home", "runtime", "config", "data", "cache", "docs", "elsewhere"})
    ChownTree(env().Path(folder));

  struct Mode {
    const char* name;
    const char* generalSetup;
  };
  for (const Mode& mode : {Mode{"in one process", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\nERRORLOG\r\n"},
                           Mode{"with print workers", "ERRORLOG\r\n"}}) {
    SCOPED_TRACE(mode.name);
    WriteFile(settings + "general_setup.ini", mode.generalSetup);
    fs::remove(settings + "error.log");
    std::vector<std::string> args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                     BinaryDir() + "/bin/TarnwickRovadididi", "-F", "-Prawq", docs + "/open.ps"};
    WriteFile(docs + "/open.ps", readable);
    ChownTree(docs + "/open.ps");
    for (const std::string& name : closed) {
      WriteFile(docs + "/" + name, secret);
      ASSERT_EQ(::chown((docs + "/" + name).c_str(), 0, 0), 0);
      fs::permissions(docs + "/" + name, fs::perms::owner_read | fs::perms::owner_write);
      args.push_back(docs + "/" + name);
    }
    ChownTree(settings);
    args.insert(args.end(), {"-p", "-q"});
    const std::size_t before = cups.Listener().Jobs().size();
    ProgramOptions o;
    o.timeout = std::chrono::seconds(300);
    o.mergeErrors = true;
    o.environment = EnvironmentWithoutDisplay();
    fs::current_path(env().Path("elsewhere"));
    ProgramRun run = RunProgram(args, o);
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 2) << run.out;
    ASSERT_TRUE(cups.Listener().WaitForJobs(before + 1));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // room for a job that should not come
    const auto jobs = cups.Listener().Jobs();
    EXPECT_EQ(jobs.size(), before + 1);
    for (const auto& job : jobs) EXPECT_EQ(job.find("root only"), std::string::npos);
    const std::string errors = SettingsText("error.log");
    for (const std::string& name : closed) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Count(errors, tkr::EscapeLogPath(docs + "/" + name) + " "), 1) << errors;
      EXPECT_EQ(ReadFile(docs + "/" + name), secret);  // still there, still root's
    }
    EXPECT_EQ(Count(errors, ": Permission denied"), static_cast<int>(closed.size())) << errors;
    EXPECT_EQ(Count(errors, "open.ps"), 0) << errors;
    EXPECT_EQ(Count(SettingsText("print.log"), "-secret"), 0);
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

// The default mode: the PostScript row goes to a print worker, the PDF row
// the main process prints itself. Each is moved by the process that printed
// it, and each move writes its move.log line.
TEST_F(PrintEntry, EachRowIsMovedByTheProcessThatPrintedItWithItsMoveLogLine) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  const std::string docs = Folder("docs");
  const std::string done = Folder("done");
  const std::string pdf = ReadFile(SourceDir() + "/samples/batch/01-welcome.pdf");
  const std::string ps = "%!PS-Adobe-3.0\n%%Pages: 1\n/Helvetica findfont 12 scalefont setfont\n"
                         "72 720 moveto (moved) show showpage\n%%EOF\n";
  const std::vector<std::pair<std::string, std::string>> files = {{"a b.pdf", pdf}, {"-n $(touch x).ps", ps}};
  for (const auto& [name, bytes] : files) WriteFile(docs + "/" + name, bytes);

  auto run = RunMain({"-F", "-Prawq", "-M" + done, docs + "/" + files[0].first, docs + "/" + files[1].first, "-p",
                      "-q"});
  ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
  EXPECT_TRUE(run.started) << run.err;

  ASSERT_TRUE(cups.Listener().WaitForJobs(files.size()));
  const std::string moveLog = SettingsText("move.log"), printLog = SettingsText("print.log");
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(fs::exists(docs + "/" + name));
    EXPECT_EQ(fs::exists(done + "/" + name) ? ReadFile(done + "/" + name) : std::string(), bytes);
    EXPECT_EQ(Count(moveLog, docs + "/" + name + " "), 1) << moveLog;
    EXPECT_EQ(Count(printLog, docs + "/" + name + " "), 1) << printLog;
  }
  EXPECT_EQ(cups.Listener().Jobs().size(), files.size());
  EXPECT_FALSE(fs::exists(Folder("elsewhere") + "/x"));
}

// A list that names itself, a cycle of two lists, and a job with an empty
// row line, each given on the command line: nothing crashes, every document
// the lists name prints once, a row that leads back to its own list fails
// with its reason in error.log and ends the run with the failed-rows code,
// and the working folder's other files do not print. In the default mode
// with print workers and in one process alike.
TEST_F(PrintEntry, ListsThatLeadBackToThemselvesOrHoldAnEmptyLinePrintOnlyWhatTheyName) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  const std::string work = Folder("elsewhere");
  auto document = [](const std::string& name) {
    return "%!PS-Adobe-3.0\n%%Title: " + name + "\n%%Pages: 1\n/Helvetica findfont 12 scalefont setfont\n"
           "72 720 moveto (" + name + ") show showpage\n%%EOF\n";
  };
  // The working folder's own files: a list read as the working folder would print them.
  const std::string stray = document("stray");
  WriteFile(work + "/stray.ps", stray);
  const std::string header = "\r\r\n\r\r\n\r\r\n\r\r\n";
  auto aobRow = [](const std::string& name) { return "Yes ;" + name + " ; ; ;\r\r\n"; };
  struct Case {
    const char* what;
    std::string list;                          // given on the command line, in the working folder
    std::map<std::string, std::string> files;  // written before the run, relative to the working folder
    std::vector<std::string> printed;          // the documents, each printed once
    std::vector<std::string> refused;          // the list files named again, in error.log
  };
  const std::string d1 = "-one \"q\" $(x) back\\slash.ps", d2 = "two 'q'.ps";
  const std::vector<Case> cases = {
      {"an add-on job naming itself", "self.aob",
       {{"self.aob", header + aobRow(work + "/" + d1) + aobRow(work + "/self.aob") + aobRow(work + "/" + d2)}},
       {d1, d2}, {"self.aob"}},
      {"two add-on jobs naming each other", "a.aob",
       {{"a.aob", header + aobRow(work + "/" + d1) + aobRow(work + "/lists/b.aob")},
        {"lists/b.aob", header + aobRow(work + "/" + d2) + aobRow(work + "/a.aob")}},
       {d1, d2}, {"a.aob"}},
      {"two jobs naming each other", "a.job",
       {{"a.job", header + work + "/" + d1 + "\r\r\n" + work + "/lists/b.job\r\r\n"},
        {"lists/b.job", header + work + "/" + d2 + "\r\r\n" + work + "/a.job\r\r\n"}},
       {d1, d2}, {"a.job"}},
      {"a job with an empty row line", "hole.job", {{"hole.job", header + d1 + "\r\r\n\r\r\n~\r\r\n" + d2 + "\r\r\n"}},
       {d1, d2}, {}},
  };
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  for (const char* mode : {"", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n"}) {
    WriteFile(settings + "general_setup.ini", std::string("ERRORLOG\r\n") + mode);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (*mode ? " in one process" : " with print workers"));
      fs::remove(settings + "error.log");
      const std::size_t before = cups.Listener().JobCount();
      std::map<std::string, std::string> documents = {{"stray.ps", stray}};
      for (const std::string& name : c.printed) {
        documents[name] = document(name);
        WriteFile(work + "/" + name, documents[name]);
      }
      for (const auto& [name, bytes] : c.files) WriteFile(work + "/" + name, bytes);

      auto run = RunMain({"-F", "-Prawq", c.list, "-p", "-q"});
      ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
      // A refused row is a failed row: the run does not end clean.
      EXPECT_EQ(run.exitCode, c.refused.empty() ? 1 : 2) << run.out;
      ASSERT_TRUE(cups.Listener().WaitForJobs(before + c.printed.size())) << run.out;
      std::this_thread::sleep_for(std::chrono::seconds(2));  // room for a job that should not come
      std::map<std::string, int> seen;
      const std::vector<std::string> jobs = cups.Listener().Jobs();
      for (auto job = jobs.begin() + static_cast<std::ptrdiff_t>(before); job != jobs.end(); ++job) {
        auto it = std::find_if(documents.begin(), documents.end(), [&](const auto& d) { return d.second == *job; });
        seen[it == documents.end() ? "<unknown job>" : it->first]++;
      }
      std::map<std::string, int> expected;
      for (const std::string& name : c.printed) expected[name] = 1;
      EXPECT_EQ(seen, expected);
      const std::string errors = SettingsText("error.log");
      for (const std::string& list : c.refused) {
        EXPECT_EQ(Count(errors, work + "/" + list + " "), 1) << errors;
        EXPECT_EQ(Count(errors, "List file names itself, directly or through the lists it names; not read again"), 1)
            << errors;
      }
      if (c.refused.empty()) {
        EXPECT_EQ(errors.find("List file"), std::string::npos) << errors;
      }
      EXPECT_EQ(Count(SettingsText("print.log"), "stray.ps"), 0);
    }
  }
}

// The settings folder named with "-V" is the one every process of the run
// reads: an encrypted PDF prints with the open password kept in that folder's
// PDF print settings, whether a print worker prints it or the program itself,
// and the run's logs are that folder's. Nothing of the run stays in the
// private work folder.
TEST_F(PrintEntry, PrintWorkersReadTheSettingsFolderGivenWithDashV) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  const std::string docs = Folder("docs");
  const std::string settings = Folder("run settings $(x) -q") + "/";
  // No double quote in the name: the command line's reading of file names
  // is not what this test is about.
  const std::string locked = docs + "/-locked 'q' \\ $(touch x).pdf";
  auto encrypt = RunProgram({"qpdf", "--encrypt", "open-secret", "owner-secret", "256", "--",
                             SourceDir() + "/samples/batch/01-welcome.pdf", locked});
  ASSERT_EQ(encrypt.exitCode, 0) << encrypt.err;
  auto stored = tkr::secrets::ProtectSecret("open-secret");
  ASSERT_TRUE(stored.ok) << stored.error;
  WriteFile(settings + "pdfprintsettings.ini", "USEOPENPASSWORD;" + stored.value + "\r\n");

  std::size_t jobs = 0;
  for (const char* mode : {"", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n"}) {
    SCOPED_TRACE(*mode ? "in one process" : "with print workers");
    WriteFile(settings + "general_setup.ini", mode);
    fs::remove(settings + "print.log");
    auto run = RunMain({"-F", "-V" + settings, "-Prawq", locked, "-p", "-q"});
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    const std::string errors = fs::exists(settings + "error.log") ? ReadFile(settings + "error.log") : "";
    EXPECT_EQ(run.exitCode, 1) << run.out << errors;
    ASSERT_TRUE(cups.Listener().WaitForJobs(++jobs)) << errors;
    const std::string printLog = fs::exists(settings + "print.log") ? ReadFile(settings + "print.log") : "";
    EXPECT_EQ(Count(printLog, locked + " "), 1) << printLog;
    EXPECT_EQ(errors.find("password"), std::string::npos) << errors;
  }
  EXPECT_EQ(cups.Listener().JobCount(), jobs);
  EXPECT_EQ(SettingsText("print.log"), "");
  EXPECT_FALSE(fs::exists(Folder("elsewhere") + "/x"));
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

// The two ways a run prints: every row in the main process, and rows handed
// to four print workers (with four monitor workers allowed). Each mode's
// general_setup.ini, with error logging on.
struct PrintMode {
  const char* name;
  const char* settings;
};
const PrintMode kModes[] = {
    {"in one process", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\nERRORLOG\r\n"},
    {"with four print workers", "ROVADIDIDITHREADS;4\r\nROVADIDIDITHREADSMON;4\r\nERRORLOG\r\n"},
};

std::string PostScript(const std::string& mark) {
  return "%!PS-Adobe-3.0\n%%Pages: 1\n% " + mark + "\n/Helvetica findfont 12 scalefont setfont\n"
         "72 720 moveto (page) show showpage\n%%EOF\n";
}

// How a file name stands in a log's path field: a line break is escaped.
std::string LoggedName(std::string path) {
  for (std::size_t at = 0; (at = path.find('\n', at)) != std::string::npos;) path.replace(at, 1, "%0A");
  return path;
}

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Every argument of the command line is one value as given: names holding
// quotes, commas, ";", "$(...)", a backslash, a line break or a leading "-"
// each reach the printer once, are moved to the "-M" folder and get their
// print.log and move.log lines; a file that is not there fails the run (exit
// code 2, its error.log line) while the others print.
TEST_F(PrintEntry, EveryNamePrintsOnceAsGivenAndAMissingFileFailsTheRun) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  const std::string elsewhere = Folder("elsewhere");
  std::size_t jobsBefore = 0;
  for (const PrintMode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    for (const char* log : {"print.log", "move.log", "error.log"}) fs::remove(settings + log);
    WriteFile(settings + "general_setup.ini", mode.settings);
    const std::string docs = Folder(std::string("docs ") + mode.name);
    const std::string done = Folder(std::string("done ") + mode.name);
    // The leading "-" one stands in the working folder and is named "./-r.ps".
    const std::vector<std::string> names = {"q\"uote.ps",     "a, \"b\".ps",   "semi;colon.ps", "$(touch x).ps",
                                            "back\\slash.ps", "new\nline.ps", "-r.ps"};
    std::vector<std::string> args = {"-F", "-Prawq", "-M" + done};
    std::map<std::string, std::string> bytesOf;  // path as named -> bytes
    for (const std::string& name : names) {
      const bool dash = name[0] == '-';
      const std::string path = (dash ? elsewhere : docs) + "/" + name;
      const std::string bytes = PostScript(std::string(mode.name) + " " + name);
      WriteFile(path, bytes);
      args.push_back(dash ? "./" + name : path);
      bytesOf[args.back()] = bytes;
    }
    const std::string missing = docs + "/not here.ps";
    args.insert(args.begin() + 5, missing);
    args.push_back("-p");
    args.push_back("-q");

    auto run = RunMain(args);
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 2) << run.out;

    ASSERT_TRUE(cups.Listener().WaitForJobs(jobsBefore + names.size()));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // room for a job that should not come
    std::vector<std::string> jobs = cups.Listener().Jobs();
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(jobsBefore));
    jobsBefore += jobs.size();
    std::multiset<std::string> got(jobs.begin(), jobs.end()), expected;
    for (const auto& [path, bytes] : bytesOf) expected.insert(bytes);
    EXPECT_EQ(got, expected) << "each file prints once, as itself";

    const std::string printLog = SettingsText("print.log"), moveLog = SettingsText("move.log");
    const std::string errorLog = SettingsText("error.log");
    EXPECT_EQ(LineCount(printLog), static_cast<int>(names.size())) << printLog;
    EXPECT_EQ(LineCount(moveLog), static_cast<int>(names.size())) << moveLog;
    for (const auto& [path, bytes] : bytesOf) {
      SCOPED_TRACE(path);
      const std::string name = path.substr(path.rfind('/') + 1);
      EXPECT_FALSE(fs::exists(path[0] == '.' ? elsewhere + "/" + name : path));
      EXPECT_EQ(fs::exists(done + "/" + name) ? ReadFile(done + "/" + name) : std::string(), bytes);
      EXPECT_EQ(Count(printLog, LoggedName(path) + " "), 1) << printLog;
      EXPECT_EQ(Count(moveLog, LoggedName(path) + " "), 1) << moveLog;
    }
    EXPECT_EQ(LineCount(errorLog), 1) << errorLog;
    EXPECT_EQ(Count(errorLog, missing + " "), 1) << errorLog;
    EXPECT_EQ(Count(printLog, missing), 0);
    EXPECT_FALSE(fs::exists(elsewhere + "/x")) << "a name ran as a command";
    EXPECT_FALSE(fs::exists(docs + "/x"));
  }
}

// However many files the command line names, every one is read, and the
// options after them too: each file prints once and the run ends by itself.
TEST_F(PrintEntry, ThreeHundredFilesOnTheCommandLinePrintOnceEachAndTheRunEnds) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  std::size_t jobsBefore = 0;
  struct Round {
    const PrintMode& mode;
    int files;
  };
  // Workers start a process per row: a smaller batch shows the same there.
  for (const Round& round : {Round{kModes[0], 300}, Round{kModes[1], 40}}) {
    SCOPED_TRACE(round.mode.name);
    fs::remove(settings + "print.log");
    WriteFile(settings + "general_setup.ini", round.mode.settings);
    const std::string docs = Folder(std::string("many ") + round.mode.name);
    std::vector<std::string> args = {"-F", "-Prawq"};
    std::multiset<std::string> expected;
    for (int i = 0; i < round.files; ++i) {
      const std::string path = docs + "/file " + std::to_string(i) + ".ps";
      const std::string bytes = PostScript(std::to_string(i));
      WriteFile(path, bytes);
      args.push_back(path);
      expected.insert(bytes);
    }
    args.push_back("-p");
    args.push_back("-q");
    auto run = RunMain(args);
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 1) << run.out;
    ASSERT_TRUE(cups.Listener().WaitForJobs(jobsBefore + expected.size(), std::chrono::seconds(120)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<std::string> jobs = cups.Listener().Jobs();
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(jobsBefore));
    jobsBefore += jobs.size();
    EXPECT_EQ(std::multiset<std::string>(jobs.begin(), jobs.end()), expected);
    EXPECT_EQ(LineCount(SettingsText("print.log")), round.files);
    EXPECT_EQ(SettingsText("tkv.log").find("No default printer"), std::string::npos) << SettingsText("tkv.log");
  }
}

// One print worker means no print worker: the main process prints every row
// itself and starts no "-THREAD" process. With four, a row goes to a worker
// only where that pays: small PostScript files, sent to the queue as they
// are, print in the main process; PDFs drawn by the rendering program first
// go to workers, one start each, whatever their names hold.
TEST_F(PrintEntry, PrintWorkersTakeOnlyTheRowsWhoseWorkIsLong) {
  PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  const std::string docs = Folder("docs");
  std::size_t jobsBefore = 0;
  struct Case {
    const char* threads;
    int postScriptRows;
    int renderedPdfRows;
    int workerStarts;
  };
  const char* hostile[] = {"-a \"q\" 'q' $(touch x) back\\slash\nline", "-b $(x)", "-c 'q'"};
  for (const Case& c : {Case{"1", 40, 0, 0}, Case{"4", 6, 0, 0}, Case{"4", 3, 3, 3}}) {
    SCOPED_TRACE(std::string("ROVADIDIDITHREADS;") + c.threads + ", rendered PDFs: " +
                 std::to_string(c.renderedPdfRows));
    fs::remove(settings + "debug.txt");
    fs::remove(settings + "print.log");
    WriteFile(settings + "general_setup.ini", std::string("ROVADIDIDITHREADS;") + c.threads + "\r\n");
    WriteFile(settings + "pdfprintsettings.ini", c.renderedPdfRows ? "PDFRENDERER\r\n" : "");
    std::vector<std::string> args = {"-F", "-D", "-Prawq"};
    for (int i = 0; i < c.postScriptRows; ++i) {
      const std::string path = docs + "/" + c.threads + "-" + std::to_string(i) + ".ps";
      WriteFile(path, PostScript(path));
      args.push_back(path);
    }
    for (int i = 0; i < c.renderedPdfRows; ++i) {
      const std::string path = docs + "/" + hostile[i] + ".pdf";
      WriteFile(path, OnePagePdf(i));
      args.push_back(path);
    }
    args.push_back("-p");
    args.push_back("-q");
    auto run = RunMain(args);
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 1) << run.out;
    const std::size_t rows = static_cast<std::size_t>(c.postScriptRows + c.renderedPdfRows);
    ASSERT_TRUE(cups.Listener().WaitForJobs(jobsBefore + rows));
    jobsBefore += rows;
    const std::string trace = SettingsText("debug.txt");
    ASSERT_FALSE(trace.empty()) << "no debug trace was written";
    // The trace of every worker start, and a printed line for every row.
    EXPECT_EQ(Count(trace, "creating print process"), c.workerStarts) << trace.substr(0, 4000);
    EXPECT_EQ(LineCount(SettingsText("print.log")), static_cast<int>(rows)) << SettingsText("print.log");
    EXPECT_FALSE(fs::exists(env().Path("elsewhere/x"))) << "a name was run as a command";
  }
  fs::remove(settings + "pdfprintsettings.ini");
}

}  // namespace
