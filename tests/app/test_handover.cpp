// Handing files over between starts through the registry store: absolute
// paths, whole transactions, a dead sender, and the store's owner.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "app/commandline/registry_handover.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

using namespace tkr;
using registry::Hive;
using registry::RegistryStore;

namespace {

// Passes file names from one program start to another through a key in the registry store, an
// SQLite file. Send writes the tokens with the sender's folder, Take collects the files and clears
// them away, and ValueNames shows what is left under the key. Each helper opens a RegistryStore of
// its own on the same path, as two separate starts would, so whatever arrives has gone through the
// file. Later tests leave a busy marker behind, kill a sender inside its transaction and send as
// another user.
class Handover : public test::IsolatedTest {
 protected:
  std::string StorePath() { return env().Path("data/registry.sqlite"); }
  // An empty list has two meanings that only result tells apart: 0 when nothing was waiting, kBusy
  // when a sender's marker was found.
  std::vector<handover::HandedFile> Take(int* result = nullptr) {
    RegistryStore store(StorePath());
    std::vector<handover::HandedFile> files;
    int r = handover::TakeFiles(store, [&](const handover::HandedFile& f) { files.push_back(f); });
    if (result) *result = r;
    return files;
  }
  std::vector<std::string> ValueNames() {
    RegistryStore store(StorePath());
    std::vector<std::string> names;
    for (const auto& v : store.Values(Hive::LocalMachine, handover::KeyPath())) names.push_back(v.name);
    return names;
  }
  handover::SendResult Send(const std::vector<std::string>& tokens, const std::string& cwd = "/from/here") {
    RegistryStore store(StorePath());
    return handover::SendFiles(store, tokens, cwd);
  }
};

TEST_F(Handover, FilesArriveAbsoluteWithTheSendersOptionAndLeaveTheKey) {
  // Four of the seven tokens are files. The option stands after them and still has to reach each
  // one as its params.
  auto sent = Send({"prog ", "-f ", "a.pdf ", "\"b c.pdf\" ", "../up/./d.ps ", "/abs/e.pdf ", "-o3 "});
  ASSERT_TRUE(sent.ok) << sent.error;
  EXPECT_EQ(sent.files, 4);
  int result = 0;
  auto files = Take(&result);
  EXPECT_EQ(result, 4);
  std::vector<std::string> paths;
  for (const auto& f : files) {
    paths.push_back(f.path);
    EXPECT_EQ(f.params, "-o3 ");
  }
  // Relative names are joined to /from/here and tidied, so ../up/./d.ps becomes /from/up/d.ps; the
  // quotes around b c.pdf fall away and the absolute path stays as it is.
  EXPECT_EQ(paths, (std::vector<std::string>{"/from/here/a.pdf", "/from/here/b c.pdf", "/from/up/d.ps", "/abs/e.pdf"}));
  EXPECT_EQ(ValueNames(), std::vector<std::string>{"NoOfFiles"});  // only the count stays
  EXPECT_TRUE(Take(&result).empty());
  EXPECT_EQ(result, 0);
}

// A start's own arguments go over as given: a quote, comma, ";" or line
// break in a name arrives with the name.
TEST_F(Handover, ArgumentsAsGivenArriveWithEveryByteOfTheirNames) {
  const std::vector<std::string> names = {"q\"uote.ps", "a, \"b\".ps", "semi;colon.ps", "new\nline.ps",
                                          "\"quoted\".ps", "ends in a blank.ps "};
  std::vector<ArgumentToken> tokens = {{"prog ", ArgumentOrigin::kArgv}, {"-f ", ArgumentOrigin::kArgv}};
  // Each argument gets one blank as its end mark. The last name already ends in a blank, so only
  // one of its two may be cut off.
  for (const std::string& n : names) tokens.push_back({n + " ", ArgumentOrigin::kArgv});
  tokens.push_back({"-o3 ", ArgumentOrigin::kArgv});
  RegistryStore store(StorePath());
  auto sent = handover::SendFiles(store, tokens, "/from/here");
  ASSERT_TRUE(sent.ok) << sent.error;
  EXPECT_EQ(sent.files, static_cast<int>(names.size()));
  // A multiset compares without regard to the order of arrival but still notices a file that comes
  // twice.
  std::multiset<std::string> got;
  for (const auto& f : Take()) {
    got.insert(f.path);
    EXPECT_EQ(f.params, "-o3 ");
  }
  std::multiset<std::string> expected;
  for (const std::string& n : names) expected.insert("/from/here/" + n);
  EXPECT_EQ(got, expected);
}

TEST_F(Handover, NoFilesWritesOnlyTheCountAndBlankNamesAreDropped) {
  ASSERT_TRUE(Send({"prog ", "-f "}).ok);
  EXPECT_EQ(ValueNames(), std::vector<std::string>{"NoOfFiles"});
  // A value holding only quotes and blanks is deleted and adds nothing.
  RegistryStore store(StorePath());
  // Written straight to the key instead of through SendFiles. The Params value has to disappear
  // together with its useless name.
  ASSERT_TRUE(store.SetValues(Hive::LocalMachine, handover::KeyPath(),
                              {{"Filename0000000100000000", "\"  \""}, {"Params0000000100000000", "-o3"}}));
  int result = -1;
  EXPECT_TRUE(Take(&result).empty());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ValueNames(), std::vector<std::string>{"NoOfFiles"});
}

TEST_F(Handover, AStaleBusyMarkerHoldsOnlyUntilTheNextHandover) {
  // What a sender that died after its marker leaves behind.
  RegistryStore store(StorePath());
  ASSERT_TRUE(store.CreateKey(Hive::LocalMachine, handover::KeyPath()));
  ASSERT_TRUE(store.SetValue(Hive::LocalMachine, handover::KeyPath(), "NoOfFiles", "99999"));
  int result = 0;
  EXPECT_TRUE(Take(&result).empty());
  EXPECT_EQ(result, handover::kBusy);
  // Sending has to replace the marker, not wait for it, or one dead start would block the
  // hand-over for good.
  ASSERT_TRUE(Send({"prog ", "-f ", "next.pdf "}).ok);
  auto files = Take(&result);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, "/from/here/next.pdf");
}

TEST_F(Handover, ASenderKilledHalfwayLeavesNothingAndBlocksNoOne) {
  // A finished hand-over leaves the NoOfFiles row in place. The child's UPDATE changes that row
  // and its INSERT copies hive and path from it; without the row both would do nothing and the
  // test would prove nothing.
  ASSERT_TRUE(Send({"prog ", "-f ", "first.pdf "}).ok);
  Take();
  // A sender killed in the middle of its transaction: marker and one file
  // written, never committed.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child leaves only through _exit or SIGKILL, so it runs no test clean-up of its parent.
  // Codes 2 and 3 tell whether opening or writing failed.
  if (pid == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(StorePath().c_str(), &db) != SQLITE_OK) ::_exit(2);
    std::string key = handover::KeyPath();
    std::string sql = "BEGIN IMMEDIATE; UPDATE vals SET data = '99999' WHERE name = 'NoOfFiles';"
                      "INSERT INTO vals(hive, path, name, data) SELECT hive, path, 'Filename0000000700000000',"
                      " '\"/half.pdf\"' FROM vals WHERE name = 'NoOfFiles';";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(3);
    ::kill(::getpid(), SIGKILL);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the sender did not get halfway: " << WEXITSTATUS(status);
  int result = -1;
  // SQLite discards what the dead process never committed, so the count from the first hand-over
  // is valid again.
  EXPECT_TRUE(Take(&result).empty());
  EXPECT_EQ(result, 0);  // no marker, no half hand-over
  ASSERT_TRUE(Send({"prog ", "-f ", "after.pdf "}).ok);
  auto files = Take();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, "/from/here/after.pdf");
}

TEST_F(Handover, AnotherUserCannotHandFilesOver) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "needs root to run a child as another user";
  // This first hand-over, made as root, creates the store and so settles who owns it.
  ASSERT_TRUE(Send({"prog ", "-f ", "mine.pdf "}).ok);
  Take();
  const std::string path = StorePath();
  int code = test::RunAsOtherUser([&] {
    RegistryStore store(path);
    handover::SendResult r = handover::SendFiles(store, {"prog ", "-f ", "/tmp/theirs.pdf "}, "/tmp");
    // The child can report only through its exit code: 1 if the files were accepted, 2 if refused
    // without a reason, 0 if refused with an error text.
    return r.ok ? 1 : (r.error.empty() ? 2 : 0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ValueNames(), std::vector<std::string>{"NoOfFiles"});
}

}  // namespace
