/*
 * Holds the paper table and looks it up in both directions: from a name to a size in points or
 * millimetres, and from an exact pair back to a name. Both directions scan the same rows, so a row
 * serves all four lookups. The list shown to the user is a separate array that is joined to the
 * table by the spelling of the names alone.
 */
#include "printers/conversion/paper_sizes.h"

#include <array>

namespace tkr {

namespace {

// Columns are name, height and width in points, then height and width in millimetres. A point is
// 1/72 inch, rounded to a whole number: 297 mm / 25.4 * 72 is 841.89, stored as 842. Since reverse
// lookups return the first match, a new row that repeats an existing pair would not be found by
// its size.
constexpr std::array<PaperSize, 56> kPapers = {{
    {"A0", 3370, 2384, 1189, 841},
    {"A1", 2384, 1684, 841, 594},
    {"A2", 1684, 1190, 594, 420},
    {"A3", 1190, 842, 420, 297},
    {"A4", 842, 595, 297, 210},
    {"A5", 595, 420, 210, 148},
    {"A6", 420, 298, 148, 105},
    {"A7", 298, 209, 105, 74},
    {"A8", 147, 210, 52, 74},
    {"A9", 105, 147, 37, 52},
    {"A10", 74, 105, 26, 37},
    {"2A0", 3370, 4768, 1189, 1682},
    {"4A0", 4768, 6741, 1682, 2378},
    {"B0", 4008, 2835, 1414, 1000},
    {"B1", 2835, 2004, 1000, 707},
    {"B2", 2004, 1417, 707, 500},
    {"B3", 1417, 1001, 500, 353},
    {"B4", 1001, 709, 353, 250},
    {"B5", 709, 499, 250, 176},
    {"B6", 499, 354, 176, 125},
    {"B7", 354, 249, 125, 88},
    {"B8", 249, 176, 88, 62},
    {"B9", 176, 125, 62, 44},
    {"B10", 125, 88, 44, 31},
    {"C0", 2599, 3677, 917, 1297},
    {"C1", 1837, 2599, 648, 917},
    {"C2", 1298, 1837, 458, 648},
    {"C3", 919, 1298, 324, 458},
    {"C4", 649, 919, 229, 324},
    {"C5", 459, 649, 162, 229},
    {"C6", 323, 459, 114, 162},
    {"C7", 230, 323, 81, 114},
    {"C8", 162, 230, 57, 81},
    {"C9", 113, 162, 40, 57},
    {"C10", 79, 113, 28, 40},
    {"US Letter", 792, 612, 279.4, 215.9},
    {"Executive", 756, 522, 266.7, 184.1},
    {"Ledger", 1224, 792, 431.8, 279.4},
    {"Legal", 1008, 612, 355.6, 215.9},
    {"ANSI C", 1224, 1584, 432, 559},
    {"ANSI D", 1584, 2448, 559, 864},
    {"ANSI E", 2448, 3168, 864, 1118},
    {"Tabloid", 792, 1224, 279.4, 431.8},
    {"SRA3", 907, 1276, 320, 450},
    {"Index Card 5x8", 360, 576, 127, 203},
    {"Folio, F4", 935, 595, 330, 210},
    {"Foolscap E", 935, 575, 330, 203},
    {"Photo 4x6", 288, 432, 102, 152},
    // 5.5 x 8.5 inches, stored landscape like its millimetre pair.
    {"Statement, Half Letter", 396, 612, 140, 216},
    // 10.5 x 8 inches, portrait like its millimetre pair.
    {"US Goverment", 756, 576, 266.7, 203.2},
    {"DL", 283, 595, 99, 210},
    {"Arch A", 648, 864, 305, 229},
    {"Arch B", 864, 1296, 457, 305},
    {"Arch C", 1296, 1728, 610, 457},
    {"Arch D", 1728, 2592, 914, 610},
    {"Arch E", 2592, 3456, 1219, 914},
}};

// Each name but "Custom" must be spelled exactly as in kPapers, or choosing it would set no size.
// The array size must match too, since a missing entry would become an empty list item.
constexpr std::array<std::string_view, 57> kListNames = {
    "US Letter", "Executive", "Ledger", "Legal", "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10",
    "2A0", "4A0", "Folio, F4", "Foolscap E", "Index Card 5x8", "Photo 4x6", "Statement, Half Letter", "Tabloid",
    "US Goverment", "DL", "SRA3", "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10", "C0", "C1", "C2",
    "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "Arch A", "Arch B", "Arch C", "Arch D", "Arch E", "ANSI C",
    "ANSI D", "ANSI E", "Custom",
};

// Returns a pointer into the static table, valid for the whole run, or null for an unknown name.
const PaperSize* Find(const std::string& name) {
  for (const PaperSize& paper : kPapers)
    if (paper.name == name) return &paper;
  return nullptr;
}

}  // namespace

std::span<const PaperSize> PaperSizes() { return kPapers; }

std::span<const std::string_view> PaperListNames() { return kListNames; }

void PaperSizeInPoints(const std::string& name, int& width, int& height) {
  if (const PaperSize* paper = Find(name)) {
    // Both values are set together or not at all, so a pair never mixes two papers.
    height = paper->pointsHeight;
    width = paper->pointsWidth;
  }
}

void PaperSizeInMillimetres(const std::string& name, double& width, double& height) {
  if (const PaperSize* paper = Find(name)) {
    height = paper->mmHeight;
    width = paper->mmWidth;
  }
}

// 842 and 595 give "A4", while 595 and 842 give "Custom".
std::string PaperNameFromPoints(int height, int width) {
  for (const PaperSize& paper : kPapers)
    if (paper.pointsHeight == height && paper.pointsWidth == width) return std::string(paper.name);
  return std::string(kCustomPaper);
}

std::string PaperNameFromMillimetres(double height, double width) {
  for (const PaperSize& paper : kPapers)
    if (paper.mmHeight == height && paper.mmWidth == width) return std::string(paper.name);
  return std::string(kCustomPaper);
}

}  // namespace tkr
