#include "platform/core/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/core/folder_syncs.h"
#include "platform/core/regular_file.h"

namespace tkr {
namespace {

WriteResult Fail(const std::string& what, const std::string& path, int err) {
  return {false, what + " \"" + path + "\": " + std::strerror(err)};
}

// The process's file-creation mask, read without changing it (umask() would
// change it for every thread while it is read).
mode_t CurrentUmask() {
  FILE* f = std::fopen("/proc/self/status", "re");
  unsigned mask = 022;
  if (f) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(f);
  }
  return static_cast<mode_t>(mask & 0777);
}

}  // namespace

mode_t CopyMode(mode_t sourceMode) { return sourceMode & 0777 & ~CurrentUmask(); }

WriteResult CopyFileSafely(const std::string& from, const std::string& to) {
  struct stat st {};
  std::string why;
  int in = OpenDocumentFile(from, &st, &why);
  if (in < 0) return {false, why};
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
        // The copy belongs to this process's user: a set-user or set-group
        // bit of someone else's file must not come with it, nor the mode of
        // a file it replaces.
        if (::fchmod(out, CopyMode(st.st_mode)) != 0)
          return std::string("Cannot set the mode of \"") + to + "\": " + std::strerror(errno);
        return "";
      },
      CopyMode(st.st_mode));
  ::close(in);
  return written;
}

namespace {

// The source of a move, reached folder by folder as a print reaches it: no
// folder on its way that others may write can have been swapped for a link,
// and a file the scan recorded must still be that very file. The folder stays
// open while the move works from it.
struct SourceToMove {
  int dir = -1;
  std::string name;
  ~SourceToMove() {
    if (dir >= 0) ::close(dir);
  }
  WriteResult Open(const std::string& from) {
    std::string why;
    bool shared = true;
    dir = OpenHoldingFolder(from, &name, &shared, &why);
    if (dir < 0) return errno == ELOOP ? WriteResult{false, why} : Fail("Cannot move", from, errno);
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Fail("Cannot move", from, errno);
    if (!S_ISREG(st.st_mode)) return Fail("Cannot move", from, EINVAL);
    dev_t dev = 0;
    ino_t ino = 0;
    if (ScannedIdentity(from, &dev, &ino) && (dev != st.st_dev || ino != st.st_ino))
      return {false, "\"" + from + "\" was replaced after it was found; the file found is gone."};
    return {true, ""};
  }
};

}  // namespace

WriteResult MoveFileSafely(const std::string& from, const std::string& to) { return MoveFileSafely(from, to, nullptr); }

WriteResult MoveFileSafely(const std::string& from, const std::string& to, FolderSyncBatch* syncs) {
  SourceToMove source;
  if (WriteResult opened = source.Open(from); !opened) return opened;
  const int dir = source.dir;
  const std::string& name = source.name;
  if (::renameat(dir, name.c_str(), AT_FDCWD, to.c_str()) == 0) {
    if (syncs)
      syncs->NoteRename(from, to);
    else
      SyncFolderOf(to);
    return {true, ""};
  }
  if (errno != EXDEV) return Fail("Cannot move to", to, errno);
  WriteResult copied = CopyFileSafely(from, to);
  if (!copied) return copied;
  // The copy must be durable before its source goes: this sync is about
  // losing the file, so it is never put off.
  if (syncs)
    syncs->SyncFolderOfNow(to);
  else
    SyncFolderOf(to);
  if (::unlinkat(dir, name.c_str(), 0) != 0) return Fail("Copied, but cannot remove", from, errno);
  if (syncs) syncs->NoteRemoval(from);
  return {true, ""};
}

namespace {

// Puts `temp` (in the target's folder) at `to` unless `to` exists: a rename
// that never replaces, or a second link where the file system has no such
// rename. The temporary name is gone afterwards either way.
int PlaceWithoutReplacing(const std::string& temp, const std::string& to) {
  int rc = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) {
    rc = ::link(temp.c_str(), to.c_str());
    if (rc == 0) ::unlink(temp.c_str());
  }
  int err = rc == 0 ? 0 : errno;
  if (rc != 0) ::unlink(temp.c_str());
  return err;
}

std::string FolderPart(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string NumberedFileName(const std::string& name, int n) {
  const std::string suffix = "-" + std::to_string(n);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

WriteResult MoveFileNoReplace(const std::string& from, const std::string& to, bool* taken) {
  *taken = false;
  SourceToMove source;
  if (WriteResult opened = source.Open(from); !opened) return opened;
  const int dir = source.dir;
  const std::string& name = source.name;
  int rc = ::renameat2(dir, name.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) {
    // No such rename on this file system: a second link never replaces.
    rc = ::linkat(dir, name.c_str(), AT_FDCWD, to.c_str(), 0);
    if (rc == 0 && ::unlinkat(dir, name.c_str(), 0) != 0) {
      const int err = errno;
      ::unlink(to.c_str());
      return Fail("Cannot move", from, err);
    }
  }
  if (rc == 0) {
    SyncFolderOf(to);
    SyncFolderOf(from);
    return {true, ""};
  }
  if (errno == EEXIST) {
    *taken = true;
    return Fail("Cannot move to", to, EEXIST);
  }
  if (errno != EXDEV) return Fail("Cannot move to", to, errno);
  // Across file systems: a whole, synced copy under a private name in the
  // target's folder, given the name only while it is still free.
  std::string tmpl = FolderPart(to) + ".tkr-move.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return Fail("Cannot move to", to, errno);
  ::close(fd);
  const std::string temp(buf.data());
  WriteResult copied = CopyFileSafely(from, temp);
  if (!copied) {
    ::unlink(temp.c_str());
    return copied;
  }
  if (int err = PlaceWithoutReplacing(temp, to); err != 0) {
    *taken = err == EEXIST;
    return Fail("Cannot move to", to, err);
  }
  // The copy must be durable before its source goes.
  SyncFolderOf(to);
  if (::unlinkat(dir, name.c_str(), 0) != 0) return Fail("Copied, but cannot remove", from, errno);
  SyncFolderOf(from);
  return {true, ""};
}

}  // namespace tkr
