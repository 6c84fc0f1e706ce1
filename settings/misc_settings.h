#pragma once
// MiscSettings: the values that belong to no dialog, kept in "misc.ini" in the
// settings folder: the folder of the last bulk load, the font of printed
// reports and the main list's column layout lines.
//
// Branding: the optional "branding.ini" in the working folder, read once at
// start-up; nothing in the program writes it.
#include <string>

namespace tkr {

class MiscSettings {
 public:
  static constexpr int kDefaultFontHeight = 28;
  static constexpr int kDefaultFontWidth = 17;

  // 0 read, -2 the file cannot be opened (defaults in force).
  int Load();
  // 0 written or settings writes off, -1 it cannot be written (message unless
  // in service mode; the old file stays as it was).
  int Save();
  static std::string FilePath();
  std::string FileBytes() const;
  // The folder a bulk load offers when none is kept: the user's home folder.
  static std::string DefaultBulkLoadDir();

  std::string bulkLoadDir = DefaultBulkLoadDir();  // BULKLOADDIR
  int reportFontHeight = kDefaultFontHeight;       // REPORTFONTHEIGHT
  int reportFontWidth = kDefaultFontWidth;         // REPORTFONTWIDTH
  // Load found a report font size below 1 and took its default instead.
  bool reportFontDefaulted = false;
  // The complete "HDR;" and "COL;" lines of the list's column layout. A load
  // keeps the ones it finds, so a save for another reason writes them back.
  std::string columnOrderLine;
  std::string columnWidthLine;
};

class Branding {
 public:
  // 0 read, -2 no file (every value at its default).
  int Load();
  static std::string FilePath();  // "branding.ini" in the working folder

  // The prompts of the first start and the update reminder are skipped.
  bool SkipsPrompts() const { return present && !update; }
  // The main window's title with the branding applied to `title`.
  std::string ApplyToWindowTitle(std::string title) const;

  int present = 0;           // any line read
  int update = 0;            // BR_UPDATE
  std::string extraTitle;    // BR_EXTRATITLE
  std::string title;         // BR_TITLE
  std::string mainTitle;     // BR_MAINTITLE
};

}  // namespace tkr
