#include "app/commandline/file_pattern.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/commandline/command_line_text.h"

namespace tkr::cmdline {

std::vector<std::string> FilesMatching(const std::string& pattern) {
  std::string folderPart = FolderPart(pattern);
  std::string namePattern = pattern.substr(folderPart.size());
  // Older lists and scripts write "\" between folders.
  std::replace(folderPart.begin(), folderPart.end(), '\\', '/');
  std::vector<std::string> out;
  if (namePattern.empty()) return out;
  DIR* dir = ::opendir(folderPart.empty() ? "." : folderPart.c_str());
  if (!dir) return out;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (::fnmatch(namePattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    std::string path = folderPart + name;
    struct stat st {};
    // A link counts as what it points to: a link to a folder is a folder.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    out.push_back(std::move(path));
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tkr::cmdline
