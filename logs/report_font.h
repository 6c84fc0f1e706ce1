#pragma once
// The printed report's font size in misc.ini ("REPORTFONTHEIGHT;28",
// "REPORTFONTWIDTH;17"). Only those two lines are read or written; every
// other line of misc.ini stays as it is.
#include <string>

#include "platform/core/atomic_file.h"

namespace tkr {

struct ReportFont {
  int height = 28;
  int width = 17;
};

ReportFont ReadReportFont(const std::string& settingsFolder);
WriteResult WriteReportFont(const std::string& settingsFolder, const ReportFont& font);

}  // namespace tkr
