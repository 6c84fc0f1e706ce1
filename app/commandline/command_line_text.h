#pragma once
// The texts of the command line, read apart from the window: what a token is,
// how its value is cleaned, how numbers read, which file names are job files
// or patterns, what "-A" and "-R" carry, and the hand-over's option text.
//
// Tokens come from the argument table: each keeps the blank that ended it.
// An argument as given (an element of the program's argument vector) is read
// with every byte it holds; a token of a split command-line text keeps the
// double quotes that grouped it, and its value is read without them.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tkr::cmdline {

// The longest text the fixed-size option fields ("-b", "-M") hold.
inline constexpr std::size_t kMaxOptionText = 254;

// An option token ("-" first): its letter and the rest of the token from the
// third character on (no separator: "-Pname" has the value "name"). Any other
// token is a file token.
struct Token {
  bool option = false;
  char letter = 0;
  std::string value;  // an option's value, or the whole file token
};
Token ClassifyToken(std::string_view token);

// The C library's decimal reading: blanks, a sign and the leading digits
// count; anything else reads as 0. Values past the range of int are clamped.
int ParseNumber(std::string_view text);

std::string WithoutQuotes(std::string_view text);
// Quotes removed, then trailing blanks.
std::string CleanText(std::string_view text);
// Quotes removed, then blanks at both ends.
std::string TrimText(std::string_view text);
// At most kMaxOptionText characters; a longer text is cut.
std::string CutToField(std::string text);

// An argument as given: the text without the one blank the table added.
std::string AsGiven(std::string_view token);
// An option's value. As given: the value whole. From a split text: cleaned
// (CleanText), or trimmed (TrimText) for the values read that way.
std::string OptionValue(std::string_view value, bool asGiven);
std::string TrimmedOptionValue(std::string_view value, bool asGiven);
// A file token's name. As given: the name whole. From a split text: quotes
// removed, blanks at both ends removed.
std::string FileTokenName(std::string_view token, bool asGiven);
// Names ending in ".job" in any letter case.
bool IsJobFileName(std::string_view name);
bool HasWildcard(std::string_view name);
// The folder of a name: up to and including its last "/" or "\"; "" when it
// has none.
std::string FolderPart(std::string_view name);

// "-A": the add-on defaults that the value names, the Addon Parameters
// column of the files named after it, and the command-line add-on
// parameters.
struct AddonOption {
  std::vector<std::pair<std::string, std::string>> defaults;  // ("PDF", "params"), ...
  std::string column;
  std::string commandLineParameters;
};
AddonOption ParseAddonOption(std::string_view value, bool printWorker);

// "-R": a processing kind ("FORMS" or "PDF") and its parameters; an empty
// kind when the token names neither.
struct ProcessingOption {
  std::string kind;
  std::string parameters;
};
ProcessingOption ParseProcessingOption(std::string_view token, bool printWorker);

// The sort command numbered 1 to 8 ("-o"); 0 for any other number.
int SortCommandNumber(int number);

// The sender's option text: the last token from the fourth on that begins
// with "-" and not with "-f", trailing blank included; "" when there is none.
std::string HandoverOptionText(const std::vector<std::string>& tokens);

}  // namespace tkr::cmdline
