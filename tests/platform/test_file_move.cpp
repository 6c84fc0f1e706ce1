/*
 * Moves and copies real files and checks the bytes, times and modes that arrive and what is left
 * in each folder. Sources in /dev/shm force the way that copies first and then removes, while
 * sources in the isolated folder stay on one file system. The later tests pass a FolderSyncBatch
 * along with each move and give it a recorder in place of a real sync, so they can see which
 * folders were synced and when. The batch may call that recorder from another thread, so its list
 * is kept under a mutex.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/file_move.h"
#include "platform/core/folder_syncs.h"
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
  // Sets access and modification time to second 1000000000, far from the present, so a copy that
  // merely got the current time would fail the last check.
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

// A move that must not replace: a taken name is reported as taken and
// both files keep their bytes, on one file system and across two (a synced
// copy that takes the name only while it is free).
TEST_F(FileMove, MoveWithoutReplacingNeverTouchesATakenName) {
  ASSERT_TRUE(fs::is_directory("/dev/shm")) << "this test needs the tmpfs at /dev/shm";
  const std::string shm = "/dev/shm/tkr_noreplace_" + std::to_string(getpid());
  // The first source shares a file system with the target and the second does not, so the same
  // expectations cover both ways of moving.
  for (const std::string& from : {env().Path("in/doc.pdf"), shm}) {
    SCOPED_TRACE(from);
    const std::string taken = env().Path("out/doc.pdf"), free = env().Path("out/doc-1.pdf");
    tkr::test::WriteFile(from, "the new document");
    tkr::test::WriteFile(taken, "the one already there");
    bool isTaken = false;
    EXPECT_FALSE(tkr::MoveFileNoReplace(from, taken, &isTaken));
    EXPECT_TRUE(isTaken);
    EXPECT_EQ(tkr::test::ReadFile(from), "the new document");
    EXPECT_EQ(tkr::test::ReadFile(taken), "the one already there");
    // isTaken is still true from the refused move, so the check below also shows that a successful
    // call sets it back to false.
    auto moved = tkr::MoveFileNoReplace(from, free, &isTaken);
    ASSERT_TRUE(moved) << moved.error;
    EXPECT_FALSE(isTaken);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(tkr::test::ReadFile(free), "the new document");
    // Nothing of the copy is left behind under another name.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(env().Path("out"))) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"doc.pdf", "doc-1.pdf"}));
    // Frees the name for the next pass, which expects doc-1.pdf to be available again.
    fs::remove(free);
  }
  // The number goes before the extension. A leading dot does not start an extension, so .profile
  // becomes .profile-1, and a name without a dot gets the number at its end.
  EXPECT_EQ(tkr::NumberedFileName("report.pdf", 2), "report-2.pdf");
  EXPECT_EQ(tkr::NumberedFileName(".profile", 1), ".profile-1");
  EXPECT_EQ(tkr::NumberedFileName("README", 3), "README-3");
}

TEST_F(FileMove, FailureKeepsSourceAndSaysWhy) {
  std::string from = env().Path("a.pdf");
  tkr::test::WriteFile(from, "doc");
  auto moved = tkr::MoveFileSafely(from, env().Path("no/such/folder/a.pdf"));
  EXPECT_FALSE(moved);
  // The message has to name the file; source and target are both called a.pdf, so either one
  // satisfies this.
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
  // The returned number tells which step failed: 1 for creating or writing a file, 2 for setting
  // its mode. Only 0 lets the test go on.
  ASSERT_EQ(tkr::test::RunAsOtherUser([&] {
              for (const std::string& path : {local, shm}) {
                int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
                if (fd < 0 || ::write(fd, "#!/bin/sh\n", 10) != 10) return 1;
                ::close(fd);
                // The set-id bits are set last and by chmod, because the mode given to open is cut
                // by the umask and a write by an ordinary user can clear these bits. 06755 is both
                // set-id bits plus 0755.
                if (::chmod(path.c_str(), 06755) != 0) return 2;
              }
              return 0;
            }),
            0);
  // With umask 027 both results must be 0750: 0755 without the bits of 027, and equally 0777
  // without them. The umask belongs to the whole process, so it is put back before the first
  // ASSERT can leave the test.
  const mode_t old = ::umask(027);
  const std::string copied = env().Path("out/copied.ps"), moved = env().Path("out/moved.ps");
  // This target already exists and gets mode 04777 below, so a copy that took over the mode of the
  // file it replaces would show.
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
    // The mask 07777 keeps the set-id and sticky bits in the comparison, so a surviving one fails
    // here.
    EXPECT_EQ(st.st_mode & 07777, 0750u) << path;
    EXPECT_EQ(tkr::test::ReadFile(path), "#!/bin/sh\n") << path;
  }
}

// The folder syncs of many moves, batched: what a recording sync sees, the
// moves themselves on real files.
class FolderSyncs : public IsolatedTest {
 protected:
  struct Synced {
    std::string folder;
    bool sourceStillThere;
  };
  // A sync that records each folder and whether `watched` still exists then.
  tkr::FolderSyncBatch::SyncFolder Recorder(std::string watched = "") {
    // The returned function keeps a pointer to the fixture and its own copy of the watched path.
    // It looks for that path at the moment of the sync, which is how a test learns the order of
    // sync and removal. With an empty path the flag is false.
    return [this, watched](const std::string& folder) {
      std::lock_guard<std::mutex> lock(mutex_);
      synced_.push_back({folder, !watched.empty() && fs::exists(watched)});
    };
  }
  // Returns a copy made under the lock, so callers can walk it while the batch goes on recording.
  std::vector<Synced> Taken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return synced_;
  }
  // A multiset, because the tests count how often a folder was synced and not just whether it was.
  std::multiset<std::string> Folders() {
    std::multiset<std::string> out;
    for (const Synced& s : Taken()) out.insert(s.folder);
    return out;
  }
  std::string NewFile(const std::string& rel) {
    std::string path = env().Path(rel);
    fs::create_directories(fs::path(path).parent_path());
    tkr::test::WriteFile(path, "doc");
    return path;
  }

  std::mutex mutex_;
  std::vector<Synced> synced_;
};

TEST_F(FolderSyncs, MovesSyncBothFoldersTogetherAtTheCountBoundAndOnFlush) {
  const std::string in = env().Path("in"), out = env().Path("out");
  fs::create_directories(out);
  std::multiset<std::string> both{in, out};
  {
    // The time bound of one hour cannot be reached here, so just the count of three moves, a Flush
    // or the end of the batch can cause a sync.
    tkr::FolderSyncBatch batch({std::chrono::hours(1), 3}, Recorder());
    for (int i = 0; i < 2; ++i) {
      std::string from = NewFile("in/" + std::to_string(i) + ".ps");
      ASSERT_TRUE(tkr::MoveFileSafely(from, out + "/" + std::to_string(i) + ".ps", &batch));
      EXPECT_FALSE(fs::exists(from));
    }
    EXPECT_TRUE(Taken().empty()) << "synced before a bound";
    // Two moves touch two folders each, but they are the same two, so 2 are pending and not 4.
    EXPECT_EQ(batch.PendingFolders(), 2u);
    ASSERT_TRUE(tkr::MoveFileSafely(NewFile("in/2.ps"), out + "/2.ps", &batch));
    EXPECT_EQ(Folders(), both) << "the third move reaches the bound: each folder once";
    EXPECT_EQ(batch.PendingFolders(), 0u);

    ASSERT_TRUE(tkr::MoveFileSafely(NewFile("in/3.ps"), out + "/3.ps", &batch));
    batch.Flush();
    EXPECT_EQ(Folders().count(in), 2u);
    EXPECT_EQ(Folders().count(out), 2u);
    batch.Flush();  // nothing new: nothing synced
    // Two folders from the third move's sync and two from the first Flush make 4; the second Flush
    // adds none.
    EXPECT_EQ(Taken().size(), 4u);

    // Left pending on purpose, so that the end of the block has something to sync.
    ASSERT_TRUE(tkr::MoveFileSafely(NewFile("in/4.ps"), out + "/4.ps", &batch));
  }
  EXPECT_EQ(Folders().count(in), 3u) << "a batch that ends syncs what it holds";
  EXPECT_EQ(Folders().count(out), 3u);
  // A failed move notes nothing.
  tkr::FolderSyncBatch batch({std::chrono::hours(1), 1}, Recorder());
  EXPECT_FALSE(tkr::MoveFileSafely(NewFile("in/5.ps"), env().Path("no/such/5.ps"), &batch));
  EXPECT_EQ(batch.PendingFolders(), 0u);
}

TEST_F(FolderSyncs, ANotedMoveIsSyncedWithinTheTimeBoundWithoutAnotherCall) {
  // A single move stays far below the count of 256, so only the 50 milliseconds can trigger the
  // sync.
  tkr::FolderSyncBatch batch({std::chrono::milliseconds(50), 256}, Recorder());
  fs::create_directories(env().Path("out"));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(tkr::MoveFileSafely(NewFile("in/a.ps"), env().Path("out/a.ps"), &batch));
  // Waits for one entry per folder, two in all; the ten seconds merely keep a missing sync from
  // hanging the test.
  while (Taken().size() < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Folders(), (std::multiset<std::string>{env().Path("in"), env().Path("out")}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  // A second round starts its own time.
  ASSERT_TRUE(tkr::MoveFileSafely(NewFile("in/b.ps"), env().Path("out/b.ps"), &batch));
  while (Taken().size() < 4 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Taken().size(), 4u);
}

TEST_F(FolderSyncs, AMoveAcrossFileSystemsSyncsTheCopyBeforeRemovingTheSource) {
  ASSERT_TRUE(fs::is_directory("/dev/shm")) << "this test needs the tmpfs at /dev/shm";
  const std::string from = "/dev/shm/tkr_batchmove_" + std::to_string(getpid());
  tkr::test::WriteFile(from, "doc");
  tkr::FolderSyncBatch batch({std::chrono::hours(1), 256}, Recorder(from));
  auto moved = tkr::MoveFileSafely(from, env().Path("copied.ps"), &batch);
  ::unlink(from.c_str());
  ASSERT_TRUE(moved) << moved.error;
  std::vector<Synced> synced = Taken();
  // By the end of the move only the target's folder has been synced. The source's folder waits in
  // the batch, since a lost removal leaves a spare file while a lost copy would lose the document.
  ASSERT_EQ(synced.size(), 1u);
  EXPECT_EQ(synced[0].folder, env().Root());
  EXPECT_TRUE(synced[0].sourceStillThere) << "the copy's folder must be synced before the source goes";
  EXPECT_EQ(batch.PendingFolders(), 1u) << "the source's removal is noted";
  batch.Flush();
  EXPECT_EQ(Taken().back().folder, "/dev/shm");
}
