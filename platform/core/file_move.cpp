#include "platform/core/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/core/regular_file.h"

namespace tkr {
namespace {

WriteResult Fail(const std::string& what, const std::string& path, int err) {
  return {false, what + " \"" + path + "\": " + std::strerror(err)};
}

void SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

WriteResult CopyFileSafely(const std::string& from, const std::string& to) {
  struct stat st {};
  int in = OpenRegularFile(from, &st);
  if (in < 0) return Fail("Cannot open", from, errno);
  WriteResult written = ReplaceFileAtomic(
      to,
      [&](int out) -> std::string {
        char buffer[1 << 16];
        for (;;) {
          ssize_t n = ::read(in, buffer, sizeof buffer);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return std::string("Cannot read \"") + from + "\": " + std::strerror(errno);
          if (n == 0) break;
          if (!WriteAll(out, std::string_view(buffer, static_cast<size_t>(n))))
            return std::string("Cannot write \"") + to + "\": " + std::strerror(errno);
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        return "";
      },
      st.st_mode & 07777);
  ::close(in);
  return written;
}

WriteResult MoveFileSafely(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return Fail("Cannot move", from, errno);
  if (!S_ISREG(st.st_mode)) return Fail("Cannot move", from, EINVAL);
  if (::rename(from.c_str(), to.c_str()) == 0) {
    SyncFolderOf(to);
    return {true, ""};
  }
  if (errno != EXDEV) return Fail("Cannot move to", to, errno);
  WriteResult copied = CopyFileSafely(from, to);
  if (!copied) return copied;
  SyncFolderOf(to);
  if (::unlink(from.c_str()) != 0) return Fail("Copied, but cannot remove", from, errno);
  return {true, ""};
}

}  // namespace tkr
