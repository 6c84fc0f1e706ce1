#include "printers/form_data.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tkr::printers {
namespace {

// One marker and the name after it.
struct Marker {
  std::string_view text;
  std::size_t skip;  // characters after the marker that are not the name (the opening quote)
  char close;
  bool found = false;
  bool complete = false;
  bool tooLong = false;
  std::size_t toSkip = 0;
  std::string name;
};

constexpr std::size_t kChunk = 1 << 16;

}  // namespace

std::string FindPdfOfFdf(std::FILE* file, const std::function<void(const std::string&)>& trace) {
  // In the order their names win: each later one found replaces an earlier.
  std::array<Marker, 4> markers{{{"/F (", 0, ')'}, {"<f href=", 1, '"'}, {"<pdf href=", 1, '"'}, {"/F(", 0, ')'}}};
  const std::size_t keep = 9;  // the longest marker less one: a marker split between two pieces is still seen
  std::vector<char> buffer(kChunk + keep);
  std::size_t carried = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.data() + carried, 1, kChunk, file);
    const std::size_t size = carried + got;
    const std::string_view piece(buffer.data(), size);
    for (Marker& m : markers) {
      std::size_t at = 0;
      if (!m.found) {
        // Only a match that ends in the new bytes is new (the carried ones were searched).
        std::size_t pos = piece.find(m.text);
        if (pos == std::string_view::npos) continue;
        m.found = true;
        m.toSkip = m.skip;
        at = pos + m.text.size();
      } else if (m.complete) {
        continue;
      } else {
        at = carried;  // the name goes on in the new bytes
      }
      for (; at < size && !m.complete; ++at) {
        if (m.toSkip > 0) {
          --m.toSkip;
          continue;
        }
        if (piece[at] == m.close) {
          m.complete = true;
        } else if (m.name.size() >= kFormDataNameLimit) {
          m.tooLong = m.complete = true;
        } else {
          m.name.push_back(piece[at]);
        }
      }
    }
    // "/F(" wins over every other: nothing more to read once its name is whole.
    if ((markers[3].found && markers[3].complete) || got == 0) break;
    carried = std::min(keep, size);
    std::memmove(buffer.data(), buffer.data() + size - carried, carried);
  }
  std::string result;
  // As the steps go: "/F (" first, then "/F(" ends it; without "/F(", "<f href=" then "<pdf href=".
  auto take = [&](Marker& m) {
    if (!m.found || m.tooLong) return;
    result = m.name;
    if (trace) trace("FDF found PDF file: " + m.name);
  };
  take(markers[0]);
  if (markers[3].found) {
    take(markers[3]);
  } else {
    take(markers[1]);
    take(markers[2]);
  }
  return result;
}

std::string FindPdfOfFdf(const std::string& path, const std::function<void(const std::string&)>& trace) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return {};
  return FindPdfOfFdf(file.get(), trace);
}

std::string FormPdfBeside(const std::string& formDataFile, const std::string& namedPdf) {
  const std::size_t cut = namedPdf.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? namedPdf : namedPdf.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") return {};
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return {};
  const std::size_t slash = formDataFile.find_last_of('/');
  return (slash == std::string::npos ? std::string() : formDataFile.substr(0, slash + 1)) + name;
}

}  // namespace tkr::printers
