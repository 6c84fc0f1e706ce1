// The format records and their resolve rules, without a window.
#include <gtest/gtest.h>

#include <functional>

#include "filelist/list_formats.h"

namespace tkr {
namespace {

// Drives ListFormats directly and checks what Resolve returns for a cell, given flags, colours and
// fonts stored for the cell, its row and its column. A stored colour counts only when its flag is
// on. The cell then outranks the row and the row outranks the column, unless a gate flag shuts a
// level out, and the palette fills whatever is left. Selected cells have a second set of records.
// Every colour here is different, so a wrong result shows which level supplied it.
constexpr uint32_t kCell = 0x0000AA, kRow = 0x00BB00, kCol = 0xCC0000, kTwin = 0x123456;

// The four colours differ from each other and from the record colours, so a fallback can't pass
// for a record. The list font has weight 400, so a 700 seen later must come from a flag.
ListPalette Palette() {
  ListPalette p;
  p.text = 0x111111;
  p.back = 0xEEEEEE;
  p.highlightText = 0x222222;
  p.highlightBack = 0x333333;
  p.listFont = {"Sans", 9, 400, false, false, false};
  return p;
}

// `setup` fills a fresh ListFormats, and `text` and `back` are the colours then expected for row
// 0, column 1. `name` is printed when a comparison fails.
struct GateCase {
  const char* name;
  std::function<void(ListFormats&)> setup;
  bool selected;
  uint32_t text, back;
};

TEST(ListFormats, ResolveRulesOverTheGateCases) {
  using namespace listfmt;
  const ListPalette pal = Palette();
  const std::vector<GateCase> cases = {
      {"nothing set", [](ListFormats&) {}, false, pal.text, pal.back},
      {"colour without its flag", [](ListFormats& f) { f.SetCellBkColor(0, 1, kCell); f.SetCellTextColor(0, 1, kCell); },
       false, pal.text, pal.back},
      {"cell with its flags",
       [](ListFormats& f) { f.SetCellBkColor(0, 1, kCell); f.SetCellTextColor(0, 1, kCell); f.SetCellFlags(0, 1, kTextColor | kBackColor); },
       false, kCell, kCell},
      {"row only", [](ListFormats& f) { f.SetRowBkColor(0, kRow); f.SetRowFlags(0, kBackColor); }, false, pal.text, kRow},
      {"column only", [](ListFormats& f) { f.SetColumnBkColor(1, kCol); f.SetColumnFlags(1, kBackColor); }, false, pal.text, kCol},
      {"cell over row over column",
       [](ListFormats& f) {
         // All three levels have the back flag on, so 0x0000AA wins. No level flags a text colour,
         // so the text stays the palette's 0x111111.
         f.SetCellBkColor(0, 1, kCell); f.SetCellFlags(0, 1, kBackColor);
         f.SetRowBkColor(0, kRow); f.SetRowFlags(0, kBackColor);
         f.SetColumnBkColor(1, kCol); f.SetColumnFlags(1, kBackColor);
       }, false, pal.text, kCell},
      {"row over column",
       [](ListFormats& f) {
         f.SetRowBkColor(0, kRow); f.SetRowFlags(0, kBackColor);
         f.SetColumnBkColor(1, kCol); f.SetColumnFlags(1, kBackColor);
       }, false, pal.text, kRow},
      {"cell 0x80 ignores the row",
       [](ListFormats& f) {
         // The cell has a gate but no colour of its own: the row's 0x00BB00 is skipped and the
         // column's 0xCC0000 comes next.
         f.SetCellFlags(0, 1, kNoRowFormat);
         f.SetRowBkColor(0, kRow); f.SetRowFlags(0, kBackColor);
         f.SetColumnBkColor(1, kCol); f.SetColumnFlags(1, kBackColor);
       }, false, pal.text, kCol},
      {"cell 0x40 ignores the column",
       [](ListFormats& f) { f.SetCellFlags(0, 1, kNoColumnFormat); f.SetColumnBkColor(1, kCol); f.SetColumnFlags(1, kBackColor | kTextColor); },
       false, pal.text, pal.back},
      {"row 0x40 closes the column for every cell",
       [](ListFormats& f) {
         f.SetRowFlags(0, kNoColumnFormat);
         f.SetColumnTextColor(1, kCol); f.SetColumnBkColor(1, kCol); f.SetColumnFlags(1, kBackColor | kTextColor);
       }, false, pal.text, pal.back},
      {"row 0x40 does not reopen a row the cell closed",
       [](ListFormats& f) {
         // A closed row loses its gate along with its colour, so its kNoColumnFormat has no effect
         // and the column still shows.
         f.SetCellFlags(0, 1, kNoRowFormat);
         f.SetRowBkColor(0, kRow); f.SetRowFlags(0, kNoColumnFormat | kBackColor);
         f.SetColumnBkColor(1, kCol); f.SetColumnFlags(1, kBackColor);
       }, false, pal.text, kCol},
      {"column 0x80 closes the row",
       [](ListFormats& f) {
         f.SetRowBkColor(0, kRow); f.SetRowFlags(0, kBackColor);
         // The gate also works upwards: the column shuts out the row, which would otherwise
         // outrank it.
         f.SetColumnBkColor(1, kCol); f.SetColumnFlags(1, kBackColor | kNoRowFormat);
       }, false, pal.text, kCol},
      {"flags 0xF0 make the cell's colours final",
       [](ListFormats& f) {
         // Text colour 0 is real black, not "unset": it must hold although the row offers 0x00BB00
         // with its flag on.
         f.SetCellBkColor(0, 1, kCell); f.SetCellTextColor(0, 1, 0); f.SetCellFlags(0, 1, 0xF0);
         f.SetRowBkColor(0, kRow); f.SetRowTextColor(0, kRow); f.SetRowFlags(0, kBackColor | kTextColor);
       }, false, 0, kCell},
      {"0xF0 without colours set: black on black is still final",
       [](ListFormats& f) { f.SetCellFlags(0, 1, 0xF0); f.SetRowBkColor(0, kRow); f.SetRowFlags(0, kBackColor); },
       false, 0, 0},
      {"selected row without twins: highlight colours",
       [](ListFormats& f) { f.SetCellBkColor(0, 1, kCell); f.SetCellFlags(0, 1, kBackColor); }, true,
       pal.highlightText, pal.highlightBack},
      {"selected row with its cell twin",
       [](ListFormats& f) {
         f.SetCellBkColor(0, 1, kCell); f.SetCellFlags(0, 1, kBackColor);
         // The twin flags only a back colour, so the text falls to the highlight colour and not to
         // the normal record.
         f.SetCellBkColor(0, 1, kTwin, FormatState::kSelected); f.SetCellFlags(0, 1, kBackColor, FormatState::kSelected);
       }, true, pal.highlightText, kTwin},
      {"selected row with a row twin only",
       [](ListFormats& f) { f.SetRowTextColor(0, kTwin, FormatState::kSelected); f.SetRowFlags(0, kTextColor, FormatState::kSelected); },
       true, kTwin, pal.highlightBack},
      {"the selected twin does not show in the normal state",
       [](ListFormats& f) { f.SetCellBkColor(0, 1, kTwin, FormatState::kSelected); f.SetCellFlags(0, 1, kBackColor, FormatState::kSelected); },
       false, pal.text, pal.back},
  };
  for (const GateCase& c : cases) {
    ListFormats f;
    // The cell must exist before `setup` runs, because setters outside the grid change nothing and
    // the cases ignore their results.
    f.InsertColumns(0, 3);
    f.InsertRows(0, 2);
    c.setup(f);
    ResolvedCell r = f.Resolve(0, 1, c.selected, pal);
    EXPECT_EQ(r.textColor, c.text) << c.name;
    EXPECT_EQ(r.backColor, c.back) << c.name;
  }
}

// The steps build on one ListFormats, so each expectation depends on the flags and fonts set
// before it.
TEST(ListFormats, FontsMergeCellOverRowOverColumnAndFallBackWhenSelected) {
  using namespace listfmt;
  const ListPalette pal = Palette();
  ListFormats f;
  f.InsertColumns(0, 2);
  f.InsertRows(0, 1);
  EXPECT_FALSE(f.Resolve(0, 1, false, pal).font.has_value());  // no level has a font

  // Only a flag is set, no font, so the palette's list font is the base and its weight goes from
  // 400 to 700.
  f.SetCellFlags(0, 1, kBold);
  auto one = f.Resolve(0, 1, false, pal).font;
  ASSERT_TRUE(one);
  EXPECT_EQ(one->weight, 700);
  EXPECT_FALSE(one->italic);

  f.SetColumnFlags(1, kItalic);
  ListFont face = pal.listFont;
  face.face = "Serif";
  // This font has weight 400 and no italic, yet the merged result keeps the cell's bold and the
  // column's italic: the row supplies the face, the flags add to it.
  f.SetRowFont(0, face);
  auto merged = f.Resolve(0, 1, false, pal).font;
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->weight, 700);
  EXPECT_TRUE(merged->italic);
  EXPECT_EQ(merged->face, "Serif");

  // Selected without twin fonts: the normal records' fonts.
  EXPECT_EQ(f.Resolve(0, 1, true, pal).font, merged);

  // The cell closes the row: its face no longer counts.
  f.SetCellFlags(0, 1, kBold | kNoRowFormat);
  auto gated = f.Resolve(0, 1, false, pal).font;
  ASSERT_TRUE(gated);
  // With the row closed the face returns to the palette's "Sans", while italic still arrives from
  // the column, which stays open.
  EXPECT_EQ(gated->face, "Sans");
  EXPECT_TRUE(gated->italic);
}

TEST(ListFormats, RecordsFollowRowsAndColumnsAndSettersOutsideDoNothing) {
  const ListPalette pal = Palette();
  ListFormats f;
  f.InsertColumns(0, 2);
  f.InsertRows(0, 2);
  EXPECT_FALSE(f.UserData(0).has_value());
  f.SetCellBkColor(1, 1, kCell);
  f.SetCellFlags(1, 1, listfmt::kBackColor);
  // The coloured cell goes from (1, 1) to (2, 1).
  f.InsertRows(0, 1);  // the coloured row moves down with its records
  EXPECT_EQ(f.Resolve(2, 1, false, pal).backColor, kCell);
  f.InsertColumns(0, 1);  // a new column 0 shifts the cell records right
  EXPECT_EQ(f.Resolve(2, 2, false, pal).backColor, kCell);
  // The old place must be plain again, which shows that the records moved and were not copied.
  EXPECT_EQ(f.Resolve(2, 1, false, pal).backColor, pal.back);
  EXPECT_FALSE(f.SetCellFlags(9, 0, 1));
  EXPECT_FALSE(f.SetColumnFlags(9, 1));
  EXPECT_FALSE(f.SetRowFlags(-1, 1));
  // Two columns plus the inserted one make three, so this removes them all and the row count drops
  // from 3 to 0.
  f.RemoveColumns(0, 3);  // deleting the last column deletes every item
  EXPECT_EQ(f.RowCount(), 0);
}

}  // namespace
}  // namespace tkr
