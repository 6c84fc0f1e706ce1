#include "platform/core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tkr {

namespace {
WriteResult Fail(const std::string& what, int err) {
  return {false, what + ": " + std::strerror(err)};
}
}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

WriteResult ReplaceFileAtomic(const std::string& path, const std::function<std::string(int fd)>& body,
                              unsigned mode) {
  std::string folder;
  std::string name = path;
  if (auto pos = path.find_last_of('/'); pos != std::string::npos) {
    folder = path.substr(0, pos + 1);
    name = path.substr(pos + 1);
  }
  // Opened first, so that the rename can be made durable; like every
  // descriptor here it is close-on-exec, so a process started meanwhile by
  // another thread (or by `body`) never holds the settings file open.
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct DirCloser {
    int fd;
    ~DirCloser() {
      if (fd >= 0) ::close(fd);
    }
  } dirCloser{dfd};

  std::string tmpl = folder + "." + name + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return Fail("Can't write " + path, errno);
  std::string tmp(buf.data());

  struct stat old {};
  mode_t want = static_cast<mode_t>(mode);
  // A replaced file keeps its permission bits, except that a file asked to be
  // private (nothing for group and others) is never left wider than asked.
  if (stat(path.c_str(), &old) == 0) {
    want = old.st_mode & 07777;
    if ((mode & 077) == 0) want &= static_cast<mode_t>(mode);
  }
  fchmod(fd, want);

  std::string why = body(fd);
  if (!why.empty()) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return {false, "Can't write " + path + ": " + why};
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return Fail("Can't write " + path, err);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return Fail("Can't write " + path, err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return Fail("Can't replace " + path, err);
  }
  if (dfd >= 0) ::fsync(dfd);
  return {true, {}};
}

WriteResult WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  return ReplaceFileAtomic(
      path, [&](int fd) { return WriteAll(fd, bytes) ? std::string() : std::string(std::strerror(errno)); },
      mode);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      int err = errno;
      ::close(fd);
      if (n < 0) {
        errno = err;
        return false;
      }
      break;
    }
  }
  out = std::move(bytes);
  return true;
}

}  // namespace tkr
