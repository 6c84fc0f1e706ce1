/*
 * Loads and saves the miscellaneous settings, and reads the branding that alters the main window's
 * title. Both loads first put their values at the defaults and then go through the file line by
 * line, so a missing file or key leaves a usable value. A key that comes twice takes its last
 * value. The column layout lines are carried through whole, without being interpreted here.
 */
#include "settings/misc_settings.h"

#include <cstdlib>

#include "core/settings_folder.h"
#include "core/string_table.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {
// ApplyToWindowTitle uses both the text and its length, so the window's title has to begin with
// exactly this for the extra and main titles to take effect.
constexpr std::string_view kProductName = "Tarnwick Rovadididi";
}

std::string MiscSettings::FilePath() { return SettingsFile("misc.ini"); }

std::string MiscSettings::DefaultBulkLoadDir() {
  const char* home = std::getenv("HOME");
  // An unset and an empty HOME both give "/", so `dir` is never empty when back() is called;
  // "/home/user" becomes "/home/user/".
  std::string dir = home && *home ? home : "/";
  if (dir.back() != '/') dir += '/';
  return dir;
}

int MiscSettings::Load() {
  reportFontHeight = kDefaultFontHeight;
  reportFontWidth = kDefaultFontWidth;
  reportFontDefaulted = false;
  bulkLoadDir = DefaultBulkLoadDir();
  settings::SettingsText file = settings::ReadSettingsFile(FilePath(), settings::kLineLimitMisc);
  if (!file.Read()) return -2;
  for (const std::string& raw : file.lines) {
    if (raw.empty()) continue;
    settings::SettingsLine line = settings::ParseLine(raw);
    if (line.key == "BULKLOADDIR") bulkLoadDir = line.Value();
    else if (line.key == "REPORTFONTHEIGHT") reportFontHeight = line.IntValue();
    else if (line.key == "REPORTFONTWIDTH") reportFontWidth = line.IntValue();
    else if (line.key == "HDR") columnOrderLine = raw;
    else if (line.key == "COL") columnWidthLine = raw;
  }
  // Has to be worked out before the two lines below, which replace the very sizes it tests. One
  // bad size sets the flag, but only that size is replaced: height 0 with width 20 becomes 28 and
  // 20.
  reportFontDefaulted = reportFontHeight <= 0 || reportFontWidth <= 0;
  if (reportFontHeight <= 0) reportFontHeight = kDefaultFontHeight;
  if (reportFontWidth <= 0) reportFontWidth = kDefaultFontWidth;
  return 0;
}

namespace {
settings::SettingsWriter MiscLines(const MiscSettings& m) {
  settings::SettingsWriter w;
  // An empty folder is left out of the file, so the next Load offers the home folder.
  if (!m.bulkLoadDir.empty()) w.Value("BULKLOADDIR", m.bulkLoadDir);
  w.Int("REPORTFONTHEIGHT", m.reportFontHeight);
  w.Int("REPORTFONTWIDTH", m.reportFontWidth);
  w.Line(m.columnOrderLine);
  w.Line(m.columnWidthLine);
  return w;
}
}  // namespace

std::string MiscSettings::FileBytes() const { return MiscLines(*this).Bytes(); }

int MiscSettings::Save() {
  // Reported as success, so callers need not treat switched-off writing as an error.
  if (settings::SettingsWritesOff()) return 0;
  std::string message = LoadString(str::kCantSaveMiscSettings) + " " + g_SettingsPath;
  return settings::SaveSettingsFile(FilePath(), MiscLines(*this), message).Ok() ? 0 : -1;
}

std::string Branding::FilePath() { return "branding.ini"; }

int Branding::Load() {
  present = update = 0;
  extraTitle.clear();
  title.clear();
  mainTitle.clear();
  settings::SettingsText file = settings::ReadSettingsFile(FilePath(), settings::kLineLimitLarge);
  if (!file.Read()) return -2;
  for (const std::string& raw : file.lines) {
    // Set by a line with an unknown key too: a file that has any line counts as branding.
    present = 1;
    settings::SettingsLine line = settings::ParseLine(raw);
    if (line.key == "BR_UPDATE") {
      // A bare key without a value leaves the 0 set at the start; other numbers are reduced to 0
      // or 1.
      if (line.HasValue()) update = line.IntValue() != 0;
    } else if (line.key == "BR_EXTRATITLE") {
      extraTitle = line.Value();
    } else if (line.key == "BR_TITLE") {
      title = line.Value();
    } else if (line.key == "BR_MAINTITLE") {
      mainTitle = line.Value();
    }
  }
  return 0;
}

std::string Branding::ApplyToWindowTitle(std::string windowTitle) const {
  if (!present) return windowTitle;
  // Replaces the whole title first, so the test below looks at the branded title. A BR_TITLE that
  // does not begin with the product name gets neither the extra nor the main title.
  if (!title.empty()) windowTitle = title;
  if (windowTitle.rfind(kProductName, 0) == 0) {
    // The insertion comes before the replacement because its position counts on the product name
    // still being in front. With " Lite" and "Printer", "Tarnwick Rovadididi 5" becomes "Tarnwick
    // Rovadididi Lite 5" and then "Printer Lite 5".
    if (!extraTitle.empty()) windowTitle.insert(kProductName.size(), extraTitle);
    if (!mainTitle.empty()) windowTitle.replace(0, kProductName.size(), mainTitle);
  }
  return windowTitle;
}

}  // namespace tkr
