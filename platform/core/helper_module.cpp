#include "platform/core/helper_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/paths.h"

namespace tkr {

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
  if (!S_ISREG(st.st_mode)) {
    error_ = "The library " + path_ + " is not a regular file.";
    return;
  }
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    error_ = "The library " + path_ + " belongs to another user and is not loaded.";
    return;
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    error_ = "The library " + path_ + " may be changed by other users and is not loaded.";
    return;
  }
  handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = "The library " + path_ + " does not load: " + (why ? why : "unknown reason") + ".";
  }
}

HelperModule::~HelperModule() {
  if (handle_) ::dlclose(handle_);
}

void* HelperModule::Entry(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

}  // namespace tkr
