// Tallowmere SOURCE OUTPUT
// Turns an Excel workbook or a CSV file into a PDF through LibreOffice Calc.
#include <string>

#include "converters/common/converter_support.h"

using namespace tkr::converters;

int main(int argc, char** argv) {
  const char* program = "Tallowmere";
  PrepareToolGroup();
  if (argc != 3 || !*argv[1] || !*argv[2]) return Fail(program, "usage: Tallowmere SOURCE OUTPUT");
  const std::string source = AbsolutePath(argv[1]);
  const std::string output = AbsolutePath(argv[2]);
  const std::string ext = LowerExtension(source);
  std::string why;
  ScratchFolder scratch(output);
  if (!scratch.Ok()) return Fail(program, scratch.Error());
  const std::string input = StageInput(source, scratch.Path(), ext, why);
  if (input.empty()) return Fail(program, why);
  // CSV: comma-separated, double-quoted, UTF-8.
  const std::string filter = ext == "csv" ? "Text - txt - csv (StarCalc):44,34,76,1" : "";
  std::string made = OfficeToPdf(input, scratch.Path(), filter, "calc_pdf_Export", why);
  if (made.empty()) return Fail(program, why + ": " + source);
  if (!PlaceOutput(made, output, why)) return Fail(program, why + ": " + source);
  return 0;
}
