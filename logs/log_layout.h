#pragma once
// The fixed-width layouts of the program's logs, in one place for both
// sides: the writers compose their lines here (print.log, error.log,
// move.log, email.log, ftp.log, ftp-error.log and the application log), and
// the viewers, exports, reports, clean-up and look-ups read them back here,
// by the same field widths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tkr {

// The field widths of the layouts (a "%-Ns" field is padded to N and never
// cut unless said so; the reading offsets follow from them).
namespace log_width {
inline constexpr std::size_t kStamp = 22;        // "2026-12-16 07:05:09", print, e-mail and FTP logs
inline constexpr std::size_t kPrintSize = 8;     // print.log and email.log size, pages
inline constexpr std::size_t kPrintPath = 160;
inline constexpr std::size_t kPrinter = 120;     // cut to it
inline constexpr std::size_t kDateTime = 20;     // error.log, move.log and tkv.log date and time
inline constexpr std::size_t kErrorField = 200;  // error.log file, second file, error text
inline constexpr std::size_t kErrorPrinter = 100;
inline constexpr std::size_t kMoveSize = 12;
inline constexpr std::size_t kMovePath = 260;
inline constexpr std::size_t kTries = 8;
inline constexpr std::size_t kEmailPath = 255;
inline constexpr std::size_t kEmailText = 100;   // sender, recipient, subject; cut to it
inline constexpr std::size_t kFtpSize = 10;
inline constexpr std::size_t kFtpPath = 255;     // local file, remote path
inline constexpr std::size_t kFtpServer = 100;   // cut to it
inline constexpr std::size_t kFtpError = 100;    // cut to it
}  // namespace log_width

// --- writing ---------------------------------------------------------------
// Each line ends "\r\n". A text field holds no secret in the clear and no
// line break; a file-name field is written by EscapePath below (only the
// password of an address form hidden), so that a look-up finds it again.
std::string FormatPrintLogLine(std::string_view printTime, long long size, std::string_view path,
                               std::string_view created, std::string_view modified, int pages,
                               std::string_view printer);
// In error.log a file longer than its 200 columns is followed by one blank,
// so that its end can be found.
std::string FormatErrorLogLine(std::string_view date, std::string_view time, std::string_view file,
                               std::string_view secondFile, std::string_view errorText, std::string_view printer);
std::string FormatMoveLogLine(std::string_view date, std::string_view time, long long size, std::string_view source,
                              std::string_view target, std::string_view created, std::string_view modified,
                              int tries);
std::string FormatEmailLogLine(std::string_view stamp, long long size, std::string_view savedFile,
                               std::string_view created, std::string_view modified, std::string_view sender,
                               std::string_view recipient, std::string_view subject);
// The server and remote path as the caller gives them (an address's
// password already hidden): the check-log rule compares them again.
std::string FormatFtpLogLine(std::string_view time, long long size, std::string_view localFile,
                             std::string_view created, std::string_view modified, std::string_view server,
                             std::string_view remotePath);
std::string FormatFtpErrorLogLine(std::string_view time, long long size, std::string_view localFile,
                                  std::string_view created, std::string_view modified, std::string_view server,
                                  std::string_view remotePath, std::string_view errorText);
std::string FormatAppLogLine(std::string_view date, std::string_view time, std::string_view text);

// A file name as every log writes it: the password of an address hidden,
// then EscapeLogPath.
std::string LogPathText(std::string_view path);
// A text as a log writes it: no secret in the clear, no line break.
std::string LogText(std::string_view text);
// The fields the look-ups compare, exactly as the writers lay them out.
std::string PrintLogPathField(std::string_view path);
std::string PrintLogStampField(std::string_view stamp);
std::string ErrorLogFileField(std::string_view path);

// --- reading ---------------------------------------------------------------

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

// An ftp.log line's server, remote path and size, for the check-log rule;
// false for a line too short to hold them.
struct FtpLogKey {
  std::string server, remotePath;
  long long size = 0;
};
bool ReadFtpLogKey(std::string_view line, FtpLogKey& key);
// The key a line written for this server, remote path and size reads back as.
FtpLogKey FtpLogKeyFor(std::string_view server, std::string_view remotePath, long long size);
inline bool operator==(const FtpLogKey& a, const FtpLogKey& b) {
  return a.size == b.size && a.server == b.server && a.remotePath == b.remotePath;
}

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
