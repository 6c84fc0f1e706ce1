#include "printengine/methods/worker_handled_type.h"

#include <sys/stat.h>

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

}  // namespace

bool IsWorkerHandledType(const std::string& file, const std::string& processingParams,
                         bool dontUseInternalPdfPrinting) {
  const std::string name = AsciiLower(file);
  if (name.ends_with(".pdf") && dontUseInternalPdfPrinting && processingParams.empty()) return false;
  for (std::string_view ending : kFourCharacterEndings)
    if (name.ends_with(ending)) return true;
  return name.ends_with(".ps");
}

bool DirectSpoolPrintsHere(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kDirectSpoolHereLimit;
}

}  // namespace tkr
