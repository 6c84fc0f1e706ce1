#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mode_flags.h"
#include "core/argument_table.h"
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

TEST(ArgumentTable, KeepsEveryTokenWholeHoweverManyAndWhereItCameFrom) {
  AllocateArgumentTable();
  ASSERT_TRUE(ArgumentTableAllocated());
  EXPECT_EQ(g_ArgCount, 0);
  const std::string veryLong(5000, 'c');
  AppendArgvArgument("TarnwickRovadididi");
  AppendArgvArgument(veryLong);
  AppendArgument("\"a b.pdf\" ");
  // An argument as given keeps every byte; the table adds its blank.
  AppendArgvArgument("q\"uote \"x\", $(id);\\\n.ps ");
  for (int i = 4; i < 10000; ++i) AppendArgvArgument("t" + std::to_string(i));
  ASSERT_EQ(g_ArgCount, 10000);
  ASSERT_EQ(g_Args.size(), 10000u);
  EXPECT_EQ(Argument(0), "TarnwickRovadididi ");
  EXPECT_EQ(Argument(1), veryLong + " ");
  EXPECT_EQ(Argument(2), "\"a b.pdf\" ");
  EXPECT_EQ(Argument(3), "q\"uote \"x\", $(id);\\\n.ps  ");
  EXPECT_EQ(Argument(9999), "t9999 ");
  EXPECT_EQ(Argument(10000), "");
  EXPECT_EQ(Argument(-1), "");
  EXPECT_TRUE(ArgumentAsGiven(1));
  EXPECT_FALSE(ArgumentAsGiven(2));
  EXPECT_TRUE(ArgumentAsGiven(9999));
  EXPECT_FALSE(ArgumentAsGiven(10000));
  const std::vector<ArgumentToken> tokens = ArgumentTokens();
  ASSERT_EQ(tokens.size(), 10000u);
  EXPECT_EQ(tokens[5000].text, "t5000 ");
  EXPECT_TRUE(tokens[5000].AsGiven());
  // A NUL byte ends a token, as it would end the C string the system sees.
  AppendArgument(std::string("a\0b ", 4));
  EXPECT_EQ(Argument(10000), "a");
  // A table built again starts empty.
  AllocateArgumentTable();
  EXPECT_EQ(g_ArgCount, 0);
  AppendArgvArgument(veryLong);
  EXPECT_EQ(Argument(0), veryLong + " ");

  FreeArgumentTable();
  EXPECT_FALSE(ArgumentTableAllocated());
  EXPECT_EQ(g_ArgCount, 0);
  EXPECT_EQ(Argument(0), "");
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
