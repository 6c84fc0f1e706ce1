/*
 * Moves the conversion options between a ConversionOptions record and lines of "KEY;value" text,
 * and applies page-size choices to the record. Loading sets defaults and then lets each line
 * overwrite one field through the key tables; saving builds the whole text first and hands it to
 * the settings writer line by line. The size names are not stored: DeriveSizeNames works them out
 * from the loaded numbers, and ChoosePageSize goes the other way, from a name to numbers.
 */
#include "printers/conversion/conversion_settings.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "platform/core/numbers.h"
#include "printers/conversion/paper_sizes.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

constexpr const char* kCantOpenConversionIni = "Can't open conversion.ini file.";

// The line's tokens as strtok with ";" and line feed finds them.
std::vector<std::string_view> Tokens(std::string_view line) { return DelimitedPieces(line, ";\n"); }

// Ties a key in the file to the record field it fills. A new whole-number option needs a row in
// kIntKeys to be read and a line in ConversionSettingsText to be written.
struct IntKey {
  const char* key;
  int ConversionOptions::*field;
};
struct NumberKey {
  const char* key;
  double ConversionOptions::*field;
};

// The array size must equal the number of rows. With fewer rows the rest would hold null keys,
// which ReadLine would then compare against.
constexpr std::array<IntKey, 23> kIntKeys = {{
    {"HTM", &ConversionOptions::HTM},
    {"TIFF", &ConversionOptions::TIFF},
    {"JPEG", &ConversionOptions::JPEG},
    {"TXT", &ConversionOptions::TXT},
    {"WORD", &ConversionOptions::WORD},
    {"MHT", &ConversionOptions::MHT},
    {"EXCEL", &ConversionOptions::EXCEL},
    {"IMAGEWIDTH", &ConversionOptions::IMAGEWIDTH},
    {"IMAGEHEIGHT", &ConversionOptions::IMAGEHEIGHT},
    {"IMAGESTRETCHTOPAGE", &ConversionOptions::IMAGESTRETCHTOPAGE},
    {"IMAGEFITTOPAGE", &ConversionOptions::IMAGEFITTOPAGE},
    {"IMAGEAUTOROTATE", &ConversionOptions::IMAGEAUTOROTATE},
    {"TIFFWIDTH", &ConversionOptions::TIFFWIDTH},
    {"TIFFHEIGHT", &ConversionOptions::TIFFHEIGHT},
    {"TIFFSTRETCHTOPAGE", &ConversionOptions::TIFFSTRETCHTOPAGE},
    {"TIFFFITTOPAGE", &ConversionOptions::TIFFFITTOPAGE},
    {"TIFFAUTOROTATE", &ConversionOptions::TIFFAUTOROTATE},
    {"TXTWIDTH", &ConversionOptions::TXTWIDTH},
    {"TXTHEIGHT", &ConversionOptions::TXTHEIGHT},
    {"DOCWIDTH", &ConversionOptions::DOCWIDTH},
    {"DOCHEIGHT", &ConversionOptions::DOCHEIGHT},
    {"DWGWIDTH", &ConversionOptions::DWGWIDTH},
    {"DWGHEIGHT", &ConversionOptions::DWGHEIGHT},
}};

constexpr std::array<NumberKey, 4> kNumberKeys = {{
    {"HTMLWIDTH", &ConversionOptions::HTMLWIDTH},
    {"HTMLHEIGHT", &ConversionOptions::HTMLHEIGHT},
    {"HTMLMARGINS", &ConversionOptions::HTMLMARGINS},
    {"HTMLZOOM", &ConversionOptions::HTMLZOOM},
}};

// Stores one line's value in the field its key names. Keys are compared exactly, letter case
// included; an unknown key is ignored, and so is anything after the second token. "PDFDIR;" has a
// single token, so the folder becomes empty.
void ReadLine(ConversionOptions& options, std::string_view line) {
  const std::vector<std::string_view> tokens = Tokens(line);
  if (tokens.empty()) return;
  const std::string_view key = tokens[0];
  const std::string value = tokens.size() > 1 ? std::string(tokens[1]) : std::string();
  if (key == "PDFDIR") {
    options.PDFDIR = value;
    return;
  }
  for (const IntKey& k : kIntKeys)
    if (key == k.key) {
      options.*k.field = ToInt(value);
      return;
    }
  for (const NumberKey& k : kNumberKeys)
    if (key == k.key) {
      options.*k.field = ConversionNumber(value);
      return;
    }
}

// Names a pair of sizes in points whichever way round it is stored. Height 595 and width 842 match
// no row, but the exchanged pair 842 and 595 gives "A4". The given order has to be tried first, or
// 792 by 1224 would come out as "Ledger" instead of "Tabloid".
void PointsName(std::string& name, int height, int width) {
  name = PaperNameFromPoints(height, width);
  if (name == kCustomPaper) name = PaperNameFromPoints(width, height);
}

}  // namespace

// Six significant digits are kept, so 1234.567 is written as 1234.57. The decimal sign is a point
// in any locale, which is what ConversionNumber expects back.
std::string ConversionNumberText(double value) {
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::general, 6);
  if (ec != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

// Leading blanks and a plus sign are consumed by hand because from_chars accepts neither. Text
// after the number is ignored, so "215.9mm" gives 215.9, and text without a number gives 0.
double ConversionNumber(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value,
                                         std::chars_format::general);
  if (ec == std::errc::invalid_argument) return 0;
  // Out of range: atof gives the range's end, which a page size never needs.
  if (ec == std::errc::result_out_of_range) return 0;
  return negative ? -value : value;
}

// A key that is absent from the file keeps the value set here. The Fit, Stretch and Auto rotate
// fields are not touched, so a record that is loaded twice carries them over unless the file names
// them.
int SetConversionDefaults(ConversionOptions& o) {
  o.HTM = 1;
  o.JPEG = o.TXT = o.WORD = o.EXCEL = o.TIFF = 0;
  o.PDFDIR.clear();
  o.IMAGEWIDTH = o.IMAGEHEIGHT = 0;
  o.TXTHEIGHT = o.TXTWIDTH = o.TIFFHEIGHT = o.TIFFWIDTH = 0;
  o.DOCHEIGHT = o.DOCWIDTH = 0;
  o.HTMLHEIGHT = o.HTMLWIDTH = o.HTMLMARGINS = 0;
  o.HTMLZOOM = 100;
  o.MHT = 1;
  o.ConvertDwg = 1;
  o.DWGHEIGHT = o.DWGWIDTH = 0;
  return 0;
}

int LoadConversionSettings(ConversionOptions& options, const std::string& path) {
  SetConversionDefaults(options);
  const settings::SettingsText text = settings::ReadSettingsFile(path, settings::kLineLimitSmall);
  if (!text.Read()) return -2;
  // Lines are applied in file order, so the last of several lines with the same key wins.
  for (const std::string& line : text.lines) ReadLine(options, line);
  return 0;
}

std::string ConversionSettingsText(const ConversionOptions& o) {
  std::string bytes;
  // Each line, the last included, ends in CR LF; SaveConversionSettings depends on that when it
  // splits the text again.
  auto line = [&](std::string_view key, const std::string& value) {
    bytes.append(key).append(";").append(value).append("\r\n");
  };
  auto number = [&](std::string_view key, int value) { line(key, std::to_string(value)); };
  auto real = [&](std::string_view key, double value) { line(key, ConversionNumberText(value)); };
  number("HTM", o.HTM);
  number("JPEG", o.JPEG);
  number("TIFF", o.TIFF);
  number("TXT", o.TXT);
  number("WORD", o.WORD);
  number("EXCEL", o.EXCEL);
  // A folder cannot hold a line break in this file: it would start a line of
  // its own.
  std::string folder = o.PDFDIR;
  for (char& c : folder)
    if (c == '\r' || c == '\n') c = ' ';
  line("PDFDIR", folder);
  real("HTMLWIDTH", o.HTMLWIDTH);
  real("HTMLHEIGHT", o.HTMLHEIGHT);
  real("HTMLMARGINS", o.HTMLMARGINS);
  real("HTMLZOOM", o.HTMLZOOM);
  number("IMAGEWIDTH", o.IMAGEWIDTH);
  number("IMAGEHEIGHT", o.IMAGEHEIGHT);
  number("IMAGESTRETCHTOPAGE", o.IMAGESTRETCHTOPAGE);
  number("IMAGEFITTOPAGE", o.IMAGEFITTOPAGE);
  number("IMAGEAUTOROTATE", o.IMAGEAUTOROTATE);
  number("TIFFWIDTH", o.TIFFWIDTH);
  number("TIFFHEIGHT", o.TIFFHEIGHT);
  number("TIFFSTRETCHTOPAGE", o.TIFFSTRETCHTOPAGE);
  number("TIFFFITTOPAGE", o.TIFFFITTOPAGE);
  number("TIFFAUTOROTATE", o.TIFFAUTOROTATE);
  number("TXTWIDTH", o.TXTWIDTH);
  number("TXTHEIGHT", o.TXTHEIGHT);
  number("DOCWIDTH", o.DOCWIDTH);
  number("DOCHEIGHT", o.DOCHEIGHT);
  number("MHT", o.MHT);
  number("DWGWIDTH", o.DWGWIDTH);
  number("DWGHEIGHT", o.DWGHEIGHT);
  return bytes;
}

int SaveConversionSettings(const ConversionOptions& options, const std::string& path) {
  settings::SettingsWriter writer;
  std::string text = ConversionSettingsText(options);
  // The writer's Line() adds its own line end; hand the lines over one by one.
  std::size_t at = 0;
  // The search finds an end every time because the text closes with CR LF. Without it, end would
  // be npos and end + 2 would wrap round to 1, starting the loop over.
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    writer.Line(std::string_view(text).substr(at, end - at));
    at = end + 2;
  }
  const settings::SaveResult result = settings::SaveSettingsFile(path, writer, kCantOpenConversionIni);
  return result.Ok() ? 0 : -2;
}

// Returns a reference into the record, so callers can both read and assign the name. Drawing
// leaves the switch and shares the final return, which gives every path a result.
std::string& SizeName(ConversionOptions& o, ConversionRow row) {
  switch (row) {
    case ConversionRow::Web: return o.HtmlSizeName;
    case ConversionRow::Image: return o.ImageSizeName;
    case ConversionRow::Tiff: return o.TiffSizeName;
    case ConversionRow::Text: return o.TxtSizeName;
    case ConversionRow::Word: return o.DocSizeName;
    case ConversionRow::Drawing: break;
  }
  return o.DwgSizeName;
}

// The web row is in millimetres and compared as double, hence its own two lookups instead of
// PointsName. A stored 215.9 reads back as the same double as the table's literal, so the exact
// comparison holds. Sizes of 0 match no paper and give "Custom".
void DeriveSizeNames(ConversionOptions& o) {
  o.HtmlSizeName = PaperNameFromMillimetres(o.HTMLHEIGHT, o.HTMLWIDTH);
  if (o.HtmlSizeName == kCustomPaper) o.HtmlSizeName = PaperNameFromMillimetres(o.HTMLWIDTH, o.HTMLHEIGHT);
  PointsName(o.ImageSizeName, o.IMAGEHEIGHT, o.IMAGEWIDTH);
  PointsName(o.TiffSizeName, o.TIFFHEIGHT, o.TIFFWIDTH);
  PointsName(o.TxtSizeName, o.TXTHEIGHT, o.TXTWIDTH);
  PointsName(o.DocSizeName, o.DOCHEIGHT, o.DOCWIDTH);
  PointsName(o.DwgSizeName, o.DWGHEIGHT, o.DWGWIDTH);
}

// Choosing "A4" sets the web row to 210 wide and 297 high, and the image row to 595 wide and 842
// high. A name the table does not know leaves the numbers alone but still becomes the row's size
// name, and the result is false. The size functions take width before height, while the name
// lookups take height first.
bool ChoosePageSize(ConversionOptions& o, ConversionRow row, const std::string& name) {
  const bool custom = name == kCustomPaper;
  if (!custom) {
    switch (row) {
      case ConversionRow::Web: PaperSizeInMillimetres(name, o.HTMLWIDTH, o.HTMLHEIGHT); break;
      case ConversionRow::Image: PaperSizeInPoints(name, o.IMAGEWIDTH, o.IMAGEHEIGHT); break;
      case ConversionRow::Tiff: PaperSizeInPoints(name, o.TIFFWIDTH, o.TIFFHEIGHT); break;
      case ConversionRow::Text: PaperSizeInPoints(name, o.TXTWIDTH, o.TXTHEIGHT); break;
      case ConversionRow::Word: PaperSizeInPoints(name, o.DOCWIDTH, o.DOCHEIGHT); break;
      case ConversionRow::Drawing: PaperSizeInPoints(name, o.DWGWIDTH, o.DWGHEIGHT); break;
    }
  }
  SizeName(o, row) = name;
  return custom;
}

// The clicked box's own field is left alone, so the caller has to store its new state in the
// record itself.
void ClearFitPartner(ConversionOptions& o, FitBox clicked) {
  switch (clicked) {
    case FitBox::ImageFit: o.IMAGESTRETCHTOPAGE = 0; break;
    case FitBox::ImageStretch: o.IMAGEFITTOPAGE = 0; break;
    case FitBox::TiffFit: o.TIFFSTRETCHTOPAGE = 0; break;
    case FitBox::TiffStretch: o.TIFFFITTOPAGE = 0; break;
  }
}

}  // namespace tkr
