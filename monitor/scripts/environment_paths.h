#pragma once
#include <string>
#include <string_view>

namespace tkr::monitor {

// The path with every %NAME% reference replaced by the variable's value (an
// unset variable gives an empty text). References are found from left to
// right, each "%" pairing with the next one; a lone "%" stays. One call
// replaces every reference; values are put in as they are, not expanded
// again within that call.
std::string ExpandEnvironmentVariables(std::string_view path);

}  // namespace tkr::monitor
