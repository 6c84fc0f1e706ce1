/*
 * Turns the raw text of tokens into names, values and small structures, without touching the
 * window or keeping state between calls. ClassifyToken splits off the option letter; the value
 * then gets one of two readings: an argument as given loses a single blank, while split text loses
 * its double quotes and outer blanks. The "-A" and "-R" parsers build on these helpers and match
 * their words at the start of the text, case-sensitively.
 */
#include "app/commandline/command_line_text.h"

#include "platform/core/numbers.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace tkr::cmdline {

namespace {

// Tabs count too, unlike in AsGiven, which takes off a space only.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  return text;
}

std::string WithoutBlanksAtEnds(std::string text) {
  text = WithoutTrailingBlanks(std::move(text));
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  return text.substr(first);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

struct AddonType {
  const char* word;
  // May be shorter than the word: "excel" is recognized by "exce".
  std::size_t compared;  // letters compared
  const char* setup;     // the add-on's name in the default add-on setup
  // For a print worker the parameters then keep their double quotes.
  bool workerKeepsQuotes;
};

// The compared beginnings all differ, so a value matches at most one entry. A new entry must keep
// this, because the parser's loop does not stop at a match.
constexpr AddonType kAddonTypes[] = {
    {"pdf", 3, "PDF", false},        {"pst", 3, "PST", false},         {"doc", 3, "DOC", false},
    {"pub", 3, "PUB", false},        {"ppt", 3, "PPT", false},         {"dwf", 3, "DWF", false},
    {"excel", 4, "EXCEL", false},    {"html", 3, "HTML", false},       {"tiff", 3, "TIFF", true},
    {"img", 3, "IMG", true},         {"eml", 3, "EML", false},         {"xml", 3, "XML", false},
    {"sed", 3, "SOLIDEDGE", false},  {"edr", 3, "EDRAWINGS", false},   {"dwg", 3, "DWGTRUEVIEW", false},
};

}  // namespace

// "-Pname " gives letter P and value "name ", with the blank still there. A lone "-" is an option
// with letter 0 and no value.
Token ClassifyToken(std::string_view token) {
  Token t;
  if (!token.empty() && token[0] == '-') {
    t.option = true;
    t.letter = token.size() > 1 ? token[1] : 0;
    t.value = std::string(token.size() > 2 ? token.substr(2) : std::string_view());
  } else {
    t.value = std::string(token);
  }
  return t;
}

int ParseNumber(std::string_view text) { return ToInt(text); }

std::string WithoutQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

// Quotes go first, so that blanks standing just inside a closing quote are trimmed as well.
std::string CleanText(std::string_view text) { return WithoutTrailingBlanks(WithoutQuotes(text)); }

std::string TrimText(std::string_view text) { return WithoutBlanksAtEnds(WithoutQuotes(text)); }

std::string CutToField(std::string text) {
  if (text.size() > kMaxOptionText) text.resize(kMaxOptionText);
  return text;
}

std::string AsGiven(std::string_view token) {
  // Takes off one blank and no more: further blanks belong to the argument itself.
  if (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  return std::string(token);
}

std::string OptionValue(std::string_view value, bool asGiven) {
  return asGiven ? AsGiven(value) : CleanText(value);
}

std::string TrimmedOptionValue(std::string_view value, bool asGiven) {
  return asGiven ? AsGiven(value) : TrimText(value);
}

std::string FileTokenName(std::string_view token, bool asGiven) {
  return asGiven ? AsGiven(token) : TrimText(token);
}

bool IsJobFileName(std::string_view name) {
  // The name ".job" alone passes as well. The casts below matter because tolower is undefined for
  // negative char values.
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'j' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'o' &&
         std::tolower(static_cast<unsigned char>(ext[3])) == 'b';
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::string FolderPart(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  // Keeps the separator, so the folder's length is also the offset of the file name; FilesMatching
  // splits its pattern that way.
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// "pdf:INT x " gives the default ("PDF", "INT x ") and the column "pdf:INT x": the parameters keep
// the trailing blank, the column does not.
AddonOption ParseAddonOption(std::string_view value, bool printWorker) {
  AddonOption out;
  for (const AddonType& type : kAddonTypes) {
    std::string_view word(type.word);
    if (!StartsWith(value, word.substr(0, type.compared))) continue;
    std::size_t start = word.size() + 1;  // the character after the word is a separator
    // A value no longer than the word and its separator has empty parameters.
    std::string_view rest = start < value.size() ? value.substr(start) : std::string_view();
    std::string params = printWorker && type.workerKeepsQuotes ? std::string(rest) : WithoutQuotes(rest);
    out.defaults.emplace_back(type.setup, params);
    out.commandLineParameters = params;
  }
  out.column = CleanText(value);
  if (printWorker && out.column == "none") {
    out.column.clear();
    out.commandLineParameters.clear();
  }
  // Only a value containing "INT" in capitals fills the column; the defaults found above stay
  // either way.
  if (out.column.find("INT") == std::string::npos) out.column.clear();
  return out;
}

ProcessingOption ParseProcessingOption(std::string_view token, bool printWorker) {
  std::string text = CleanText(token);
  // Done after the double quotes are removed: single quotes are how a worker's parameters carry
  // double quotes, and the other order would strip them.
  if (printWorker) std::replace(text.begin(), text.end(), '\'', '"');
  ProcessingOption out;
  if (StartsWith(text, "-Rforms")) {
    out.kind = "FORMS";
    // 7 is the length of "-Rforms". No separator is skipped, so "-Rforms a" gives " a".
    out.parameters = text.size() > 7 ? text.substr(7) : std::string();
  } else if (StartsWith(text, "-Rpdf")) {
    out.kind = "PDF";
    out.parameters = text.size() > 5 ? text.substr(5) : std::string();
  }
  return out;
}

int SortCommandNumber(int number) { return number >= 1 && number <= 8 ? number : 0; }

std::string HandoverOptionText(const std::vector<std::string>& tokens) {
  std::string text;
  // Runs on to the end, so a later match replaces an earlier one.
  for (std::size_t i = 3; i < tokens.size(); ++i)
    if (StartsWith(tokens[i], "-") && !StartsWith(tokens[i], "-f")) text = tokens[i];
  return text;
}

}  // namespace tkr::cmdline
