#pragma once
// Small text helpers shared by the settings files and the logs.
#include <string>
#include <string_view>

namespace tkr {

// The text with every line break ("\r" and "\n") replaced by `replacement`,
// for a field that must stay on its own line: a settings value (a blank) or
// a log field (a "?").
std::string OneLine(std::string_view text, char replacement);

}  // namespace tkr
