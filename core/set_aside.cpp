/*
 * Keeps a record of files that were set aside, one line each, and tells whether a given file is
 * among them. A file is known by device, inode, size and modification time, so a rename within its
 * file system keeps the match while a changed size or time ends it. SetAside writes only to the
 * record; IsSetAside reloads its cached keys when the record file itself looks different, which
 * also picks up lines from other processes. flock orders access between processes, and the mutex
 * guards the cache within one.
 */
#include "core/set_aside.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>

#include "core/settings_folder.h"

namespace tkr {

namespace {

constexpr const char* kRecordName = "set_aside.dat";
// Above this size the record keeps only the files that still stand as recorded.
constexpr off_t kPruneAbove = 1 << 20;

using Key = std::tuple<unsigned long long, unsigned long long, long long, long long>;

Key KeyOf(const FileIdentity& id) {
  return {static_cast<unsigned long long>(id.dev), static_cast<unsigned long long>(id.ino), id.size, id.modifiedNs};
}

FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = static_cast<long long>(st.st_size);
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  id.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return id;
}

// Apart from `keys`, the fields describe the record file as last loaded, not the files listed in
// it. The size of -1 matches no real file, so the first lookup loads the record.
struct Cache {
  std::mutex lock;
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  long long modifiedNs = -1;
  std::set<Key> keys;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Reads only the four leading numbers and ignores the reason and name after them. A line with
// fewer than four gives false and leaves `key` untouched.
bool ParseLine(const std::string& line, Key* key) {
  unsigned long long dev = 0, ino = 0;
  long long size = 0, ns = 0;
  if (std::sscanf(line.c_str(), "%llu %llu %lld %lld", &dev, &ino, &size, &ns) != 4) return false;
  *key = {dev, ino, size, ns};
  return true;
}

// A name kept on one line of the record, whatever bytes it holds.
std::string OneLine(const std::string& text) {
  // A line break would split the entry in two, and a tab in the reason would be taken for the
  // separator before the file name.
  std::string out;
  for (char c : text) out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  return out;
}

}  // namespace

std::string SetAsideRecordPath() { return SettingsFile(kRecordName); }

bool IdentityOf(const std::string& path, FileIdentity* id) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link fails the regular-file test even when its
  // target is a plain file.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *id = FromStat(st);
  return true;
}

bool IdentityOfDescriptor(int fd, FileIdentity* id) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *id = FromStat(st);
  return true;
}

bool IsSetAside(const FileIdentity& id) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> hold(cache.lock);
  const std::string path = SetAsideRecordPath();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // Without a readable record nothing counts as set aside; the size of -1 forces a reload once
    // the record can be opened again.
    cache.keys.clear();
    cache.size = -1;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    const long long ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    if (cache.path != path || cache.dev != st.st_dev || cache.ino != st.st_ino || cache.size != st.st_size ||
        cache.modifiedNs != ns) {
      ::flock(fd, LOCK_SH);
      std::istringstream lines(ReadAll(fd));
      ::flock(fd, LOCK_UN);
      cache.keys.clear();
      for (std::string line; std::getline(lines, line);) {
        Key key;
        if (ParseLine(line, &key)) cache.keys.insert(key);
      }
      // These values were taken before the read. If a line was appended in between, they are
      // already out of date and the next lookup loads the record again.
      cache.path = path;
      cache.dev = st.st_dev;
      cache.ino = st.st_ino;
      cache.size = st.st_size;
      cache.modifiedNs = ns;
    }
  }
  ::close(fd);
  return cache.keys.contains(KeyOf(id));
}

bool IsSetAside(const std::string& path) {
  FileIdentity id;
  return IdentityOf(path, &id) && IsSetAside(id);
}

bool SetAside(const std::string& file, const std::string& why, std::string* error) {
  FileIdentity id;
  if (!IdentityOf(file, &id)) {
    if (error) *error = "\"" + file + "\" is no longer there as a plain file.";
    return false;
  }
  const std::string path = SetAsideRecordPath();
  // With O_APPEND each write lands at the current end of the file, whatever lseek or ftruncate did
  // before it.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  ::flock(fd, LOCK_EX);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > kPruneAbove) {
    // Keep only the lines whose file still stands as recorded.
    ::lseek(fd, 0, SEEK_SET);
    std::istringstream lines(ReadAll(fd));
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
      Key key;
      // The first tab is the separator, since OneLine took the tabs out of the reason; the name
      // follows it.
      std::size_t tab = line.find('\t');
      if (!ParseLine(line, &key) || tab == std::string::npos) continue;
      FileIdentity now;
      // A file that is gone, or whose size or time has changed, could not match a lookup by its
      // recorded key, so its line is dropped.
      if (IdentityOf(line.substr(tab + 1), &now) && KeyOf(now) == key) kept += line + "\n";
    }
    if (::ftruncate(fd, 0) == 0) {
      ssize_t ignored = ::write(fd, kept.data(), kept.size());
      (void)ignored;
    }
  }
  char head[160];
  std::snprintf(head, sizeof head, "%llu %llu %lld %lld ", static_cast<unsigned long long>(id.dev),
                static_cast<unsigned long long>(id.ino), id.size, id.modifiedNs);
  // `head` ends in a blank, so an entry reads "5 12 300 7 reason", a tab, then the file name.
  const std::string line = head + OneLine(why) + "\t" + OneLine(file) + "\n";
  // The line goes out in a single write, and a short count is treated as failure.
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // Saved at once, because flock and close may change errno.
  int err = errno;
  ::flock(fd, LOCK_UN);
  // A close error is reported only when the write succeeded, so that the earlier error is not
  // replaced.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok && error) *error = "Cannot write " + path + ": " + std::strerror(err);
  return ok;
}

}  // namespace tkr
