#pragma once

namespace tkr {

// How `EmptyOpenFolder` treats what it finds.
struct FolderEmptying {
  bool subFolders = true;         // sub-folders are emptied as well
  bool removeSubFolders = false;  // and then removed when nothing was left in them
  bool stopAtFirstError = true;   // false: go on past what cannot be removed
};

// Deletes every file of the open folder (read-only ones too) and, as asked,
// of its sub-folders. A link is removed itself, never followed; the folder
// `dirFd` names stays, and stays open for the caller. Sub-folders more than
// 64 levels down are left as they are. Returns 0, or the first error's errno.
// `leftSubFolder` is set when a sub-folder is kept.
int EmptyOpenFolder(int dirFd, const FolderEmptying& how, bool* leftSubFolder = nullptr);

}  // namespace tkr
