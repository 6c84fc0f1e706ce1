#pragma once
// A helper library of our own, loaded by absolute path (normally from the
// install folder) and released when the object goes. A library file that
// another user owns, or that group or others may write, is refused: whoever
// could change it could run code in this program.
#include <string>

namespace tkr {

class HelperModule {
 public:
  explicit HelperModule(std::string path);
  virtual ~HelperModule();
  HelperModule(const HelperModule&) = delete;
  HelperModule& operator=(const HelperModule&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Path() const { return path_; }
  // Why the library did not load; empty when it did.
  const std::string& LoadError() const { return error_; }
  // An entry by name, null when not loaded or not exported.
  void* Entry(const char* name) const;
  template <typename Fn>
  Fn* EntryAs(const char* name) const {
    return reinterpret_cast<Fn*>(Entry(name));
  }

  // "<install folder><fileName>"
  static std::string InstallPath(const std::string& fileName);

 private:
  std::string path_;
  std::string error_;
  void* handle_ = nullptr;
};

}  // namespace tkr
