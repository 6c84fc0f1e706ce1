// The content test of the folder scan: its separators, texts across block
// borders, files it cannot read, and a 1 GiB file in bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "monitor/scripts/content_match.h"
#include "tests/support/isolated_env.h"

namespace tkr::monitor {
namespace {

class ContentMatchTest : public test::IsolatedTest {
 protected:
  std::string Put(const std::string& bytes) {
    std::string path = env().Path("doc-" + std::to_string(++count_));
    test::WriteFile(path, bytes);
    return path;
  }

 private:
  int count_ = 0;
};

TEST_F(ContentMatchTest, TextsAndSeparators) {
  struct Case {
    std::string file;
    std::string content;
    int expected;
  };
  const std::string bar = "\xC2\xA6";  // the broken bar as written
  const Case cases[] = {
      {"xx ABC yy", "ABC", 1},
      {"xx abc yy", "ABC", 0},                      // case-sensitive
      {"ABC", "ABC", 1},
      {"AB", "ABC", 0},                             // must fit in the file
      {"A B C", "A B", 1},                          // blanks are part of the text
      {"ABC then XYZ", "ABC|XYZ", 1},               // all must occur
      {"XYZ then ABC", "ABC|XYZ", 1},
      {"only ABC", "ABC|XYZ", 0},
      {"ABC", "ABC|ABC", 1},
      {"ABC", "ABC|", 0},                           // an empty piece is never found
      {"only XYZ", "ABC" + bar + "XYZ", 1},         // any one
      {"only ABC", "ABC" + bar + "XYZ", 1},
      {"neither", "ABC" + bar + "XYZ", 0},
      {"only XYZ", "ABC\xA6XYZ", 1},                // a lone 0xA6 byte separates too
      {"X and Y", "X\xC3\xA6Y", 0},                 // but not the last byte of another letter
      {"caf\xC3\xA6 X", "caf\xC3\xA6", 1},
      // Both: the pieces of both splits ("A", "B¦C", "A|B", "C"), all needed.
      {"x A|B" + bar + "C x", "A|B" + bar + "C", 1},
      {"A|B and C", "A|B" + bar + "C", 0},
      {std::string("AB\0ABC", 6), "ABC", 1},        // binary bytes before the text
      {"anything", " ", 1},                         // one blank or nothing matches every file
      {"anything", "", 1},
      {"", "ABC", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchFileContent(Put(c.file), c.content), c.expected) << c.content;
}

TEST_F(ContentMatchTest, FilesThatCannotBeReadDoNotMatch) {
  std::string fifo = env().Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {env().Path("missing"), env().Root(), fifo}) {
    EXPECT_EQ(MatchFileContent(path, "ABC"), 0) << path;
    EXPECT_EQ(MatchFileContent(path, " "), 1) << path;
  }
}

TEST_F(ContentMatchTest, TextsAcrossBlockBordersAreFound) {
  const size_t block = 16;
  for (size_t at = 0; at + 6 <= 48; ++at) {
    std::string bytes(48, '.');
    bytes.replace(at, 6, "NEEDLE");
    std::string path = Put(bytes);
    EXPECT_EQ(MatchFileContent(path, "NEEDLE", block), 1) << "at " << at;
    EXPECT_EQ(MatchFileContent(path, "NEEDLES", block), 0) << "at " << at;
  }
  // Several texts, one on each side of a border and one across the next.
  std::string bytes(64, '.');
  bytes.replace(2, 3, "ONE");
  bytes.replace(30, 4, "TWO2");
  bytes.replace(46, 5, "THREE");
  std::string path = Put(bytes);
  EXPECT_EQ(MatchFileContent(path, "THREE|ONE|TWO2", block), 1);
  EXPECT_EQ(MatchFileContent(path, "THREE|ONE|FOUR", block), 0);
  EXPECT_EQ(MatchFileContent(path, "FOUR\xC2\xA6THREE", block), 1);
  // The real block size too.
  std::string big(kContentBlockSize + 64, '.');
  big.replace(kContentBlockSize - 3, 6, "NEEDLE");
  EXPECT_EQ(MatchFileContent(Put(big), "NEEDLE"), 1);
}

// The resident high-water mark of this process, in KB.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

TEST_F(ContentMatchTest, AGigabyteFileIsMatchedInBoundedMemory) {
  const off_t size = off_t{1} << 30;
  std::string path = env().Path("sparse.bin");
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ASSERT_EQ(::pwrite(fd, "NEEDLE", 6, size - 100), 6);
  ASSERT_EQ(::pwrite(fd, "HAY", 3, kContentBlockSize * 7 - 1), 3);
  ::close(fd);

  // The match runs in a child whose peak is reset first, so nothing this
  // test process did before counts; the child reports how far it rose.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = PeakKb();
    long results[4] = {MatchFileContent(path, "NEEDLE"), MatchFileContent(path, "HAY|NEEDLE"),
                       MatchFileContent(path, "MISSING"), 0};
    results[3] = PeakKb() - before;
    ssize_t ignored = ::write(report[1], results, sizeof results);
    (void)ignored;
    ::_exit(before > 0 ? 0 : 1);
  }
  ::close(report[1]);
  long results[4] = {-1, -1, -1, -1};
  ASSERT_EQ(::read(report[0], results, sizeof results), static_cast<ssize_t>(sizeof results));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no VmHWM in /proc/self/status";
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 1);
  EXPECT_EQ(results[2], 0);
  EXPECT_LT(results[3], 64 * 1024) << "the match's resident peak rose by " << results[3] << " KB";
}

}  // namespace
}  // namespace tkr::monitor
