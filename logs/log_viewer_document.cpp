#include "logs/log_viewer_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string_view>

#include "logs/log_layout.h"
#include "logs/log_rewrite.h"
#include "platform/locks/busy_flag.h"

namespace tkr {

namespace {

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The sort keys of every row, packed in blocks of 1 MiB that are never
// copied as the store grows (a growing string would hold the text up to
// twice while it doubles). A key is found by a 32-bit place: block number and
// offset in it. A key is kept to its first 1 MiB less one byte; 4 GiB of keys
// in all.
class SortKeys {
 public:
  std::optional<std::uint32_t> Add(std::string_view text) {
    text = text.substr(0, std::min(text.size(), kBlock - 1));
    if (blocks_.empty() || used_ + text.size() + 1 > kBlock) {
      if (blocks_.size() == kMaxBlocks) return std::nullopt;
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
      used_ = 0;
    }
    char* to = blocks_.back().get() + used_;
    std::memcpy(to, text.data(), text.size());
    to[text.size()] = '\0';
    const auto place = static_cast<std::uint32_t>(((blocks_.size() - 1) << kShift) | used_);
    used_ += text.size() + 1;
    return place;
  }
  const char* Text(std::uint32_t place) const { return blocks_[place >> kShift].get() + (place & (kBlock - 1)); }

 private:
  static constexpr unsigned kShift = 20;
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;
  static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kShift);
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
};

}  // namespace

bool LogViewerDocument::Load(const std::string& path) {
  path_ = path;
  cache_.clear();
  return index_.Load(path);
}

const std::vector<std::string>& LogViewerDocument::Cells(int row) const {
  static const std::vector<std::string> none;
  if (row < 0 || row >= RowCount()) return none;
  const LogLineIndex::Line& line = index_.Lines()[static_cast<std::size_t>(row)];
  auto it = cache_.find(line.offset);
  if (it != cache_.end()) return it->second;
  if (cache_.size() > 4096) cache_.clear();
  return cache_.emplace(line.offset, CutLogLine(kind_, index_.Text(line))).first->second;
}

std::string LogViewerDocument::Cell(int row, int column) const {
  const auto& cells = Cells(row);
  return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)] : "";
}

bool LogViewerDocument::SortRowsByColumn(int column) {
  if (column < 0 || column >= ColumnCount() || RowCount() < 2) return false;
  auto& lines = index_.Lines();
  SortKeys keys;
  std::vector<std::uint32_t> at(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::uint32_t> key =
        keys.Add(CutLogLine(kind_, index_.Text(lines[i]))[static_cast<std::size_t>(column)]);
    if (!key) return false;
    at[i] = *key;
  }
  std::vector<std::uint32_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0u);
  // Equal keys keep their order by the row number: stable without the
  // buffer a stable sort takes.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = std::strcoll(keys.Text(at[a]), keys.Text(at[b]));
    return c < 0 || (c == 0 && a < b);
  });
  keys = SortKeys();
  std::vector<std::uint32_t>().swap(at);
  std::vector<LogLineIndex::Line> sorted;
  sorted.reserve(lines.size());
  for (std::uint32_t i : order) sorted.push_back(lines[i]);
  lines.swap(sorted);
  return true;
}

bool LogViewerDocument::Selected(int row) const {
  return row >= 0 && row < RowCount() && (index_.Lines()[static_cast<std::size_t>(row)].state & kRowSelected);
}

void LogViewerDocument::SetSelected(int row, bool on) {
  if (row < 0 || row >= RowCount()) return;
  auto& state = index_.Lines()[static_cast<std::size_t>(row)].state;
  state = on ? (state | kRowSelected) : (state & ~kRowSelected);
}

std::vector<int> LogViewerDocument::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < RowCount(); ++i)
    if (index_.Lines()[static_cast<std::size_t>(i)].state & kRowSelected) rows.push_back(i);
  return rows;
}

void LogViewerDocument::SelectAll() {
  for (auto& line : index_.Lines()) line.state |= kRowSelected;
}

void LogViewerDocument::RemoveRows(std::vector<int> rows) {
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  auto& lines = index_.Lines();
  std::size_t out = 0, next = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (next < rows.size() && rows[next] == static_cast<int>(i)) {
      ++next;
      continue;
    }
    lines[out++] = lines[i];
  }
  lines.resize(out);
  changed_ = true;
}

int LogViewerDocument::RemoveMissingRows(const std::function<void()>& pump) {
  std::vector<int> gone;
  for (int row = 0; row < RowCount(); ++row) {
    if (pump && (row & 255) == 0) pump();
    if (!LoggedFileReadable(Cell(row, kFileColumn))) gone.push_back(row);
  }
  RemoveRows(gone);
  return static_cast<int>(gone.size());
}

WriteResult LogViewerDocument::Save(const std::function<void()>& pump) {
  if (index_.Inode() == 0) return {false, "Can't open " + path_};
  LogRewrite rewrite{path_, LogBusyFlagName(FileNameOf(path_)), index_.Device(), index_.Inode()};
  rewrite.pump = pump;
  WriteResult result = RewriteLog(rewrite, [&](int fd, std::uint64_t& consumed) -> std::string {
    std::string out;
    for (const auto& line : index_.Lines()) {
      out += index_.Raw(line);
      if (out.size() > (1 << 20)) {
        if (!WriteAll(fd, out)) return std::strerror(errno);
        out.clear();
      }
    }
    if (!WriteAll(fd, out)) return std::strerror(errno);
    consumed = index_.LoadedSize();
    return {};
  });
  return result;
}

WriteResult LogViewerDocument::ClearLog() {
  BusyFlag flag(LogBusyFlagName(FileNameOf(path_)));
  if (!flag.Acquire(2000)) {
    return {false, flag.Failure().empty() ? "The log " + path_ + " stayed busy; it was left as it is." : flag.Failure()};
  }
  WriteResult result = WriteFileAtomic(path_, "", 0600);
  flag.Release();
  if (result) {
    index_.Clear();
    cache_.clear();
  }
  return result;
}

bool LogViewerDocument::RowMatches(int row, const std::string& text) const {
  return Cell(row, kFileColumn).find(text) != std::string::npos;
}

void LogViewerDocument::Reprint(bool loggedPrinter, const std::function<std::string(const std::string&)>& locate,
                                const std::function<void(const std::string&)>& missing) {
  for (int row : SelectedRows()) {
    const std::string logged = Cell(row, kFileColumn);
    std::string path = UnescapeLogPath(logged);
    if (!LoggedFileReadable(logged)) {
      std::string moved = locate ? locate(path) : std::string();
      if (moved.empty()) {
        if (missing) missing(path);
        continue;
      }
      path = moved;
    }
    reprintEntries.push_back(path + (loggedPrinter ? ";" + Cell(row, PrinterColumn()) : ";printer not set..."));
  }
}

}  // namespace tkr

namespace tkr {

int RunLogSearch(LogViewerDocument& doc, const std::string& text, SearchFoundOptions& options,
                 const std::function<void(int row)>& show, const std::function<bool(int row)>& found) {
  options.doNotShowAgain = false;
  for (int row = 0; row < doc.RowCount(); ++row) {
    if (!doc.RowMatches(row, text)) continue;
    bool wasSelected = doc.Selected(row);
    doc.SetSelected(row, true);
    if (show) show(row);
    if (!options.doNotShowAgain && found && !found(row)) return row;
    if (!options.keepAllHighlighted && !wasSelected) doc.SetSelected(row, false);
    if (show) show(row);
  }
  return -1;
}

}  // namespace tkr
