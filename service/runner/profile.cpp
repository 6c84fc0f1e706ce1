/*
 * Turns settings text into a map that Get searches, with Parse and Get building their keys through
 * the same KeyOf so that stored and requested names meet. A failed read gives an empty map plus a
 * reason, so callers receive their fallbacks and can still ask what went wrong.
 */
#include "service/runner/profile.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/core/ascii_case.h"
#include "platform/core/atomic_file.h"

namespace tkr::service {

namespace {

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string KeyOf(std::string_view section, std::string_view key) {
  // Parse splits at newlines, so no name from a file contains one, and "a" + "bc" cannot collide
  // with "ab" + "c".
  return AsciiLower(Trim(section)) + "\n" + AsciiLower(Trim(key));
}

}  // namespace

ProfileFile ProfileFile::Load(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    ProfileFile missing;
    missing.readError_ = std::strerror(errno);
    return missing;
  }
  return Parse(bytes);
}

ProfileFile ProfileFile::Unreadable(std::string reason) {
  ProfileFile missing;
  missing.readError_ = std::move(reason);
  return missing;
}

ProfileFile ProfileFile::Parse(std::string_view text) {
  ProfileFile file;
  std::string section;
  bool inSection = false;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      auto close = line.find(']');
      // A header without "]" leaves the previous section in force for the lines after it.
      if (close == std::string_view::npos) continue;
      section = std::string(line.substr(1, close - 1));
      inSection = true;
      continue;
    }
    auto eq = line.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    std::string_view value = Trim(line.substr(eq + 1));
    // The size test keeps a lone quote as a value. Blanks inside the quotes survive, since
    // trimming came first.
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
      value = value.substr(1, value.size() - 2);
    if (value.size() > kProfileValueLimit) value = value.substr(0, kProfileValueLimit);
    file.values_.emplace(KeyOf(section, line.substr(0, eq)), std::string(value));
  }
  return file;
}

std::string ProfileFile::Get(std::string_view section, std::string_view key, std::string_view fallback) const {
  auto it = values_.find(KeyOf(section, key));
  std::string v = it == values_.end() ? std::string(fallback) : it->second;
  // Values from the file were cut in Parse; this holds a long fallback to the same limit.
  if (v.size() > kProfileValueLimit) v.resize(kProfileValueLimit);
  return v;
}

bool IsYes(std::string_view value) {
  return !value.empty() && (value[0] == '1' || value[0] == 'Y' || value[0] == 'y');
}

}  // namespace tkr::service
