#include <cstring>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mode_flags.h"
#include "app/shell/argument_table.h"
#include "app/shell/tarnwick_app.h"

using namespace tkr;

namespace {
struct SplitCase {
  const char* name;
  std::string commandLine;
  std::vector<std::string> tokens;
};
}  // namespace

TEST(ArgumentTable, SplitsCommandLinesAsTheProgramDoes) {
  const std::vector<SplitCase> cases = {
      {"one token keeps its blank", "prog", {"prog "}},
      {"path, two blanks and -p", "C:/prog  -p", {"C:/prog ", " ", "-p "}},
      {"a run of three blanks", "a   b", {"a ", " ", " ", "b "}},
      {"quotes stay and keep blanks inside", "prog \"C:/my files/a.pdf\" -p",
       {"prog ", "\"C:/my files/a.pdf\" ", "-p "}},
      {"quote in the middle of a token", "-P\"My Printer\" -q", {"-P\"My Printer\" ", "-q "}},
      {"-i with a quoted folder", "-i\"C:/Program Files/T\" x", {"-i\"C:/Program Files/T\" ", "x "}},
      {"a trailing blank gives a blank token", "a ", {"a ", " "}},
      {"empty text", "", {" "}},
      {"unclosed quote runs to the end", "a \"b c", {"a ", "\"b c "}},
      {"empty quotes", "\"\" x", {"\"\" ", "x "}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.commandLine), c.tokens) << c.name;
}

TEST(ArgumentTable, ArgvElementsBecomeTokensWithTheirBlank) {
  const char* argv[] = {"-THREAD", "", "-PMT:x", "\"/a b.pdf\""};
  EXPECT_EQ(TokensFromArgv(4, argv),
            (std::vector<std::string>{"-THREAD ", " ", "-PMT:x ", "\"/a b.pdf\" "}));
  // The tokens of a split command line, passed on without their blank, come
  // back as the same tokens.
  auto tokens = SplitCommandLine("-THREAD  -P\"MT:a b\" \"/x y.pdf\" -q");
  std::vector<std::string> elems;
  for (auto t : tokens) {
    t.pop_back();
    elems.push_back(t);
  }
  std::vector<const char*> ptrs;
  for (auto& e : elems) ptrs.push_back(e.c_str());
  EXPECT_EQ(TokensFromArgv(static_cast<int>(ptrs.size()), ptrs.data()), tokens);
}

TEST(ArgumentTable, HoldsTheFirst255TokensWholeWhateverTheirLength) {
  AllocateArgumentTable();
  ASSERT_TRUE(ArgumentTableAllocated());
  for (int i = 0; i < kMaxArgs; ++i) ASSERT_EQ(g_Args[i][kArgBufferSize - 1], 0);

  std::string fits(511, 'a');
  std::string atTheEdge(512, 'b');
  std::string veryLong(5000, 'c');
  EXPECT_TRUE(AppendArgument(fits));
  EXPECT_TRUE(AppendArgument(atTheEdge));
  EXPECT_TRUE(AppendArgument(veryLong));
  EXPECT_EQ(g_ArgCount, 3);
  EXPECT_EQ(Argument(0), fits);
  EXPECT_EQ(g_Args[0][511], '\0');
  EXPECT_EQ(Argument(1), atTheEdge);
  EXPECT_EQ(Argument(2), veryLong);
  EXPECT_EQ(std::strlen(g_Args[2]), 5000u);
  for (int i = 3; i < 300; ++i) AppendArgument("t" + std::to_string(i) + " ");
  EXPECT_EQ(g_ArgCount, 255);
  EXPECT_EQ(Argument(254), "t254 ");
  EXPECT_EQ(Argument(255), "");
  EXPECT_EQ(LastArgumentOverflow().tooMany, 45);
  // A table built again starts with short slots and takes long tokens again.
  AllocateArgumentTable();
  EXPECT_TRUE(AppendArgument(veryLong));
  EXPECT_EQ(Argument(0), veryLong);

  FreeArgumentTable();
  EXPECT_FALSE(ArgumentTableAllocated());
  EXPECT_EQ(g_ArgCount, 0);
}

TEST(WorkerExitCode, FormedFromThePrintErrorGlobals) {
  struct Case {
    unsigned char error;
    int code;
    int result;
    int expected;
  };
  const std::vector<Case> cases = {
      {1, -3, 1, 4002}, {1, 5, 1, 2005}, {0, 0, 1, 1001}, {1, 0, 1, 2000},
      {0, 77, -1, 999}, {1, -1, 1, 4000}, {1, -2147483647 - 1, 1, 2147483647},
  };
  for (const auto& c : cases) {
    g_bError = c.error;
    g_bErrorCode = c.code;
    EXPECT_EQ(WorkerExitCode(c.result), c.expected) << int(c.error) << " " << c.code;
  }
  // A row that did not print is never success: with no error number set on
  // the way (a queue that refused, a stop before the send) it is error 29.
  g_bError = 0;
  g_bErrorCode = 0;
  EXPECT_EQ(WorkerExitCode(1, false), 2029);
  g_bError = 1;
  g_bErrorCode = 5;
  EXPECT_EQ(WorkerExitCode(1, false), 2005);
  g_bError = 0;
  g_bErrorCode = 0;
}
