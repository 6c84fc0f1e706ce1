// The program's own files and the shared text helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/program.h"
#include "core/text.h"

namespace tkr {
namespace {

TEST(Program, WorkersAreFoundBesideTheRunningProgram) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string folder = self.substr(0, self.rfind('/') + 1);
  EXPECT_EQ(ProgramInstallFolder(), folder);
  EXPECT_EQ(PrintWorkerExecutable(), folder + "TKVPrintThread");
  EXPECT_EQ(MonitorWorkerExecutable(), folder + "TKVMonitorThread");
  EXPECT_EQ(ProgramCaption(), "Tarnwick Rovadididi");
}

TEST(Text, OneLineKeepsEachCallersStandIn) {
  struct Case {
    const char* text;
    char standIn;
    const char* expected;
  } cases[] = {
      {"plain", ' ', "plain"},
      {"a\r\nb", ' ', "a  b"},
      {"\nstarts a line", ' ', " starts a line"},
      {"a\rb\nc", '?', "a?b?c"},
      {"", '?', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(OneLine(c.text, c.standIn), c.expected) << c.text;
}

// One parser for every number field of the dialogs: a sign and digits, and
// nothing that would pass for a number only in part.
TEST(Text, WholeNumberTakesOnlyWholeDecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<long long> expected;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-3", -3},
      {"+7", 7},
      {"007", 7},
      {"9223372036854775807", 9223372036854775807LL},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1O", std::nullopt},
      {"12abc", std::nullopt},
      {"3.5", std::nullopt},
      {"0x10", std::nullopt},
      {"9223372036854775808", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeNumber(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tkr
