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

}  // namespace
}  // namespace tkr
