// The paper-size tables of the conversion options' page-size lists.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "printers/conversion/paper_sizes.h"

namespace tkr {
namespace {

// Checks the paper-size tables in both directions and both units: a name gives width and height,
// and a height with a width gives the name back. Lookups by name return width first, while lookups
// by size take height first, and swapped arguments would still compile. The remaining tests pin
// the list shown to users, the orientation each row is stored in, and what an unknown name does.
TEST(PaperSizes, EveryRowReadsBackToItsOwnNameInBothUnits) {
  ASSERT_EQ(PaperSizes().size(), 56u);
  for (const PaperSize& paper : PaperSizes()) {
    SCOPED_TRACE(std::string(paper.name));
    int width = -1, height = -1;
    PaperSizeInPoints(std::string(paper.name), width, height);
    EXPECT_EQ(height, paper.pointsHeight);
    EXPECT_EQ(width, paper.pointsWidth);
    EXPECT_EQ(PaperNameFromPoints(height, width), paper.name);
    double mmWidth = -1, mmHeight = -1;
    PaperSizeInMillimetres(std::string(paper.name), mmWidth, mmHeight);
    EXPECT_EQ(mmHeight, paper.mmHeight);
    EXPECT_EQ(mmWidth, paper.mmWidth);
    EXPECT_EQ(PaperNameFromMillimetres(mmHeight, mmWidth), paper.name);
  }
}

TEST(PaperSizes, ListHoldsEveryRowOnceThenCustom) {
  ASSERT_EQ(PaperListNames().size(), 57u);
  EXPECT_EQ(PaperListNames().front(), "US Letter");
  EXPECT_EQ(PaperListNames().back(), "Custom");
  std::set<std::string_view> rows;
  for (const PaperSize& paper : PaperSizes()) rows.insert(paper.name);
  // With 56 distinct row names, the count of 57 leaves no room for a repeated entry, which a set
  // alone would hide.
  std::set<std::string_view> listed(PaperListNames().begin(), PaperListNames().end() - 1);
  EXPECT_EQ(listed, rows);
}

TEST(PaperSizes, StoredOrderDecides) {
  struct Case {
    int height, width;
    const char* name;
  };
  // Height and width are not interchangeable: 792 by 1224 is Tabloid and 1224 by 792 is Ledger,
  // while A4 turned on its side falls through to Custom.
  for (const Case& c : {Case{842, 595, "A4"}, Case{595, 842, "Custom"}, Case{792, 1224, "Tabloid"},
                        Case{1224, 792, "Ledger"}, Case{3370, 4768, "2A0"}, Case{4768, 6741, "4A0"},
                        Case{1298, 1837, "C2"}, Case{919, 1298, "C3"}, Case{396, 612, "Statement, Half Letter"},
                        Case{756, 576, "US Goverment"}, Case{648, 864, "Arch A"}, Case{0, 0, "Custom"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PaperNameFromPoints(c.height, c.width), c.name);
  }
  EXPECT_EQ(PaperNameFromMillimetres(279.4, 215.9), "US Letter");
  // Millimetres are matched without rounding: 0.01 too much already gives Custom.
  EXPECT_EQ(PaperNameFromMillimetres(279.41, 215.9), "Custom");
  EXPECT_EQ(PaperNameFromMillimetres(140, 216), "Statement, Half Letter");
  EXPECT_EQ(PaperNameFromMillimetres(266.7, 203.2), "US Goverment");
  double w = 0, h = 0;
  // The units can differ in orientation: Arch A is 648 high and 864 wide in points, yet 305 high
  // and 229 wide in millimetres, so one cannot be computed from the other.
  PaperSizeInMillimetres("Arch A", w, h);
  EXPECT_EQ(h, 305);
  EXPECT_EQ(w, 229);
}

TEST(PaperSizes, UnknownNamesLeaveTheOutputs) {
  // Case, a trailing blank and a missing space each make a name unknown. Custom is in the list but
  // has no size, so callers keep the numbers they passed in.
  for (const char* name : {"a4", "Custom", "", "A4 ", "Folio,F4"}) {
    SCOPED_TRACE(name);
    int width = 11, height = 22;
    PaperSizeInPoints(name, width, height);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 22);
    double mmWidth = 1.5, mmHeight = 2.5;
    PaperSizeInMillimetres(name, mmWidth, mmHeight);
    EXPECT_EQ(mmWidth, 1.5);
    EXPECT_EQ(mmHeight, 2.5);
  }
}

}  // namespace
}  // namespace tkr
