/*
 * Keeps the command line's tokens in a global table of zero-filled buffers, and cuts texts or
 * argument vectors into tokens that end with a blank. Appending allocates the table when needed
 * and counts what no longer fits.
 */
#include "app/shell/argument_table.h"

#include <cstring>

namespace tkr {

char* g_Args[kMaxArgs] = {};
int g_ArgCount = 0;

namespace {
ArgumentOverflow g_overflow;
}

// The overflow record is cleared here and not when the table is freed, so it can still be read
// afterwards.
void AllocateArgumentTable() {
  FreeArgumentTable();
  for (auto& slot : g_Args) slot = new char[kArgBufferSize]();
  g_ArgCount = 0;
  g_overflow = {};
}

void FreeArgumentTable() {
  for (auto& slot : g_Args) {
    delete[] slot;
    slot = nullptr;
  }
  g_ArgCount = 0;
}

bool ArgumentTableAllocated() { return g_Args[0] != nullptr; }

bool AppendArgument(std::string_view token) {
  if (!ArgumentTableAllocated()) AllocateArgumentTable();
  if (g_ArgCount >= kMaxArgs) {
    ++g_overflow.tooMany;
    return false;
  }
  // A reference to the slot, so that a larger buffer replaces the old one in the table itself.
  char*& buf = g_Args[g_ArgCount];
  // One byte is needed for the closing zero: 511 characters fit the standard buffer, 512 get a new
  // one of 513.
  if (token.size() >= static_cast<std::size_t>(kArgBufferSize)) {
    delete[] buf;
    buf = new char[token.size() + 1]();
  } else {
    std::memset(buf, 0, kArgBufferSize);
  }
  std::memcpy(buf, token.data(), token.size());
  ++g_ArgCount;
  return true;
}

const ArgumentOverflow& LastArgumentOverflow() { return g_overflow; }

std::string Argument(int index) {
  if (index < 0 || index >= g_ArgCount || !g_Args[index]) return {};
  return g_Args[index];
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> tokens;
  std::string text(commandLine);
  text.push_back(' ');
  std::string token;
  bool quoted = false;
  // The text a "b c" d gives three tokens, the middle one with its quotes and inner blank.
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
