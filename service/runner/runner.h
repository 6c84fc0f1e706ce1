#pragma once
// The runner's command line: install, remove, stop, start, bounce, switch
// network logging, or run as the service.
#include <string>
#include <vector>

namespace tkr::service {

// `args` without the program name; `ownPath` the program file's absolute path.
int RunRunner(const std::string& ownPath, const std::vector<std::string>& args);

}  // namespace tkr::service
