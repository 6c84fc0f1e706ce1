/*
 * Changes case in a copy, byte by byte through the single-character overloads, so the length stays
 * the same.
 */
#include "platform/core/ascii_case.h"

namespace tkr {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace tkr
