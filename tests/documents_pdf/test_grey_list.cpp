// The grey list file shared by the training dialog and the colour library:
// its exact bytes, what a reader tolerates, and that a damaged or unwritable
// list is never replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "documents/pdf/grey_list.h"
#include "platform/core/atomic_file.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

// A file that cannot be read marks the test as failed but does not stop it; the comparison that
// follows then runs on whatever was read.
std::string Slurp(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
  return bytes;
}

TEST(GreyListFormat, WritesSortedUniqueLinesUnderTheHeader) {
  // The colours go in unsorted and with 200,0,7 twice, so one comparison covers the order, the
  // removal of duplicates and the line endings.
  EXPECT_EQ(FormatGreyList({MakeGreyColour(200, 0, 7), MakeGreyColour(1, 2, 3), MakeGreyColour(200, 0, 7)}),
            "Red,Green,Blue\r\n1,2,3\r\n200,0,7\r\n");
  EXPECT_EQ(FormatGreyList({}), "Red,Green,Blue\r\n");
  // The file name is simply appended, so the folder has to end in a slash.
  EXPECT_EQ(GreyListPath("/cfg/"), "/cfg/PDFPageColorGray.csv");
}

TEST(GreyListFormat, ReadsWhatItWritesAndToleratesPlainEndings) {
  struct Case {
    const char* bytes;
    // Expected in sorted order: the third case has 255,255,254 before 0,0,0 in the file, yet
    // black, the plain value 0, comes first in the result.
    std::vector<GreyColour> colours;
  } cases[] = {
      {"", {}},
      {"Red,Green,Blue\r\n", {}},
      {"Red,Green,Blue\r\n255,255,254\r\n0,0,0\r\n", {0, MakeGreyColour(255, 255, 254)}},
      {"10,20,30\n\n10,20,30\n", {MakeGreyColour(10, 20, 30)}},  // no header, blank line, duplicate
      {"1,1,1", {MakeGreyColour(1, 1, 1)}},                      // last line without an ending
  };
  for (const Case& c : cases) {
    // Starts with a colour that no case contains, which shows that a successful read replaces the
    // list instead of adding to it, even when the file is empty.
    std::vector<GreyColour> got{42};
    std::string error;
    EXPECT_TRUE(ParseGreyList(c.bytes, got, error)) << c.bytes << ": " << error;
    EXPECT_EQ(got, c.colours) << c.bytes;
  }
}

TEST(GreyListFormat, RefusesDamagedLinesNamingTheLine) {
  struct Case {
    // A view with a length is needed for the case with a NUL inside: its 7 bytes would otherwise
    // end after "1,2,3" and read as a good line.
    std::string_view bytes;
    const char* line;
  } cases[] = {
      {"Red,Green,Blue\r\n1,2\r\n", "line 2"},       {"256,0,0\n", "line 1"},
      {"1,2,3\n1,2,3,4\n", "line 2"},                {"1, 2,3\n", "line 1"},
      {"-1,2,3\n", "line 1"},                        {"1,2,3\nRed,Green,Blue\n", "line 2"},
      {"99999999999999999999,0,0\n", "line 1"},      {std::string_view("1,2,3\0\n", 7), "line 1"},
  };
  for (const Case& c : cases) {
    std::vector<GreyColour> got{7};
    std::string error;
    EXPECT_FALSE(ParseGreyList(c.bytes, got, error)) << c.bytes;
    EXPECT_NE(error.find(c.line), std::string::npos) << c.bytes << " -> " << error;
    EXPECT_EQ(got, std::vector<GreyColour>{7}) << "a failed read must not touch the caller's list";
  }
}

class GreyListFile : public test::IsolatedTest {
 protected:
  std::string Path() { return GreyListPath(env().Settings()); }
};

TEST_F(GreyListFile, AddMergesIntoAMissingOrExistingListAndCountsOnlyNewColours) {
  std::string error;
  EXPECT_EQ(AddToGreyList(Path(), {MakeGreyColour(9, 9, 9), MakeGreyColour(3, 3, 4)}, error), 2) << error;
  EXPECT_EQ(Slurp(Path()), "Red,Green,Blue\r\n3,3,4\r\n9,9,9\r\n");

  // 9,9,9 is already in the list and 5,5,5 is given twice, so just one colour is new.
  EXPECT_EQ(AddToGreyList(Path(), {MakeGreyColour(9, 9, 9), MakeGreyColour(5, 5, 5), MakeGreyColour(5, 5, 5)},
                          error),
            1);
  EXPECT_EQ(Slurp(Path()), "Red,Green,Blue\r\n3,3,4\r\n5,5,5\r\n9,9,9\r\n");

  struct stat before {};
  ASSERT_EQ(stat(Path().c_str(), &before), 0);
  EXPECT_EQ(AddToGreyList(Path(), {MakeGreyColour(3, 3, 4)}, error), 0);  // nothing new: not rewritten
  struct stat after {};
  ASSERT_EQ(stat(Path().c_str(), &after), 0);
  // Replacing the list with a new file would change its inode, so an equal number shows that the
  // old file is still in place.
  EXPECT_EQ(before.st_ino, after.st_ino);

  std::vector<GreyColour> read;
  ASSERT_TRUE(ReadGreyList(Path(), read, error)) << error;
  EXPECT_EQ(read.size(), 3u);
}

TEST_F(GreyListFile, ADamagedListIsLeftByteIdentical) {
  const std::string damaged = "Red,Green,Blue\r\n1,2,3\r\nsomebody's notes\r\n";
  ASSERT_TRUE(WriteFileAtomic(Path(), damaged));
  std::string error;
  // -1 means the list could not be updated, as opposed to 0 for nothing new. The colour offered is
  // valid, so the refusal comes from the third line of the file alone.
  EXPECT_EQ(AddToGreyList(Path(), {MakeGreyColour(1, 1, 1)}, error), -1);
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_NE(error.find(Path()), std::string::npos) << error;
  EXPECT_EQ(Slurp(Path()), damaged);
}

TEST_F(GreyListFile, AListInAFolderThatCannotBeWrittenIsLeftByteIdentical) {
  // Root is not held back by folder permissions, so the write would succeed and the test would
  // prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  const std::string good = "Red,Green,Blue\r\n1,2,3\r\n";
  ASSERT_TRUE(WriteFileAtomic(Path(), good));
  // Without write permission on the folder no new file can be created or renamed into it. The list
  // itself keeps its own permissions, so the final comparison would also catch a write made
  // directly into it.
  ASSERT_EQ(chmod(env().Settings().c_str(), 0500), 0);
  std::string error;
  EXPECT_EQ(AddToGreyList(Path(), {MakeGreyColour(1, 1, 1)}, error), -1);
  // Given back before the checks, so that the folder can be cleaned up even when one of them
  // fails.
  chmod(env().Settings().c_str(), 0700);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Slurp(Path()), good);
}

}  // namespace
}  // namespace tkr
