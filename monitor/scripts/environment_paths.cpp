/*
 * Expands %NAME% references in one pass from left to right, copying the text between them.
 */
#include "monitor/scripts/environment_paths.h"

#include <cstdlib>

namespace tkr::monitor {

std::string ExpandEnvironmentVariables(std::string_view path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t open = path.find('%', i);
    size_t close = open == std::string_view::npos ? open : path.find('%', open + 1);
    if (close == std::string_view::npos) break;
    out.append(path, i, open - i);
    std::string name(path.substr(open + 1, close - open - 1));
    // Two adjacent "%" give an empty name, which adds nothing: "a%%b" becomes "ab".
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) out += value;
    i = close + 1;
  }
  out.append(path.substr(i));
  return out;
}

}  // namespace tkr::monitor
