#include "monitor/scripts/content_match.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/regular_file.h"

namespace tkr::monitor {
namespace {

// The length of the separator at i: 2 for U+00A6 in UTF-8, 1 for a byte 0xA6
// that is not part of a valid UTF-8 sequence, 0 for none. `step` receives
// the length of the character at i, so that the caller never stops inside a
// character whose last byte happens to be 0xA6.
size_t BrokenBarAt(std::string_view s, size_t i, size_t& step) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  size_t need = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
  bool valid = need > 0;
  for (size_t k = 1; valid && k <= need; ++k)
    valid = i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  step = valid ? need + 1 : 1;
  if (valid && b == 0xC2 && static_cast<unsigned char>(s[i + 1]) == 0xA6) return 2;
  return !valid && b == 0xA6 ? 1 : 0;
}

std::vector<std::string> SplitAtBrokenBar(std::string_view s, bool& found) {
  std::vector<std::string> pieces;
  std::string piece;
  found = false;
  for (size_t i = 0; i < s.size();) {
    size_t step = 1;
    if (size_t sep = BrokenBarAt(s, i, step)) {
      found = true;
      pieces.push_back(std::move(piece));
      piece.clear();
      i += sep;
      continue;
    }
    piece.append(s.substr(i, step));
    i += step;
  }
  pieces.push_back(std::move(piece));
  return pieces;
}

std::vector<std::string> SplitAtBar(std::string_view s) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t bar = s.find('|', start);
    pieces.emplace_back(s.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return pieces;
    start = bar + 1;
  }
}

bool Contains(std::string_view haystack, const std::string& needle) {
  return !needle.empty() && ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

}  // namespace

ContentPattern ParseContentPattern(std::string_view content) {
  ContentPattern p;
  if (content.empty() || content == " ") {
    p.matchesEverything = true;
    return p;
  }
  bool bar = content.find('|') != std::string_view::npos;
  bool brokenBar = false;
  std::vector<std::string> byBrokenBar = SplitAtBrokenBar(content, brokenBar);
  if (bar) p.texts = SplitAtBar(content);
  if (brokenBar) p.texts.insert(p.texts.end(), byBrokenBar.begin(), byBrokenBar.end());
  p.mode = bar ? ContentPattern::Mode::kAll : brokenBar ? ContentPattern::Mode::kAny : ContentPattern::Mode::kWhole;
  if (p.mode == ContentPattern::Mode::kWhole) p.texts = {std::string(content)};
  // A zero byte in the file never compares equal, so a text holding one is
  // never found.
  for (std::string& text : p.texts)
    if (text.find('\0') != std::string::npos) text.clear();
  return p;
}

int MatchFileContent(const std::string& path, std::string_view content, size_t blockSize) {
  ContentPattern pattern = ParseContentPattern(content);
  if (pattern.matchesEverything) return 1;
  std::vector<std::string>& texts = pattern.texts;
  auto empty = [](const std::string& text) { return text.empty(); };
  // A list that can never be satisfied is answered without reading the file.
  if (pattern.mode == ContentPattern::Mode::kAll ? std::any_of(texts.begin(), texts.end(), empty)
                                                 : std::all_of(texts.begin(), texts.end(), empty))
    return 0;
  int fd = OpenRegularFile(path);
  if (fd < 0) return 0;

  std::vector<bool> found(texts.size(), false);
  size_t remaining = texts.size();
  size_t longest = 0;
  for (const std::string& text : texts) longest = std::max(longest, text.size());
  blockSize = std::max<size_t>(blockSize, 1);

  // The window holds the last longest-1 bytes of what was read before (so a
  // text across a block border is whole in it) and the new block.
  std::string window;
  window.reserve(blockSize + longest);
  std::vector<char> block(blockSize);
  bool matched = false;
  for (;;) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    window.append(block.data(), static_cast<size_t>(got));
    for (size_t i = 0; i < texts.size() && !matched; ++i) {
      if (found[i] || !Contains(window, texts[i])) continue;
      found[i] = true;
      --remaining;
      matched = pattern.mode != ContentPattern::Mode::kAll || remaining == 0;
    }
    if (matched) break;
    size_t keep = longest > 0 ? std::min(window.size(), longest - 1) : 0;
    window.erase(0, window.size() - keep);
  }
  ::close(fd);
  return matched ? 1 : 0;
}

}  // namespace tkr::monitor
