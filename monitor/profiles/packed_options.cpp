/*
 * Reads back "|"-joined option texts: SplitPackedOptions cuts out the pieces, and the caller picks
 * PackedText or PackedNumber for each one.
 */
#include "monitor/profiles/packed_options.h"

#include <algorithm>
#include <climits>

#include "monitor/profiles/monitor_profiles.h"

namespace tkr::monitor {

std::vector<std::string> SplitPackedOptions(std::string_view text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (c == '|' || c == '\n' || c == '\r') {
      // An empty text value is stored as one blank and so still counts as a piece: "5| |7" gives
      // three, "5||7" only two.
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::string PackedText(std::string_view piece) {
  size_t end = piece.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : piece.substr(0, end + 1));
}

int PackedNumber(std::string_view piece) {
  return static_cast<int>(std::clamp<long long>(ProfileNumber(piece), INT_MIN, INT_MAX));
}

}  // namespace tkr::monitor
