/*
 * Finds where a shortcut leads. ResolveShortcut looks at the path itself first: a symbolic link is
 * read and joined to its folder, while a regular file is loaded and its content decides between
 * LnkTargetPath and DesktopLinkTarget. Both parsers work on the bytes alone and return an empty
 * string when they find no target, which ResolveShortcut reports as kShortcutNoTarget. Whether the
 * target exists is tested for symbolic links but not for the two file kinds.
 */
#include "platform/core/shortcut.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <sstream>

#include "platform/core/input_file.h"
#include "platform/core/paths.h"

namespace tkr {

namespace fs = std::filesystem;

namespace {

// A longer file is cut at this length, not refused.
constexpr std::size_t kMaxShortcutBytes = 1u << 20;

// Little-endian: 4C 00 00 00 reads as 0x4C. `ok` is cleared on a read past the end and not set
// again, so a caller can make several reads and test it once.
std::uint32_t U32(std::string_view b, std::size_t at, bool& ok) {
  // Subtracting after the first test avoids `at + 4`, which could wrap round for a huge offset.
  if (at > b.size() || b.size() - at < 4) {
    ok = false;
    return 0;
  }
  auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}

std::uint16_t U16(std::string_view b, std::size_t at, bool& ok) {
  if (at > b.size() || b.size() - at < 2) {
    ok = false;
    return 0;
  }
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    (static_cast<unsigned char>(b[at + 1]) << 8));
}

// The number of bytes follows from the size of the code point: U+20AC takes the third branch and
// gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A zero-ended single-byte string (taken as Latin-1) inside [from, end).
std::string AnsiAt(std::string_view b, std::size_t from, std::size_t end) {
  std::string out;
  if (end > b.size()) end = b.size();
  for (std::size_t i = from; i < end && b[i] != '\0'; ++i) AppendUtf8(out, static_cast<unsigned char>(b[i]));
  return out;
}

// A zero-ended UTF-16LE string inside [from, end).
std::string UnicodeAt(std::string_view b, std::size_t from, std::size_t end) {
  std::string out;
  if (end > b.size()) end = b.size();
  for (std::size_t i = from; i + 1 < end; i += 2) {
    std::uint32_t u = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
    if (u == 0) break;
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. The extra step skips the second unit.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < end) {
      std::uint32_t lo = static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, u);
  }
  return out;
}

// Returns -1 for a character that is not a hex digit, which the caller uses to leave a broken
// escape alone.
int PercentDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Walks the blocks in file order: the fixed header of 0x4C bytes, the optional ID list, then the
// link-info block holding the target. Each block's place depends on the size of the one before it.
std::string LnkTargetPath(std::string_view b) {
  static constexpr unsigned char kClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  bool ok = true;
  if (U32(b, 0, ok) != 0x4C || !ok || b.size() < 0x4C) return {};
  for (int i = 0; i < 16; ++i)
    if (static_cast<unsigned char>(b[4 + static_cast<std::size_t>(i)]) != kClsid[i]) return {};
  std::uint32_t flags = U32(b, 0x14, ok);
  std::size_t pos = 0x4C;
  if (flags & 0x1) {  // HasLinkTargetIDList
    std::uint16_t idListSize = U16(b, pos, ok);
    if (!ok) return {};
    // The size does not count its own two bytes: a list of 0x20 bytes moves `pos` from 0x4C to
    // 0x6E.
    pos += 2 + idListSize;
  }
  if (!(flags & 0x2)) return {};  // HasLinkInfo: no local or network target otherwise
  std::uint32_t infoSize = U32(b, pos, ok);
  std::uint32_t headerSize = U32(b, pos + 4, ok);
  std::uint32_t infoFlags = U32(b, pos + 8, ok);
  std::uint32_t localBase = U32(b, pos + 16, ok);
  std::uint32_t network = U32(b, pos + 20, ok);
  std::uint32_t suffix = U32(b, pos + 24, ok);
  // `ok` must be tested first: it proves that `pos` lies inside the bytes, so the subtraction
  // cannot wrap.
  if (!ok || infoSize < 28 || infoSize > b.size() - pos) return {};
  std::size_t end = pos + infoSize;
  // Only a header of at least 0x24 bytes has room for the two Unicode offsets at 28 and 32.
  bool unicode = headerSize >= 0x24;
  std::uint32_t localBaseW = unicode ? U32(b, pos + 28, ok) : 0;
  std::uint32_t suffixW = unicode ? U32(b, pos + 32, ok) : 0;
  if (!ok) return {};
  // Offsets in the block count from its own start, not from the start of the file.
  auto at = [&](std::uint32_t off) { return pos + off; };

  std::string suffixText;
  // The Unicode text is preferred, as the single-byte one may not hold every character. An offset
  // of 0 means absent.
  if (unicode && suffixW && suffixW < infoSize)
    suffixText = UnicodeAt(b, at(suffixW), end);
  else if (suffix && suffix < infoSize)
    suffixText = AnsiAt(b, at(suffix), end);

  std::string target;
  if ((infoFlags & 0x1) && (localBase || localBaseW)) {  // VolumeIDAndLocalBasePath
    if (unicode && localBaseW && localBaseW < infoSize)
      target = UnicodeAt(b, at(localBaseW), end);
    else if (localBase < infoSize)
      target = AnsiAt(b, at(localBase), end);
    // The base brings its own separator, so "C:\Docs\" and "a.txt" join directly and come back as
    // "C:/Docs/a.txt".
    target += suffixText;
  } else if ((infoFlags & 0x2) && network && network < infoSize) {  // CommonNetworkRelativeLinkAndPathSuffix
    std::size_t cnrl = at(network);
    std::uint32_t cnrlSize = U32(b, cnrl, ok);
    std::uint32_t netNameOffset = U32(b, cnrl + 8, ok);
    // The network block must lie wholly inside the link-info block, and the name must start inside
    // the network block.
    if (!ok || cnrlSize < 20 || netNameOffset >= cnrlSize || cnrl + cnrlSize > end) return {};
    target = AnsiAt(b, cnrl + netNameOffset, cnrl + cnrlSize);
    // A share name has no separator at its end, so one is put in: "\\srv\share" and "a.txt" come
    // back as "//srv/share/a.txt".
    if (!suffixText.empty()) target += "\\" + suffixText;
  }
  return paths::ToSlashes(target);
}

std::string DesktopLinkTarget(std::string_view text) {
  bool inEntry = false;
  bool isLink = false;
  std::string url;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Any other group header switches reading off again, so a URL key in a later group is
      // ignored.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    if (line == "Type=Link") isLink = true;
    if (line.rfind("URL=", 0) == 0) url = line.substr(4);
  }
  if (!isLink) return {};
  std::string_view rest;
  if (url.rfind("file://", 0) == 0) {
    rest = std::string_view(url).substr(7);
    if (rest.empty() || rest[0] != '/') {
      // file://host/path: only this machine's own files are local.
      std::size_t slash = rest.find('/');
      if (slash == std::string_view::npos || rest.substr(0, slash) != "localhost") return {};
      rest = rest.substr(slash);
    }
  } else if (!url.empty() && url[0] == '/') {
    rest = url;
  } else {
    return {};
  }
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // "%20" becomes 2 * 16 + 0 = 32, a blank. An incomplete or non-hex escape such as "%2" at the
    // end or "%zz" is copied as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && PercentDigit(rest[i + 1]) >= 0 && PercentDigit(rest[i + 2]) >= 0) {
      out.push_back(static_cast<char>(PercentDigit(rest[i + 1]) * 16 + PercentDigit(rest[i + 2])));
      i += 2;
    } else {
      out.push_back(rest[i]);
    }
  }
  // A "%00" would end the path early in any call that takes a C string.
  if (out.find('\0') != std::string::npos) return {};
  return out;
}

int ResolveShortcut(const std::string& shortcutPath, std::string& target) {
  target.clear();
  struct stat st {};
  if (::lstat(shortcutPath.c_str(), &st) != 0) return kShortcutNotFound;
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    fs::path to = fs::read_symlink(shortcutPath, ec);
    if (ec) return kShortcutNotFound;
    // The link text counts from the link's folder, not the working folder: "../d" in "/a/b/link"
    // becomes "/a/d" after normalising.
    if (to.is_relative()) to = fs::path(shortcutPath).parent_path() / to;
    to = to.lexically_normal();
    // exists follows a chain of links to its end, but `target` gets the first step of it.
    if (!fs::exists(to, ec)) return kShortcutTargetGone;
    target = to.string();
    return 0;
  }
  if (!S_ISREG(st.st_mode)) return kShortcutNotALink;
  InputFile in(shortcutPath);
  if (!in) return kShortcutNotFound;
  std::string bytes(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kMaxShortcutBytes), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The file may have shrunk since lstat, so just the bytes really read are kept.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  std::string found;
  // The explicit length is needed because the literal contains zero bytes, at which a plain
  // conversion would stop.
  if (bytes.size() >= 4 && bytes.compare(0, 4, std::string("\x4C\0\0\0", 4)) == 0) {
    found = LnkTargetPath(bytes);
  } else if (bytes.find("[Desktop Entry]") != std::string::npos) {
    found = DesktopLinkTarget(bytes);
  } else {
    return kShortcutNotALink;
  }
  if (found.empty()) return kShortcutNoTarget;
  target = found;
  return 0;
}

}  // namespace tkr
