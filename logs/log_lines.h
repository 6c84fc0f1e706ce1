#pragma once
// Reading a log without holding it in memory: a streamed walk over its lines,
// and an index of where each line lies, so that a viewer reads a line's bytes
// only when it shows them.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tkr {

// Calls `line` for every line of the file, in order, with the line's bytes
// without its line end (one LF, then one CR), and the offset just after the
// line. A last line without a line end counts. `line` returns false to stop.
// False when the file cannot be opened or read (errno is kept).
bool ForEachLogLine(const std::string& path,
                    const std::function<bool(std::string_view line, std::uint64_t endOffset)>& line,
                    std::uint64_t startOffset = 0);

// Where each line of a log lies. Holds the file open, so that the lines read
// later are those of the file that was indexed, even when it is replaced.
class LogLineIndex {
 public:
  struct Line {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;  // with its line end
    std::uint32_t state = 0;   // the viewer's own bits
  };

  LogLineIndex() = default;
  ~LogLineIndex();
  LogLineIndex(const LogLineIndex&) = delete;
  LogLineIndex& operator=(const LogLineIndex&) = delete;

  // Indexes the file; false (and an empty index) when it cannot be opened.
  bool Load(const std::string& path);
  void Clear();

  std::size_t Count() const { return lines_.size(); }
  std::vector<Line>& Lines() { return lines_; }
  const std::vector<Line>& Lines() const { return lines_; }

  // The line's bytes with its line end, and without it.
  std::string Raw(const Line& line) const;
  // Appends the file's bytes [offset, offset + length) to `out`; false (and
  // `out` as it was) when they cannot all be read.
  bool AppendBytes(std::uint64_t offset, std::size_t length, std::string& out) const;
  std::string Text(const Line& line) const;

  // Calls `visit` for every line with its place in Lines() and its bytes
  // without the line end, reading the file in large pieces in file order
  // (whatever order Lines() is in), so that a pass over all rows costs one
  // read of the file. False when the file could not be read whole.
  bool ForEachText(const std::function<void(std::size_t row, std::string_view text)>& visit) const;

  // Takes over another index (and its open file); the other is left empty.
  void Swap(LogLineIndex& other) noexcept;

  // How far the file went when it was indexed, and which file it was.
  std::uint64_t LoadedSize() const { return loadedSize_; }
  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }
  const std::string& Path() const { return path_; }

 private:
  std::vector<Line> lines_;
  std::string path_;
  int fd_ = -1;
  std::uint64_t loadedSize_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace tkr
