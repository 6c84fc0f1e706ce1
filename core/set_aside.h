#pragma once
// Files that a monitor pass handled once but that still stand where they
// were found: a list file with nowhere to go, an archive that could not be
// unpacked whole, a printed file whose move failed. Each is recorded by what
// it is on disk (device, inode, size, modification time) in the settings
// folder's "set_aside.dat", shared by every process of the program, so that
// no later pass, in this process or another, prints or reads it again. A
// file that is replaced or changed is a new file and is handled again.
#include <sys/types.h>

#include <string>

namespace tkr {

struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  long long size = 0;
  long long modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of a regular file (links are not followed); false when the
// path is no regular file.
bool IdentityOf(const std::string& path, FileIdentity* id);
bool IdentityOfDescriptor(int fd, FileIdentity* id);

// True when the file was set aside and has not changed since.
bool IsSetAside(const FileIdentity& id);
bool IsSetAside(const std::string& path);

// Records the file at `path` as set aside; `why` is kept beside it for a
// reader of the file. True when it was recorded (false: no regular file
// there, or the record could not be written, `error` says why).
bool SetAside(const std::string& path, const std::string& why, std::string* error = nullptr);

// The record's path (in the settings folder).
std::string SetAsideRecordPath();

}  // namespace tkr
