#pragma once
// Letter case of names and keys compared without regard to case: only the
// ASCII letters change, so the bytes of UTF-8 names pass through untouched
// whatever the process's locale.
#include <string>
#include <string_view>

namespace tkr {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

}  // namespace tkr
