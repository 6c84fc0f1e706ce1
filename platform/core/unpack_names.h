#pragma once
// The hidden name a downloaded or unpacked file has in its folder while it is
// put in place: ".tkr-unpack-<pid>-<n>". A file of that name whose process
// has ended was left by a process that was killed at that moment: it is
// removed by the next process that writes into that folder or scans it.
#include <string>

namespace tkr {

// A new name of that form for this process.
std::string UnpackTempName();

// True when `name` in the folder `dirFd` is such a file, a plain file of this
// user's, whose process no longer runs.
bool IsStaleUnpackFile(int dirFd, const char* name);

// Removes every such file from the folder, once per folder and process (an
// archive of many entries must not list its folder again for each). The
// number removed.
int RemoveStaleUnpackFiles(int dirFd);

}  // namespace tkr
