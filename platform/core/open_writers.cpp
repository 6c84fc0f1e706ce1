#include "platform/core/open_writers.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/regular_file.h"

namespace tkr {

OpenWriters CheckOpenWriters(const std::string& path) {
  int fd = OpenRegularFile(path);
  if (fd < 0) return OpenWriters::kUnknown;
  OpenWriters answer = CheckOpenWriters(fd);
  ::close(fd);
  return answer;
}

OpenWriters CheckOpenWriters(int fd) {
  // A writer that opens the file while the lease is held makes the kernel
  // signal the holder; SIGIO would end the process, SIGURG is ignored unless
  // someone asked for it. The lease is dropped at once, so such a writer
  // waits only for these few calls.
  ::fcntl(fd, F_SETSIG, SIGURG);
  OpenWriters answer = OpenWriters::kNone;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  else
    answer = errno == EAGAIN ? OpenWriters::kSome : OpenWriters::kUnknown;
  return answer;
}

}  // namespace tkr
