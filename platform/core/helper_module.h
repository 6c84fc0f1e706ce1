#pragma once
// Libraries of our own loaded into the program: helper libraries and add-on
// plug-ins. A library is loaded only when root or the running user owns it
// and its folder and nobody else may write either: whoever could change it
// could run code with all of the program's rights. The checks are made on the
// open file that is then loaded, so it cannot be swapped in between.
#include <string>

namespace tkr {

// A library loaded after those checks, released when the object goes.
class CheckedLibrary {
 public:
  CheckedLibrary() = default;
  ~CheckedLibrary();
  CheckedLibrary(const CheckedLibrary&) = delete;
  CheckedLibrary& operator=(const CheckedLibrary&) = delete;

  // Loads the file at `path`; false with the reason in `problem` when it was
  // refused or did not load. The process's current folder is put back when
  // the library's start-up code moved it.
  bool Load(const std::string& path, std::string& problem);
  bool Loaded() const { return handle_ != nullptr; }
  // An entry by name, null when not loaded or not exported.
  void* Entry(const char* name) const;

 private:
  void* handle_ = nullptr;
  int fd_ = -1;  // the loaded file, open while it is loaded
};

// A helper library of our own, loaded by absolute path (normally from the
// install folder).
class HelperModule {
 public:
  explicit HelperModule(std::string path);
  virtual ~HelperModule() = default;
  HelperModule(const HelperModule&) = delete;
  HelperModule& operator=(const HelperModule&) = delete;

  bool Loaded() const { return library_.Loaded(); }
  const std::string& Path() const { return path_; }
  // Why the library did not load; empty when it did.
  const std::string& LoadError() const { return error_; }
  // An entry by name, null when not loaded or not exported.
  void* Entry(const char* name) const { return library_.Entry(name); }
  template <typename Fn>
  Fn* EntryAs(const char* name) const {
    return reinterpret_cast<Fn*>(Entry(name));
  }

  // "<install folder><fileName>"
  static std::string InstallPath(const std::string& fileName);

 private:
  std::string path_;
  std::string error_;
  CheckedLibrary library_;
};

}  // namespace tkr
