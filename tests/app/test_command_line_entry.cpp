// The command line run for real: a second start handing its files to the
// running instance, and the program printing a batch through a private CUPS
// scheduler by itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "app/commandline/registry_handover.h"
#include "platform/registry/registry_store.h"
#include "platform/secrets/secrets.h"
#include "tests/app/probe_support.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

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
  ProgramRun RunMain(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {BinaryDir() + "/bin/TarnwickRovadididi"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramOptions o;
    o.timeout = std::chrono::seconds(300);
    o.mergeErrors = true;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
          entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
        continue;
      o.environment.push_back(entry);
    }
    fs::current_path(Folder("elsewhere"));
    return RunProgram(argv, o);
  }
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

}  // namespace
