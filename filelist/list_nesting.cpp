/*
 * Tracks the list files now being read as a stack: Enter pushes a file or refuses it, Leave pops
 * the innermost, and a refusal is told through whichever hooks are set.
 */
#include "filelist/list_nesting.h"

#include <sys/stat.h>

namespace tkr {

bool ListNesting::Enter(const std::string& path) {
  Open entry;
  entry.path = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    entry.known = true;
  }
  for (const Open& o : open_) {
    // Device and inode decide only when both files could be looked at; otherwise the path texts
    // are compared as written.
    const bool same = o.known && entry.known ? o.device == entry.device && o.inode == entry.inode : o.path == path;
    if (same) {
      Refuse(path, "List file names itself, directly or through the lists it names; not read again");
      return false;
    }
  }
  // With 16 lists open, the next one is refused.
  if (open_.size() >= kMaxDepth) {
    Refuse(path, "List files nested more than " + std::to_string(kMaxDepth) + " deep; not read");
    return false;
  }
  open_.push_back(std::move(entry));
  return true;
}

void ListNesting::Leave() {
  if (!open_.empty()) open_.pop_back();
}

void ListNesting::Refuse(const std::string& path, const std::string& reason) {
  const std::string namedIn = open_.empty() ? std::string() : open_.back().path;
  const std::string text = "Error - " + reason + ": " + path + (namedIn.empty() ? "" : " (named in " + namedIn + ")");
  if (hooks_.trace) hooks_.trace(text + "\r\n");
  if (hooks_.report) hooks_.report(text);
  if (hooks_.logError) hooks_.logError(path, namedIn, reason);
}

}  // namespace tkr
