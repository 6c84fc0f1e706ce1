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
  errno = 0;
  const long long value = std::strtoll(digits.c_str(), &end, 10);
  if (end == digits.c_str() || *end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}

}  // namespace tkr
