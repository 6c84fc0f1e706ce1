#pragma once
// One open and one status read of a file, shared by every look that a folder
// scan takes at it while it decides on the file and lists it: the print-log
// facts, the readability test, the finished-file test, the size, the dates
// and the page count would otherwise each open it again. Outside a hold (and
// for any other path) every look opens the file on its own as before.
#include <sys/stat.h>

#include <string>

namespace tkr {

struct FileFacts {
  int fd = -1;      // read-only and blocking; -1 when the file could not be opened
  int openError = 0;
  bool regular = false;
  bool folder = false;
  long long size = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  struct statx_timestamp modified {};
  struct statx_timestamp created {};  // the modification time where the file system keeps no birth time
  bool hasBirthTime = false;
};

// Holds the facts of one path on this thread while it lives. Holds do not
// nest: a new hold replaces the one before until it ends.
class FileFactsHold {
 public:
  explicit FileFactsHold(const std::string& path);
  ~FileFactsHold();
  FileFactsHold(const FileFactsHold&) = delete;
  FileFactsHold& operator=(const FileFactsHold&) = delete;

  const FileFacts& Facts() const { return facts_; }
  // The held facts of `path`, or nullptr when no hold of this thread is for it.
  static const FileFacts* For(const std::string& path);
  // The file at `path` was opened again (after a wait, say): its new open and
  // status become the held ones. Takes `fd` over; nothing happens when no
  // hold is for `path` (the caller then keeps `fd`). True when taken over.
  static bool Renew(const std::string& path, int fd);

 private:
  void Read(int fd);
  void Close();

  std::string path_;
  FileFacts facts_;
  FileFactsHold* outer_ = nullptr;
};

}  // namespace tkr
