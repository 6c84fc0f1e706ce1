#pragma once
// The files that a wildcard pattern ("folder/*.pdf", "*.PS", "a?.txt") names:
// the names in the pattern's folder that match its last part, compared
// without regard to letter case. Folders and names that begin with "." are
// never among them. Each result is the pattern's folder part followed by the
// name, in name order.
#include <string>
#include <vector>

namespace tkr::cmdline {

std::vector<std::string> FilesMatching(const std::string& pattern);

}  // namespace tkr::cmdline
