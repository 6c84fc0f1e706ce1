// Rows of the main list: the Selected rule, directive names, option columns,
// colours by state, the double-click toggle and the icons.
#include <gtest/gtest.h>

#include "filelist/color_list_ctrl.h"
#include "filelist/directive_names.h"
#include "filelist/file_icons.h"
#include "filelist/file_rows.h"
#include "filelist/row_colors.h"

namespace tkr {
namespace {

// Checks the text rules that decide what a row of the main list means and how it looks. Names and
// statuses are classified by fixed words and suffixes, the option columns are parsed into structs
// with a loaded setup as fallback, and the results drive colours, the Yes/No toggle and icons.
// NewList gives a list its columns and a number of rows marked "No"; the columns must be set
// before rows and texts go in. Formats are kept by the list beside its texts, which matters when
// rows are exchanged or removed.
ColorListCtrl& NewList(ColorListCtrl& list, int rows) {
  list.setColumnCount(col::kColumnCount);
  for (int r = 0; r < rows; ++r) list.InsertItem(r, "No");
  return list;
}

TEST(FileRows, OnlyTheExactTextYesPrintsAndReadyHasTwoSpellings) {
  EXPECT_TRUE(IsSelectedText("Yes"));
  for (const char* no : {"yes", "Yes ", "YES", " Yes", "No", ""}) EXPECT_FALSE(IsSelectedText(no)) << no;
  EXPECT_TRUE(IsReadyStatus("Ready"));
  EXPECT_TRUE(IsReadyStatus("Ready."));
  EXPECT_FALSE(IsReadyStatus("Ready. "));
  EXPECT_TRUE(IsErrorStatus("Error - paper jam"));
  // Padding fills the digits to five and leaves the sign outside them, so -1 becomes "-00001", six
  // characters long.
  EXPECT_EQ(FormatPages(12, true), "00012");
  EXPECT_EQ(FormatPages(-1, true), "-00001");
  EXPECT_EQ(FormatPages(12, false), "12");
  EXPECT_EQ(kFileListColumns[1].heading, std::string("Filename"));
  EXPECT_EQ(kFileListColumns[8].width, 0);
}

TEST(FileRows, DirectiveNamesFollowTheSuffixRulesAndLetterCase) {
  struct Case {
    const char* name;
    bool directive, processing, alwaysSelected;
  };
  // The three answers are separate. Batch files, .prs and .pfs files are directives but are not
  // always selected, while wait.processing is always selected without being a directive.
  const Case cases[] = {
      {"HP LaserJet.printer", true, false, true},
      {"landscape.paperorientation", true, false, true},
      {"report.printer.pdf", true, false, true},  // ".printer" may stand anywhere
      {"a.tra.pdf", false, false, false},         // ".tra" must end the name
      {"tray2.tra", true, false, true},
      {"x.PRO", false, false, false},             // case counts
      {"x.pro", true, false, true},
      {"job.bat", true, false, false},            // names a real file
      {"job.bat.txt", false, false, false},
      {"run.vbs.txt", true, false, false},        // ".vbs" may stand anywhere
      {"laser.prs", true, false, false},
      {"pdf.pfs", true, false, false},
      {"out.ppp", true, false, true},
      {"onerrorstop.control", true, false, true},
      {"bw.papercolor", true, false, true},
      {"a4.papersize", true, false, true},
      {"2.papercopies", true, false, true},
      {"long.paperduplex", true, false, true},
      {"fit.paperscale", true, false, true},
      {"wait.processing", false, true, true},
      {"wait.PROCESSING", false, false, false},
      {"letter.pdf", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDirectiveItemName(c.name), c.directive) << c.name;
    EXPECT_EQ(IsProcessingItemName(c.name), c.processing) << c.name;
    EXPECT_EQ(IsAlwaysSelectedName(c.name), c.alwaysSelected) << c.name;
  }
}

TEST(FileRows, OptionColumnsReadRunsOfSeparatorsAndStopAtTheFirstMissingNumber) {
  // Each reset value differs from what the first text holds, so a field left unread would show up
  // at once.
  ZipOptions reset{0, 1, "/reset", 1, 0};
  ZipOptions a = ParseZipOptions("1|0|C:\\out |0|1", reset);
  EXPECT_EQ(a.dontExtract, 1);
  EXPECT_EQ(a.dontDelete, 0);
  // The blank before the separator does not become part of the folder.
  EXPECT_EQ(a.folder, "C:\\out");
  EXPECT_EQ(a.extractOnly, 0);
  EXPECT_EQ(a.noSubfolder, 1);

  // Two separators in a row count as one, so no field can be left empty in the middle. "C:\out"
  // therefore moves up into the second field, and the folder finds nothing left.
  ZipOptions b = ParseZipOptions("1||C:\\out", reset);
  EXPECT_EQ(b.dontExtract, 1);
  EXPECT_EQ(b.dontDelete, 0);  // "C:\out" read as a number
  EXPECT_EQ(b.folder, "");
  EXPECT_EQ(b.extractOnly, 1);  // reset values from the first missing number on
  EXPECT_EQ(b.noSubfolder, 0);

  ColorOptions resetC{0, "r1", "r2", "r3", "r4", 1};
  // Missing texts and missing numbers end differently: the two unread prs fields become empty
  // instead of "r3" and "r4", while the last number keeps the reset value 1.
  ColorOptions c = ParseColorOptions("1|BW Printer|Colour Printer", resetC);
  EXPECT_EQ(c.activate, 1);
  EXPECT_EQ(c.printerBw, "BW Printer");
  EXPECT_EQ(c.printerColor, "Colour Printer");
  EXPECT_EQ(c.prsBw, "");
  EXPECT_EQ(c.prsColor, "");
  EXPECT_EQ(c.colorPrintAll, 1);

  std::string huge(5000, '7');
  EXPECT_EQ(ParseZipOptions(huge, reset).dontExtract, std::atoi(huge.substr(0, 4095).c_str()));
}

TEST(FileRows, SeparatorOptionsColumnFillsItsThirteenFieldsInTheSetupKeysOrder) {
  // Values set here on purpose differ from the parsed ones below. Each check can then tell a field
  // that was read from one that fell back to the loaded setup.
  SeparatorOptions reset;
  reset.separatorFileName = "/r/before.pdf";
  reset.templateFileName = "/r/template.txt";
  reset.generateOnTheFly = 1;
  reset.separatorPrsAfter = "/r/after.prs";
  reset.printOnDirChangeOnly = 1;
  reset.actionAfterFileActionFirst = 1;

  // Thirteen fields, with flags standing between the texts. The blanks after "/s/b.prs" are
  // dropped, and the line break ends the last field, so "ignored" has no effect.
  SeparatorOptions all = ParseSeparatorOptions(
      "/s/b.pdf|/s/b.prs  |/s/t.txt|0|1|/s/a.prs|/s/a.pdf|/s/ta.txt|0|1|1|1|0\nignored", reset);
  SeparatorOptions want;
  want.separatorFileName = "/s/b.pdf";
  want.separatorPrs = "/s/b.prs";
  want.templateFileName = "/s/t.txt";
  want.generateOnTheFly = 0;
  want.generateOnTheFlyAfter = 1;
  want.separatorPrsAfter = "/s/a.prs";
  want.separatorFileNameAfter = "/s/a.pdf";
  want.templateFileNameAfter = "/s/ta.txt";
  want.printOnDirChangeOnly = 0;
  want.printOnDirChangeOnlyAfter = 1;
  want.separatorRequestedOnly = 1;
  want.useNextFilePathInfo = 1;
  want.actionAfterFileActionFirst = 0;
  EXPECT_EQ(all, want);

  // As a monitored folder's profile writes it: a blank before the template.
  SeparatorOptions written =
      ParseSeparatorOptions("/s/b.pdf |/s/b.prs | /s/t.txt |1 |0 | | | |0 |0 |0 | 0| 0", reset);
  // Blanks around the text are dropped on both sides, and "1 " still reads as the number 1.
  EXPECT_EQ(written.templateFileName, "/s/t.txt");
  EXPECT_EQ(written.generateOnTheFly, 1);

  // Two texts then the end: the template becomes empty and every field from
  // the first missing number on keeps the loaded setup's value.
  SeparatorOptions few = ParseSeparatorOptions("/s/b.pdf||/s/b.prs", reset);
  // Starting from reset states the rule: only the three leading texts change. The doubled
  // separator counts once, so "/s/b.prs" becomes the second field. The first number is then
  // missing, and from there on even texts such as "/r/after.prs" survive.
  SeparatorOptions wantFew = reset;
  wantFew.separatorFileName = "/s/b.pdf";
  wantFew.separatorPrs = "/s/b.prs";
  wantFew.templateFileName = "";
  EXPECT_EQ(few, wantFew);

  // A word where a number stands reads as 0 and does not end the reading.
  SeparatorOptions word = ParseSeparatorOptions("a|b|c|yes|2", reset);
  EXPECT_EQ(word.generateOnTheFly, 0);
  EXPECT_EQ(word.generateOnTheFlyAfter, 2);
  // The numbers before this text were present, so it is simply read as empty and loses
  // "/r/after.prs". The next field is a missing number and takes its reset value 1.
  EXPECT_EQ(word.separatorPrsAfter, "");
  EXPECT_EQ(word.printOnDirChangeOnly, 1);
}

TEST(FileRows, RowsAreColouredByStateWithTheProfileColourLast) {
  struct Case {
    const char* file;
    const char* status;
    const char* profile;
    uint32_t colour;
  };
  // "No File." marks only local names as missing: web addresses, "DL;" entries and separator rows
  // stay plain. A missing job.bat shows as missing before it shows as a directive. A known profile
  // colour overrides even that, while an unknown profile leaves the colour to the state.
  const Case cases[] = {
      {"/in/a.pdf", "No File.", "", rowcolor::kMissing},
      {"http://h/a.pdf", "No File.", "", rowcolor::kPlain},
      {"DL;sftp://h/a.pdf", "Empty File", "", rowcolor::kPlain},
      {"-------Separator-------", "No File.", "", rowcolor::kPlain},
      {"-------Separator-------", "Separator", "", rowcolor::kSeparator},
      {"/in/a.pdf", "Error - out of paper", "", rowcolor::kError},
      {"laser.printer", "Ready.", "", rowcolor::kDirective},
      {"/in/job.bat", "No File.", "", rowcolor::kMissing},
      {"/in/job.bat", "Ready.", "", rowcolor::kDirective},
      {"wait.processing", "Ready.", "", rowcolor::kProcessing},
      {"/in/p.pdf", "Portfolio", "", rowcolor::kPortfolio},
      {"/in/a.pdf", "Ready.", "", rowcolor::kPlain},
      {"/in/a.pdf", "No File.", "Invoices", 0x00ABCDEF},
      {"/in/a.pdf", "Ready.", "Unknown profile", rowcolor::kPlain},
  };
  int stops = 0;
  RowColorHooks hooks;
  hooks.profileColor = [](const std::string& t) -> std::optional<uint32_t> {
    if (t == "Invoices") return 0x00ABCDEF;
    return std::nullopt;
  };
  hooks.stopOnError = [] { return false; };
  hooks.stop = [&] { ++stops; };
  for (const Case& c : cases) {
    // A new list for each case, so no format record of the case before can supply the expected
    // colour.
    ColorListCtrl list;
    NewList(list, 1);
    list.SetItemText(0, col::kProfiling, c.profile);
    ColorRowByState(list, 0, c.file, c.status, hooks);
    // Three columns spread over the row show that the colour is set for the row and not for one
    // cell.
    for (int column : {0, 5, 22}) {
      ResolvedCell r = list.Formats().Resolve(0, column, false, list.Palette());
      EXPECT_EQ(r.backColor, c.colour) << c.file << " / " << c.status << " col " << column;
      EXPECT_EQ(r.textColor, 0u);
    }
  }
  EXPECT_EQ(stops, 0);  // a failed row with stop-on-error off stops nothing
  ColorListCtrl list;
  NewList(list, 1);
  // ColorRowByState also carries the stop: with this hook answering true, colouring one failed row
  // calls stop once.
  hooks.stopOnError = [] { return true; };
  ColorRowByState(list, 0, "/in/a.pdf", "Error - x", hooks);
  EXPECT_EQ(stops, 1);
}

TEST(FileRows, DoubleClickTogglesTheFirstSelectedRow) {
  ColorListCtrl list;
  NewList(list, 2);
  list.SetItemText(0, col::kSelected, "Yes");
  list.SetItemText(0, col::kStatus, "Ready.");
  EXPECT_FALSE(ToggleSelectedRow(list));  // nothing selected: nothing changes
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "Yes");
  list.selectRow(0);
  // The status moves with the mark: turning the row to "No" empties it, and turning it back to
  // "Yes" makes the row "Ready." again.
  EXPECT_TRUE(ToggleSelectedRow(list));
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "No");
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "");
  EXPECT_TRUE(ToggleSelectedRow(list));
  EXPECT_EQ(list.GetItemText(0, col::kSelected), "Yes");
  EXPECT_EQ(list.GetItemText(0, col::kStatus), "Ready.");
  EXPECT_EQ(BareFileName("/a/b/wait.processing"), "wait.processing");
  EXPECT_EQ(BareFileName("C:\\a\\x.processing"), "x.processing");
}

TEST(ColorListCtrlView, ExchangedRowsKeepTextsAndSelectionWhileFormatsStay) {
  ColorListCtrl list;
  NewList(list, 3);
  list.SetItemText(0, col::kFilename, "a");
  list.SetItemText(2, col::kFilename, "c");
  // The colour alone is not enough: the flag set next marks the background as one to be used for
  // this cell.
  list.SetItemBkColor(0, 1, 0x010203, false);
  list.SetItemFlags(0, 1, listfmt::kBackColor, false);
  list.selectRow(0);
  list.ExchangeRows(0, 2);
  EXPECT_EQ(list.GetItemText(0, col::kFilename), "c");
  EXPECT_EQ(list.GetItemText(2, col::kFilename), "a");
  EXPECT_FALSE(list.IsRowSelected(0));
  EXPECT_TRUE(list.IsRowSelected(2));
  // Formats belong to the position. Row 0 now holds "c" but still shows the colour given when it
  // held "a".
  EXPECT_EQ(list.Formats().Resolve(0, 1, false, list.Palette()).backColor, 0x010203u);
  // Whatever removes a row removes its records with it.
  list.removeRow(0);
  EXPECT_EQ(list.Formats().RowCount(), 2);
  // The row that moved up into position 0 has no record of its own there, so the palette's
  // background applies.
  EXPECT_EQ(list.Formats().Resolve(0, 1, false, list.Palette()).backColor, list.Palette().back);
  list.DeleteAllItems();
  EXPECT_EQ(list.Formats().RowCount(), 0);
  // After the deletion there is no row 0, and the write is refused instead of creating one.
  EXPECT_FALSE(list.SetItemText(0, 0, "x"));
}

TEST(FileIcons, OneIconPerKindOfFileByNameAlone) {
  FileIconList icons;
  int pdf = icons.GetFileIcon("/nowhere/a.pdf");
  // The folder does not exist and the extension differs in case, yet the icon is the same, because
  // the name alone decides.
  EXPECT_EQ(icons.GetFileIcon("/else/b.PDF"), pdf);
  int count = icons.IconCount();
  int xyz = icons.GetFileIcon("/x/first.xyz");
  EXPECT_EQ(icons.GetFileIcon("/x/second.xyz"), xyz);
  // An unknown extension may add one icon or share an existing one, but a second file of that kind
  // adds nothing.
  EXPECT_LE(icons.IconCount(), count + 1);
  EXPECT_EQ(icons.GetFileIcon("http://host/c.pdf"), pdf);
  EXPECT_EQ(icons.GetFileIcon("DL;ftp://host/d.pdf"), pdf);
  EXPECT_NE(icons.GetFileIcon("/x/page.html"), pdf);
}

}  // namespace
}  // namespace tkr
