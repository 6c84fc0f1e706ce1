#pragma once
// Tests run as root in CI, and root ignores file permissions. A test that
// needs a permission failure (a read-only folder, another user's socket) runs
// that step in a forked child that has dropped to an unprivileged uid.
#include <functional>
#include <string>

namespace tkr::test {

constexpr unsigned kOtherUid = 65534;  // nobody
constexpr unsigned kOtherGid = 65534;  // nogroup

// Runs `fn` in a forked child as uid/gid 65534 (when running as root) or as
// the current user (otherwise), and returns the child's exit status, or -1
// when it did not exit normally. The child must not touch gtest state: report
// through the return value.
int RunAsOtherUser(const std::function<int()>& fn);

// Gives the whole tree to `uid`/`gid` (for a child started by RunAsOtherUser).
void ChownTree(const std::string& root, unsigned uid = kOtherUid, unsigned gid = kOtherGid);

bool RunningAsRoot();

}  // namespace tkr::test
