// The record of files set aside by a monitor pass: a recorded file is known
// again by what it is on disk, in this process or another, until it changes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/set_aside.h"
#include "core/settings_folder.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

using test::IsolatedTest;

class SetAsideRecord : public IsolatedTest {
 protected:
  void SetUp() override { g_SettingsPath = env().Settings(); }
  void TearDown() override { g_SettingsPath.clear(); }
  std::string Make(const std::string& name, const std::string& bytes) {
    const std::string path = env().Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(SetAsideRecord, ARecordedFileIsKnownUntilItChangesOrIsReplaced) {
  const std::string kept = Make("kept \"q\"\n.ps", "first"), other = Make("other.ps", "other");
  EXPECT_FALSE(IsSetAside(kept));
  std::string error;
  ASSERT_TRUE(SetAside(kept, "Move Error\tfull", &error)) << error;
  EXPECT_TRUE(IsSetAside(kept));
  EXPECT_FALSE(IsSetAside(other));

  // Another process sees the record and adds its own.
  pid_t child = fork();
  if (child == 0) _exit(IsSetAside(kept) && SetAside(other, "list left") ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(IsSetAside(other));

  // New bytes, or a new file under the same name, are a new file.
  std::ofstream(kept, std::ios::binary | std::ios::app) << " and more";
  EXPECT_FALSE(IsSetAside(kept));
  ASSERT_EQ(::unlink(other.c_str()), 0);
  Make("other.ps", "other");
  EXPECT_FALSE(IsSetAside(other));
}

TEST_F(SetAsideRecord, NothingButAPlainFileIsRecordedAndAnUnwritableRecordSaysSo) {
  std::string error;
  EXPECT_FALSE(SetAside(env().Path("missing.ps"), "gone", &error));
  EXPECT_NE(error.find("no longer there"), std::string::npos) << error;
  const std::string link = env().Path("link.ps");
  ASSERT_EQ(::symlink(Make("target.ps", "t").c_str(), link.c_str()), 0);
  EXPECT_FALSE(SetAside(link, "a link", &error));
  EXPECT_FALSE(IsSetAside(env().Path("target.ps")));

  g_SettingsPath = env().Path("no such folder/");
  error.clear();
  EXPECT_FALSE(SetAside(env().Path("target.ps"), "why", &error));
  EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;
}

}  // namespace
}  // namespace tkr
