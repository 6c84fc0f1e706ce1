#pragma once
// The desktop's recycle bin: the freedesktop Trash, so that a file the
// program "recycles" shows up in the file manager's Trash and can be restored
// from there. A file on the same file system as the user's data folder goes
// to $XDG_DATA_HOME/Trash (~/.local/share/Trash); a file on another file
// system goes to ".Trash-<uid>" at the top of its own file system, because a
// trashed file must never be copied across file systems.
#include <string>

#include "platform/core/atomic_file.h"

namespace tkr {

// Moves `path` (a file or a symbolic link, not followed) into the Trash with
// its ".trashinfo" record (original path and deletion time). Fails, leaving
// the file where it was, when the Trash cannot be made or written. On
// failure errno holds the cause (ENOENT for a missing file).
WriteResult MoveToTrash(const std::string& path);

// The Trash folder (holding files/ and info/) that MoveToTrash would use for
// `path`, without a trailing "/"; "" when it cannot be told.
std::string TrashFolderFor(const std::string& path);

}  // namespace tkr
