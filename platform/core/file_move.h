#pragma once
// Moving and copying a document so that, whatever happens halfway (a full
// disk, a kill, a power cut), either the source or a whole target exists: the
// bytes go to a hidden temporary name in the target's folder, are synced, and
// only then renamed over the target. A move within one file system is a
// plain rename.
#include <sys/types.h>

#include <string>

#include "platform/core/atomic_file.h"

namespace tkr {

class FolderSyncBatch;

// The mode of a copy of a file of `sourceMode`: its permission bits without
// the set-id and sticky bits, less the process's umask.
mode_t CopyMode(mode_t sourceMode);

// Copies `from` to `to`, replacing `to` only once the new copy is whole.
// Keeps the source's modification time; the mode is CopyMode's.
WriteResult CopyFileSafely(const std::string& from, const std::string& to);

// Moves `from` to `to` (replacing an existing `to`), across file systems too:
// the source is removed only after the target is whole and synced.
// The target's folder is synced before returning.
WriteResult MoveFileSafely(const std::string& from, const std::string& to);

// The same, with the folder syncs of a rename left to `syncs` (both folders
// are noted there); a copy across file systems is still synced before its
// source is removed, and the removal is noted.
WriteResult MoveFileSafely(const std::string& from, const std::string& to, FolderSyncBatch* syncs);

// Moves `from` to `to` without ever replacing a file: when `to` exists
// (also when it appears while a copy across file systems is made) nothing
// is moved and `taken` is set, so that the caller may choose another name.
// The source goes only once the target is whole and synced.
WriteResult MoveFileNoReplace(const std::string& from, const std::string& to, bool* taken);

// "name.ext" with "-n" before its extension ("name-2.ext"), for a free name
// beside a taken one.
std::string NumberedFileName(const std::string& name, int n);

}  // namespace tkr
