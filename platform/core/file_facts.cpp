#include "platform/core/file_facts.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/regular_file.h"

namespace tkr {

namespace {
thread_local FileFactsHold* t_current = nullptr;
}

FileFactsHold::FileFactsHold(const std::string& path) : path_(path), outer_(t_current) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  // It changes nothing for a regular file, so it stays set.
  // Reached as a print reaches it: no link is followed out of a folder that
  // others may write.
  int fd = path.empty() ? -1 : OpenGuarded(path, O_RDONLY | O_NONBLOCK, nullptr);
  if (fd < 0) facts_.openError = path.empty() ? ENOENT : errno;
  else Read(fd);
  t_current = this;
}

FileFactsHold::~FileFactsHold() {
  Close();
  t_current = outer_;
}

void FileFactsHold::Close() {
  if (facts_.fd >= 0) ::close(facts_.fd);
  facts_.fd = -1;
}

void FileFactsHold::Read(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE | STATX_INO | STATX_MTIME | STATX_BTIME, &sx) != 0) {
    facts_ = FileFacts{};
    facts_.openError = errno;
    ::close(fd);
    return;
  }
  facts_ = FileFacts{};
  facts_.fd = fd;
  facts_.regular = S_ISREG(sx.stx_mode);
  facts_.folder = S_ISDIR(sx.stx_mode);
  facts_.size = static_cast<long long>(sx.stx_size);
  facts_.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  facts_.ino = static_cast<ino_t>(sx.stx_ino);
  facts_.modified = sx.stx_mtime;
  facts_.hasBirthTime = (sx.stx_mask & STATX_BTIME) != 0;
  facts_.created = facts_.hasBirthTime ? sx.stx_btime : sx.stx_mtime;
}

const FileFacts* FileFactsHold::For(const std::string& path) {
  for (FileFactsHold* h = t_current; h; h = h->outer_)
    if (h->path_ == path) return &h->facts_;
  return nullptr;
}

bool FileFactsHold::Renew(const std::string& path, int fd) {
  for (FileFactsHold* h = t_current; h; h = h->outer_)
    if (h->path_ == path) {
      h->Close();
      h->Read(fd);
      return true;
    }
  return false;
}

}  // namespace tkr
