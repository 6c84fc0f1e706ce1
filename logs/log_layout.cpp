/*
 * Holds the column layout of the logs in both directions: the Format functions build a line, and
 * the Cut, Parse and Read functions take it apart again. Both sides rest on the same widths and on
 * the offsets in at, so a change to one side needs the other changed too. Path fields pass through
 * LogPathText on the way in, and UnescapeLogPath turns them back into a file name. print.log is
 * parsed from both ends to allow for long paths, error.log shifts its later columns, and the other
 * logs are cut at fixed offsets. Widths count bytes, not characters.
 */
#include "logs/log_layout.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/text.h"
#include "platform/core/utf8_text.h"
#include "platform/secrets/secrets.h"

namespace tkr {

using namespace log_width;

// Where each field starts, as the widths and the tabs between them put it.
namespace {
namespace at {
// print.log: time \t size \t path \t created \t modified pages \t printer
constexpr std::size_t kPrintSize = kStamp + 1;
// 23 + 8 + 1 = 32. The offsets here hide widths of the same name, so those widths are written with
// log_width:: in front.
constexpr std::size_t kPrintPath = kPrintSize + log_width::kPrintSize + 1;
constexpr std::size_t kPrintCreated = kPrintPath + log_width::kPrintPath + 1;
constexpr std::size_t kPrintModified = kPrintCreated + kStamp + 1;
// No + 1 here: the pages follow the modified time without a TAB.
constexpr std::size_t kPrintPages = kPrintModified + kStamp;
constexpr std::size_t kPrintPrinter = kPrintPages + log_width::kPrintSize + 1;
// The numbers are the format of logs already on disk. A changed width would make old lines cut in
// the wrong places, so it stops the build here.
static_assert(kPrintSize == 23 && kPrintPath == 32 && kPrintCreated == 193 && kPrintModified == 216 &&
              kPrintPages == 238 && kPrintPrinter == 247);
// error.log: date time file second-file error printer, no separators
constexpr std::size_t kErrorFile = 2 * kDateTime;
// This offset and the two after it hold while the first file fits its 200 columns; CutErrorLine
// moves them for a longer one.
constexpr std::size_t kErrorSecond = kErrorFile + kErrorField;
constexpr std::size_t kErrorText = kErrorSecond + kErrorField;
constexpr std::size_t kErrorPrinter = kErrorText + kErrorField;
static_assert(kErrorFile == 40 && kErrorSecond == 240 && kErrorText == 440 && kErrorPrinter == 640);
// move.log: date time size source target created modified tries
constexpr std::size_t kMoveSize = 2 * kDateTime;
// 40 + 12 = 52: date and time take 20 each, then the size takes 12.
constexpr std::size_t kMoveSource = kMoveSize + log_width::kMoveSize;
constexpr std::size_t kMoveTarget = kMoveSource + kMovePath;
constexpr std::size_t kMoveCreated = kMoveTarget + kMovePath;
constexpr std::size_t kMoveModified = kMoveCreated + kStamp;
constexpr std::size_t kMoveTries = kMoveModified + kStamp;
static_assert(kMoveSource == 52 && kMoveTarget == 312 && kMoveCreated == 572 && kMoveModified == 594 &&
              kMoveTries == 616);
// email.log: time \t size \t file \t created \t modified from \t to subject
constexpr std::size_t kEmailFile = kStamp + 1 + log_width::kPrintSize + 1;
constexpr std::size_t kEmailCreated = kEmailFile + kEmailPath + 1;
constexpr std::size_t kEmailModified = kEmailCreated + kStamp + 1;
// The sender follows the modified time without a TAB, like the pages in print.log.
constexpr std::size_t kEmailFrom = kEmailModified + kStamp;
constexpr std::size_t kEmailTo = kEmailFrom + kEmailText + 1;
// The recipient and the subject have no TAB between them either, so only the exact width of the
// recipient separates them.
constexpr std::size_t kEmailSubject = kEmailTo + kEmailText;
static_assert(kEmailFile == 32 && kEmailCreated == 288 && kEmailModified == 311 && kEmailFrom == 333 &&
              kEmailTo == 434 && kEmailSubject == 534);
// ftp.log: time \t size \t local \t created \t modified \t server \t remote [\t error]
constexpr std::size_t kFtpLocal = kStamp + 1 + kFtpSize + 1;
constexpr std::size_t kFtpCreated = kFtpLocal + kFtpPath + 1;
constexpr std::size_t kFtpModified = kFtpCreated + kStamp + 1;
constexpr std::size_t kFtpServer = kFtpModified + kStamp + 1;
constexpr std::size_t kFtpRemote = kFtpServer + log_width::kFtpServer + 1;
// Only ftp-error.log has this field; an ftp.log line ends with the remote path.
constexpr std::size_t kFtpError = kFtpRemote + kFtpPath + 1;
static_assert(kFtpLocal == 34 && kFtpCreated == 290 && kFtpModified == 313 && kFtpServer == 336 &&
              kFtpRemote == 437 && kFtpError == 693);
}  // namespace at

// No line break in a text field: it would split the line and make its file
// unfindable by the look-ups.
constexpr char kLineBreakStandIn = '?';

// "%-Ns" for numbers and time texts: padded with blanks to N, never cut.
std::string Pad(std::string_view raw, std::size_t width) {
  // A longer value goes in whole and pushes the fields after it to the right.
  std::string out(raw);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string Num(long long v) { return std::to_string(v); }

// "%-Ns" for a text field and for a file-name field.
std::string Text(std::string_view raw, std::size_t width) { return Pad(LogText(raw), width); }
// Padded but not cut: a shortened path would name another file.
std::string PathField(std::string_view raw, std::size_t width) { return Pad(LogPathText(raw), width); }

// "%-N.Ns": exactly N bytes; a cut never splits a UTF-8 character.
std::string Fixed(std::string_view raw, std::size_t width) { return Pad(Utf8Prefix(LogText(raw), width), width); }

// The FTP server as the check-log rule compares it: on one line, cut to its
// field, and not masked beyond what the caller hid.
std::string FtpServerText(std::string_view server) {
  return std::string(Utf8Prefix(OneLine(server, kLineBreakStandIn), log_width::kFtpServer));
}

}  // namespace

// Secrets are masked in the text as given, before its line breaks are replaced.
std::string LogText(std::string_view text) { return OneLine(secrets::MaskSecrets(text), kLineBreakStandIn); }

// The escaping can be undone by UnescapeLogPath, the masking cannot: a path that held a password
// does not read back as it was.
std::string LogPathText(std::string_view path) { return EscapeLogPath(secrets::MaskAddressPasswords(path)); }

// 160 bytes at least; a longer path widens the field, which ParsePrintLogFields allows for.
std::string PrintLogPathField(std::string_view path) { return PathField(path, log_width::kPrintPath); }

std::string PrintLogStampField(std::string_view stamp) { return Pad(stamp, kStamp); }

// error.log has no separators, so its file field always ends in at least
// one blank: a path too long for the 200 columns gets one after it. Without
// it a look-up could not tell where a long path ends and the second file
// begins, and would take a longer logged path for the one it looks for.
std::string ErrorLogFileField(std::string_view path) {
  std::string text = LogPathText(path);
  // A path of 199 bytes gives a field of 200, one of 200 bytes gives 201 and one of 250 bytes
  // gives 251.
  return Pad(text, std::max<std::size_t>(kErrorField, text.size() + 1));
}

// The path may be longer than its field because the printer is exactly as wide as the parser
// expects, which lets ParsePrintLogFields count back from the end of the line. For the same reason
// the created and modified times must fit in 22 bytes and hold no TAB; Pad would let a longer one
// through and the line would no longer parse.
std::string FormatPrintLogLine(std::string_view printTime, long long size, std::string_view path,
                               std::string_view created, std::string_view modified, int pages,
                               std::string_view printer) {
  return Pad(printTime, kStamp) + "\t" + Pad(Num(size), log_width::kPrintSize) + "\t" + PrintLogPathField(path) +
         "\t" + Pad(created, kStamp) + "\t" + Pad(modified, kStamp) + Pad(Num(pages), log_width::kPrintSize) + "\t" +
         Fixed(printer, kPrinter) + "\r\n";
}

std::string FormatErrorLogLine(std::string_view date, std::string_view time, std::string_view file,
                               std::string_view secondFile, std::string_view errorText, std::string_view printer) {
  // The first file goes through ErrorLogFileField and not PathField, since CutErrorLine needs the
  // blank after it to find where the second file starts.
  return Pad(date, kDateTime) + Pad(time, kDateTime) + ErrorLogFileField(file) + PathField(secondFile, kErrorField) +
         Text(errorText, kErrorField) + Text(printer, log_width::kErrorPrinter) + "\r\n";
}

std::string FormatMoveLogLine(std::string_view date, std::string_view time, long long size, std::string_view source,
                              std::string_view target, std::string_view created, std::string_view modified,
                              int tries) {
  return Pad(date, kDateTime) + Pad(time, kDateTime) + Pad(Num(size), log_width::kMoveSize) +
         PathField(source, kMovePath) + PathField(target, kMovePath) + Pad(created, kStamp) + Pad(modified, kStamp) +
         Pad(Num(tries), kTries) + "\r\n";
}

// Sender, recipient and subject are cut to exactly their width, so the fields without a TAB
// between them can still be told apart by counting.
std::string FormatEmailLogLine(std::string_view stamp, long long size, std::string_view savedFile,
                               std::string_view created, std::string_view modified, std::string_view sender,
                               std::string_view recipient, std::string_view subject) {
  return Pad(stamp, kStamp) + "\t" + Pad(Num(size), log_width::kPrintSize) + "\t" + PathField(savedFile, kEmailPath) +
         "\t" + Pad(created, kStamp) + "\t" + Pad(modified, kStamp) + Fixed(sender, kEmailText) + "\t" +
         Fixed(recipient, kEmailText) + Fixed(subject, kEmailText) + "\r\n";
}

// The server is cut to its 100 bytes, so a long one cannot push the remote path away from the
// column where ReadFtpLogKey looks for it.
std::string FormatFtpLogLine(std::string_view time, long long size, std::string_view localFile,
                             std::string_view created, std::string_view modified, std::string_view server,
                             std::string_view remotePath) {
  return Pad(time, kStamp) + "\t" + Pad(Num(size), kFtpSize) + "\t" + PathField(localFile, kFtpPath) + "\t" +
         Pad(created, kStamp) + "\t" + Pad(modified, kStamp) + "\t" +
         Pad(FtpServerText(server), log_width::kFtpServer) + "\t" + PathField(remotePath, kFtpPath) + "\r\n";
}

std::string FormatFtpErrorLogLine(std::string_view time, long long size, std::string_view localFile,
                                  std::string_view created, std::string_view modified, std::string_view server,
                                  std::string_view remotePath, std::string_view errorText) {
  std::string line = FormatFtpLogLine(time, size, localFile, created, modified, server, remotePath);
  // Takes off the "\r\n" that FormatFtpLogLine has put at the end, so that the error stays on the
  // same line.
  line.resize(line.size() - 2);
  return line + "\t" + Fixed(errorText, log_width::kFtpError) + "\r\n";
}

std::string FormatAppLogLine(std::string_view date, std::string_view time, std::string_view text) {
  return Pad(date, kDateTime) + Pad(time, kDateTime) + LogText(text) + "\r\n";
}

namespace {

// The codes EscapeLogPath can write, in capitals only: "%0a" is no code and stays as it is in both
// directions. A text with fewer than three bytes left gives false.
bool EscapeAt(std::string_view text, std::size_t at) {
  std::string_view rest = text.substr(at);
  return rest.starts_with("%0A") || rest.starts_with("%0D") || rest.starts_with("%09") || rest.starts_with("%25");
}

}  // namespace

// A percent sign is escaped only where it would read as a code, so most names stay as they are:
// "50%.txt" is unchanged, while a file really named "a%0Ab" is logged as "a%250Ab". Reading that
// back gives "%" for "%25" and then the plain "0A", which is the name again.
std::string EscapeLogPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\n') out += "%0A";
    else if (c == '\r') out += "%0D";
    else if (c == '\t') out += "%09";
    else if (c == '%' && EscapeAt(path, i)) out += "%25";
    else out += c;
  }
  return out;
}

// Undoes EscapeLogPath in one pass from left to right. What comes out is not looked at again, so
// "%250A" ends as "%0A" and not as a line break. A percent sign that starts no code is copied.
std::string UnescapeLogPath(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '%' && EscapeAt(field, i)) {
      const std::string_view code = field.substr(i + 1, 2);
      out += code == "0A" ? '\n' : code == "0D" ? '\r' : code == "09" ? '\t' : '%';
      // With the loop's own step this passes the three bytes of the code.
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Expects the field with its padding already trimmed, since blanks at the end would count as part
// of the name. A file that exists but may not be opened gives false, like one that is gone.
bool LoggedFileReadable(const std::string& field) {
  if (field.empty()) return false;
  const std::string path = UnescapeLogPath(field);
  // O_NONBLOCK keeps the open from hanging when the path names a pipe that has no writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Splits a print.log line without copying: the fields are views into line and must not be used
// after its text is gone. On false, some fields may already be set, so f is not to be used then.
bool ParsePrintLogFields(std::string_view line, PrintLogFields& f) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // From the left: the print time (22) and the size, neither holds a TAB.
  if (line.size() < 23 || line[22] != '\t') return false;
  f.printTime = line.substr(0, 22);
  // Searched from 23, just past the TAB at 22, so a size wider than its 8 columns is taken too.
  std::size_t sizeEnd = line.find('\t', 23);
  if (sizeEnd == std::string_view::npos) return false;
  f.sizeText = line.substr(23, sizeEnd - 23);
  f.size = 0;
  for (char c : f.sizeText) {
    // The padding ends the number; a size field of blanks only reads as 0.
    if (c == ' ') break;
    // No file is that large: a damaged line, not a number to overflow on.
    if (c < '0' || c > '9' || f.size > (LLONG_MAX - 9) / 10) return false;
    f.size = f.size * 10 + (c - '0');
  }
  // From the right: the printer is exactly 120 characters after a TAB; the
  // modified time (22) and the pages come before it with no TAB between
  // them; the created time (22) sits between two TABs. Whatever is left is
  // the path, which may itself hold any character.
  std::string_view rest = line.substr(sizeEnd + 1);
  // 121 is the TAB and the 120 bytes of the printer. A printer field of another length puts some
  // other byte here, and the line is refused.
  if (rest.size() < 121 || rest[rest.size() - 121] != '\t') return false;
  f.printer = rest.substr(rest.size() - 120);
  rest = rest.substr(0, rest.size() - 121);
  // The last TAB left is the one before the modified time, as neither that time nor the pages hold
  // one.
  std::size_t tabBeforeModified = rest.rfind('\t');
  // The created time and the TAB before it take 23 bytes; this check keeps the index arithmetic
  // below from going under 0.
  if (tabBeforeModified == std::string_view::npos || tabBeforeModified < 23) return false;
  std::string_view modifiedAndPages = rest.substr(tabBeforeModified + 1);
  if (modifiedAndPages.size() < 22) return false;
  f.modified = modifiedAndPages.substr(0, 22);
  f.pagesText = modifiedAndPages.substr(22);
  if (rest[tabBeforeModified - 23] != '\t') return false;
  f.created = rest.substr(tabBeforeModified - 22, 22);
  // With a path field of 160 bytes, rest is 214 long here: the TAB before the modified time is at
  // 183, the one before the created time at 160, and the path is bytes 0 to 159. A path of 300
  // bytes moves those TABs to 323 and 300, and the path is still taken whole.
  f.path = rest.substr(0, tabBeforeModified - 23);
  return true;
}

// The same split with copies the caller can keep. The entry is written only after the line has
// parsed, so on false it holds what it held before. The texts keep their padding; CutPrintLine
// trims them.
bool ParsePrintLogLine(std::string_view line, PrintLogEntry& entry) {
  PrintLogFields f;
  if (!ParsePrintLogFields(line, f)) return false;
  entry.printTime = std::string(f.printTime);
  entry.sizeText = std::string(f.sizeText);
  entry.size = f.size;
  entry.printer = std::string(f.printer);
  entry.modified = std::string(f.modified);
  entry.pagesText = std::string(f.pagesText);
  entry.pages = std::atoi(entry.pagesText.c_str());
  entry.created = std::string(f.created);
  entry.path = std::string(f.path);
  return true;
}

// Blanks at the end only, neither TABs nor blanks in front. Blanks that belonged to the value
// cannot be told from padding and go too.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Reads a number at the start of a text and ignores what follows: "12 pages" gives 12, "-3" gives
// -3, and a text without a number gives 0.
long long LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Up to this limit value * 10 + 9 still fits. Beyond it the reading stops and the digits so
    // far are the result.
    if (value > (LLONG_MAX - 9) / 10) break;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// Takes one "\n" and then one "\r" at most, so an empty line stays empty and further line ends are
// kept.
std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

namespace {

std::string_view Field(std::string_view line, std::size_t offset, std::size_t count) {
  // substr throws when the offset is past the end; a line that is too short gives empty fields
  // instead.
  if (offset >= line.size()) return {};
  return line.substr(offset, count);
}

std::string Cell(std::string_view line, std::size_t offset, std::size_t count) {
  return std::string(TrimBlanks(Field(line, offset, count)));
}

std::string_view TrimLineBreaksAndBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// Always seven cells, parsed or not; the CSV export relies on that when it adds up cell 5.
std::vector<std::string> CutPrintLine(std::string_view line) {
  PrintLogEntry e;
  if (ParsePrintLogLine(line, e)) {
    return {std::string(TrimBlanks(e.printTime)), std::string(TrimBlanks(e.sizeText)),
            std::string(TrimBlanks(e.path)),      std::string(TrimBlanks(e.created)),
            std::string(TrimBlanks(e.modified)),  std::string(TrimBlanks(e.pagesText)),
            std::string(TrimBlanks(e.printer))};
  }
  // A line that does not parse is cut at the fixed columns, so a damaged or shortened one still
  // shows what it has, with the path limited to 160 bytes.
  return {Cell(line, 0, kStamp),
          Cell(line, at::kPrintSize, log_width::kPrintSize),
          Cell(line, at::kPrintPath, log_width::kPrintPath),
          Cell(line, at::kPrintCreated, kStamp),
          Cell(line, at::kPrintModified, kStamp),
          Cell(line, at::kPrintPages, log_width::kPrintSize),
          Cell(line, at::kPrintPrinter, kPrinter)};
}

// error.log: the first file field is at least 200 wide and a longer path is
// followed by one blank; the fields after it keep their widths from there.
std::vector<std::string> CutErrorLine(std::string_view line) {
  std::size_t fromEnd = at::kErrorSecond;
  // Column 239 is the last of the first file field and is blank unless the path has 200 bytes or
  // more. A path of 250 bytes runs from 40 to 289, its blank is at 290, fromEnd becomes 291 and
  // the later fields move by 51.
  if (line.size() > at::kErrorSecond && line[at::kErrorSecond - 1] != ' ') {
    std::size_t blank = line.find(' ', at::kErrorSecond - 1);
    // Without a blank the path takes the rest of the line, and the cells after it come out empty.
    fromEnd = blank == std::string_view::npos ? line.size() : blank + 1;
  }
  std::size_t shift = fromEnd - at::kErrorSecond;
  std::vector<std::string> cells{Cell(line, 0, kDateTime), Cell(line, kDateTime, kDateTime),
                                 std::string(TrimBlanks(Field(line, at::kErrorFile, fromEnd - at::kErrorFile))),
                                 Cell(line, at::kErrorSecond + shift, kErrorField)};
  std::string_view error = TrimLineBreaksAndBlanks(TrimBlanks(Field(line, at::kErrorText + shift, kErrorField)));
  std::string printer;
  // A line that ends before the printer still gets an empty sixth cell. The printer is taken up to
  // the end of the line, not cut to a width.
  if (line.size() > at::kErrorPrinter + shift) {
    printer = std::string(TrimLineBreaksAndBlanks(line.substr(at::kErrorPrinter + shift)));
    error = TrimBlanks(error);
  }
  cells.emplace_back(error);
  cells.push_back(std::move(printer));
  return cells;
}

std::vector<std::string> CutMoveLine(std::string_view line) {
  // Date and time are read as one 40-byte cell, so the padding of the date stands between them.
  std::string stamp = Cell(line, 0, 2 * kDateTime);
  // Each pass turns two neighbouring blanks into one, so a run is about halved: the 10 blanks
  // after a 10-character date become 5, 3, 2 and then 1. Four passes are enough for runs of up to
  // 16.
  for (int pass = 0; pass < 4; ++pass) {
    std::string out;
    for (std::size_t i = 0; i < stamp.size(); ++i) {
      out += stamp[i];
      if (stamp[i] == ' ' && i + 1 < stamp.size() && stamp[i + 1] == ' ') ++i;
    }
    stamp = std::move(out);
  }
  return {stamp,
          Cell(line, at::kMoveSize, log_width::kMoveSize),
          Cell(line, at::kMoveSource, kMovePath),
          Cell(line, at::kMoveTarget, kMovePath),
          Cell(line, at::kMoveCreated, kStamp),
          Cell(line, at::kMoveModified, kStamp),
          Cell(line, at::kMoveTries, kTries)};
}

}  // namespace

// The columns stand in the order of the cells CutLogLine returns, and there are as many of them:
// seven for print, FTP and move, six for error, eight for e-mail and FTP error. A field added on
// one side has to be added on the other. The lists are static, so the reference stays valid after
// the call.
const std::vector<LogColumn>& LogColumns(LogKind kind) {
  static const std::vector<LogColumn> print{{"Date/Time", 110},     {"File Size", 50}, {"Filename", 200},
                                            {"Creation Time", 110}, {"Modified Time", 110}, {"Pages", 60},
                                            {"Printer Name", 200}};
  static const std::vector<LogColumn> error{{"Date", 80},       {"Time", 80},       {"From Filename", 180},
                                            {"To Filename", 180}, {"Error Type", 180}, {"Printer", 180}};
  static const std::vector<LogColumn> email{{"Date/Time", 110},     {"File Size", 50},     {"Attached Filename", 200},
                                            {"Creation Time", 110}, {"Modified Time", 110}, {"From", 100},
                                            {"To", 100},            {"Subject", 200}};
  static const std::vector<LogColumn> ftp{{"Date/Time", 110},     {"File Size", 50},      {"Local Filename", 200},
                                          {"Creation Time", 110}, {"Modified Time", 110}, {"FTP Server", 100},
                                          {"FTP Directory", 200}};
  // Copies the FTP columns, so ftp has to be declared before it.
  static const std::vector<LogColumn> ftpError = [] {
    auto c = ftp;
    c.push_back({"Error", 200});
    return c;
  }();
  static const std::vector<LogColumn> move{{"Date/Time", 110},     {"File Size", 60},      {"Source Filename", 200},
                                           {"Destination Filename", 200}, {"Creation Time", 110},
                                           {"Modified Time", 110}, {"Move Tries", 80}};
  switch (kind) {
    case LogKind::Print: return print;
    case LogKind::Error: return error;
    case LogKind::Email: return email;
    case LogKind::Ftp: return ftp;
    case LogKind::FtpError: return ftpError;
    case LogKind::Move: return move;
  }
  // Reached only by a value that is no LogKind, which is treated as the print log, as in
  // LogFileName.
  return print;
}

const char* LogFileName(LogKind kind) {
  switch (kind) {
    case LogKind::Print: return "print.log";
    case LogKind::Error: return "error.log";
    case LogKind::Email: return "email.log";
    case LogKind::Ftp: return "ftp.log";
    case LogKind::FtpError: return "ftp-error.log";
    case LogKind::Move: return "move.log";
  }
  return "print.log";
}

// Cuts one line into the cells of its kind, without their padding. Cells past the end of a short
// line are empty, so the number of cells depends on the kind and not on the line.
std::vector<std::string> CutLogLine(LogKind kind, std::string_view line) {
  // Removed first, so that a line break does not end up in the last cell.
  line = WithoutLineEnd(line);
  switch (kind) {
    case LogKind::Print: return CutPrintLine(line);
    case LogKind::Error: return CutErrorLine(line);
    case LogKind::Email:
      return {Cell(line, 0, kStamp),
              Cell(line, kStamp + 1, log_width::kPrintSize),
              Cell(line, at::kEmailFile, kEmailPath),
              Cell(line, at::kEmailCreated, kStamp),
              Cell(line, at::kEmailModified, kStamp),
              Cell(line, at::kEmailFrom, kEmailText),
              Cell(line, at::kEmailTo, kEmailText),
              Cell(line, at::kEmailSubject, kEmailText)};
    case LogKind::Ftp:
    case LogKind::FtpError: {
      // The viewer shows the first 8 digits of the 10-wide size field.
      std::vector<std::string> cells{Cell(line, 0, kStamp),
                                     Cell(line, kStamp + 1, 8),
                                     Cell(line, at::kFtpLocal, kFtpPath),
                                     Cell(line, at::kFtpCreated, kStamp),
                                     Cell(line, at::kFtpModified, kStamp),
                                     Cell(line, at::kFtpServer, log_width::kFtpServer),
                                     Cell(line, at::kFtpRemote, kFtpPath)};
      // In ftp-error.log the remote path is followed by a TAB and the error; the cells before it
      // are those of ftp.log.
      if (kind == LogKind::FtpError) cells.push_back(Cell(line, at::kFtpError, log_width::kFtpError));
      return cells;
    }
    case LogKind::Move: return CutMoveLine(line);
  }
  return {};
}

// Reads what identifies an upload (server, remote path, size) for comparison with a key from
// FtpLogKeyFor. Both sides must treat their texts alike, or the same upload would not be found
// again.
bool ReadFtpLogKey(std::string_view line, FtpLogKey& key) {
  // Looks at the first 2047 bytes only; the fields read here end at 692 when the line keeps its
  // columns.
  line = WithoutLineEnd(line.substr(0, 2047));
  // A line that ends before column 437 has no remote path, and key is left untouched.
  if (line.size() < at::kFtpRemote) return false;
  key.server = std::string(TrimBlanks(line.substr(at::kFtpServer, log_width::kFtpServer)));
  key.remotePath = std::string(TrimBlanks(line.substr(at::kFtpRemote, kFtpPath)));
  // Copied into a string because atoll needs a terminated text; it stops at the blanks after the
  // number.
  key.size = std::atoll(std::string(line.substr(kStamp + 1, kFtpSize)).c_str());
  return true;
}

FtpLogKey FtpLogKeyFor(std::string_view server, std::string_view remotePath, long long size) {
  FtpLogKey key;
  // Not cut: a server too long for its field never matches a line.
  key.server = std::string(TrimBlanks(OneLine(server, kLineBreakStandIn)));
  // Masked and escaped like the written field, then cut to the 255 bytes ReadFtpLogKey takes. Two
  // remote paths that differ only after that give the same key.
  key.remotePath = std::string(TrimBlanks(std::string_view(LogPathText(remotePath)).substr(0, kFtpPath)));
  key.size = size;
  return key;
}

// Gives the same text as that cell of CutLogLine, but copies only the one field when a print line
// parses, which matters to the clean-up, as it asks for the path of line after line.
std::string CutLogCell(LogKind kind, std::string_view line, int column) {
  line = WithoutLineEnd(line);
  // The bound of 7 keeps column inside the array below.
  if (kind == LogKind::Print && column >= 0 && column < 7) {
    PrintLogFields f;
    if (ParsePrintLogFields(line, f)) {
      const std::string_view fields[] = {f.printTime, f.sizeText, f.path, f.created, f.modified, f.pagesText, f.printer};
      return std::string(TrimBlanks(fields[column]));
    }
  }
  std::vector<std::string> cells = CutLogLine(kind, line);
  // A column the kind does not have gives an empty string.
  return column >= 0 && column < static_cast<int>(cells.size()) ? std::move(cells[static_cast<std::size_t>(column)])
                                                                 : std::string();
}

}  // namespace tkr
