#pragma once
// Paper-size names of the conversion options' page-size lists and their sizes.
// Every pair is (height, width) in the order the table holds it: some names
// are stored portrait, others landscape, and only that order tells "Ledger"
// (1224 x 792) from "Tabloid" (792 x 1224). The reverse lookups do not try
// the exchanged pair; their callers do.
#include <span>
#include <string>
#include <string_view>

namespace tkr {

struct PaperSize {
  std::string_view name;
  int pointsHeight;
  int pointsWidth;
  double mmHeight;
  double mmWidth;
};

inline constexpr std::string_view kCustomPaper = "Custom";

// The 56 rows in their order (the page-size lists show them in another
// order, followed by "Custom": PaperListNames).
std::span<const PaperSize> PaperSizes();

// The items of every page-size list, in the order they are shown, "Custom"
// last (57 items).
std::span<const std::string_view> PaperListNames();

// Sets height and width to the named paper's pair; any other name
// (including "Custom", or a name in another letter case) leaves both.
void PaperSizeInPoints(const std::string& name, int& width, int& height);
void PaperSizeInMillimetres(const std::string& name, double& width, double& height);

// The first name whose pair equals (height, width) exactly, else "Custom".
std::string PaperNameFromPoints(int height, int width);
std::string PaperNameFromMillimetres(double height, double width);

}  // namespace tkr
