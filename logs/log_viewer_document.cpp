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
  LogLineIndex fresh;
  if (!fresh.Load(path)) {
    // A log never shown before is still the one the commands work on.
    if (path_.empty()) path_ = path;
    return false;
  }
  index_.Swap(fresh);
  path_ = path;
  cache_.clear();
  return true;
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
  bool full = false;
  const bool read = index_.ForEachText([&](std::size_t row, std::string_view text) {
    if (full) return;
    const std::optional<std::uint32_t> key = keys.Add(CutLogCell(kind_, text, column));
    if (!key) full = true;
    else at[row] = *key;
  });
  if (!read || full) return false;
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

void LogViewerDocument::SetSelectedRange(int first, int last, bool on) {
  first = std::max(first, 0);
  last = std::min(last, RowCount() - 1);
  auto& lines = index_.Lines();
  for (int row = first; row <= last; ++row) {
    auto& state = lines[static_cast<std::size_t>(row)].state;
    state = on ? (state | kRowSelected) : (state & ~kRowSelected);
  }
}

void LogViewerDocument::ClearSelection() {
  for (auto& line : index_.Lines()) line.state &= ~kRowSelected;
}

std::vector<int> LogViewerDocument::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < RowCount(); ++i)
    if (index_.Lines()[static_cast<std::size_t>(i)].state & kRowSelected) rows.push_back(i);
  return rows;
}

void LogViewerDocument::ForEachSelectedRun(const std::function<void(int first, int last)>& run) const {
  const auto& lines = index_.Lines();
  const int count = RowCount();
  for (int row = 0; row < count;) {
    if (!(lines[static_cast<std::size_t>(row)].state & kRowSelected)) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < count && (lines[static_cast<std::size_t>(last + 1)].state & kRowSelected)) ++last;
    run(row, last);
    row = last + 1;
  }
}

void LogViewerDocument::SelectAll() {
  for (auto& line : index_.Lines()) line.state |= kRowSelected;
}

void LogViewerDocument::RemoveRows(std::vector<int> rows) {
  if (rows.empty()) return;
  if (!std::is_sorted(rows.begin(), rows.end())) std::sort(rows.begin(), rows.end());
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
  std::vector<char> gone(static_cast<std::size_t>(RowCount()), 0);
  std::size_t seen = 0;
  index_.ForEachText([&](std::size_t row, std::string_view text) {
    if (pump && (++seen & 255) == 0) pump();
    if (!LoggedFileReadable(CutLogCell(kind_, text, kFileColumn))) gone[row] = 1;
  });
  std::vector<int> rows;
  for (std::size_t row = 0; row < gone.size(); ++row)
    if (gone[row]) rows.push_back(static_cast<int>(row));
  RemoveRows(rows);
  return static_cast<int>(rows.size());
}

WriteResult LogViewerDocument::Save(const std::function<void()>& pump) {
  if (index_.Inode() == 0) return {false, "Can't open " + path_};
  LogRewrite rewrite{path_, LogBusyFlagName(FileNameOf(path_)), index_.Device(), index_.Inode()};
  rewrite.pump = pump;
  WriteResult result = RewriteLog(rewrite, [&](int fd, std::uint64_t& consumed) -> std::string {
    std::string out;
    // Rows that follow each other in the file (all of them, unless sorted)
    // are read together, up to 1 MiB at a time.
    std::uint64_t runStart = 0, runEnd = 0;
    auto readRun = [&]() -> bool {
      if (runEnd == runStart) return true;
      if (!index_.AppendBytes(runStart, static_cast<std::size_t>(runEnd - runStart), out)) return false;
      // Every row keeps a line of its own, also the last line of a log
      // whose writer stopped before its line end (only a run's last line
      // can be that one: nothing follows it in the file).
      if (out.back() == '\r') out += '\n';
      else if (out.back() != '\n') out += "\r\n";
      runStart = runEnd;
      return true;
    };
    for (const auto& line : index_.Lines()) {
      if (line.offset != runEnd || runEnd - runStart >= (1 << 20)) {
        if (!readRun()) return "can't read " + path_ + " (it changed while it was saved)";
        runStart = runEnd = line.offset;
      }
      runEnd += line.length;
      if (out.size() > (1 << 20)) {
        if (!WriteAll(fd, out)) return std::strerror(errno);
        out.clear();
      }
    }
    if (!readRun()) return "can't read " + path_ + " (it changed while it was saved)";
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
    // The emptied log is the one a later save writes to.
    LogLineIndex emptied;
    emptied.Load(path_);
    index_.Swap(emptied);
    cache_.clear();
  }
  return result;
}

bool LogViewerDocument::RowMatches(int row, const std::string& text) const {
  return Cell(row, kFileColumn).find(text) != std::string::npos;
}

std::vector<int> LogViewerDocument::MatchingRows(const std::string& text) const {
  std::vector<char> match(static_cast<std::size_t>(RowCount()), 0);
  index_.ForEachText([&](std::size_t row, std::string_view line) {
    match[row] = CutLogCell(kind_, line, kFileColumn).find(text) != std::string::npos;
  });
  std::vector<int> rows;
  for (std::size_t row = 0; row < match.size(); ++row)
    if (match[row]) rows.push_back(static_cast<int>(row));
  return rows;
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
  // The matches in one pass; the "Found" box is modal, so the rows cannot
  // change while the search walks them. The view follows each match the
  // user is asked about, and the last one at the end.
  int last = -1;
  for (int row : doc.MatchingRows(text)) {
    last = row;
    const bool wasSelected = doc.Selected(row);
    doc.SetSelected(row, true);
    if (!options.doNotShowAgain && found) {
      if (show) show(row);
      if (!found(row)) return row;
    }
    if (!options.keepAllHighlighted && !wasSelected) doc.SetSelected(row, false);
  }
  if (last >= 0 && show) show(last);
  return -1;
}

}  // namespace tkr
