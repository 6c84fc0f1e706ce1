// The facts a folder scan holds of one file: read once, the same as the
// file's own status, given only for that path and only while held, and
// renewed when the file is opened again after a wait.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/core/file_facts.h"
#include "platform/core/regular_file.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

class FileFactsTest : public IsolatedTest {};

TEST_F(FileFactsTest, HeldFactsAreTheFilesOwnAndOnlyForItsPathWhileHeld) {
  const std::string a = env().Path("a.ps"), b = env().Path("b.ps");
  WriteFile(a, std::string(1500, 'x'));
  WriteFile(b, "b");
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  {
    FileFactsHold hold(a);
    const FileFacts* f = FileFactsHold::For(a);
    ASSERT_NE(f, nullptr);
    EXPECT_GE(f->fd, 0);
    EXPECT_TRUE(f->regular);
    EXPECT_FALSE(f->folder);
    EXPECT_EQ(f->size, 1500);
    EXPECT_EQ(f->dev, st.st_dev);
    EXPECT_EQ(f->ino, st.st_ino);
    EXPECT_EQ(f->modified.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(FileFactsHold::For(b), nullptr);
    {
      FileFactsHold inner(b);
      EXPECT_EQ(FileFactsHold::For(b)->size, 1);
      EXPECT_EQ(FileFactsHold::For(a), f);  // the outer hold still answers for its own path
    }
    EXPECT_EQ(FileFactsHold::For(b), nullptr);
    EXPECT_EQ(FileFactsHold::For(a), f);
  }
  EXPECT_EQ(FileFactsHold::For(a), nullptr);
}

TEST_F(FileFactsTest, MissingFileAndFolderAreHeldAsSuch) {
  const std::string missing = env().Path("none.ps");
  FileFactsHold none(missing);
  ASSERT_NE(FileFactsHold::For(missing), nullptr);
  EXPECT_LT(FileFactsHold::For(missing)->fd, 0);
  EXPECT_EQ(FileFactsHold::For(missing)->openError, ENOENT);

  FileFactsHold folder(env().Work());
  EXPECT_TRUE(FileFactsHold::For(env().Work())->folder);
  EXPECT_FALSE(FileFactsHold::For(env().Work())->regular);
}

TEST_F(FileFactsTest, RenewTakesTheFileAsItIsNow) {
  const std::string a = env().Path("a.ps"), fresh = env().Path("fresh.ps");
  WriteFile(a, "old");
  WriteFile(fresh, "newer");
  FileFactsHold hold(a);
  const ino_t before = FileFactsHold::For(a)->ino;
  ASSERT_EQ(std::rename(fresh.c_str(), a.c_str()), 0);
  // The scan's identity of the file is what it holds, so a replaced file is
  // refused by the print step until the hold is renewed.
  RememberScannedFile(a);
  std::string why;
  struct stat st {};
  EXPECT_LT(OpenDocumentFile(a, &st, &why), 0);

  int fd = OpenRegularFile(a);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(FileFactsHold::Renew(a, fd));
  EXPECT_NE(FileFactsHold::For(a)->ino, before);
  EXPECT_EQ(FileFactsHold::For(a)->size, 5);
  RememberScannedFile(a);
  int doc = OpenDocumentFile(a, &st, &why);
  EXPECT_GE(doc, 0) << why;
  if (doc >= 0) ::close(doc);
  ForgetScannedFile(a);

  int other = OpenRegularFile(a);
  ASSERT_GE(other, 0);
  EXPECT_FALSE(FileFactsHold::Renew(env().Path("b.ps"), other));  // not held: the caller keeps it
  ::close(other);
}

}  // namespace
}  // namespace tkr::test
