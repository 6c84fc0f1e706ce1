#include "filelist/page_count.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "documents/pdf/pdf_page_count.h"
#include "platform/core/file_facts.h"
#include "platform/core/regular_file.h"

namespace tkr {

namespace {

// A descriptor closed on every path; the open a folder scan holds for the
// file is borrowed (every read here names its offset).
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    if (path.empty()) return;
    if (const FileFacts* held = FileFactsHold::For(path)) {
      if (held->fd >= 0 && held->regular) {
        fd_ = held->fd;
        st_.st_size = static_cast<off_t>(held->size);
      }
      return;
    }
    fd_ = OpenRegularFile(path, &st_);
    own_ = fd_ >= 0;
  }
  ~OpenFile() {
    if (own_) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int64_t size() const { return st_.st_size; }
  // The bytes at `offset` as a text of at most `n` characters (cut at a NUL).
  std::string TextAt(int64_t offset, size_t n) const {
    std::string buf = BytesAt(offset, n);
    buf.resize(std::strlen(buf.c_str()));
    return buf;
  }
  ssize_t ReadAt(int64_t offset, char* to, size_t n) const { return ::pread(fd_, to, n, offset); }
  std::string BytesAt(int64_t offset, size_t n) const {
    std::string buf(n, '\0');
    ssize_t got = ::pread(fd_, buf.data(), n, offset);
    buf.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return buf;
  }

 private:
  struct stat st_ {};
  int fd_ = -1;
  bool own_ = false;
};

}  // namespace

int CountPdfPages(const std::string& path, const std::string& openPassword) {
  if (path.empty()) return 0;
  int pages = 0;
  try {
    pages = PdfPageCounter().GetPageCount(path.c_str(), openPassword.c_str());
  } catch (...) {
    pages = 0;  // the second reader has its go below
  }
  if (pages <= 0) pages = static_cast<int>(PdfDocumentReader().GetPageCount(path.c_str()));
  return pages < 0 ? 0 : pages;
}

int CountPdfPagesShown(const std::string& path, const std::string& openPassword, bool quietMode,
                       const ProcessingWindowHooks& window) {
  const bool show = !quietMode && window.open && !(window.folderScanShowing && window.folderScanShowing());
  if (show) {
    window.open(path);
    if (window.pumpMessages) window.pumpMessages();
  }
  int pages = CountPdfPages(path, openPassword);
  if (show && window.close) window.close();
  return pages;
}

int CountPostScriptPages(const std::string& path) {
  OpenFile f(path);
  if (!f.ok()) return -1;
  const int64_t size = f.size();
  // The 20 bytes at each position come from one read of a few KB, which
  // also holds the header: a read per position costs thousands of calls for
  // every file added to the list.
  constexpr int64_t kLook = 20;
  char block[4224];
  int64_t blockAt = 0, blockEnd = 0;
  auto load = [&](int64_t at) {
    ssize_t got = f.ReadAt(at, block, sizeof block);
    blockAt = at;
    blockEnd = at + (got > 0 ? got : 0);
  };
  load(0);
  if (std::string_view(block, static_cast<size_t>(std::min<int64_t>(blockEnd, 4))) != "%!PS") return 0;
  long pages = 0;
  bool atEnd = false;
  for (int64_t i = 0; i < size; ++i) {
    if (i < blockAt || (i + kLook > blockEnd && blockEnd - blockAt == static_cast<int64_t>(sizeof block))) load(i);
    std::string_view text;
    if (i < blockEnd) text = std::string_view(block + (i - blockAt), static_cast<size_t>(std::min(kLook, blockEnd - i)));
    text = text.substr(0, text.find('\0'));  // a text ends at its first NUL
    if (text.starts_with("%%Pages: (atend)")) {
      if (!atEnd && size > 60) {
        atEnd = true;
        i = size - 59 - 1;  // the loop's step lands on size - 59
        continue;
      }
    } else if (text.starts_with("%%Pages:")) {
      pages = std::atol(std::string(text.substr(8)).c_str());
    }
    if (!atEnd && i > 4096) break;
  }
  return static_cast<int>(pages);
}

int CountPclPages(const std::string& path) {
  OpenFile f(path);
  if (!f.ok()) return -1;
  int64_t from = f.size() > 30 ? f.size() - 30 : 0;
  std::string text = f.TextAt(from, 30);
  if (text.find("PAGE ") == std::string::npos) return 0;
  size_t of = text.find(" of ");
  if (of == std::string::npos) return 0;
  return static_cast<int>(std::atol(text.c_str() + of + 4));
}

std::string ReadPdfDocumentTitle(const std::string& path, const std::function<bool()>& stopRequested,
                                 const std::function<void()>& pump,
                                 const std::function<void(const std::string&)>& status) {
  auto show = [&status] {
    if (status) status(kTitleScanStatus);
  };
  show();
  OpenFile f(path);
  if (!f.ok()) return {};
  const int64_t size = f.size();
  constexpr size_t kChunk = 65536;
  // Byte by byte through a buffered view: each "/" is followed by a look at
  // the next 300 bytes.
  std::string window;
  for (int64_t i = 0; i < size; ++i) {
    if (stopRequested && stopRequested()) break;
    if (i % static_cast<int64_t>(kChunk) == 0) window = f.BytesAt(i, kChunk);
    size_t at = static_cast<size_t>(i % static_cast<int64_t>(kChunk));
    char c = at < window.size() ? window[at] : '\0';
    if (c != '/') continue;
    if (pump) pump();
    show();
    std::string next = f.TextAt(i + 1, 300);
    if (!next.starts_with("Title")) continue;
    std::string title;
    for (char ch : next.substr(5))
      if (ch != '(') title += ch;
    size_t lead = title.find_first_not_of(' ');
    title = lead == std::string::npos ? std::string() : title.substr(lead);
    size_t close = title.find(')');
    if (close != std::string::npos) title.resize(close);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
  }
  return {};
}

}  // namespace tkr
