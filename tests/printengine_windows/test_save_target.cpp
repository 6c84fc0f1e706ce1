// The name a print-to driver's save dialog is given.
#include <gtest/gtest.h>

#include <filesystem>

#include "printengine/windows/save_target.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::IsolatedTest;
using test::WriteFile;

// The search for the cut starts at the second character of the file name, so a leading dot is
// kept: "/docs/.profile.txt" gives ".profile", while "/docs/report.final.doc" loses both endings
// and gives "report". Both slash and backslash end the folder part.
TEST(SaveTargetBaseName, CutsAtTheFirstDotAfterTheFirstCharacter) {
  struct Case {
    const char* file;
    const char* base;
  } cases[] = {
      {"/docs/report.final.doc", "report"},
      {"/docs/.profile.txt", ".profile"},
      {"/docs/plain", "plain"},
      {"C:\\docs\\old.name.doc", "old"},
      {"report.doc", "report"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveTargetBaseName(c.file), c.base) << c.file;
}

class SaveTargetName : public IsolatedTest {};

TEST_F(SaveTargetName, FolderComesFromTheSettingOrTheDocument) {
  const std::string out = env().Path("out");
  struct Case {
    std::string path;
    int useSource;
    bool sourceAllowed;
    std::string expected;
  } cases[] = {
      {out, 0, true, out + "/report.pdf"},
      {out + "/", 0, true, out + "/report.pdf"},
      {env().Root() + "\\out", 0, true, out + "/report.pdf"},
      {out, 1, true, "/docs/report.pdf"},
      {out, 1, false, out + "/report.pdf"},  // print to file has no source-folder option
      {"", 0, true, env().Work() + "/report.pdf"},
      {"/", 0, true, env().Work() + "/report.pdf"},
  };
  // The base is "report" each time, so only the folder varies. An empty path or a bare "/" falls
  // back to the work folder, and useSource counts only while sourceAllowed is true.
  for (const Case& c : cases) {
    PrintToSetup setup{".pdf", c.path, "Save As", 0, c.useSource};
    EXPECT_EQ(BuildSaveTargetName(setup, c.sourceAllowed, "/docs/report.final.doc"), c.expected)
        << "PATH " << c.path << " source " << c.useSource << c.sourceAllowed;
  }
}

// The fourth setup value chooses between keeping (0) and replacing (1) an existing output. Keeping
// counts upward past taken names: out.pdf is there, so _v0001, and once that is written too,
// _v0002.
TEST_F(SaveTargetName, ExistingOutputGetsTheNextVersionOrIsReplaced) {
  const std::string out = env().Path("out");
  WriteFile(out + "/out.pdf", "old");
  PrintToSetup keep{".pdf", out, "Save As", 0, 0};
  EXPECT_EQ(BuildSaveTargetName(keep, false, "/docs/out.doc"), out + "/out_v0001.pdf");
  WriteFile(out + "/out_v0001.pdf", "older");
  EXPECT_EQ(BuildSaveTargetName(keep, false, "/docs/out.doc"), out + "/out_v0002.pdf");
  EXPECT_TRUE(std::filesystem::exists(out + "/out.pdf"));

  // Replacing deletes the old out.pdf while the name is being built, and leaves the numbered
  // versions alone.
  PrintToSetup replace{".pdf", out, "Save As", 1, 0};
  EXPECT_EQ(BuildSaveTargetName(replace, false, "/docs/out.doc"), out + "/out.pdf");
  EXPECT_FALSE(std::filesystem::exists(out + "/out.pdf"));
  EXPECT_TRUE(std::filesystem::exists(out + "/out_v0001.pdf"));
}

TEST_F(SaveTargetName, AFolderInTheWayIsNeverRemovedAndADanglingLinkCountsAsTaken) {
  const std::string out = env().Path("out");
  // The folder has content, so replacing cannot free the name out.pdf and numbering takes over.
  // The _v0001 link points to nothing; a check that follows links would call that name free, yet
  // the result must be _v0002.
  std::filesystem::create_directories(out + "/out.pdf/inner");
  std::filesystem::create_symlink(out + "/missing", out + "/out_v0001.pdf");
  PrintToSetup replace{".pdf", out, "Save As", 1, 0};
  EXPECT_EQ(BuildSaveTargetName(replace, false, "/docs/out.doc"), out + "/out_v0002.pdf");
  EXPECT_TRUE(std::filesystem::is_directory(out + "/out.pdf/inner"));
}

}  // namespace
}  // namespace tkr
