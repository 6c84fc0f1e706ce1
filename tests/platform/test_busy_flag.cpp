#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
