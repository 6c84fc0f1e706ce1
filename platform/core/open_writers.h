#pragma once
// Whether a file is still open for writing somewhere on this machine, the
// Linux form of a sharing violation: Linux lets a reader open a file that a
// writer still holds, so "can it be opened" says nothing about "is it done".
//
// The kernel answers through a read lease, which it refuses (EAGAIN) while
// any process, of any user, holds the file open for writing or mapped
// writable. A lease needs the caller to own the file (or CAP_LEASE, as root
// has) and a file system that keeps leases (local ones do; NFS and CIFS
// mounts may not): otherwise the answer is kUnknown and the caller has only
// its other signs (a size that no longer changes) to go by. Writers on other
// machines of a network folder are never seen.
#include <string>

namespace tkr {

enum class OpenWriters { kNone, kSome, kUnknown };

// Never opens anything but a regular file (a FIFO, device or folder gives
// kUnknown) and never blocks.
OpenWriters CheckOpenWriters(const std::string& path);
// The same for a regular file the caller opened read-only.
OpenWriters CheckOpenWriters(int readOnlyFd);

}  // namespace tkr
