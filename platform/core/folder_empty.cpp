/*
 * Empties an open folder by walking it depth first, with look-ups, opens and removals made
 * relative to a folder descriptor, so renaming a folder above meanwhile cannot send the walk
 * elsewhere. Each level returns its first error to the one above, which uses it and the
 * kept-folder flag to decide whether the sub-folder may go.
 */
#include "platform/core/folder_empty.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tkr {
namespace {

// The top folder is depth 0: files 64 levels down are still deleted, while folders found there
// stay.
constexpr int kMaxDepth = 64;

int EmptyAt(int dirFd, const FolderEmptying& how, int depth, bool* leftSubFolder) {
  // The walk reads through its own descriptor so the caller's stays open.
  int own = ::dup(dirFd);
  if (own < 0) return errno;
  DIR* dir = ::fdopendir(own);
  if (!dir) {
    int e = errno;
    ::close(own);
    return e;
  }
  int first = 0;
  // Keeps the first errno and answers whether to leave the loop; going on does not turn the result
  // into 0.
  auto failed = [&](int err) {
    if (first == 0) first = err;
    return how.stopAtFirstError;
  };
  for (;;) {
    // readdir gives null both at the end and on failure, so errno must be cleared first to tell
    // them apart.
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) failed(errno);
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (failed(errno)) break;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (::unlinkat(dirFd, name.c_str(), 0) != 0 && failed(errno)) break;
      continue;
    }
    if (!how.subFolders || depth >= kMaxDepth) {
      if (leftSubFolder) *leftSubFolder = true;
      continue;
    }
    int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      if (failed(errno)) break;
      continue;
    }
    bool left = false;
    int result = EmptyAt(sub, how, depth + 1, &left);
    ::close(sub);
    if (result != 0 && failed(result)) break;
    // A sub-folder that keeps something stays; its parent's removal then
    // fails on its own, as "not empty".
    if (left || result != 0 || !how.removeSubFolders) continue;
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && failed(errno)) break;
  }
  ::closedir(dir);
  return first;
}

}  // namespace

int EmptyOpenFolder(int dirFd, const FolderEmptying& how, bool* leftSubFolder) {
  return EmptyAt(dirFd, how, 0, leftSubFolder);
}

}  // namespace tkr
