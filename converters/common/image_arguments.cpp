/*
 * Turns the converters' command-line tokens into ImageArguments, and those settings into img2pdf
 * options. Both public parsers share one loop; the document form differs in refusing -a and in its
 * usage text. Fields are filled while the tokens are read, so after a failure the output may be
 * partly set and should not be used.
 */
#include "converters/common/image_arguments.h"

#include <cerrno>
#include <cstdlib>

namespace tkr::converters {

namespace {

// Accepts whole numbers from 0 to 100000. "72" gives 72, while "72.5" fails because strtol stops
// at the dot instead of the end of the text. The value is left alone on failure.
bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < 0 || v > 100000) return false;
  value = static_cast<int>(v);
  return true;
}

bool Parse(const std::vector<std::string>& tokens, ImageArguments& out, std::string& why, bool image) {
  bool haveSource = false, haveOutput = false;
  for (const std::string& token : tokens) {
    if (token.size() < 2 || token[0] != '-') {
      why = "unexpected argument \"" + token + "\"";
      return false;
    }
    const std::string value = token.substr(2);
    switch (token[1]) {
      case 'i':
        out.source = value;
        // When an option is repeated the last one counts, so a later bare "-i" makes the source
        // missing again.
        haveSource = !value.empty();
        break;
      case 'o':
        out.output = value;
        haveOutput = !value.empty();
        break;
      case 'w':
        if (!ParseInt(value, out.width)) {
          why = "the width is not a number of points: \"" + value + "\"";
          return false;
        }
        break;
      case 'h':
        if (!ParseInt(value, out.height)) {
          why = "the height is not a number of points: \"" + value + "\"";
          return false;
        }
        break;
      case 'a': {
        if (!image) {
          why = "unexpected argument \"" + token + "\"";
          return false;
        }
        // The fit setting follows the rotate number directly: "-a1-f1".
        std::string rotate = value;
        // For "-a1-f1" the value is "1-f1": "-f" is found at position 1, leaving rotate "1" and f
        // "1". Without "-f" the fit keeps its earlier setting.
        std::size_t fit = value.find("-f");
        if (fit != std::string::npos) {
          std::string f = value.substr(fit + 2);
          rotate = value.substr(0, fit);
          if (f == "1") {
            out.fit = ImageFit::Into;
          } else if (f == "0") {
            out.fit = ImageFit::Exact;
          } else {
            why = "unknown fit setting \"-f" + f + "\"";
            return false;
          }
        }
        int a = 0;
        // ParseInt already refuses negative numbers, so this leaves 0 and 1.
        if (!ParseInt(rotate, a) || a > 1) {
          why = "the auto-rotate setting is not 0 or 1: \"" + rotate + "\"";
          return false;
        }
        out.autoRotate = a == 1;
        break;
      }
      default:
        why = "unexpected argument \"" + token + "\"";
        return false;
    }
  }
  if (!haveSource || !haveOutput) {
    why = image ? "usage: -iSOURCE -oOUTPUT -wWIDTH -hHEIGHT -aROTATE[-f1|-f0]"
                : "usage: -iSOURCE -oOUTPUT -wWIDTH -hHEIGHT";
    return false;
  }
  return true;
}

}  // namespace

bool ParseImageArguments(const std::vector<std::string>& tokens, ImageArguments& out, std::string& why) {
  return Parse(tokens, out, why, true);
}

bool ParseDocumentArguments(const std::vector<std::string>& tokens, ImageArguments& out, std::string& why) {
  return Parse(tokens, out, why, false);
}

std::vector<std::string> Img2PdfOptions(const ImageArguments& args) {
  std::vector<std::string> options;
  if (args.width > 0 || args.height > 0) {
    // A side of 0 is left blank: 595 and 842 give "595ptx842pt", 595 and 0 give "595ptx". With
    // both 0 no page size is passed.
    std::string size;
    if (args.width > 0) size += std::to_string(args.width) + "pt";
    size += "x";
    if (args.height > 0) size += std::to_string(args.height) + "pt";
    options.insert(options.end(), {"--pagesize", size});
  }
  if (args.autoRotate) options.push_back("--auto-orient");
  options.push_back("--fit");
  options.push_back(args.fit == ImageFit::Into ? "into" : args.fit == ImageFit::Exact ? "exact" : "shrink");
  return options;
}

}  // namespace tkr::converters
