#pragma once
// The ".job" batch file: four separator-page values, then one line per row,
// "~" in front of a row that is not selected. Every line ends CR CR LF. This
// file holds the bytes and the line rules; filelist/job_loader.h turns them
// into rows.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tkr {

// The separator page before each document and its printer settings file,
// then the same two for the page after.
using JobSeparatorValues = std::array<std::string, 4>;

struct JobFileRow {
  std::string name;
  bool selected = true;
};

// The whole file as written. nullopt, with the offending row's name in
// `refused`, when a name holds a line break, which the file cannot keep.
std::optional<std::string> FormatJobFile(const JobSeparatorValues& separators, const std::vector<JobFileRow>& rows,
                                         std::string* refused = nullptr);

struct ParsedJobFile {
  // A header line sets its value, also to empty; a value no line set is
  // left as it was (a file of rows only).
  std::array<std::optional<std::string>, 4> separators;
  // Row lines in file order, as written ("~" kept).
  std::vector<std::string> rows;
};

// Reads the lines: CR LF counts as one line end, a line keeps one trailing
// CR when the program wrote it, ";" lines and empty lines are skipped, a
// first line without CR makes every line a row. A row line that names
// nothing (empty, or "~" alone) is no row. `twoHeaderCheck`: a file
// that starts with two empty values and then a document is taken as two
// header lines and rows. A file of header lines only is read again with its
// first two lines as the after-values. Lines are whole, however long.
ParsedJobFile ParseJobFile(const std::string& bytes, bool twoHeaderCheck);

// True for a row line that names files by "*" or "?".
bool IsWildcardRow(const std::string& line);

}  // namespace tkr
