#pragma once
// A sectioned "key = value" settings file read the way the runner's settings
// have always been read: section and key names compared without regard to
// letter case, blanks around "=" and around the value ignored, one pair of
// quotes around a value removed, and every value cut to 499 characters.
// Lines of any length are accepted; a malformed line is skipped.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace tkr::service {

inline constexpr std::size_t kProfileValueLimit = 499;

class ProfileFile {
 public:
  // An unreadable or missing file reads as empty (every value its default).
  static ProfileFile Load(const std::string& path);
  static ProfileFile Parse(std::string_view text);
  // A file that could not be read, and why.
  static ProfileFile Unreadable(std::string reason);

  // False when Load could not read the file; errno-style reason in ReadError().
  bool Readable() const { return readError_.empty(); }
  const std::string& ReadError() const { return readError_; }

  // The value, or `fallback` when the section or key is missing.
  std::string Get(std::string_view section, std::string_view key, std::string_view fallback = {}) const;

 private:
  // Lower-cased "section\nkey" -> value; the first occurrence wins.
  std::map<std::string, std::string> values_;
  std::string readError_;
};

// A "yes" is a value whose first character is "1", "Y" or "y".
bool IsYes(std::string_view value);

}  // namespace tkr::service
