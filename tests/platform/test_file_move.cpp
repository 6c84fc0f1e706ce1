#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/file_move.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

using tkr::test::IsolatedTest;
namespace fs = std::filesystem;

class FileMove : public IsolatedTest {};

TEST_F(FileMove, MoveReplacesTargetAndRemovesSource) {
  std::string from = env().Path("in/a.pdf"), to = env().Path("out/a.pdf");
  fs::create_directories(env().Path("in"));
  fs::create_directories(env().Path("out"));
  tkr::test::WriteFile(from, "new bytes");
  tkr::test::WriteFile(to, "old");
  ASSERT_TRUE(tkr::MoveFileSafely(from, to));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(tkr::test::ReadFile(to), "new bytes");
}

TEST_F(FileMove, MoveAcrossFileSystemsKeepsBytesAndTime) {
  // /dev/shm is a tmpfs on Linux; the isolated folder is on disk.
  std::string from = "/dev/shm/tkr_move_" + std::to_string(getpid());
  ASSERT_TRUE(fs::is_directory("/dev/shm")) << "this test needs the tmpfs at /dev/shm";
  tkr::test::WriteFile(from, std::string(300000, 'x'));
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, from.c_str(), old, 0);
  std::string to = env().Path("copied.ps");
  auto moved = tkr::MoveFileSafely(from, to);
  ASSERT_TRUE(moved) << moved.error;
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(tkr::test::ReadFile(to).size(), 300000u);
  struct stat st {};
  stat(to.c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(FileMove, FailureKeepsSourceAndSaysWhy) {
  std::string from = env().Path("a.pdf");
  tkr::test::WriteFile(from, "doc");
  auto moved = tkr::MoveFileSafely(from, env().Path("no/such/folder/a.pdf"));
  EXPECT_FALSE(moved);
  EXPECT_NE(moved.error.find("a.pdf"), std::string::npos);
  EXPECT_EQ(tkr::test::ReadFile(from), "doc");
  EXPECT_FALSE(tkr::MoveFileSafely(env().Path("missing.pdf"), env().Path("b.pdf")));
}

TEST_F(FileMove, CopyLeavesSource) {
  std::string from = env().Path("a.pdf");
  tkr::test::WriteFile(from, "doc");
  ASSERT_TRUE(tkr::CopyFileSafely(from, env().Path("b.pdf")));
  EXPECT_EQ(tkr::test::ReadFile(from), "doc");
  EXPECT_EQ(tkr::test::ReadFile(env().Path("b.pdf")), "doc");
}

// A file another user dropped, set-user-id and set-group-id: a copy made by
// this process (root in CI) is this process's file and must carry neither
// bit, nor the mode of a set-id file it replaces; it takes the umask.
TEST_F(FileMove, CopiesOfAnotherUsersSetIdFileDropTheSetIdBitsAndTakeTheUmask) {
  ::chmod(env().Root().c_str(), 0711);  // the other user reaches its folder
  const std::string drop = env().Path("drop");
  fs::create_directories(drop);
  fs::create_directories(env().Path("out"));
  tkr::test::ChownTree(drop);
  ::chmod(drop.c_str(), 0777);
  const std::string local = drop + "/tool.ps";
  const std::string shm = "/dev/shm/tkr_setid_" + std::to_string(getpid());
  ASSERT_EQ(tkr::test::RunAsOtherUser([&] {
              for (const std::string& path : {local, shm}) {
                int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
                if (fd < 0 || ::write(fd, "#!/bin/sh\n", 10) != 10) return 1;
                ::close(fd);
                if (::chmod(path.c_str(), 06755) != 0) return 2;
              }
              return 0;
            }),
            0);
  const mode_t old = ::umask(027);
  const std::string copied = env().Path("out/copied.ps"), moved = env().Path("out/moved.ps");
  tkr::test::WriteFile(copied, "an old set-id copy");
  ::chmod(copied.c_str(), 04777);
  auto copy = tkr::CopyFileSafely(local, copied);
  auto move = tkr::MoveFileSafely(shm, moved);  // another file system: copied, then removed
  ::umask(old);
  ::unlink(shm.c_str());
  ASSERT_TRUE(copy) << copy.error;
  ASSERT_TRUE(move) << move.error;
  for (const std::string& path : {copied, moved}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, 0750u) << path;
    EXPECT_EQ(tkr::test::ReadFile(path), "#!/bin/sh\n") << path;
  }
}
