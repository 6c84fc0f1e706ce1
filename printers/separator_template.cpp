/*
 * Builds a separator page by filling a template's placeholders with facts about one document. The
 * page's file name decides the output kind, and with it how inserted names are escaped. The
 * document's facts are gathered first, then the template is read, the time is added, and each line
 * is expanded on its own before the whole page is written in one atomic step. The clock can be
 * replaced and is the only state shared between calls, guarded by a lock. A failed read or write
 * shows a message and returns false.
 */
#include "printers/separator_template.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/message_box.h"
#include "platform/core/atomic_file.h"
#include "platform/core/paths.h"

namespace tkr {

namespace {

// The title limit counts bytes of the file name, the parts limit counts pieces of that name, and
// the date limit counts bytes of a formatted time.
constexpr std::size_t kTitleLimit = 254;
constexpr std::size_t kNameParts = 50;
constexpr std::size_t kDateLimit = 127;
constexpr const char* kInvalidDate = "Invalid Date & Time";

std::mutex g_clockLock;
SeparatorClock g_clock;

std::tm Now() {
  {
    std::lock_guard lock(g_clockLock);
    // The replacement clock runs while the lock is held, so it must not call SetSeparatorClock,
    // which would wait for the same lock.
    if (g_clock) return g_clock();
  }
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

enum class PageKind { Text, Html, Rtf };

// Only the text is lowered, and only its ASCII letters, so `end` must be given in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = text[text.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

PageKind KindOfPage(std::string_view page) {
  if (page.size() >= 3) {
    // RTF is recognised by the last three characters, with or without a dot. HTML needs the dot
    // but takes any mix of case.
    const std::string_view last = page.substr(page.size() - 3);
    if (last == "rtf" || last == "RTF") return PageKind::Rtf;
  }
  if (EndsWithNoCase(page, ".htm") || EndsWithNoCase(page, ".html")) return PageKind::Html;
  return PageKind::Text;
}

// One UTF-8 sequence starting at `i` as a code point; a byte that starts no
// valid sequence stands for itself (as Latin-1).
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte tells how many bytes follow: 0xC3 means one, 0xE2 two, 0xF0 three.
  const int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC0 && b < 0xE0 ? 1 : 0;
  // A sequence cut off by the end of the text is treated like a lone byte, which also keeps the
  // reads below in range.
  if (extra == 0 || i + extra >= s.size()) {
    ++i;
    return b;
  }
  // The mask strips the length bits from the lead byte, and each following byte adds six bits. C3
  // A9 gives 3, then 3 * 64 + 41 = 233.
  char32_t cp = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : (b & 0x1F);
  for (int k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is used up, so the byte that did not fit is looked at again as a
      // possible start.
      ++i;
      return b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return cp;
}

void AppendRtfUnicode(std::string& out, int unit) {
  // For example 65313 is written as -223, while 8364 stays as it is. The "?" is what a reader
  // without Unicode support shows instead.
  if (unit > 32767) unit -= 65536;  // RTF takes a signed 16-bit number
  out += "\\u" + std::to_string(unit) + "?";
}

// A document's name or folder as text of the page: entities in HTML, RTF's
// escapes in RTF (so a name can neither add markup nor break the page).
std::string Escape(std::string_view text, PageKind kind) {
  std::string out;
  if (kind == PageKind::Text) return std::string(text);
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (kind == PageKind::Html) {
      ++i;
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
          // Control characters become numeric references, so a line feed in a name turns into
          // "&#10;" and cannot split the line. Bytes from 0x80 up pass through unchanged.
          if (static_cast<unsigned char>(c) < 0x20) out += "&#" + std::to_string(static_cast<int>(c)) + ";";
          else out += c;
      }
      continue;
    }
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += c;
      ++i;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x80) {
      out += c;
      ++i;
      continue;
    }
    // Control characters and everything outside ASCII arrive here. The call moves `i` past what it
    // read, so the loop has no step of its own.
    const char32_t cp = NextCodePoint(text, i);
    if (cp > 0xFFFF) {
      // Code points above 0xFFFF need a surrogate pair. 0x1F600 leaves 0xF600, which splits into
      // 0xD83D and 0xDE00, written as -10179 and -8704.
      const char32_t v = cp - 0x10000;
      AppendRtfUnicode(out, static_cast<int>(0xD800 + (v >> 10)));
      AppendRtfUnicode(out, static_cast<int>(0xDC00 + (v & 0x3FF)));
    } else {
      AppendRtfUnicode(out, static_cast<int>(cp));
    }
  }
  return out;
}

std::string DoubleBackslashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

// Every occurrence of `what` in `line` replaced; the inserted text is not
// searched again.
void ReplaceAll(std::string& line, std::string_view what, std::string_view with) {
  // An empty search text would match at every position and the loop would never end.
  if (what.empty()) return;
  for (std::size_t at = line.find(what); at != std::string::npos; at = line.find(what, at + with.size()))
    line.replace(at, what.size(), with);
}

void ReplaceFirst(std::string& line, std::string_view what, std::string_view with) {
  const std::size_t at = line.find(what);
  if (at != std::string::npos) line.replace(at, what.size(), with);
}

// strftime's behaviour is undefined for a conversion it does not know, so a format from a template
// is screened first. "%Y" and "%Ey" pass, while a lone "%" at the end fails.
bool KnownConversions(std::string_view format) {
  static constexpr std::string_view kConversions = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i == format.size()) return false;
    // The E and O modifiers are stepped over, so the letter after them is the one tested.
    if ((format[i] == 'E' || format[i] == 'O') && i + 1 < format.size()) ++i;
    if (kConversions.find(format[i]) == std::string_view::npos) return false;
  }
  return true;
}

// A time by a C-library date format; empty when the result is longer than a
// date text may be, the "invalid" text when the format cannot be used.
std::string FormatTime(const std::string& format, const std::tm& tm) {
  if (!KnownConversions(format)) return kInvalidDate;
  if (format.empty()) return "";
  // The room grows with the format: "%Y" gets 2 * 64 + 256 = 384 bytes. A result that still does
  // not fit makes strftime return 0, which gives an empty text.
  std::vector<char> buffer(format.size() * 64 + 256);
  const std::size_t n = std::strftime(buffer.data(), buffer.size(), format.c_str(), &tm);
  if (n > kDateLimit) return "";
  return std::string(buffer.data(), n);
}

// The placeholder that starts with `head` and ends at the next "]", whose
// inner text is handed to `value`; every occurrence of that exact text is
// replaced, or only the first when `firstOnly`. Without a closing "]" the
// text stays.
template <typename Value>
void ReplaceOpenPlaceholder(std::string& line, std::string_view head, bool firstOnly, Value value) {
  const std::size_t at = line.find(head);
  if (at == std::string::npos) return;
  const std::size_t close = line.find(']', at + head.size());
  if (close == std::string::npos) return;
  const std::string placeholder = line.substr(at, close + 1 - at);
  // `value` gets just the text between the head and the "]": "[DIRECTORYOFFSET5]" hands over "5".
  // The placeholder was copied beforehand because the line changes during the replacement.
  const std::string replacement = value(line.substr(at + head.size(), close - at - head.size()));
  if (firstOnly) line.replace(at, placeholder.size(), replacement);
  else ReplaceAll(line, placeholder, replacement);
}

struct DocumentTimes {
  // Stays false when the document cannot be opened or queried, and the three times then hold no
  // real values.
  bool known = false;
  std::tm created{}, modified{}, accessed{};
};

std::tm LocalOf(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

DocumentTimes TimesOf(const std::string& path) {
  DocumentTimes times;
  // O_NONBLOCK keeps the open from waiting when the path is a pipe with no writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return times;
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MTIME | STATX_ATIME | STATX_BTIME, &sx) == 0) {
    times.known = true;
    // Not every file system reports a creation time, so the modification time stands in when the
    // mask lacks that bit.
    const bool birth = (sx.stx_mask & STATX_BTIME) != 0;
    times.created = LocalOf(birth ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec);
    times.modified = LocalOf(sx.stx_mtime.tv_sec);
    times.accessed = LocalOf(sx.stx_atime.tv_sec);
  }
  ::close(fd);
  return times;
}

std::string MachineName() {
  // The buffer starts zeroed and its last byte is never offered to gethostname, so the name is
  // always terminated.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string UserName() {
  // The entry's strings live in this buffer, and the return copies the name out before the buffer
  // is freed.
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "";
}

// The facts of one document, taken once per expansion.
struct Facts {
  PageKind kind = PageKind::Text;
  std::string path, title, titleNoExt, directory, pages;
  std::vector<std::string> parts;
  long long size = 0;
  // Not filled by FactsOf; the page maker sets it just before expanding, so all lines of a page
  // show the same moment.
  std::tm now{};
  DocumentTimes times;
};

Facts FactsOf(const std::string& path, const std::string& pages, PageKind kind) {
  Facts f;
  f.kind = kind;
  f.path = path;
  f.pages = pages;
  f.title = paths::FileNamePart(path).substr(0, kTitleLimit);
  const std::size_t dot = f.title.rfind('.');
  // A dot in first place does not start an extension, so ".profile" keeps its whole name.
  f.titleNoExt = dot != std::string::npos && dot > 0 ? f.title.substr(0, dot) : f.title;
  std::string part;
  // The added dot flushes the last piece. "job_12.txt" gives "job", "12" and "txt", and empty
  // pieces between neighbouring separators are skipped.
  for (char c : f.title + ".") {
    if (c == '.' || c == '_' || c == '\n') {
      if (!part.empty() && f.parts.size() < kNameParts) f.parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  const std::string folder = paths::FolderPart(path);
  f.directory = folder.empty() ? path : folder.substr(0, folder.size() - 1);
  f.size = FileSizeOf(path);
  f.times = TimesOf(path);
  return f;
}

std::string ExpandLine(std::string line, const Facts& f) {
  const PageKind k = f.kind;
  // The steps from here on work on the same string in a fixed order, so a later one also sees text
  // an earlier one inserted. The closing bracket is part of the search, which keeps "[FILENAME1]"
  // from matching "[FILENAME10]".
  for (std::size_t i = 0; i < f.parts.size(); ++i)
    ReplaceAll(line, "[FILENAME" + std::to_string(i + 1) + "]", Escape(f.parts[i], k));
  ReplaceOpenPlaceholder(line, "[DATETIME:", true, [&](const std::string& format) { return FormatTime(format, f.now); });
  char text[64];
  // tm counts months from 0 and years from 1900, so tm_mon 2 and tm_year 124 print as "03" and
  // "2024". The 2 is a minimum width and does not shorten the year.
  std::snprintf(text, sizeof text, "%.2d/%.2d/%.2d", f.now.tm_mon + 1, f.now.tm_mday, f.now.tm_year + 1900);
  ReplaceAll(line, "[MM/DD/YY]", text);
  std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", f.now.tm_hour, f.now.tm_min, f.now.tm_sec);
  ReplaceAll(line, "[HH:MM:SS]", text);
  ReplaceAll(line, "[FILETITLE]", Escape(f.title, k));
  ReplaceAll(line, "[FILETITLENOEXT]", Escape(f.titleNoExt, k));
  ReplaceAll(line, "[PAGES]", Escape(f.pages, k));
  ReplaceAll(line, "[FILESIZEBYTES]", std::to_string(f.size));
  // 1536 bytes print as "1.5".
  std::snprintf(text, sizeof text, "%2.1f", static_cast<double>(f.size) / 1024.0);
  ReplaceAll(line, "[FILESIZEKB]", text);
  // Makes the formatter for one of the three times. It holds a reference to that time, which stays
  // valid because the facts outlive this call.
  const auto fileTime = [&](const std::tm& tm) {
    return [&](const std::string& format) { return f.times.known ? FormatTime(format, tm) : kInvalidDate; };
  };
  ReplaceOpenPlaceholder(line, "[FILECREATED", false, fileTime(f.times.created));
  ReplaceOpenPlaceholder(line, "[FILEMODIFIED", false, fileTime(f.times.modified));
  ReplaceOpenPlaceholder(line, "[FILEACCESSED", false, fileTime(f.times.accessed));
  // RTF escaping doubles "\" already.
  ReplaceAll(line, "[FULLFILENAME]", k == PageKind::Rtf ? Escape(f.path, k) : Escape(DoubleBackslashes(f.path), k));
  // The line is searched first so the system is asked for the machine or user name only when a
  // template uses it.
  if (line.find("[MACHINE]") != std::string::npos) ReplaceAll(line, "[MACHINE]", Escape(MachineName(), k));
  if (line.find("[USERNAME]") != std::string::npos) ReplaceAll(line, "[USERNAME]", Escape(UserName(), k));
  ReplaceAll(line, "[DIRECTORY]", Escape(f.directory, k));
  ReplaceOpenPlaceholder(line, "[DIRECTORYOFFSET", false, [&](const std::string& number) {
    // Text that is not a number counts as 0, and so does a negative number. With the directory
    // "/srv/jobs", offset 5 gives "jobs" and offset 9 or more gives nothing.
    const long offset = std::max(0L, std::strtol(number.c_str(), nullptr, 10));
    return static_cast<std::size_t>(offset) >= f.directory.size() ? std::string()
                                                                  : Escape(f.directory.substr(offset), k);
  });
  ReplaceAll(line, "[FOLDERNAME]", Escape(paths::FileNamePart(f.directory), k));
  return line;
}

// Lines end at "\n" ("\r\n" counting as one line end); every line is written
// with "\r\n", as are line feeds a replacement brought in.
std::string Expand(const std::string& templateText, const Facts& f) {
  std::string out;
  std::size_t start = 0;
  while (start < templateText.size()) {
    std::size_t end = templateText.find('\n', start);
    const std::size_t next = end == std::string::npos ? templateText.size() : end + 1;
    // A last line without a line feed runs to the end of the text and still gets "\r\n" in the
    // output. An empty template gives an empty page.
    if (end == std::string::npos) end = templateText.size();
    std::string line = templateText.substr(start, end - start);
    // A "\r" is dropped only where a "\n" followed it; one at the very end of the template stays
    // in the line.
    if (end < templateText.size() && !line.empty() && line.back() == '\r') line.pop_back();
    const std::string expanded = ExpandLine(std::move(line), f);
    for (char c : expanded) {
      // A line feed can only come from a replacement here, as the template's own were cut off
      // above.
      if (c == '\n') out += '\r';
      out += c;
    }
    out += "\r\n";
    start = next;
  }
  return out;
}

}  // namespace

// An empty function restores the system time.
void SetSeparatorClock(SeparatorClock clock) {
  std::lock_guard lock(g_clockLock);
  g_clock = std::move(clock);
}

long long FileSizeOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  // Anything but a regular file reports 0, the same as a file that cannot be opened.
  const long long size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 0;
  ::close(fd);
  return size;
}

SeparatorFiles SeparatorFilesOf(SeparatorKind kind, const SeparatorSetup& setup) {
  if (kind == SeparatorKind::After) return {setup.templateAfter, setup.separatorAfter};
  return {setup.templateBefore, setup.separatorBefore};
}

bool MakeSeparatorFromTemplate(const SeparatorFiles& files, const std::string& path, const std::string& pages) {
  // The kind comes from the page to be written, not from the template, because escaping has to
  // suit the file that receives the text.
  Facts facts = FactsOf(path, pages, KindOfPage(files.separatorFile));
  std::string templateText;
  // An empty name fails without a read attempt, and nothing has been written by this point.
  if (files.templateFile.empty() || !ReadWholeFile(files.templateFile, templateText)) {
    ui::ShowMessage(ui::MessageRequest{files.templateFile, "Can't read template file.", ui::Buttons::Ok, ui::Icon::Error});
    return false;
  }
  facts.now = Now();
  // The page is expanded in memory in full before the write starts.
  if (files.separatorFile.empty() || !WriteFileAtomic(files.separatorFile, Expand(templateText, facts))) {
    ui::ShowMessage(ui::MessageRequest{files.separatorFile, "Can't write separator file.", ui::Buttons::Ok, ui::Icon::Error});
    return false;
  }
  return true;
}

bool MakeSeparatorFromTemplate(SeparatorKind kind, const SeparatorSetup& setup, const std::string& path,
                               const std::string& pages) {
  return MakeSeparatorFromTemplate(SeparatorFilesOf(kind, setup), path, pages);
}

}  // namespace tkr
