#include "platform/rar/confined_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "platform/core/input_file.h"
#include "platform/core/unpack_names.h"

namespace tkr::archive {

namespace {

constexpr size_t kMaxComponent = 255;
constexpr size_t kMaxName = 4000;

}  // namespace

// Read from /proc: umask() would race with other threads creating files.
mode_t CurrentUmask() {
  static const mode_t mask = [] {
    InputFile in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

std::string PrintableName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

namespace {

// Enters `part` below `dirFd`, creating it when missing; never follows a link.
int EnterFolder(int dirFd, const std::string& part, OutputProblem* problem, int* err) {
  if (mkdirat(dirFd, part.c_str(), 0777) != 0 && errno != EEXIST) {
    *err = errno;
    *problem = OutputProblem::kCannotCreateFolder;
    return -1;
  }
  int fd = openat(dirFd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    *problem = (errno == ELOOP || errno == ENOTDIR) ? OutputProblem::kLinkInTheWay
                                                    : OutputProblem::kCannotCreateFolder;
  }
  return fd;
}

// Opens the folder that holds the last part of `name` (all parts for a
// folder entry), creating the folders on the way.
int OpenFolderChain(const std::string& target, const ConfinedName& name, size_t depth,
                    OutputProblem* problem, int* err) {
  int fd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    *problem = OutputProblem::kTargetMissing;
    return -1;
  }
  for (size_t i = 0; i < depth; ++i) {
    int next = EnterFolder(fd, name.parts[i], problem, err);
    close(fd);
    if (next < 0) return -1;
    fd = next;
  }
  return fd;
}

std::string WithSlash(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

std::string Numbered(const std::string& name, int n) {
  std::string suffix = "-" + std::to_string(n);
  size_t dot = name.rfind('.');
  std::string out = (dot == std::string::npos || dot == 0) ? name + suffix
                                                           : name.substr(0, dot) + suffix + name.substr(dot);
  if (out.size() > kMaxComponent) out = name.substr(0, kMaxComponent - suffix.size()) + suffix;
  return out;
}

// Gives the file `name`, or the first numbered name after `*lastNumber` that
// is free, through `place` (which never replaces: it fails with EEXIST on a
// taken name). `finalName` is the name tried last; 0 once placed, else -1
// with errno set. A number used is kept in `*lastNumber` for the next file.
int PlaceUnderFreeName(const std::string& name, std::string& finalName, int* lastNumber,
                       const std::function<int(const std::string&)>& place) {
  finalName = name;
  int n = lastNumber ? std::max(*lastNumber, 0) : 0;
  int rc = -1;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    rc = place(finalName);
    if (rc == 0) {
      if (lastNumber && finalName != name) *lastNumber = n;
      break;
    }
    if (errno != EEXIST) break;
    finalName = Numbered(name, ++n);
  }
  return rc;
}

}  // namespace

std::string ConfinedName::Relative() const {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

ConfinedName ConfineEntryName(std::string_view raw) {
  ConfinedName out;
  if (raw.size() > kMaxName) {
    out.problem = NameProblem::kTooLong;
    return out;
  }
  if (!raw.empty() && (raw.front() == '/' || raw.front() == '\\')) {
    out.problem = NameProblem::kAbsolute;
    return out;
  }
  if (raw.size() >= 2 && raw[1] == ':' &&
      ((raw[0] >= 'A' && raw[0] <= 'Z') || (raw[0] >= 'a' && raw[0] <= 'z'))) {
    out.problem = NameProblem::kDriveLetter;
    return out;
  }
  std::string part;
  auto finish = [&]() -> bool {
    if (part.empty() || part == ".") {
      part.clear();
      return true;
    }
    if (part == "..") {
      out.problem = NameProblem::kParentReference;
      return false;
    }
    if (part.size() > kMaxComponent) {
      out.problem = NameProblem::kTooLong;
      return false;
    }
    if (part.front() == '.') part.front() = '_';
    out.parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : raw) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out.problem = NameProblem::kControlCharacter;
      return out;
    }
    if (c == '/' || c == '\\') {
      if (!finish()) return out;
    } else {
      part += c;
    }
  }
  out.folder = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
  if (!finish()) return out;
  if (out.parts.empty()) out.problem = NameProblem::kEmpty;
  return out;
}

OutputProblem MakeConfinedFolder(const std::string& target, const ConfinedName& name, int* err) {
  if (!name.ok()) return OutputProblem::kBadName;
  OutputProblem problem = OutputProblem::kNone;
  int e = 0;
  int fd = OpenFolderChain(target, name, name.parts.size(), &problem, &e);
  if (err) *err = e;
  if (fd < 0) return problem;
  close(fd);
  return OutputProblem::kNone;
}

ConfinedFile::~ConfinedFile() { Discard(); }

OutputProblem ConfinedFile::Open(const std::string& target, const ConfinedName& name, ExistingFile existing) {
  Discard();
  if (!name.ok() || name.parts.empty()) return OutputProblem::kBadName;
  OutputProblem problem = OutputProblem::kNone;
  dirFd_ = OpenFolderChain(target, name, name.parts.size() - 1, &problem, &err_);
  if (dirFd_ < 0) return problem;
  folderPath_ = WithSlash(target);
  for (size_t i = 0; i + 1 < name.parts.size(); ++i) folderPath_ += name.parts[i] + "/";
  fileName_ = name.parts.back();
  existing_ = existing;
  // What a killed process left here goes first.
  RemoveStaleUnpackFiles(dirFd_);
  // A file without a name while it is written: nothing of it is in the
  // folder until it is whole, whatever ends the process meanwhile.
  fd_ = openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    unnamed_ = true;
    return OutputProblem::kNone;
  }
  // File systems without unnamed files get a hidden name.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    err_ = errno;
    close(dirFd_);
    dirFd_ = -1;
    return OutputProblem::kCannotCreateFile;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName_ = UnpackTempName();
    fd_ = openat(dirFd_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    err_ = errno;
    tempName_.clear();
    close(dirFd_);
    dirFd_ = -1;
    return OutputProblem::kCannotCreateFile;
  }
  return OutputProblem::kNone;
}

int ConfinedFile::LinkUnnamed(const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (linkat(AT_FDCWD, self.c_str(), dirFd_, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // No /proc: the same by the descriptor itself, where the process may.
  return linkat(fd_, "", dirFd_, name, AT_EMPTY_PATH);
}

OutputProblem ConfinedFile::CommitUnnamed(int* lastNumber) {
  std::string finalName = fileName_;
  int rc = -1;
  if (existing_ == ExistingFile::kReplace) {
    // A name can only be given to a new file: the whole file gets a hidden
    // name first and then replaces the old one in one step.
    for (int attempt = 0; attempt < 100; ++attempt) {
      tempName_ = UnpackTempName();
      rc = LinkUnnamed(tempName_.c_str());
      if (rc == 0 || errno != EEXIST) break;
    }
    if (rc == 0) {
      rc = renameat(dirFd_, tempName_.c_str(), dirFd_, finalName.c_str());
      if (rc == 0) tempName_.clear();
    } else {
      tempName_.clear();
    }
  } else {
    rc = PlaceUnderFreeName(fileName_, finalName, lastNumber,
                            [this](const std::string& name) { return LinkUnnamed(name.c_str()); });
  }
  if (rc != 0) {
    err_ = errno;
    Discard();
    return OutputProblem::kCannotPutInPlace;
  }
  // A write the file system reports only at the close fails the file.
  if (close(fd_) != 0) {
    err_ = errno;
    fd_ = -1;
    unlinkat(dirFd_, finalName.c_str(), 0);
    Discard();
    return OutputProblem::kWriteFailed;
  }
  fd_ = -1;
  unnamed_ = false;
  finalPath_ = folderPath_ + finalName;
  close(dirFd_);
  dirFd_ = -1;
  return OutputProblem::kNone;
}

bool ConfinedFile::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err_ = errno;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void ConfinedFile::SetMode(mode_t mode) {
  if (fd_ >= 0) fchmod(fd_, mode & 0666 & ~CurrentUmask());
}

void ConfinedFile::SetModificationTime(int64_t seconds) {
  if (fd_ < 0) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_NOW;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = 0;
  futimens(fd_, times);
}

OutputProblem ConfinedFile::Commit(int* lastNumber) {
  if (fd_ < 0) return OutputProblem::kCannotCreateFile;
  if (unnamed_) return CommitUnnamed(lastNumber);
  if (close(fd_) != 0) {
    err_ = errno;
    fd_ = -1;
    Discard();
    return OutputProblem::kWriteFailed;
  }
  fd_ = -1;
  std::string finalName = fileName_;
  int rc = -1;
  if (existing_ == ExistingFile::kReplace) {
    rc = renameat(dirFd_, tempName_.c_str(), dirFd_, finalName.c_str());
  } else {
    rc = PlaceUnderFreeName(fileName_, finalName, lastNumber, [this](const std::string& name) {
      int placed = renameat2(dirFd_, tempName_.c_str(), dirFd_, name.c_str(), RENAME_NOREPLACE);
      if (placed != 0 && errno == EINVAL) {  // no RENAME_NOREPLACE on this file system
        placed = linkat(dirFd_, tempName_.c_str(), dirFd_, name.c_str(), 0);
        if (placed == 0) unlinkat(dirFd_, tempName_.c_str(), 0);
      }
      return placed;
    });
  }
  if (rc != 0) {
    err_ = errno;
    Discard();
    return OutputProblem::kCannotPutInPlace;
  }
  tempName_.clear();
  finalPath_ = folderPath_ + finalName;
  close(dirFd_);
  dirFd_ = -1;
  return OutputProblem::kNone;
}

void ConfinedFile::Discard() {
  // An unnamed file goes with its descriptor.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  unnamed_ = false;
  if (dirFd_ >= 0) {
    if (!tempName_.empty()) unlinkat(dirFd_, tempName_.c_str(), 0);
    close(dirFd_);
  }
  dirFd_ = -1;
  tempName_.clear();
}

}  // namespace tkr::archive
