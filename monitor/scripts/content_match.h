#pragma once
// Whether a file's bytes hold a monitored folder's content texts (its
// MONFILECONTENT). The file is read in blocks, never whole: memory stays at
// one block plus the longest text, and a text split across two blocks is
// still found.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tkr::monitor {

// The content texts: one text; several separated by "|" (all must occur); or
// several separated by the broken bar U+00A6 (or a lone byte 0xA6; any one
// must occur). With both separators the pieces of both splits are listed and
// "|" decides. Comparison is byte for byte and case-sensitive; an empty piece
// of an all-texts list is never found.
struct ContentPattern {
  enum class Mode { kWhole, kAll, kAny };
  Mode mode = Mode::kWhole;
  std::vector<std::string> texts;
  bool matchesEverything = false;  // an empty content, or one blank
};

ContentPattern ParseContentPattern(std::string_view content);

inline constexpr size_t kContentBlockSize = 1 << 20;

// 1 when the file's bytes match the content, else 0 (also when the file
// cannot be opened or is not a regular file, unless the content matches
// everything).
int MatchFileContent(const std::string& path, std::string_view content, size_t blockSize = kContentBlockSize);

}  // namespace tkr::monitor
