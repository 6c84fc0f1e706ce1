#pragma once
// Directive items (file names that carry a setting for the rows after them)
// and the per-row option columns 19 to 21.
#include <string>
#include <string_view>
#include <vector>

namespace tkr {

// The suffixes are tested case-sensitively; some may stand anywhere in the
// name, the others must end it.
bool IsDirectiveItemName(std::string_view name);
bool IsProcessingItemName(std::string_view name);
// Names inserted selected and never marked "No File." (they need no file).
bool IsAlwaysSelectedName(std::string_view name);

// One field of an option column: a text, or a number read by atoi rules.
struct OptionField {
  bool isNumber = false;
  std::string text;
  int number = 0;
};

// Reads "|"-separated fields over `fields` (which hold the reset values):
// runs of separators count as one, text fields lose their trailing blanks,
// a missing text field becomes empty, and at the first missing number field
// reading stops (it and the later fields keep their values). At most 4095
// characters are read.
void ParseOptionFields(std::string_view text, std::vector<OptionField>& fields);

struct ZipOptions {
  int dontExtract = 0, dontDelete = 0;
  std::string folder;
  int extractOnly = 0, noSubfolder = 0;
};
struct ColorOptions {
  int activate = 0;
  std::string printerBw, printerColor, prsBw, prsColor;
  int colorPrintAll = 0;
};

// Column 21: the separator pages of one row, named by the separator setup's keys.
struct SeparatorOptions {
  std::string separatorFileName;       // SEPARATORFILENAME
  std::string separatorPrs;            // SEPARATORPRS
  std::string templateFileName;        // TEMPLATEFILENAME
  int generateOnTheFly = 0;            // GENERATEONTHEFLY
  int generateOnTheFlyAfter = 0;       // GENERATEONTHEFLYAFTER
  std::string separatorPrsAfter;       // SEPARATORPRSAFTER
  std::string separatorFileNameAfter;  // SEPARATORFILENAMEAFTER
  std::string templateFileNameAfter;   // TEMPLATEFILENAMEAFTER
  int printOnDirChangeOnly = 0;        // PRINTONDIRCHANGEONLY
  int printOnDirChangeOnlyAfter = 0;   // PRINTONDIRCHANGEONLYAFTER
  int separatorRequestedOnly = 0;      // SEPARATORREQUESTEDONLY
  int useNextFilePathInfo = 0;         // USENEXTFILEPATHINFO
  int actionAfterFileActionFirst = 0;  // ACTIONAFTERFILEACTIONFIRST
  bool operator==(const SeparatorOptions&) const = default;
};

ZipOptions ParseZipOptions(std::string_view text, const ZipOptions& reset);
ColorOptions ParseColorOptions(std::string_view text, const ColorOptions& reset);
SeparatorOptions ParseSeparatorOptions(std::string_view text, const SeparatorOptions& reset);

}  // namespace tkr
