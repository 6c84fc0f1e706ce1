#pragma once
// Opening a document or archive the user named, which may turn out to be a
// FIFO, a device or a folder: the open must neither hang nor read from it.
#include <sys/stat.h>

#include <string>

namespace tkr {

// Opens an existing regular file for reading (close-on-exec). The open itself
// never blocks, and the descriptor returned is a blocking one. Returns -1 with
// errno set when it cannot be opened: EISDIR for a folder, EINVAL for any
// other file that is not a regular file. `st`, when given, receives the
// file's status.
int OpenRegularFile(const std::string& path, struct stat* st = nullptr);

}  // namespace tkr
