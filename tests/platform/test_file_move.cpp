#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/file_move.h"
#include "tests/support/isolated_env.h"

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
