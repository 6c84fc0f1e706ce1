// "-e PATH" run as the program itself: the print log exported without a word.
#include <gtest/gtest.h>

#include <filesystem>

#include "logs/log_writers.h"
#include "tests/support/isolated_env.h"
#include "tests/support/run_program.h"

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

namespace tkr {
namespace {

using test::ReadFile;
using test::WriteFile;

// Runs the built program in a process of its own, against the isolated settings folder where the
// tests put print.log beforehand.
class ExportOption : public test::IsolatedTest {
 protected:
  test::ProgramRun RunMain(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {test::BinaryDir() + "/bin/TarnwickRovadididi"};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ProgramOptions o;
    o.timeout = std::chrono::seconds(120);
    o.mergeErrors = true;
    // Passes on the environment without the variables that name a display or a Qt platform, so the
    // export has to manage with no screen. rfind with position 0 tests for a prefix, and the "="
    // keeps longer variable names from matching.
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
          entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
        continue;
      o.environment.push_back(entry);
    }
    return test::RunProgram(argv, o);
  }
  std::string Settings() { return env().Root() + "/config/TarnwickRovadididi/"; }
};

TEST_F(ExportOption, WritesTheGoldenCsvToAnyNameAndSaysWhyItCannot) {
  WriteFile(Settings() + "print.log",
            FormatPrintLogLine("2026-12-16 07:05:09", 100, "/a/one.pdf", "2026-12-01 10:00:00",
                               "2026-12-02 11:00:00", 3, "PDF") +
                FormatPrintLogLine("2026-12-16 07:06:00", 200, "/a/two.pdf", "2026-12-01 10:00:00",
                                   "2026-12-02 11:00:00", 4, "Laser"));
  // The last row has five empty fields, then the page total 3 + 4 = 7 under Pages.
  const std::string golden =
      "Print at Time,File Bytes,Filename,Created Time,Modified Time,Pages,Printer Name\r\n"
      "2026-12-16 07:05:09,100,/a/one.pdf,2026-12-01 10:00:00,2026-12-02 11:00:00,3,PDF\r\n"
      "2026-12-16 07:06:00,200,/a/two.pdf,2026-12-01 10:00:00,2026-12-02 11:00:00,4,Laser\r\n"
      ",,,,,7,\r\n";
  for (const std::string name : {env().Work() + "/out.csv", std::string("-dash \"quoted\" $(x).csv")}) {
    // The second name is relative and starts with a dash. It must land in the working folder with
    // its quotes and $(x) unchanged, neither taken for an option nor expanded.
    const std::string path = name[0] == '/' ? name : env().Work() + "/" + name;
    test::ProgramRun run = RunMain({"-F", "-e" + name, "-q"});
    ASSERT_TRUE(run.started) << run.err;
    EXPECT_FALSE(run.timedOut);
    ASSERT_TRUE(std::filesystem::exists(path)) << run.out;
    EXPECT_EQ(ReadFile(path), golden);
  }
  // A folder that does not exist: nothing written, and the reason said.
  const std::string bad = env().Work() + "/no/such/out.csv";
  test::ProgramRun run = RunMain({"-F", "-e" + bad, "-q"});
  EXPECT_FALSE(std::filesystem::exists(bad));
  // With -q the reason is looked for in tkv.log, as no message box is there to show it.
  EXPECT_NE(ReadFile(Settings() + "tkv.log").find("Can't write to " + bad), std::string::npos);
}

}  // namespace
}  // namespace tkr
