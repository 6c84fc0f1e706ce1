#include "platform/core/helper_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/paths.h"

namespace tkr {

namespace {

std::string OwnershipProblem(const struct stat& st, const std::string& what) {
  const uid_t me = ::geteuid();
  if (st.st_uid != 0 && st.st_uid != me)
    return what + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return what + " may be written by other users";
  return {};
}

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The process's current folder, put back when a library's start-up code has
// moved it: the program's working folder is the user's, not the library's.
class WorkingFolderKeeper {
 public:
  WorkingFolderKeeper() { fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
  ~WorkingFolderKeeper() {
    if (fd_ < 0) return;
    if (::fchdir(fd_) != 0) {
      // The folder is gone or unreadable now; nothing better to go back to.
    }
    ::close(fd_);
  }
  WorkingFolderKeeper(const WorkingFolderKeeper&) = delete;
  WorkingFolderKeeper& operator=(const WorkingFolderKeeper&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

CheckedLibrary::~CheckedLibrary() {
  if (handle_) ::dlclose(handle_);
  if (fd_ >= 0) ::close(fd_);
}

bool CheckedLibrary::Load(const std::string& path, std::string& problem) {
  // The descriptor stays open while the library is loaded: its
  // "/proc/self/fd/N" name must not be taken by another library, or the
  // loader would take that one for this one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat file {}, folder {};
  if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
    problem = path + " is not a regular file";
  } else if (std::string why = OwnershipProblem(file, path); !why.empty()) {
    problem = "refused " + why;
  } else if (::stat(FolderOf(path).c_str(), &folder) != 0) {
    problem = FolderOf(path) + ": " + std::strerror(errno);
  } else if (std::string why = OwnershipProblem(folder, "its folder " + FolderOf(path)); !why.empty()) {
    problem = "refused " + path + ": " + why;
  } else {
    WorkingFolderKeeper keeper;
    const std::string viaDescriptor = "/proc/self/fd/" + std::to_string(fd);
    handle_ = ::dlopen(viaDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      problem = path + ": " + (why ? why : "cannot be loaded");
    }
  }
  if (!handle_) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void* CheckedLibrary::Entry(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

std::string HelperModule::InstallPath(const std::string& fileName) { return paths::InstallFolder() + fileName; }

HelperModule::HelperModule(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (path_.empty() || path_[0] != '/') {
    error_ = "The library path " + path_ + " is not absolute.";
    return;
  }
  if (::stat(path_.c_str(), &st) != 0) {
    error_ = "The library " + path_ + " is missing: " + std::strerror(errno) + ".";
    return;
  }
  std::string problem;
  if (!library_.Load(path_, problem)) error_ = "The library is not loaded: " + problem + ".";
}

}  // namespace tkr
