/*
 * Turns the list and the checkpoint of a print pass into text and back. Cells and separator values
 * are escaped on the way out and unescaped only after lines and cells have been split, so escaped
 * text cannot move a boundary. Checkpoints are plain lines: row number, printer, then the open
 * rows.
 */
#include "filelist/snapshot.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace tkr {

namespace {

// ";" would split the cell and a line break the row; "%" keeps the escapes
// apart from text that looks like one.
std::string Escape(const std::string& cell) {
  std::string out;
  for (char c : cell) {
    if (c == ';') out += "%3B";
    else if (c == '%') out += "%25";
    else if (c == '\n') out += "%0A";
    else if (c == '\r') out += "%0D";
    else out += c;
  }
  return out;
}

// Decodes in one pass and never rereads its own output, so "%253B" gives "%3B" and not ";". A "%"
// that starts none of the four escapes is kept as it stands.
std::string Unescape(const std::string& cell) {
  static constexpr std::pair<const char*, char> kEscapes[] = {{"%3B", ';'}, {"%25", '%'}, {"%0A", '\n'}, {"%0D", '\r'}};
  std::string out;
  for (size_t i = 0; i < cell.size(); ++i) {
    bool escaped = false;
    if (cell[i] == '%')
      for (const auto& [text, c] : kEscapes)
        if (cell.compare(i, 3, text) == 0) {
          out += c;
          i += 2;
          escaped = true;
          break;
        }
    if (!escaped) out += cell[i];
  }
  return out;
}

SnapshotRow SplitRow(const std::string& line) {
  SnapshotRow cells;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(';', start);
    if (end == std::string::npos) end = line.size();
    std::string piece = line.substr(start, end - start);
    start = end + 1;
    // An empty cell is written as " ;", so its piece is one blank and survives; a piece with
    // nothing in it is no cell.
    if (piece.empty()) continue;
    // Only the blank added by the writer goes: a cell "a " is stored as "a  ;" and keeps its own
    // blank.
    if (piece.back() == ' ') piece.pop_back();
    cells.push_back(Unescape(piece));
  }
  return cells;
}

// Accepts an optional "-" and digits, at most 9 characters in all, which keeps atoi within the
// range of int.
std::optional<int> RowNumber(const std::string& line) {
  if (line.empty()) return std::nullopt;
  size_t i = line[0] == '-' ? 1 : 0;
  if (i == line.size()) return std::nullopt;
  for (size_t k = i; k < line.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(line[k]))) return std::nullopt;
  if (line.size() > 9) return std::nullopt;
  return std::atoi(line.c_str());
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a line feed still counts, while a closing line feed adds no empty line.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string FormatSnapshotList(const JobSeparatorValues& separators, const std::vector<SnapshotRow>& rows) {
  std::string out;
  for (const std::string& value : separators) out += Escape(value) + "\r\r\n";
  for (const SnapshotRow& row : rows) {
    for (const std::string& cell : row) out += Escape(cell) + " ;";
    out += "\r\r\n";
  }
  return out;
}

ParsedSnapshotList ParseSnapshotList(const std::string& bytes) {
  ParsedJobFile lines = ParseJobFile(bytes, true);
  ParsedSnapshotList parsed;
  for (size_t i = 0; i < 4; ++i)
    if (lines.separators[i]) parsed.separators[i] = Unescape(*lines.separators[i]);
  for (const std::string& line : lines.rows) parsed.rows.push_back(SplitRow(line));
  return parsed;
}

// For row 12, printer "P" and open rows 12 and 15 this gives "12", "P", "12", "15", one to a line;
// without multiProcess the open rows are left out.
std::string FormatSnapshotCheckpoint(const SnapshotCheckpoint& c, bool multiProcess) {
  std::string out = std::to_string(c.row) + "\n" + c.printer + "\n";
  if (multiProcess)
    for (int r : c.openRows) out += std::to_string(r) + "\n";
  return out;
}

std::optional<SnapshotCheckpoint> ParseSnapshotCheckpoint(const std::string& bytes) {
  std::vector<std::string> lines = Lines(bytes);
  if (lines.empty()) return std::nullopt;
  std::optional<int> row = RowNumber(lines[0]);
  if (!row) return std::nullopt;
  SnapshotCheckpoint c;
  c.row = *row;
  // Only the row number is required. A missing printer stays empty, and later lines that are no
  // numbers are skipped.
  if (lines.size() > 1) c.printer = lines[1];
  for (size_t i = 2; i < lines.size(); ++i)
    if (std::optional<int> r = RowNumber(lines[i])) c.openRows.push_back(*r);
  return c;
}

}  // namespace tkr
