#include "app/shell/missing_part.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "core/support_trace.h"

namespace tkr {

void ReportMissingPart(const std::string& where, const std::string& what) {
  const std::string line = where + ": " + what + " is missing from this window; the step was not done";
  const char* env = std::getenv("TKR_STRICT_PARTS");
  const bool strict = env && std::strcmp(env, "1") == 0;
  {
    // Once per step and process: a step missed on every row would otherwise
    // bury everything else on standard error.
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (!reported.insert(line).second && !strict) return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  SupportTrace(line + "\r\n");
  if (strict) std::abort();
}

}  // namespace tkr
