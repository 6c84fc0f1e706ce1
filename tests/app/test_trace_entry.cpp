// The debug trace of the program run for real: "-D" in the main process, in
// print and monitor workers, with a password in the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/secrets/secrets.h"
#include "tests/app/probe_support.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using tkr::process::Child;
using tkr::process::State;
using namespace tkr::test;

namespace {

class TraceEntry : public IsolatedTest {
 protected:
  std::string Settings() { return env().Path("cfg/"); }
  std::string Trace(const char* name) { return ReadFile(Settings() + name); }

  // Runs the program to its end with the settings folder Settings().
  void Run(std::vector<std::string> argv, const std::string& out) {
    argv.insert(argv.begin() + 1, "-V" + Settings());
    ProbeOptions o;
    o.executable = ProbeProgram();
    o.argv = argv;
    o.out = env().Path(out);
    Child c;
    ASSERT_TRUE(StartProbe(c, o));
    auto s = WaitWithin(c, 60);
    EXPECT_EQ(s.state, State::Exited) << s.detail;
  }

  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(TraceEntry, DashDWritesTheTraceWithoutThePasswordOfTheSettings) {
  const std::string password = "Sw0rdf1sh!7";
  fs::create_directories(Settings());
  auto stored = tkr::secrets::ProtectSecret(password);
  ASSERT_TRUE(stored.ok) << stored.error;
  WriteFile(Settings() + "general_setup.ini", "USEOPENPASSWORD;" + stored.value + "\r\n");
  // An old trace and the workers' files are replaced by the new main trace.
  WriteFile(Settings() + "debug.txt", "an old trace\r\n");
  WriteFile(Settings() + "debug-thread.txt", "old print worker lines\r\n");

  Run({ProbeProgram(), "-F", "-D", "/in/" + password + ".pdf"}, "main.txt");

  std::string t = Trace("debug.txt");
  EXPECT_EQ(t.rfind("Started Application version: 9.07\r\nTarnwick Rovadididi 32bit\r\nProduct Version : 9.07\r\n", 0),
            0u)
      << t;
  EXPECT_NE(t.find("\r\nOS Version : Linux "), std::string::npos);
  EXPECT_NE(t.find("\r\nTotal Physical Memory : "), std::string::npos);
  EXPECT_NE(t.find("\r\nWorking vPath: " + Settings() + "\r\n\r\n"), std::string::npos);
  EXPECT_NE(t.find("\r\nCommand line: " + ProbeProgram() + " -V" + Settings() + " -F -D /in/********.pdf, args: 5\r\n"
                   "argc: 0, argv: " + ProbeProgram() + " \r\n"
                   "argc: 1, argv: -V" + Settings() + " \r\n"
                   "argc: 2, argv: -F \r\n"
                   "argc: 3, argv: -D \r\n"
                   "argc: 4, argv: /in/********.pdf \r\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("probe file: /in/********.pdf \r\n"), std::string::npos);  // a traced step
  EXPECT_EQ(t.find(password), std::string::npos);
  EXPECT_EQ(t.find("an old trace"), std::string::npos);
  EXPECT_FALSE(fs::exists(Settings() + "debug-thread.txt"));
  for (const auto& line : ReadLines(env().Path("main.txt"))) EXPECT_EQ(line.find("message"), std::string::npos) << line;
}

TEST_F(TraceEntry, EachWorkerAppendsToItsOwnTrace) {
  fs::create_directories(Settings());
  WriteFile(Settings() + "debug.txt", "the main trace\r\n");
  Run({"-THREAD", "-D", "-PMT:rawq", "first.pdf"}, "w1.txt");
  Run({"-THREAD", "-D", "-PMT:rawq", "second.pdf"}, "w2.txt");
  Run({"-MONITORTHREAD", "-D", "-u0", "-q"}, "m1.txt");

  std::string prints = Trace("debug-thread.txt");
  EXPECT_EQ(Count(prints, "Started Application version: 9.07\r\n"), 2u) << prints;
  // A worker's command line starts with its mode option.
  EXPECT_NE(prints.find("\r\nCommand line: -THREAD -V" + Settings() + " -D -PMT:rawq first.pdf, args: 5\r\n"),
            std::string::npos)
      << prints;
  EXPECT_LT(prints.find("probe file: first.pdf"), prints.find("probe file: second.pdf"));
  std::string monitors = Trace("debug-mon.txt");
  EXPECT_EQ(Count(monitors, "Started Application version: 9.07\r\n"), 1u);
  EXPECT_NE(monitors.find("argc: 0, argv: -MONITORTHREAD \r\n"), std::string::npos);
  EXPECT_EQ(Trace("debug.txt"), "the main trace\r\n");  // the workers leave the main trace alone
}

}  // namespace
