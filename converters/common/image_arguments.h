#pragma once
// The command line of the image and TIFF converters:
//   -iSOURCE -oOUTPUT -wWIDTH -hHEIGHT -aROTATE[-f1|-f0]
// (widths and heights in points, 0 for the image's own size; -f1 fits the
// image into the page, -f0 stretches it to the page, neither only shrinks a
// larger image).
#include <string>
#include <vector>

namespace tkr::converters {

enum class ImageFit { Shrink, Into, Exact };

struct ImageArguments {
  std::string source;
  std::string output;
  int width = 0;
  int height = 0;
  bool autoRotate = false;
  ImageFit fit = ImageFit::Shrink;
};

// False with the reason when a token is unknown, a number is not one, or the
// source or output is missing.
bool ParseImageArguments(const std::vector<std::string>& tokens, ImageArguments& out, std::string& why);

// The img2pdf options for these settings (page size, orientation, fit).
std::vector<std::string> Img2PdfOptions(const ImageArguments& args);

// The text-and-Word converter's line: -iSOURCE -oOUTPUT -wWIDTH -hHEIGHT.
bool ParseDocumentArguments(const std::vector<std::string>& tokens, ImageArguments& out, std::string& why);

}  // namespace tkr::converters
