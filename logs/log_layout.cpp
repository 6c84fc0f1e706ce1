#include "logs/log_layout.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace tkr {

namespace {

bool EscapeAt(std::string_view text, std::size_t at) {
  std::string_view rest = text.substr(at);
  return rest.starts_with("%0A") || rest.starts_with("%0D") || rest.starts_with("%09") || rest.starts_with("%25");
}

}  // namespace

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

std::string UnescapeLogPath(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '%' && EscapeAt(field, i)) {
      const std::string_view code = field.substr(i + 1, 2);
      out += code == "0A" ? '\n' : code == "0D" ? '\r' : code == "09" ? '\t' : '%';
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool LoggedFileReadable(const std::string& field) {
  if (field.empty()) return false;
  const std::string path = UnescapeLogPath(field);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ParsePrintLogFields(std::string_view line, PrintLogFields& f) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // From the left: the print time (22) and the size, neither holds a TAB.
  if (line.size() < 23 || line[22] != '\t') return false;
  f.printTime = line.substr(0, 22);
  std::size_t sizeEnd = line.find('\t', 23);
  if (sizeEnd == std::string_view::npos) return false;
  f.sizeText = line.substr(23, sizeEnd - 23);
  f.size = 0;
  for (char c : f.sizeText) {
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
  if (rest.size() < 121 || rest[rest.size() - 121] != '\t') return false;
  f.printer = rest.substr(rest.size() - 120);
  rest = rest.substr(0, rest.size() - 121);
  std::size_t tabBeforeModified = rest.rfind('\t');
  if (tabBeforeModified == std::string_view::npos || tabBeforeModified < 23) return false;
  std::string_view modifiedAndPages = rest.substr(tabBeforeModified + 1);
  if (modifiedAndPages.size() < 22) return false;
  f.modified = modifiedAndPages.substr(0, 22);
  f.pagesText = modifiedAndPages.substr(22);
  if (rest[tabBeforeModified - 23] != '\t') return false;
  f.created = rest.substr(tabBeforeModified - 22, 22);
  f.path = rest.substr(0, tabBeforeModified - 23);
  return true;
}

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

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

long long LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > (LLONG_MAX - 9) / 10) break;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

namespace {

std::string_view Field(std::string_view line, std::size_t offset, std::size_t count) {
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

std::vector<std::string> CutPrintLine(std::string_view line) {
  PrintLogEntry e;
  if (ParsePrintLogLine(line, e)) {
    return {std::string(TrimBlanks(e.printTime)), std::string(TrimBlanks(e.sizeText)),
            std::string(TrimBlanks(e.path)),      std::string(TrimBlanks(e.created)),
            std::string(TrimBlanks(e.modified)),  std::string(TrimBlanks(e.pagesText)),
            std::string(TrimBlanks(e.printer))};
  }
  return {Cell(line, 0, 22),   Cell(line, 23, 8),  Cell(line, 32, 160), Cell(line, 193, 22),
          Cell(line, 216, 22), Cell(line, 238, 8), Cell(line, 247, 120)};
}

// error.log: the first file field is at least 200 wide and a longer path is
// followed by one blank; the fields after it keep their widths from there.
std::vector<std::string> CutErrorLine(std::string_view line) {
  std::size_t fromEnd = 240;
  if (line.size() > 240 && line[239] != ' ') {
    std::size_t blank = line.find(' ', 239);
    fromEnd = blank == std::string_view::npos ? line.size() : blank + 1;
  }
  std::size_t shift = fromEnd - 240;
  std::vector<std::string> cells{Cell(line, 0, 20), Cell(line, 20, 20),
                                 std::string(TrimBlanks(Field(line, 40, fromEnd - 40))),
                                 Cell(line, 240 + shift, 200)};
  std::string_view error = TrimLineBreaksAndBlanks(TrimBlanks(Field(line, 440 + shift, 200)));
  std::string printer;
  if (line.size() > 640 + shift) {
    printer = std::string(TrimLineBreaksAndBlanks(line.substr(640 + shift)));
    error = TrimBlanks(error);
  }
  cells.emplace_back(error);
  cells.push_back(std::move(printer));
  return cells;
}

std::vector<std::string> CutMoveLine(std::string_view line) {
  std::string stamp = Cell(line, 0, 40);
  for (int pass = 0; pass < 4; ++pass) {
    std::string out;
    for (std::size_t i = 0; i < stamp.size(); ++i) {
      out += stamp[i];
      if (stamp[i] == ' ' && i + 1 < stamp.size() && stamp[i + 1] == ' ') ++i;
    }
    stamp = std::move(out);
  }
  return {stamp, Cell(line, 40, 12), Cell(line, 52, 260), Cell(line, 312, 260), Cell(line, 572, 22),
          Cell(line, 594, 22), Cell(line, 616, 8)};
}

}  // namespace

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

std::vector<std::string> CutLogLine(LogKind kind, std::string_view line) {
  line = WithoutLineEnd(line);
  switch (kind) {
    case LogKind::Print: return CutPrintLine(line);
    case LogKind::Error: return CutErrorLine(line);
    case LogKind::Email:
      return {Cell(line, 0, 22),   Cell(line, 23, 8),   Cell(line, 32, 255),  Cell(line, 288, 22),
              Cell(line, 311, 22), Cell(line, 333, 100), Cell(line, 434, 100), Cell(line, 534, 100)};
    case LogKind::Ftp:
    case LogKind::FtpError: {
      std::vector<std::string> cells{Cell(line, 0, 22),   Cell(line, 23, 8),    Cell(line, 34, 255),
                                     Cell(line, 290, 22), Cell(line, 313, 22), Cell(line, 336, 100),
                                     Cell(line, 437, 255)};
      if (kind == LogKind::FtpError) cells.push_back(Cell(line, 693, 100));
      return cells;
    }
    case LogKind::Move: return CutMoveLine(line);
  }
  return {};
}

std::string CutLogCell(LogKind kind, std::string_view line, int column) {
  line = WithoutLineEnd(line);
  if (kind == LogKind::Print && column >= 0 && column < 7) {
    PrintLogFields f;
    if (ParsePrintLogFields(line, f)) {
      const std::string_view fields[] = {f.printTime, f.sizeText, f.path, f.created, f.modified, f.pagesText, f.printer};
      return std::string(TrimBlanks(fields[column]));
    }
  }
  std::vector<std::string> cells = CutLogLine(kind, line);
  return column >= 0 && column < static_cast<int>(cells.size()) ? std::move(cells[static_cast<std::size_t>(column)])
                                                                 : std::string();
}

}  // namespace tkr
