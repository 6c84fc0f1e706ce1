#pragma once
// The packed option texts of a monitored folder (trigger, script, separator
// and other option groups): values joined by "|", every text value written
// with one blank after it so that an empty text never leaves an empty piece.
#include <string>
#include <string_view>
#include <vector>

namespace tkr::monitor {

// The pieces of a packed text, split at "|" and line breaks, empty pieces
// skipped.
std::vector<std::string> SplitPackedOptions(std::string_view text);

// A piece read as a text (trailing blanks dropped) or as a number (decimal,
// as atoi reads it, held within the int range).
std::string PackedText(std::string_view piece);
int PackedNumber(std::string_view piece);

}  // namespace tkr::monitor
