/*
 * Reads log files line by line, either in one streaming pass or through an index that holds only
 * offsets and lengths and fetches the text on demand. ForEachLogLine keeps no state between calls.
 * A LogLineIndex is filled by Load, which leaves the file open; Raw, Text, AppendBytes and
 * ForEachText then read through that descriptor, so they depend on the bytes at the indexed
 * offsets staying as they were. Clear or the destructor closes it.
 */
#include "logs/log_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tkr {

namespace {

constexpr std::size_t kChunk = 1 << 20;

// Takes off one LF, then one CR, in that order: "a\r\n" gives "a", while "a\r\r\n" keeps its first
// CR.
std::string_view StripLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Reads at an explicit offset, so the descriptor's own position is neither used nor moved. An
// interrupted call is repeated; a short count is passed on, so callers that need a full range must
// loop. 0 means end of file.
ssize_t ReadSome(int fd, char* buf, std::size_t size, std::uint64_t offset) {
  for (;;) {
    ssize_t n = ::pread(fd, buf, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

// The view handed to the callback is valid only during that call. endOffset lies just past the
// line's LF, so it can serve as startOffset to resume there; a startOffset inside a line yields
// the rest of that line first. A callback that stops the pass still gives true; false means the
// open or a read failed.
bool ForEachLogLine(const std::string& path,
                    const std::function<bool(std::string_view line, std::uint64_t endOffset)>& line,
                    std::uint64_t startOffset) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> buf(kChunk);
  std::string carry;  // the start of a line that runs past a chunk
  std::uint64_t offset = startOffset;
  bool ok = true;
  for (;;) {
    ssize_t n = ReadSome(fd, buf.data(), buf.size(), offset);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    std::string_view chunk(buf.data(), static_cast<std::size_t>(n));
    std::uint64_t chunkStart = offset;
    offset += static_cast<std::uint64_t>(n);
    std::size_t pos = 0;
    bool stopped = false;
    while (pos < chunk.size()) {
      std::size_t nl = chunk.find('\n', pos);
      if (nl == std::string_view::npos) {
        carry.append(chunk.substr(pos));
        break;
      }
      std::string_view piece = chunk.substr(pos, nl + 1 - pos);
      // In a second chunk starting at 1048576, an LF at index 9 gives 1048586, the first byte of
      // the next line.
      std::uint64_t end = chunkStart + nl + 1;
      bool more;
      if (carry.empty()) {
        more = line(StripLineEnd(piece), end);
      } else {
        // The line end is stripped only after joining, because CR and LF may fall into different
        // chunks.
        carry.append(piece);
        more = line(StripLineEnd(carry), end);
        carry.clear();
      }
      pos = nl + 1;
      if (!more) {
        stopped = true;
        break;
      }
    }
    if (stopped) {
      ::close(fd);
      return true;
    }
  }
  // A last line without LF is delivered too, with the end of the data as its offset. After a read
  // error the partial line is dropped.
  if (ok && !carry.empty()) line(StripLineEnd(carry), offset);
  // close may overwrite errno, and the caller should see the read's error.
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

LogLineIndex::~LogLineIndex() { Clear(); }

void LogLineIndex::Clear() {
  lines_.clear();
  lines_.shrink_to_fit();
  if (fd_ >= 0) ::close(fd_);
  // Marks the descriptor as closed, so that a later Clear, such as the destructor's, does not
  // close it again.
  fd_ = -1;
  loadedSize_ = 0;
  device_ = 0;
  inode_ = 0;
}

// False only if the file cannot be opened. A read error ends the scan like the end of the file,
// leaving the lines found so far.
bool LogLineIndex::Load(const std::string& path) {
  Clear();
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
    // A size known up front spares most of the growing (a print.log line
    // is about 370 bytes).
    if (st.st_size > 0) lines_.reserve(static_cast<std::size_t>(st.st_size / 256 + 16));
  }
  std::vector<char> buf(kChunk);
  std::uint64_t offset = 0;
  std::uint64_t lineStart = 0;
  for (;;) {
    ssize_t n = ReadSome(fd_, buf.data(), buf.size(), offset);
    if (n <= 0) break;
    const char* begin = buf.data();
    const char* stop = begin + n;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p))));
         ++p) {
      std::uint64_t end = offset + static_cast<std::uint64_t>(p - begin) + 1;
      // lineStart survives from chunk to chunk, so a line across a boundary needs no copying:
      // start 1048570 and end 1048580 give length 10, line end included.
      std::uint64_t length = end - lineStart;
      // A line of 4 GiB is not a log line; its index entry takes what fits.
      if (length > std::numeric_limits<std::uint32_t>::max()) length = std::numeric_limits<std::uint32_t>::max();
      lines_.push_back({lineStart, static_cast<std::uint32_t>(length), 0});
      lineStart = end;
    }
    offset += static_cast<std::uint64_t>(n);
  }
  if (offset > lineStart) {
    std::uint64_t length = offset - lineStart;
    if (length > std::numeric_limits<std::uint32_t>::max()) length = std::numeric_limits<std::uint32_t>::max();
    lines_.push_back({lineStart, static_cast<std::uint32_t>(length), 0});
  }
  loadedSize_ = offset;
  return true;
}

// Returns the line with its line end, or fewer bytes if the file now ends earlier or a read fails.
std::string LogLineIndex::Raw(const Line& line) const {
  std::string out;
  if (fd_ < 0) return out;
  out.resize(line.length);
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ReadSome(fd_, out.data() + got, out.size() - got, line.offset + got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

// Visits in file order to read forward through a large buffer, but passes each line's current row
// number. The view lasts only for the call, and visit must not change the index. False can come
// after some rows were already visited.
bool LogLineIndex::ForEachText(const std::function<void(std::size_t row, std::string_view text)>& visit) const {
  const std::size_t n = lines_.size();
  if (n == 0) return true;
  if (fd_ < 0) return false;
  // Rows in file order: as loaded they are; after a sort they are put back
  // into it through a list of row numbers.
  std::vector<std::uint32_t> order;
  const bool inFileOrder = std::is_sorted(lines_.begin(), lines_.end(),
                                          [](const Line& a, const Line& b) { return a.offset < b.offset; });
  if (!inFileOrder) {
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t a, std::uint32_t b) { return lines_[a].offset < lines_[b].offset; });
  }
  std::vector<char> buf(4 * kChunk);
  std::uint64_t windowStart = 0, windowEnd = 0;  // the file bytes held in buf
  std::string longLine;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t row = inFileOrder ? k : order[k];
    const Line& line = lines_[row];
    const std::uint64_t end = line.offset + line.length;
    std::string_view bytes;
    if (line.offset >= windowStart && end <= windowEnd) {
      bytes = std::string_view(buf.data() + (line.offset - windowStart), line.length);
    } else if (line.length > buf.size()) {
      longLine = Raw(line);
      if (longLine.size() != line.length) return false;
      bytes = longLine;
    } else {
      // The buffer is refilled from this line's start, so a line cut by the window's end is read
      // again whole.
      std::size_t got = 0;
      while (got < buf.size()) {
        ssize_t r = ReadSome(fd_, buf.data() + got, buf.size() - got, line.offset + got);
        if (r < 0) return false;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
      }
      windowStart = line.offset;
      windowEnd = line.offset + got;
      if (end > windowEnd) return false;
      bytes = std::string_view(buf.data(), line.length);
    }
    visit(row, StripLineEnd(bytes));
  }
  return true;
}

// The descriptors change owners without being reopened, so each is still closed once.
void LogLineIndex::Swap(LogLineIndex& other) noexcept {
  std::swap(lines_, other.lines_);
  std::swap(path_, other.path_);
  std::swap(fd_, other.fd_);
  std::swap(loadedSize_, other.loadedSize_);
  std::swap(device_, other.device_);
  std::swap(inode_, other.inode_);
}

// All or nothing: on a short read, out is cut back to its former length.
bool LogLineIndex::AppendBytes(std::uint64_t offset, std::size_t length, std::string& out) const {
  if (fd_ < 0) return length == 0;
  const std::size_t before = out.size();
  out.resize(before + length);
  std::size_t got = 0;
  while (got < length) {
    ssize_t n = ReadSome(fd_, out.data() + before + got, length - got, offset + got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == length) return true;
  out.resize(before);
  return false;
}

std::string LogLineIndex::Text(const Line& line) const {
  std::string raw = Raw(line);
  raw.resize(StripLineEnd(raw).size());
  return raw;
}

}  // namespace tkr
