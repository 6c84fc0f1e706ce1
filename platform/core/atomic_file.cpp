#include "platform/core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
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
  std::string tmpl = folder + "." + name + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) return Fail("Can't write " + path, errno);
  std::string tmp(buf.data());

  struct stat old {};
  mode_t want = static_cast<mode_t>(mode);
  if (stat(path.c_str(), &old) == 0) want = old.st_mode & 07777;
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
  // Make the rename itself durable.
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {true, {}};
}

WriteResult WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  return ReplaceFileAtomic(
      path, [&](int fd) { return WriteAll(fd, bytes) ? std::string() : std::string(std::strerror(errno)); },
      mode);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

}  // namespace tkr
