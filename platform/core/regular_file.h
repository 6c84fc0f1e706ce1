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

namespace tkr {

// True when the file or folder belongs to the running user or root and no
// one else (group, others) may write it.
bool OwnedByUsAlone(const struct stat& st);

// True when someone other than the running user (or root) may replace the
// entries of the folder that holds `path` (the part up to its last "/"; the
// working folder when there is none): the folder belongs to another user, or
// group or others may write it. A folder that cannot be looked at counts as
// shared.
bool FolderOthersMayWrite(const std::string& path);

// The files a folder scan of this process accepted, as they were then, so
// that the print step can tell that the file it opens is the one the scan
// saw. Kept per path; a path scanned again replaces its entry.
void RememberScannedFile(const std::string& path);
void ForgetScannedFile(const std::string& path);

// Opens a document to print, move or copy, once: a regular file (as
// OpenRegularFile), never through a link where another user may replace the
// folder's entries, and, when a scan of this process accepted the path, only
// that very file (same device and inode). Returns -1 with errno set, and the
// reason in the program's own words in `why`.
int OpenDocumentFile(const std::string& path, struct stat* st, std::string* why);

}  // namespace tkr
