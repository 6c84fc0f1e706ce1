#include "printengine/methods/worker_handled_type.h"

#include <array>
#include <string_view>

#include "platform/core/ascii_case.h"

namespace tkr {
namespace {

// Compared against the last four characters; "tiff" and "jpeg" have no dot
// because their endings are four letters long.
constexpr std::array<std::string_view, 15> kFourCharacterEndings = {
    ".pdf", ".spl", ".tif", "tiff", ".jpg", "jpeg", ".jpe", ".gif",
    ".pcl", ".bmp", ".wmf", ".nef", ".crw", ".cr2", ".png"};

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

bool IsWorkerHandledType(const std::string& file, const std::string& processingParams,
                         bool dontUseInternalPdfPrinting) {
  const std::string name = AsciiLower(file);
  if (EndsWith(name, ".pdf") && dontUseInternalPdfPrinting && processingParams.empty()) return false;
  for (std::string_view ending : kFourCharacterEndings)
    if (EndsWith(name, ending)) return true;
  return EndsWith(name, ".ps");
}

}  // namespace tkr
