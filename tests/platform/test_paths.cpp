#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/core/paths.h"
#include "tests/support/isolated_env.h"

using namespace tkr::paths;

TEST(Paths, FolderRules) {
  struct Case { const char* in; const char* folder; const char* name; } cases[] = {
      {"C:\\docs\\a.pdf", "C:/docs/", "a.pdf"},
      {"/home/u/a.pdf", "/home/u/", "a.pdf"},
      {"a.pdf", "", "a.pdf"},
      {"dir/", "dir/", ""},
      {"mixed\\dir/b.txt", "mixed/dir/", "b.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPart(c.in), c.folder) << c.in;
    EXPECT_EQ(FileNamePart(c.in), c.name) << c.in;
  }
  EXPECT_EQ(Join("a", "b"), "a/b");
  EXPECT_EQ(Join("a/", "/b"), "a/b");
  EXPECT_EQ(Join("", "b"), "b");
  EXPECT_EQ(WithTrailingSeparator("x\\y"), "x/y/");
  EXPECT_EQ(WithTrailingSeparator("x//"), "x/");
}

TEST(Paths, FolderOptionMeansWorkingFolderWhenEmptyOrBackslash) {
  EXPECT_EQ(NormalizeFolderOption(""), "");
  EXPECT_EQ(NormalizeFolderOption("\\"), "");
  EXPECT_EQ(NormalizeFolderOption("/"), "");
  EXPECT_EQ(NormalizeFolderOption("/srv/in  "), "/srv/in");
  EXPECT_EQ(NormalizeFolderOption("C:\\in\\"), "C:/in/");
}

TEST(Paths, TempIsAWholeComponent) {
  EXPECT_TRUE(HasTempComponent("/x/Temp/a.pdf"));
  EXPECT_TRUE(HasTempComponent("C:\\TEMP\\a.pdf"));
  EXPECT_FALSE(HasTempComponent("/x/Temporary/a.pdf"));
  EXPECT_FALSE(HasTempComponent("/x/mytemp/a.pdf"));
}

TEST(Paths, PrivateWorkFolderIsRefusedWhenUnsafe) {
  tkr::test::IsolatedEnv env;
  std::string folder = PrivateWorkFolder();
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string target = env.Path("elsewhere");
  std::filesystem::create_directories(target);
  std::filesystem::remove(folder.substr(0, folder.size() - 1));
  std::filesystem::create_directory_symlink(target, folder.substr(0, folder.size() - 1));
  EXPECT_THROW(PrivateWorkFolder(), std::runtime_error);

  std::filesystem::remove(folder.substr(0, folder.size() - 1));
  std::filesystem::create_directory(folder.substr(0, folder.size() - 1));
  chmod(folder.c_str(), 0777);
  EXPECT_THROW(PrivateWorkFolder(), std::runtime_error);
}
