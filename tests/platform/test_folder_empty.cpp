/*
 * Builds small trees on disk, empties them through an open folder descriptor and checks what is
 * left. Empty opens the folder, runs the emptying, checks that the descriptor is still open with
 * its close-on-exec flag, and hands back the result. One test runs the same tree through a table
 * of options, the other finds the depth at which the walk stops.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/folder_empty.h"
#include "tests/support/isolated_env.h"

using tkr::test::IsolatedTest;
namespace fs = std::filesystem;

class FolderEmpty : public IsolatedTest {
 protected:
  // top/{a.txt (read-only), sub/{b.txt, deeper/c.txt}, to_file -> outside/keep.txt, to_dir -> outside}
  std::string MakeTree() {
    const std::string top = env().Path("top"), outside = env().Path("outside");
    fs::create_directories(top + "/sub/deeper");
    fs::create_directories(outside);
    tkr::test::WriteFile(outside + "/keep.txt", "k");
    tkr::test::WriteFile(top + "/a.txt", "a");
    ::chmod((top + "/a.txt").c_str(), 0444);
    tkr::test::WriteFile(top + "/sub/b.txt", "b");
    tkr::test::WriteFile(top + "/sub/deeper/c.txt", "c");
    // Both links lead out of the tree, so an emptying that followed either of them could reach
    // keep.txt, which is checked afterwards.
    fs::create_symlink(outside + "/keep.txt", top + "/to_file");
    fs::create_directory_symlink(outside, top + "/to_dir");
    return top;
  }
  int Empty(const std::string& folder, const tkr::FolderEmptying& how, bool* left) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    int result = tkr::EmptyOpenFolder(fd, how, left);
    // The caller's descriptor is still open and usable.
    EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC);
    ::close(fd);
    return result;
  }
};

TEST_F(FolderEmpty, EachWayRemovesWhatItShouldAndNeverFollowsALink) {
  struct Case {
    tkr::FolderEmptying how;
    // The two differ: a sub-folder that was walked and kept by choice is not reported as left,
    // whereas one that was not walked is, as in the third case.
    bool subLeft, leftReported;
  } cases[] = {
      {{.subFolders = true, .removeSubFolders = false}, true, false},
      {{.subFolders = true, .removeSubFolders = true}, false, false},
      {{.subFolders = false, .removeSubFolders = true}, true, true},
      {{.subFolders = true, .removeSubFolders = false, .stopAtFirstError = false}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.how.subFolders) + std::to_string(c.how.removeSubFolders));
    const std::string top = MakeTree();
    bool left = false;
    EXPECT_EQ(Empty(top, c.how, &left), 0);
    EXPECT_EQ(left, c.leftReported);
    EXPECT_TRUE(fs::is_directory(top));
    EXPECT_FALSE(fs::exists(top + "/a.txt"));
    EXPECT_FALSE(fs::is_symlink(top + "/to_file"));
    EXPECT_FALSE(fs::is_symlink(top + "/to_dir"));
    EXPECT_EQ(tkr::test::ReadFile(env().Path("outside/keep.txt")), "k");
    EXPECT_EQ(fs::is_directory(top + "/sub"), c.subLeft);
    // Sub-folders that are walked lose their files; one that is not keeps them.
    EXPECT_EQ(fs::exists(top + "/sub/b.txt"), !c.how.subFolders);
    EXPECT_EQ(fs::exists(top + "/sub/deeper/c.txt"), !c.how.subFolders);
    // The next pass builds the same tree again, and creating a symlink throws where one already
    // exists.
    fs::remove_all(top);
  }
}

TEST_F(FolderEmpty, AVeryDeepTreeIsWalkedOnlySoFar) {
  std::string path = env().Path("deep");
  const std::string top = path;
  // Makes 71 nested folders, levels 0 to 70, each with a file f. Levels 0 to 64 must lose theirs
  // and levels 65 to 70 keep them, while the call still returns 0.
  for (int level = 0; level <= 70; ++level) {
    fs::create_directories(path);
    tkr::test::WriteFile(path + "/f", "x");
    path += "/d";
  }
  EXPECT_EQ(Empty(top, tkr::FolderEmptying{}, nullptr), 0);
  std::string at = top;
  for (int level = 0; level <= 70; ++level, at += "/d")
    EXPECT_EQ(fs::exists(at + "/f"), level > 64) << "level " << level;
}
