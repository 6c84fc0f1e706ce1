/*
 * Lets a test running as root carry out one step without root's powers, in a forked child whose
 * exit status brings back the result. ChownTree hands files to such a child beforehand.
 */
#include "tests/support/other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace tkr::test {

bool RunningAsRoot() { return geteuid() == 0; }

int RunAsOtherUser(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0) {
      // Groups go first and the uid last, because after setuid the child may no longer change its
      // groups.
      setgroups(0, nullptr);
      if (setgid(kOtherGid) != 0 || setuid(kOtherUid) != 0) _exit(127);
    }
    int rc = 126;
    try {
      rc = fn();
    } catch (...) {
      rc = 125;
    }
    _exit(rc);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChownTree(const std::string& root, unsigned uid, unsigned gid) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (lchown(root.c_str(), uid, gid) != 0) return;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (lchown(it->path().c_str(), uid, gid) != 0) break;
  }
}

}  // namespace tkr::test
