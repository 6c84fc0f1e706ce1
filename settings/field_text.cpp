/*
 * Checks a typed text against the rules of its field and returns the first objection found, or an
 * empty string.
 */
#include "settings/field_text.h"

namespace tkr::settings {

std::string RefusedFieldText(std::string_view field, std::string_view text, const FieldRules& rules) {
  const std::string name = "\"" + std::string(field) + "\"";
  std::string_view body = text;
  // The prefix is skipped for the ";" search alone: "INT;5" passes, "INT;5;6" is refused. The
  // length check still counts its four characters.
  if (rules.intPrefixAllowed && body.substr(0, 4) == "INT;") body.remove_prefix(4);
  if (body.find(';') != std::string_view::npos)
    return "The field " + name + " can't hold a \";\": the settings file would cut the text there.";
  if (!rules.barAllowed && text.find('|') != std::string_view::npos)
    return "The field " + name + " can't hold a \"|\": it separates the entries of the list.";
  if (text.find_first_of("\r\n") != std::string_view::npos)
    return "The field " + name + " must be a single line.";
  if (rules.maxLength && text.size() > rules.maxLength)
    return "The field " + name + " is too long: at most " + std::to_string(rules.maxLength) + " characters.";
  return "";
}

}  // namespace tkr::settings
