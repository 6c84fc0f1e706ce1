// Any command-line text splits into tokens that put together give the text
// back (with its closing blank), and the argument table keeps every one of
// them whole, up to a NUL byte, with where it came from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/argument_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto tokens = tkr::SplitCommandLine(text);
  std::string joined;
  for (const auto& t : tokens) joined += t;
  if (joined != text + " ") std::abort();

  tkr::AllocateArgumentTable();
  for (const auto& t : tokens) {
    tkr::AppendArgument(t);
    // The same bytes as an element of an argument vector.
    tkr::AppendArgvArgument(t);
  }
  if (tkr::g_ArgCount != static_cast<int>(2 * tokens.size())) std::abort();
  if (tkr::g_Args.size() != 2 * tokens.size()) std::abort();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // A token is a C string: a NUL byte inside it ends it there.
    const std::string cut = tokens[i].substr(0, tokens[i].find('\0'));
    const int split = static_cast<int>(2 * i), given = split + 1;
    if (tkr::Argument(split) != cut || tkr::ArgumentAsGiven(split)) std::abort();
    if (tkr::Argument(given) != cut + " " || !tkr::ArgumentAsGiven(given)) std::abort();
  }
  tkr::FreeArgumentTable();
  return 0;
}
