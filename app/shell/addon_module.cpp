#include "app/shell/addon_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/core/paths.h"

namespace tkr {

std::string AddonModule::ModulePath(const std::string& type) {
  // Our own plug-ins come from the install folder only, never from the working
  // folder, which may be any folder the user or a job file names.
  return paths::InstallFolder() + "Addons/TKVAddon" + type + ".plg";
}

AddonModule::AddonModule(std::string type) : type_(std::move(type)), path_(ModulePath(type_)) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return;  // no module: type unhandled
  if (!S_ISREG(st.st_mode)) {
    error_ = path_ + " is not a regular file";
    return;
  }
  handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = why ? why : "cannot load " + path_;
  }
}

AddonModule::~AddonModule() {
  if (handle_) ::dlclose(handle_);
}

AddonTextBuffer::AddonTextBuffer(const std::string& text) { std::strncpy(bytes, text.c_str(), sizeof bytes - 1); }

void* AddonModule::Entry(const char* name) const {
  if (!handle_) return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace tkr
