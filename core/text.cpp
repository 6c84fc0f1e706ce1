/*
 * Cleans, parses and splits short texts without changing the input.
 */
#include "core/text.h"

#include <cerrno>
#include <cstdlib>

namespace tkr {

std::string OneLine(std::string_view text, char replacement) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = replacement;
  return out;
}

std::optional<long long> WholeNumber(std::string_view text) {
  const std::string digits(text);
  if (digits.empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const long long value = std::strtoll(digits.c_str(), &end, 10);
  // "12a" stops at "a" and is refused.
  if (end == digits.c_str() || *end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}

std::vector<std::string_view> DelimitedPieces(std::string_view line, std::string_view delimiters) {
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = line.find_first_of(delimiters, at);
    const std::size_t stop = end == std::string_view::npos ? line.size() : end;
    // "a,,b" gives "a" and "b"; the pieces point into the caller's text, which must outlive them.
    if (stop > at) pieces.push_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  return pieces;
}

}  // namespace tkr
