#pragma once
// The printed report's font size, as misc.ini keeps it ("REPORTFONTHEIGHT",
// "REPORTFONTWIDTH"; MiscSettings reads and writes the file).
namespace tkr {

struct ReportFont {
  int height = 28;
  int width = 17;
};

}  // namespace tkr
