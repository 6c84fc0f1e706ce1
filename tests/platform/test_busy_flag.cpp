#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/locks/busy_flag.h"
#include "tests/support/isolated_env.h"

using tkr::BusyFlag;
using tkr::test::IsolatedTest;

class BusyFlags : public IsolatedTest {};

TEST_F(BusyFlags, TrailingBlankIsPartOfTheName) {
  BusyFlag a("Tarnwick IsThreadAvailable ");
  BusyFlag b("Tarnwick IsThreadAvailable");
  EXPECT_NE(BusyFlag::LockFilePath(a.Name()), BusyFlag::LockFilePath(b.Name()));
  ASSERT_TRUE(a.TryAcquire());
  EXPECT_TRUE(b.TryAcquire());
}

TEST_F(BusyFlags, AnotherProcessSeesTheFlagUntilItsHolderDies) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    BusyFlag f("Tarnwick Logging");
    char c = f.TryAcquire() ? '1' : '0';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  BusyFlag mine("Tarnwick Logging");
  EXPECT_FALSE(mine.Acquire(3));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.Acquire(100));
}

TEST_F(BusyFlags, StopRequestEndsTheRetryLoop) {
  BusyFlag holder("Tarnwick Single");
  ASSERT_TRUE(holder.TryAcquire());
  // flock locks belong to the open file, so a second descriptor in the same
  // process is refused just as another process would be.
  BusyFlag waiter("Tarnwick Single");
  int pumps = 0;
  EXPECT_FALSE(waiter.Acquire(0, [&] { ++pumps; }, [&] { return pumps >= 3; }));
  EXPECT_EQ(pumps, 3);
}

TEST_F(BusyFlags, AVeryLongNameWorksAndStaysApartFromItsNeighbours) {
  const std::string name(1000, 'x');
  const std::string neighbour = std::string(999, 'x') + "y";
  BusyFlag a(name);
  ASSERT_TRUE(a.TryAcquire()) << a.Failure();
  BusyFlag again(name);
  EXPECT_FALSE(again.TryAcquire());
  EXPECT_EQ(again.Failure(), "");  // busy, not broken
  BusyFlag other(neighbour);
  EXPECT_TRUE(other.TryAcquire()) << other.Failure();
  a.Release();
  EXPECT_TRUE(again.TryAcquire()) << again.Failure();
  EXPECT_LE(BusyFlag::LockFileName(name).size(), 255u);
  EXPECT_LE(BusyFlag::LockFileName(std::string(1000, ' ')).size(), 255u);  // escaped: three bytes each
}

TEST_F(BusyFlags, AFlagThatCannotBeOpenedFailsWithAReason) {
  struct Case {
    const char* what;
    std::function<void(const std::string& lockFile)> spoil;
    const char* reason;
  } cases[] = {
      {"a folder in the way", [](const std::string& f) { std::filesystem::create_directory(f); },
       "Is a directory"},
      {"a link in the way", [](const std::string& f) { ASSERT_EQ(symlink("/dev/null", f.c_str()), 0); },
       "Too many levels of symbolic links"},
  };
  int n = 0;
  for (const Case& c : cases) {
    BusyFlag flag("Tarnwick Spoiled " + std::to_string(n++));
    c.spoil(BusyFlag::LockFilePath(flag.Name()));
    EXPECT_FALSE(flag.TryAcquire()) << c.what;
    EXPECT_NE(flag.Failure().find(c.reason), std::string::npos) << c.what << ": " << flag.Failure();
    EXPECT_NE(flag.Failure().find(BusyFlag::LockFilePath(flag.Name())), std::string::npos) << flag.Failure();
    // Retrying cannot help: the loop ends at once instead of waiting forever.
    int pumps = 0;
    EXPECT_FALSE(flag.Acquire(0, [&] { ++pumps; }, [&] { return pumps >= 50; })) << c.what;
    EXPECT_EQ(pumps, 0) << c.what;
    EXPECT_FALSE(flag.Failure().empty()) << c.what;
  }
}

TEST_F(BusyFlags, RunningOutOfDescriptorsIsAFailureNotBusy) {
  int status = 0;
  pid_t child = fork();
  if (child == 0) {
    BusyFlag flag("Tarnwick Logging");
    (void)BusyFlag::LockFilePath(flag.Name());  // folders made while descriptors last
    rlimit none{3, 3};
    setrlimit(RLIMIT_NOFILE, &none);
    bool held = flag.TryAcquire();
    _exit(!held && flag.Failure().find("Too many open files") != std::string::npos ? 0 : 1);
  }
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A flag that is let go leaves no file behind, so the folder of flags holds
// only those in use. Processes that take and let go of one flag in a tight
// loop (each removing the file another may just have opened) are still never
// inside together.
TEST_F(BusyFlags, ALetGoFlagLeavesNoFileAndItsHoldersNeverOverlap) {
  const std::string locks = env().Runtime() + "/TarnwickRovadididi/locks";
  {
    BusyFlag a("Tarnwick Logging");
    ASSERT_TRUE(a.TryAcquire());
    EXPECT_TRUE(std::filesystem::exists(BusyFlag::LockFilePath(a.Name())));
  }
  EXPECT_TRUE(std::filesystem::is_empty(locks));

  const std::string inside = env().Path("inside");
  constexpr int kProcesses = 4, kRounds = 400;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    if (child == 0) {
      for (int round = 0; round < kRounds; ++round) {
        BusyFlag flag("Tarnwick ProcessFile");
        if (!flag.Acquire(0, {}, {}, 0)) _exit(2);
        // Made only when no one else is inside.
        int fd = open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0) _exit(1);
        close(fd);
        unlink(inside.c_str());
        flag.Release();
      }
      _exit(0);
    }
    ASSERT_GT(child, 0);
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_TRUE(std::filesystem::is_empty(locks));
  // The folder itself may go while no one uses it: the next flag makes it again.
  std::filesystem::remove(locks);
  BusyFlag again("Tarnwick Logging");
  EXPECT_TRUE(again.TryAcquire()) << again.Failure();
}

// A process killed while it held a flag leaves the flag's file; the main
// program takes such files away, never one that a process holds.
TEST_F(BusyFlags, UnusedLockFilesGoAndHeldOnesStay) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    BusyFlag f("Tarnwick Move Logging");
    char c = f.TryAcquire() ? '1' : '0';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  const std::string left = BusyFlag::LockFilePath("Tarnwick Move Logging");
  ASSERT_TRUE(std::filesystem::exists(left));
  BusyFlag held("Tarnwick Logging");
  ASSERT_TRUE(held.TryAcquire());
  EXPECT_EQ(BusyFlag::RemoveUnusedLockFiles(), 1);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(BusyFlag::LockFilePath(held.Name())));
  BusyFlag waiter("Tarnwick Logging");
  EXPECT_FALSE(waiter.TryAcquire());  // still held
}
