// Brindlecast -iSOURCE -oOUTPUT -wWIDTH -hHEIGHT
// Turns a text file or a Word document into a PDF through LibreOffice Writer;
// with a width and a height above 0 every page is scaled into that size
// (points).
#include <string>
#include <vector>

#include "converters/common/converter_support.h"
#include "converters/common/image_arguments.h"

using namespace tkr::converters;

int main(int argc, char** argv) {
  const char* program = "Brindlecast";
  PrepareToolGroup();
  ImageArguments args;
  std::string why;
  if (!ParseDocumentArguments(std::vector<std::string>(argv + 1, argv + argc), args, why)) return Fail(program, why);
  const std::string source = AbsolutePath(args.source);
  const std::string output = AbsolutePath(args.output);
  const std::string ext = LowerExtension(source);
  // Plain text of any name ending is read as UTF-8 text, whatever its type
  // detection would make of it.
  const bool text = ext == "txt" || ext == "lst" || ext == "text";
  ScratchFolder scratch(output);
  if (!scratch.Ok()) return Fail(program, scratch.Error());
  const std::string input = StageInput(source, scratch.Path(), ext, why);
  if (input.empty()) return Fail(program, why);
  std::string made =
      OfficeToPdf(input, scratch.Path(), text ? "Text (encoded):UTF8,LF,,," : "", "writer_pdf_Export", why);
  if (made.empty()) return Fail(program, why + ": " + source);
  if (args.width > 0 && args.height > 0 && !FitPagesInto(made, args.width, args.height, why))
    return Fail(program, why + ": " + source);
  if (!PlaceOutput(made, output, why)) return Fail(program, why + ": " + source);
  return 0;
}
