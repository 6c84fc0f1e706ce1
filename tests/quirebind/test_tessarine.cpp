// Tessarine's own command line: what it refuses, and its exit codes for
// files it cannot load or save. The exports' use of it is checked by the C
// test program.
#include "quirebind/pdfcore/pdf_files.h"
#include "tests/quirebind/pdf_fixture.h"
#include "tests/support/isolated_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace tkr::test {
namespace {

struct Outcome {
  int exitCode = -1;
  std::string errors;
};

Outcome RunTessarine(std::vector<std::string> args, const std::string& input = "") {
  std::string program = BinaryDir() + "/bin/Tessarine";
  args.insert(args.begin(), "Tessarine");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in[2], err[2];
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(err[1]);
  Outcome out;
  if (rc != 0) {
    close(in[1]);
    close(err[0]);
    ADD_FAILURE() << "can't start " << program;
    return out;
  }
  if (!input.empty()) {
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  }
  close(in[1]);
  char buf[1024];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) out.errors.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  out.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

class TessarineTest : public IsolatedTest {
 protected:
  void SetUp() override {
    MakeTextPdf("src.pdf", "S", 2);
    MakeTextPdf("dest.pdf", "D", 3);
  }
};

TEST_F(TessarineTest, RefusesABadCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"src.pdf", "out.pdf", "", "T", "0", "out.pdf", ""}, "expected 8 arguments"},
      {{"src.pdf", "out.pdf", "secret", "T", "0", "out.pdf", "", "0"}, "standard input"},
      {{"src.pdf", "out.pdf", "", "T", "5", "out.pdf", "", "0"}, "unknown mode"},
      {{"src.pdf", "out.pdf", "", "T", "1", "out.pdf", "", "2"}, "0 or 1"},
      {{"", "out.pdf", "", "T", "0", "out.pdf", "", "0"}, "file names"},
  };
  for (const auto& c : cases) {
    Outcome out = RunTessarine(c.args);
    EXPECT_EQ(out.exitCode, 2) << c.says;
    EXPECT_NE(out.errors.find(c.says), std::string::npos) << out.errors;
    EXPECT_NE(access("out.pdf", F_OK), 0);
  }
}

TEST_F(TessarineTest, ExitCodesTellLoadFromSaveFailures) {
  EXPECT_EQ(RunTessarine({"missing.pdf", "out.pdf", "", "T", "0", "out.pdf", "", "0"}).exitCode, 3);
  EXPECT_EQ(RunTessarine({"src.pdf", "out.pdf", "", "T", "1", "missing.pdf", "", "0"}).exitCode, 3);
  Outcome out = RunTessarine({"src.pdf", "no-such-folder/out.pdf", "", "T", "0", "x", "", "0"});
  EXPECT_EQ(out.exitCode, 4);
  EXPECT_NE(out.errors.find("Can't write no-such-folder/out.pdf"), std::string::npos) << out.errors;
}

TEST_F(TessarineTest, AppendsWithAnEntryAndReadsThePasswordFromStandardInput) {
  // Mode 1 writes back into the destination; the password (unused by plain
  // files) arrives on standard input with a line end that is dropped.
  Outcome out = RunTessarine({"src.pdf", "dest.pdf", "", "Added", "1", "dest.pdf", "", "0"}, "anything\n");
  ASSERT_EQ(out.exitCode, 0) << out.errors;
  std::shared_ptr<QPDF> pdf;
  ASSERT_TRUE(pdf::Load("dest.pdf", "", pdf));
  EXPECT_EQ(pdf::PageCount(*pdf), 5);
  auto items = pdf::OutlineItems(*pdf);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].getKey("/Title").getUTF8Value(), "Added");
  EXPECT_EQ(items[0].getKey("/Dest").getArrayItem(0).getObjGen(), pdf->getAllPages()[3].getObjGen());
}

}  // namespace
}  // namespace tkr::test
