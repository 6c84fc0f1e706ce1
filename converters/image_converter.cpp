/*
 * Works in a scratch folder and puts the finished PDF at the requested output only as the last
 * step, so every earlier failure leaves through Fail before PlaceOutput is called. The extension
 * picks the route: metafiles are converted by OfficeToPdf and then fitted into the page, while
 * other pictures go to img2pdf, which gets the page options itself. In TIFF mode a rewritten copy
 * can take the input's place, either up front or as a second try.
 */
#include "converters/image_converter.h"

#include <string>
#include <vector>

#include "converters/common/converter_support.h"
#include "converters/common/image_arguments.h"
#include "converters/common/tiff_pages.h"

namespace tkr::converters {

namespace {

constexpr const char* kImg2Pdf = "/usr/bin/img2pdf";

bool In(const std::string& ext, std::initializer_list<const char*> list) {
  for (const char* e : list)
    if (ext == e) return true;
  return false;
}

// Success needs all three: the tool started, ended within the time limit and returned 0. `why` is
// written only on failure.
bool Img2Pdf(const ImageArguments& args, const std::string& picture, const std::string& made, std::string& why) {
  std::vector<std::string> tool{kImg2Pdf};
  for (std::string& option : Img2PdfOptions(args)) tool.push_back(std::move(option));
  tool.insert(tool.end(), {"-o", made, picture});
  ToolResult run = RunTool(tool, std::chrono::duration_cast<std::chrono::seconds>(kToolLimit));
  // img2pdf leaves an empty file behind when it fails.
  if (run.started && !run.timedOut && run.exitCode == 0) return true;
  why = run.error;
  return false;
}

}  // namespace

int RunImageConverter(const char* program, int argc, char** argv, bool tiffOnly) {
  PrepareToolGroup();
  ImageArguments args;
  std::string why;
  if (!ParseImageArguments(std::vector<std::string>(argv + 1, argv + argc), args, why)) return Fail(program, why);
  const std::string source = AbsolutePath(args.source);
  const std::string output = AbsolutePath(args.output);
  const std::string ext = LowerExtension(source);
  const bool metafile = !tiffOnly && In(ext, {"wmf", "emf"});
  const bool picture = tiffOnly ? In(ext, {"tif", "tiff"}) : In(ext, {"jpg", "jpeg", "png", "gif", "bmp"});
  if (!metafile && !picture) return Fail(program, "cannot convert files of type \"" + ext + "\": " + source);

  ScratchFolder scratch(output);
  if (!scratch.Ok()) return Fail(program, scratch.Error());
  const std::string input = StageInput(source, scratch.Path(), ext, why);
  if (input.empty()) return Fail(program, why);

  std::string made;
  if (metafile) {
    made = OfficeToPdf(input, scratch.Path(), ext == "wmf" ? "WMF - MS Windows Metafile" : "EMF - MS Windows Metafile",
                       "draw_pdf_Export", why);
    if (made.empty()) return Fail(program, why + ": " + source);
    // A width or height of zero or less leaves the pages at the size the conversion gave them.
    if (args.width > 0 && args.height > 0 && !FitPagesInto(made, args.width, args.height, why))
      return Fail(program, why + ": " + source);
  } else {
    made = scratch.Path() + "/made.pdf";
    // img2pdf takes TIFF pages of at most 8 bits a sample and without
    // transparency: others are rewritten as such in the scratch folder first,
    // and so is a TIFF it refuses for a reason of its own.
    const std::string normal = scratch.Path() + "/normal.tif";
    // Records that the rewritten copy is already in use, so that a refusal of that copy is final
    // and not followed by the same rewrite again.
    bool normalised = false;
    if (tiffOnly && TiffNeedsNormalising(input)) {
      if (!NormaliseTiff(input, normal, why)) return Fail(program, why + ": " + source);
      normalised = true;
    }
    if (!Img2Pdf(args, normalised ? normal : input, made, why)) {
      if (!tiffOnly || normalised) return Fail(program, why + ": " + source);
      // The second try overwrites `why`, so the first refusal is kept and leads the message, with
      // the later reason in brackets.
      const std::string refused = why;
      if (!NormaliseTiff(input, normal, why) || !Img2Pdf(args, normal, made, why))
        return Fail(program, refused + " (" + why + "): " + source);
    }
  }
  if (!PlaceOutput(made, output, why)) return Fail(program, why + ": " + source);
  return 0;
}

}  // namespace tkr::converters
