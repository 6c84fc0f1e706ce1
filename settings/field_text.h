#pragma once
// What a dialog may take from an edit box into a settings record. The files
// keep one value per line and part key and value at ";", so a ";" or a line
// break typed into a value would cut it or make a line of its own, and a
// value longer than the reader's line would come back in pieces. A dialog
// refuses such a text and names the field, rather than lose part of it.
#include <cstddef>
#include <string>
#include <string_view>

namespace tkr::settings {

struct FieldRules {
  std::size_t maxLength = 0;       // 0: no limit
  bool barAllowed = true;          // false where "|" separates the entries of a list
  bool intPrefixAllowed = false;   // a leading "INT;" (stored as "INT:") is fine
};

// "" when `text` may be stored; otherwise the message for the user, naming
// `field` (the label the user sees).
std::string RefusedFieldText(std::string_view field, std::string_view text, const FieldRules& rules);

}  // namespace tkr::settings
