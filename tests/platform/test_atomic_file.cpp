#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/atomic_file.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

using tkr::test::IsolatedTest;

class AtomicFile : public IsolatedTest {};

TEST_F(AtomicFile, ReplacesContentAndKeepsMode) {
  std::string path = env().Path("settings/a.ini");
  tkr::test::WriteFile(path, "old\r\n");
  chmod(path.c_str(), 0600);
  ASSERT_TRUE(tkr::WriteFileAtomic(path, "new\r\n"));
  EXPECT_EQ(tkr::test::ReadFile(path), "new\r\n");
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFile, FailureLeavesOldFileIdentical) {
  std::string dir = env().Path("ro");
  std::filesystem::create_directories(dir);
  tkr::test::WriteFile(dir + "/a.ini", "old\r\n");
  chmod(env().Root().c_str(), 0755);
  tkr::test::ChownTree(dir);
  chmod(dir.c_str(), 0555);
  int rc = tkr::test::RunAsOtherUser([&] {
    auto r = tkr::WriteFileAtomic(dir + "/a.ini", "new");
    return (!r.ok && !r.error.empty()) ? 0 : 1;
  });
  chmod(dir.c_str(), 0700);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tkr::test::ReadFile(dir + "/a.ini"), "old\r\n");
}

TEST_F(AtomicFile, MissingFolderIsAnError) {
  auto r = tkr::WriteFileAtomic(env().Path("nope/a.ini"), "x");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("nope"), std::string::npos);
}
