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

// True when `path` is a regular file (not a link) that, like the folder
// holding it, belongs to the running user or root and no one else may write.
// Otherwise false, with the reason in the program's own words in `why`.
bool FileAndFolderOursAlone(const std::string& path, std::string* why);

// The files a folder scan of this process accepted, as they were then, so
// that the print step can tell that the file it opens is the one the scan
// saw. Kept per path; a path scanned again replaces its entry.
void RememberScannedFile(const std::string& path);
// The same for a file that a scan of another process (a print worker's
// parent) found with that identity.
void RememberScannedIdentity(const std::string& path, dev_t dev, ino_t ino);
void ForgetScannedFile(const std::string& path);

// Opens the folder that holds `path` for the *at calls, walking its path one
// folder at a time from "/" (or the working folder): a link is never
// followed out of a folder that someone other than this user (or root) may
// write, so no such component can be swapped for a link on the way. Returns
// an O_PATH descriptor, or -1 with errno set and the reason in `why`.
// `name` gets the last component; `shared` tells whether others may write
// the holding folder (its entry must then be opened without following).
int OpenHoldingFolder(const std::string& path, std::string* name, bool* shared, std::string* why);

// Opens `path` for reading as OpenHoldingFolder walks it (the last component
// not followed where its folder is shared); O_CLOEXEC and `flags` added.
int OpenGuarded(const std::string& path, int flags, std::string* why);

// The identity the scan of this process recorded for `path`: false when none.
bool ScannedIdentity(const std::string& path, dev_t* dev, ino_t* ino);

// Opens a document to print, move or copy, once: a regular file (as
// OpenRegularFile), never through a link where another user may replace the
// folder's entries, and, when a scan of this process accepted the path, only
// that very file (same device and inode). Returns -1 with errno set, and the
// reason in the program's own words in `why`.
int OpenDocumentFile(const std::string& path, struct stat* st, std::string* why);

}  // namespace tkr
