#pragma once
// The ".aob" batch file: the four separator-page values, then one line per
// list row holding the texts of columns 0 to 14, each followed by " ;".
// Every line ends CR CR LF. Replication files (".repl") are read by the same
// rules, except that their CR marks no header. This file holds the bytes and
// the line rules; the list service turns rows into list rows.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "filelist/job_file.h"

namespace tkr {

inline constexpr int kAobColumns = 15;
// A line longer than this is not a row the program wrote for a real list:
// it is skipped whole (and reported), never cut into further rows.
inline constexpr std::size_t kAobLineLimit = 1 << 20;

// The whole file as written: each row is the cell texts of columns 0..14.
std::string FormatAobFile(const JobSeparatorValues& separators, const std::vector<std::vector<std::string>>& rows);

struct ParsedAobFile {
  // A header line sets its value, also to empty; a value no line set stays
  // as it was (a file of rows only).
  std::array<std::optional<std::string>, 4> separators;
  // The tokens of each row line: token 0 the Selected text, token 1 the
  // Filename, token m the text of column m; one trailing blank already
  // dropped from tokens 1 and on. A line whose Filename is empty is no row.
  std::vector<std::vector<std::string>> rows;
  // Lines over the limit, by their number in the file, for the trace.
  std::vector<std::size_t> skippedLines;
};

// `replication`: a ".repl" file, whose CR marks no header lines.
ParsedAobFile ParseAobFile(const std::string& bytes, bool replication);

// A row line split at ";" as the reader does: runs of ";" give no empty
// token, and "DL;" and "INT;" at the start of a token stay whole.
std::vector<std::string> SplitAobRow(const std::string& line);

}  // namespace tkr
