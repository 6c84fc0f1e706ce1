#pragma once
#include <string_view>

namespace tkr {

// The C library's atoi, without its undefined overflow: leading blanks and a
// sign are allowed, conversion stops at the first other character, no digits
// give 0, and values beyond the int range are held at its ends. Settings
// files and registry values store numbers as text read this way.
int ToInt(std::string_view text);

}  // namespace tkr
