#pragma once
// Small text helpers shared by the settings files and the logs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tkr {

// The text with every line break ("\r" and "\n") replaced by `replacement`,
// for a field that must stay on its own line: a settings value (a blank) or
// a log field (a "?").
std::string OneLine(std::string_view text, char replacement);

// The whole decimal number a number field holds (an optional sign and
// digits, nothing else); none for an empty text, other characters or a
// number too large for a long long. Callers pass the field's text trimmed.
std::optional<long long> WholeNumber(std::string_view text);

// The pieces of `line` between any of `delimiters`, as strtok finds them:
// empty pieces are skipped.
std::vector<std::string_view> DelimitedPieces(std::string_view line, std::string_view delimiters);

}  // namespace tkr
