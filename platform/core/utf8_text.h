#pragma once
#include <cstddef>
#include <string_view>

namespace tkr {

// The longest start of `text` of at most `maxBytes` bytes that does not end
// inside a UTF-8 character; `text` itself when it is short enough.
inline std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace tkr
