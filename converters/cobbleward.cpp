// Cobbleward SOURCE OUTPUT WIDTH HEIGHT
// Turns a DXF drawing into a PDF through LibreOffice Draw (its DXF import
// filter named), scaled into WIDTH x HEIGHT points when both are above 0.
// DWG drawings have no converter on this system and fail with that reason.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "converters/common/converter_support.h"

using namespace tkr::converters;

namespace {

bool Points(const char* text, int& value) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || errno != 0 || *end != '\0' || v < 0 || v > 100000) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = "Cobbleward";
  PrepareToolGroup();
  int width = 0, height = 0;
  if (argc != 5 || !*argv[1] || !*argv[2] || !Points(argv[3], width) || !Points(argv[4], height))
    return Fail(program, "usage: Cobbleward SOURCE OUTPUT WIDTH HEIGHT");
  const std::string source = AbsolutePath(argv[1]);
  const std::string output = AbsolutePath(argv[2]);
  const std::string ext = LowerExtension(source);
  if (ext == "dwg") return Fail(program, "DWG drawings cannot be converted on this system: " + source);
  if (ext != "dxf") return Fail(program, "cannot convert files of type \"" + ext + "\": " + source);
  std::string why;
  ScratchFolder scratch(output);
  if (!scratch.Ok()) return Fail(program, scratch.Error());
  const std::string input = StageInput(source, scratch.Path(), ext, why);
  if (input.empty()) return Fail(program, why);
  std::string made = OfficeToPdf(input, scratch.Path(), "DXF - AutoCAD Interchange", "draw_pdf_Export", why);
  if (made.empty()) return Fail(program, why + ": " + source);
  if (width > 0 && height > 0 && !FitPagesInto(made, width, height, why)) return Fail(program, why + ": " + source);
  if (!PlaceOutput(made, output, why)) return Fail(program, why + ": " + source);
  return 0;
}
