// Any command-line text splits into tokens that put together give the text
// back (with its closing blank), and the argument table keeps the first 255 of
// them, each whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/argument_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto tokens = tkr::SplitCommandLine(text);
  std::string joined;
  for (const auto& t : tokens) joined += t;
  if (joined != text + " ") std::abort();

  tkr::AllocateArgumentTable();
  for (const auto& t : tokens) tkr::AppendArgument(t);
  if (tkr::g_ArgCount < 0 || tkr::g_ArgCount > tkr::kMaxArgs) std::abort();
  for (int i = 0; i < tkr::g_ArgCount; ++i) {
    // A slot is a C string: a NUL byte inside a token ends it there.
    if (tkr::g_Args[i] != tokens[i].substr(0, tokens[i].find('\0'))) std::abort();
  }
  const auto& o = tkr::LastArgumentOverflow();
  if (tkr::g_ArgCount + o.tooMany != static_cast<int>(tokens.size())) std::abort();
  tkr::FreeArgumentTable();
  return 0;
}
