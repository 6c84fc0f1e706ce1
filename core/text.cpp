#include "core/text.h"

namespace tkr {

std::string OneLine(std::string_view text, char replacement) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = replacement;
  return out;
}

}  // namespace tkr
