#include "platform/core/trash.h"

#include "platform/core/percent_encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/core/paths.h"

namespace tkr {
namespace {

namespace fs = std::filesystem;

WriteResult Fail(const std::string& what, const std::string& path, int err) {
  WriteResult r{false, what + " \"" + path + "\": " + std::strerror(err)};
  errno = err;
  return r;
}

std::string HomeTrash() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return paths::WithTrailingSeparator(x) + "Trash";
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return {};
  return paths::WithTrailingSeparator(home) + ".local/share/Trash";
}

// The device of the nearest folder of `path` that exists.
bool DeviceOfNearest(std::string path, dev_t* dev) {
  struct stat st {};
  while (!path.empty()) {
    if (::stat(path.c_str(), &st) == 0) {
      *dev = st.st_dev;
      return true;
    }
    std::string parent = fs::path(path).parent_path().string();
    if (parent == path) break;
    path = parent;
  }
  return false;
}

// The absolute path of `path` with its folder resolved but its last component
// kept as it is (a symbolic link is trashed, not what it points to).
std::string AbsoluteKeepingName(const std::string& path) {
  fs::path p = fs::absolute(path);
  std::error_code ec;
  fs::path folder = fs::canonical(p.parent_path(), ec);
  if (ec) return {};
  return (folder / p.filename()).string();
}

// The top folder of the file system that holds `folder` (a resolved path).
std::string TopOfFileSystem(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return {};
  fs::path top = folder;
  while (top.has_parent_path() && top != top.root_path()) {
    struct stat up {};
    fs::path parent = top.parent_path();
    if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
    top = parent;
  }
  return top.string();
}

// A trash folder we may write into: a real folder of ours, not a link, that
// no one else may write into.
bool UsableTrashFolder(const std::string& folder, bool create) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    if (!create || errno != ENOENT) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::lstat(folder.c_str(), &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// The trash folder and the text its ".trashinfo" records as the original
// path: absolute for the home Trash, relative to the top of the file system
// for a volume's trash.
struct TrashPlace {
  std::string folder;
  std::string recordedPath;
};

bool FindTrash(const std::string& absolute, bool create, TrashPlace* place) {
  struct stat st {};
  if (::lstat(absolute.c_str(), &st) != 0) return false;
  std::string home = HomeTrash();
  dev_t homeDev{};
  if (!home.empty() && DeviceOfNearest(home, &homeDev) && homeDev == st.st_dev) {
    place->folder = home;
    place->recordedPath = absolute;
    if (create) {
      std::error_code ec;
      fs::create_directories(home, ec);
      ::chmod(home.c_str(), 0700);
    }
    return true;
  }
  std::string top = TopOfFileSystem(fs::path(absolute).parent_path().string());
  if (top.empty()) return false;
  place->folder = paths::WithTrailingSeparator(top) + ".Trash-" + std::to_string(::geteuid());
  place->recordedPath = absolute.substr(paths::WithTrailingSeparator(top).size());
  if (create && !UsableTrashFolder(place->folder, true)) return false;
  return true;
}


std::string DeletionDate() {
  std::time_t now = std::time(nullptr);
  struct tm lt {};
  localtime_r(&now, &lt);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &lt);
  return text;
}

// "name.ext" as the n-th name in the trash: "name.2.ext", "name.3.ext"...
std::string NumberedName(const std::string& name, int n) {
  if (n == 1) return name;
  std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + "." + std::to_string(n);
  return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

}  // namespace

std::string TrashFolderFor(const std::string& path) {
  std::string absolute = AbsoluteKeepingName(path);
  TrashPlace place;
  if (absolute.empty() || !FindTrash(absolute, false, &place)) return {};
  return place.folder;
}

WriteResult MoveToTrash(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Fail("Cannot recycle", path, errno);
  if (S_ISDIR(st.st_mode)) return Fail("Cannot recycle", path, EISDIR);
  std::string absolute = AbsoluteKeepingName(path);
  if (absolute.empty()) return Fail("Cannot recycle", path, errno ? errno : ENOENT);
  TrashPlace place;
  if (!FindTrash(absolute, true, &place)) return Fail("Cannot make the trash folder for", path, errno ? errno : EACCES);
  std::string files = place.folder + "/files", info = place.folder + "/info";
  if (!UsableTrashFolder(files, true) || !UsableTrashFolder(info, true))
    return Fail("Cannot use the trash folder", place.folder, errno ? errno : EACCES);

  // The ".trashinfo" is created first, exclusively, so that two processes
  // trashing files of the same name take different names.
  const std::string name = fs::path(absolute).filename().string();
  std::string infoPath, trashedPath;
  int fd = -1;
  for (int n = 1; n < 100000 && fd < 0; ++n) {
    std::string candidate = NumberedName(name, n);
    trashedPath = files + "/" + candidate;
    struct stat taken {};
    if (::lstat(trashedPath.c_str(), &taken) == 0) continue;
    infoPath = info + "/" + candidate + ".trashinfo";
    fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return Fail("Cannot write the trash record", infoPath, errno);
  }
  if (fd < 0) return Fail("No free name in the trash for", path, EEXIST);

  const std::string record =
      "[Trash Info]\nPath=" + PercentEncode(place.recordedPath, "/") + "\nDeletionDate=" + DeletionDate() + "\n";
  bool written = WriteAll(fd, record) && ::fsync(fd) == 0;
  int writeErr = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    writeErr = errno;
  }
  if (!written) {
    ::unlink(infoPath.c_str());
    return Fail("Cannot write the trash record", infoPath, writeErr);
  }
  if (::rename(absolute.c_str(), trashedPath.c_str()) != 0) {
    int err = errno;
    ::unlink(infoPath.c_str());
    return Fail("Cannot move to the trash", path, err);
  }
  return {true, ""};
}

}  // namespace tkr
