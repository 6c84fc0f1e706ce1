/*
 * Holds the tokens in one global table and turns command lines into token lists. SplitCommandLine
 * and TokensFromArgv only return lists; tokens enter the table through the two append functions,
 * which share Append, allocate the table on first use and keep g_ArgCount in step with it. No lock
 * guards the table.
 */
#include "core/argument_table.h"

#include <algorithm>

namespace tkr {

std::vector<ArgumentToken> g_Args;
int g_ArgCount = 0;

namespace {

bool g_allocated = false;

void Append(std::string_view text, ArgumentOrigin origin) {
  // Allocation also empties the table, so it runs only while the flag is unset.
  if (!g_allocated) AllocateArgumentTable();
  // A token is a C string where it reaches the system: a NUL byte ends it.
  text = text.substr(0, text.find('\0'));
  g_Args.push_back(ArgumentToken{std::string(text), origin});
  g_ArgCount = static_cast<int>(g_Args.size());
}

}  // namespace

void AllocateArgumentTable() {
  g_Args.clear();
  g_ArgCount = 0;
  g_allocated = true;
}

void FreeArgumentTable() {
  g_Args.clear();
  g_Args.shrink_to_fit();
  g_ArgCount = 0;
  g_allocated = false;
}

bool ArgumentTableAllocated() { return g_allocated; }

void AppendArgvArgument(std::string_view value) {
  // The value is cut at a NUL before the blank is added; otherwise Append would cut the blank off
  // too. "ab", NUL, "c" is stored as "ab ".
  Append(std::string(value.substr(0, value.find('\0'))) + ' ', ArgumentOrigin::kArgv);
}

void AppendArgument(std::string_view token) { Append(token, ArgumentOrigin::kSplitText); }

std::string Argument(int index) {
  // g_ArgCount is a plain global, so the vector's real size is tested as well before indexing.
  if (index < 0 || index >= g_ArgCount || index >= static_cast<int>(g_Args.size())) return {};
  return g_Args[static_cast<std::size_t>(index)].text;
}

bool ArgumentAsGiven(int index) {
  if (index < 0 || index >= g_ArgCount || index >= static_cast<int>(g_Args.size())) return false;
  return g_Args[static_cast<std::size_t>(index)].AsGiven();
}

std::vector<ArgumentToken> ArgumentTokens() {
  const std::size_t n = std::min(g_Args.size(), static_cast<std::size_t>(std::max(g_ArgCount, 0)));
  return std::vector<ArgumentToken>(g_Args.begin(), g_Args.begin() + static_cast<std::ptrdiff_t>(n));
}

// The text a "b c" gives two tokens, a and "b c", each with its ending blank. An empty text gives
// one token, a single blank.
std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> tokens;
  std::string text(commandLine);
  text.push_back(' ');
  std::string token;
  bool quoted = false;
  for (char c : text) {
    token.push_back(c);
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      tokens.push_back(std::move(token));
      token.clear();
    }
  }
  // An unclosed quote runs to the end of the text: the rest is one token.
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

std::vector<std::string> TokensFromArgv(int argc, const char* const* argv) {
  std::vector<std::string> tokens;
  for (int i = 0; i < argc; ++i) {
    tokens.emplace_back(argv[i] ? argv[i] : "");
    tokens.back().push_back(' ');
  }
  return tokens;
}

}  // namespace tkr
