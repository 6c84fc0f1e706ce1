// Opening a named file that may be a FIFO, a device or a folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/core/regular_file.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::IsolatedTest;

class RegularFile : public IsolatedTest {};

TEST_F(RegularFile, OnlyARegularFileOpensAndNothingBlocks) {
  test::WriteFile(env().Path("doc.pdf"), "%PDF-1.4\n");
  ASSERT_EQ(mkfifo(env().Path("pipe.pdf").c_str(), 0600), 0);  // no writer: a blocking open would hang
  std::filesystem::create_directories(env().Path("folder.pdf"));
  struct Case {
    const char* name;
    int err;  // 0: opens
  } cases[] = {
      {"doc.pdf", 0}, {"pipe.pdf", EINVAL}, {"folder.pdf", EISDIR}, {"missing.pdf", ENOENT},
  };
  for (const Case& c : cases) {
    struct stat st {};
    // Cleared first, so that a value left by the case before cannot pass for this one's.
    errno = 0;
    int fd = OpenRegularFile(env().Path(c.name), &st);
    if (c.err != 0) {
      EXPECT_EQ(fd, -1) << c.name;
      EXPECT_EQ(errno, c.err) << c.name;
      continue;
    }
    ASSERT_GE(fd, 0) << c.name;
    // The eight characters of %PDF-1.4 and the line feed make 9 bytes, so the status filled in is
    // that of the opened file.
    EXPECT_EQ(st.st_size, 9) << c.name;
    // The pipe must not block the open, yet whoever reads the file afterwards gets an ordinary
    // blocking descriptor.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads may block again";
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "not passed on to child processes";
    close(fd);
  }
  // A character device exists and could be opened, but it is refused with the same error as the
  // pipe.
  EXPECT_EQ(OpenRegularFile("/dev/null"), -1);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace tkr
