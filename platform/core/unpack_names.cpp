/*
 * Builds temporary file names from the process id and a counter, and clears out files whose
 * process has ended. The sweep lists a folder and puts its entries to the staleness test, which
 * parses the pid back out of the name and asks the kernel about it. A mutex-guarded static set
 * remembers the folders already swept.
 */
#include "platform/core/unpack_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace tkr {

namespace {

constexpr const char kPrefix[] = ".tkr-unpack-";

// The pid a name of that form holds; 0 when it is not of that form.
pid_t PidInName(const char* name) {
  if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return 0;
  const char* at = name + sizeof kPrefix - 1;
  char* end = nullptr;
  errno = 0;
  long pid = std::strtol(at, &end, 10);
  // ".tkr-unpack-123-4" yields 123; ".tkr-unpack-123" stops at the missing dash and yields 0.
  if (errno != 0 || end == at || *end != '-' || pid <= 0) return 0;
  const char* counter = end + 1;
  if (*counter == '\0') return 0;
  for (const char* c = counter; *c; ++c)
    if (*c < '0' || *c > '9') return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::string UnpackTempName() {
  static std::atomic<unsigned> counter{0};
  return kPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool IsStaleUnpackFile(int dirFd, const char* name) {
  const pid_t pid = PidInName(name);
  if (pid == 0 || pid == ::getpid()) return false;
  // Signal 0 delivers nothing and merely probes the pid.
  if (::kill(pid, 0) == 0 || errno != ESRCH) return false;  // still runs, or not ours to ask
  struct stat st {};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

int RemoveStaleUnpackFiles(int dirFd) {
  struct stat folder {};
  if (::fstat(dirFd, &folder) != 0) return 0;
  static std::mutex lock;
  static std::set<std::pair<dev_t, ino_t>> swept;
  {
    std::lock_guard<std::mutex> hold(lock);
    // Device and inode identify the folder, so two descriptors for one folder count once.
    if (!swept.insert({folder.st_dev, folder.st_ino}).second) return 0;
  }
  // closedir closes the descriptor it was given, so the listing gets its own and dirFd stays open
  // for the caller.
  int listing = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return 0;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return 0;
  }
  int removed = 0;
  while (dirent* e = ::readdir(dir)) {
    if (IsStaleUnpackFile(dirFd, e->d_name) && ::unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace tkr
