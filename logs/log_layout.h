#pragma once
// How the program reads back the lines of its fixed-width logs: the fields
// of a print.log line by the writer's own layout, and the cells each log
// viewer, export and report shows for a line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tkr {

// The fields of one print.log line, read by the writer's own layout, so that
// a long path or a large size (which widen their fields) is read right.
struct PrintLogEntry {
  std::string printTime;
  long long size = 0;
  std::string path;      // as padded in the file (at least 160 characters)
  std::string created;   // 22 characters
  std::string modified;  // 22 characters
  int pages = 0;
  std::string printer;   // 120 characters
  std::string sizeText;   // the size and pages fields as written
  std::string pagesText;
};
bool ParsePrintLogLine(std::string_view line, PrintLogEntry& entry);
// The same fields as views into the line, for readers that look at many
// lines and keep few of them.
struct PrintLogFields {
  std::string_view printTime, sizeText, path, created, modified, pagesText, printer;
  long long size = 0;
};
bool ParsePrintLogFields(std::string_view line, PrintLogFields& fields);

// A file name as a log's path field holds it. A line break would end the
// line and a tab would end the field, so CR, LF and tab are written "%0D",
// "%0A" and "%09", and a "%" that is followed by "0A", "0D", "09" or "25" is
// written "%25"; every other byte stays, so almost
// every name reads in the log as it is, and each one reads back exactly.
std::string EscapeLogPath(std::string_view path);
// The file name of a path field (its padding already taken off).
std::string UnescapeLogPath(std::string_view field);

// Whether the file a log's path field names can still be opened for reading
// ("" cannot).
bool LoggedFileReadable(const std::string& field);

enum class LogKind { Print, Error, Email, Ftp, FtpError, Move };

struct LogColumn {
  const char* heading;
  int width;  // pixels
};

// The viewer's columns of a log, in order.
const std::vector<LogColumn>& LogColumns(LogKind kind);
// The log's file name in the settings folder ("print.log" ...).
const char* LogFileName(LogKind kind);

// The cells of one line (its line end already removed or not), trimmed as
// the viewers show them. A print.log or error.log line is cut by the
// writer's layout, so a long path keeps the later fields in their columns;
// a line that does not follow it is cut at the fixed offsets.
std::vector<std::string> CutLogLine(LogKind kind, std::string_view line);
// One cell of CutLogLine's, without cutting the others.
std::string CutLogCell(LogKind kind, std::string_view line, int column);

// The text with trailing blanks removed.
std::string_view TrimBlanks(std::string_view text);
// The leading decimal digits of a text as a number (0 without any), as the
// C library's string-to-long conversion reads a cell.
long long LeadingNumber(std::string_view text);
// One trailing LF removed, then one trailing CR.
std::string_view WithoutLineEnd(std::string_view line);

}  // namespace tkr
