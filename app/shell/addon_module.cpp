#include "app/shell/addon_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "app/support/support_trace.h"
#include "platform/core/paths.h"

namespace tkr {

namespace {

// Only root or the running user may own a plug-in or its folder, and no one
// else may write either: a module runs with all of the program's rights.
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

// The process's current folder, put back when a module's start-up code has
// moved it: the program's working folder is the user's, not the module's.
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

std::string AddonModule::ModulePath(const std::string& type) {
  // Our own plug-ins come from the install folder only, never from the working
  // folder, which may be any folder the user or a job file names.
  return paths::InstallFolder() + "Addons/TKVAddon" + type + ".plg";
}

AddonModule::AddonModule(std::string type) : AddonModule(type, ModulePath(type)) {}

AddonModule::AddonModule(std::string type, std::string path) : type_(std::move(type)), path_(std::move(path)) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return;  // no module: type unhandled
  // The checks are made on the file that is then loaded, through its open
  // descriptor, so it cannot be swapped between the check and the load. The
  // descriptor stays open while the module is loaded: its "/proc/self/fd/N"
  // name must not be taken by another module, or the loader would take that
  // module for this one.
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = path_ + ": " + std::strerror(errno);
    return;
  }
  struct stat file {}, folder {};
  if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
    error_ = path_ + " is not a regular file";
  } else if (std::string why = OwnershipProblem(file, path_); !why.empty()) {
    error_ = "refused " + why;
  } else if (::stat(FolderOf(path_).c_str(), &folder) != 0) {
    error_ = FolderOf(path_) + ": " + std::strerror(errno);
  } else if (std::string why = OwnershipProblem(folder, "its folder " + FolderOf(path_)); !why.empty()) {
    error_ = "refused " + path_ + ": " + why;
  } else {
    WorkingFolderKeeper keeper;
    std::string viaDescriptor = "/proc/self/fd/" + std::to_string(fd);
    handle_ = ::dlopen(viaDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      error_ = path_ + ": " + (why ? why : "cannot be loaded");
    }
  }
  if (handle_)
    fd_ = fd;
  else
    ::close(fd);
}

AddonModule::~AddonModule() {
  if (handle_) ::dlclose(handle_);
  if (fd_ >= 0) ::close(fd_);
}

AddonTextBuffer::AddonTextBuffer(const std::string& text) { std::strncpy(bytes, text.c_str(), sizeof bytes - 1); }

void* AddonModule::Entry(const char* name) const {
  if (!handle_) return nullptr;
  return ::dlsym(handle_, name);
}

void TraceAddonLoadErrors(std::span<AddonModule* const> modules) {
  for (const AddonModule* module : modules)
    if (!module->LoadError().empty()) SupportTrace("Add-on not loaded: " + module->LoadError() + "\r\n");
}

}  // namespace tkr
