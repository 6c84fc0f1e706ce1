#include "filelist/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/core/ascii_case.h"

namespace tkr {

void ClockedPump::operator()() {
  if (!pump_) return;
  auto now = std::chrono::steady_clock::now();
  if (last_ != std::chrono::steady_clock::time_point{} && now - last_ < every_) return;
  pump_();
  last_ = std::chrono::steady_clock::now();
}

bool ScanTypeAccepts(const std::string& typeText, const std::string& path,
                     const std::function<bool(const std::string&, const std::string&)>& matchFileNamePattern) {
  const std::string lower = AsciiLower(path);
  if (lower.find(typeText) != std::string::npos) return true;
  return matchFileNamePattern && matchFileNamePattern(typeText, lower);
}

namespace {

struct Entry {
  std::string name;
  enum Kind { kFile, kFolder, kOther } kind;
};

// The entries of an open folder, sorted by name; what a link names is looked
// at without following it into a folder.
std::vector<Entry> ListEntries(int dirFd) {
  std::vector<Entry> entries;
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return entries;
  }
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Entry::Kind kind = Entry::kOther;
    if (S_ISDIR(st.st_mode)) {
      kind = Entry::kFolder;
    } else if (S_ISREG(st.st_mode)) {
      kind = Entry::kFile;
    } else if (S_ISLNK(st.st_mode)) {
      // A link to a file is that file; a link to a folder is never entered,
      // so a link back up the tree cannot make the walk go round.
      struct stat target {};
      if (::fstatat(::dirfd(dir), e->d_name, &target, 0) == 0 && S_ISREG(target.st_mode)) kind = Entry::kFile;
    }
    if (kind != Entry::kOther) entries.push_back({std::move(name), kind});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

class Walker {
 public:
  Walker(const FolderScanArguments& args, const FolderScanHooks& hooks) : args_(args), hooks_(hooks) {
    if (args.moveToCode == kScanMoveToDelete) moveTo_ = "tkrdelete";
  }

  // False once a stop was asked for.
  bool Walk(const std::string& folder) {
    if (hooks_.status) hooks_.status("Scanning directory: " + folder);
    if (!Continue(folder)) return false;
    if (folder.empty()) return true;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      Trace("cannot open folder " + folder + ": " + std::strerror(errno) + "\r\n");
      return true;
    }
    const std::vector<Entry> entries = ListEntries(fd);
    bool first = true;
    for (const Entry& e : entries) {
      if (!first && !Continue(folder)) return false;
      first = false;
      const std::string path = folder + "/" + e.name;
      if (e.kind == Entry::kFolder) {
        if (e.name.starts_with('.') || !args_.subFolders) continue;
        if (!Walk(path)) return false;
        continue;
      }
      if (!ScanTypeAccepts(args_.typeText, path, hooks_.matchFileNamePattern)) continue;
      try {
        if (hooks_.addRow) hooks_.addRow(path, moveTo_);
      } catch (const std::exception& ex) {
        Trace(std::string("file error: ") + ex.what() + "\r\n");
      }
    }
    return true;
  }

 private:
  bool Continue(const std::string& folder) {
    if (hooks_.stopRequested && hooks_.stopRequested()) return false;
    if (hooks_.showFolder) hooks_.showFolder(folder);
    if (hooks_.pumpMessages) hooks_.pumpMessages();
    return !(hooks_.stopRequested && hooks_.stopRequested());
  }
  void Trace(const std::string& line) const {
    if (hooks_.trace) hooks_.trace(line);
  }

  const FolderScanArguments& args_;
  const FolderScanHooks& hooks_;
  std::string moveTo_;
};

// The folder as the walker joins names to it: no trailing "/", and no
// trailing "\\" that an old list wrote, unless that is part of a real name. A
// lone separator stays the root.
std::string WithoutTrailingSeparators(std::string folder) {
  for (;;) {
    if (folder.size() > 1 && folder.back() == '/') {
      folder.pop_back();
      continue;
    }
    struct stat st {};
    if (folder.size() > 1 && folder.back() == '\\' && ::stat(folder.c_str(), &st) != 0) {
      folder.pop_back();
      continue;
    }
    return folder;
  }
}

}  // namespace

bool ScanFolder(const FolderScanArguments& args, const FolderScanHooks& hooks) {
  Walker walker(args, hooks);
  return walker.Walk(WithoutTrailingSeparators(args.folder));
}

}  // namespace tkr
