// conversion.ini and the rules of the conversion options dialog that work on
// the record alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "printers/conversion/conversion_settings.h"
#include "tests/settings/settings_file_test.h"
#include "tests/support/other_user.h"

namespace tkr {
namespace {

using test::ReadFile;
using test::WriteFile;

std::string Golden(const std::string& name) { return ReadFile(test::SourceDir() + "/tests/printers/data/" + name); }

class ConversionFile : public test::SettingsFileTest {
 protected:
  std::string File() { return InSettings("conversion.ini"); }
};

ConversionOptions GoldenRecord() {
  ConversionOptions o;
  o.HTM = 0;
  o.JPEG = o.TIFF = o.TXT = o.WORD = o.EXCEL = 1;
  o.PDFDIR = "/home/u/pdf copies";
  o.HTMLWIDTH = 215.9;
  o.HTMLHEIGHT = 279.4;
  o.HTMLMARGINS = 12.5;
  o.IMAGEWIDTH = 595;
  o.IMAGEHEIGHT = 842;
  o.IMAGEFITTOPAGE = o.IMAGEAUTOROTATE = 1;
  o.TIFFWIDTH = 1224;
  o.TIFFHEIGHT = 792;
  o.TIFFSTRETCHTOPAGE = 1;
  o.TXTWIDTH = 612;
  o.TXTHEIGHT = 792;
  o.DOCWIDTH = 595;
  o.DOCHEIGHT = 842;
  o.MHT = 0;
  o.DWGWIDTH = 3370;
  o.DWGHEIGHT = 2384;
  return o;
}

TEST_F(ConversionFile, WritesTheGoldenFileAndReadsItBack) {
  const ConversionOptions written = GoldenRecord();
  ASSERT_EQ(SaveConversionSettings(written, File()), 0);
  EXPECT_EQ(ReadFile(File()), Golden("conversion.ini"));
  struct stat st {};
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ConversionOptions read;
  read.ConvertDwg = 0;
  ASSERT_EQ(LoadConversionSettings(read, File()), 0);
  EXPECT_EQ(ConversionSettingsText(read), Golden("conversion.ini"));
  EXPECT_EQ(read.HTMLWIDTH, 215.9);  // the decimal text reads back to the same double
  EXPECT_EQ(read.ConvertDwg, 1);     // never stored, on after every load
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ConversionFile, DefaultsAndMissingOrEmptyFiles) {
  ConversionOptions o = GoldenRecord();
  o.ConvertDwg = 0;
  EXPECT_EQ(LoadConversionSettings(o, File()), -2);
  EXPECT_EQ(o.HTM, 1);
  EXPECT_EQ(o.MHT, 1);
  EXPECT_EQ(o.ConvertDwg, 1);
  EXPECT_EQ(o.JPEG + o.TXT + o.WORD + o.EXCEL + o.TIFF, 0);
  EXPECT_EQ(o.HTMLZOOM, 100);
  EXPECT_EQ(o.PDFDIR, "");
  EXPECT_EQ(o.IMAGEWIDTH + o.DOCHEIGHT + o.DWGWIDTH + o.TXTWIDTH + o.TIFFHEIGHT, 0);
  // Fit, Stretch and Auto rotate are not the reader's to reset.
  EXPECT_EQ(o.IMAGEFITTOPAGE, 1);
  EXPECT_EQ(o.TIFFSTRETCHTOPAGE, 1);

  WriteFile(File(), "");
  ConversionOptions empty = GoldenRecord();
  EXPECT_EQ(LoadConversionSettings(empty, File()), 0);
  EXPECT_EQ(empty.HTM, 1);
  EXPECT_EQ(empty.MHT, 1);
  EXPECT_EQ(empty.HTMLZOOM, 100);

  // A fresh record is written with every line.
  ConversionOptions fresh;
  SetConversionDefaults(fresh);
  EXPECT_EQ(ConversionSettingsText(fresh),
            "HTM;1\r\nJPEG;0\r\nTIFF;0\r\nTXT;0\r\nWORD;0\r\nEXCEL;0\r\nPDFDIR;\r\nHTMLWIDTH;0\r\nHTMLHEIGHT;0\r\n"
            "HTMLMARGINS;0\r\nHTMLZOOM;100\r\nIMAGEWIDTH;0\r\nIMAGEHEIGHT;0\r\nIMAGESTRETCHTOPAGE;0\r\n"
            "IMAGEFITTOPAGE;0\r\nIMAGEAUTOROTATE;0\r\nTIFFWIDTH;0\r\nTIFFHEIGHT;0\r\nTIFFSTRETCHTOPAGE;0\r\n"
            "TIFFFITTOPAGE;0\r\nTIFFAUTOROTATE;0\r\nTXTWIDTH;0\r\nTXTHEIGHT;0\r\nDOCWIDTH;0\r\nDOCHEIGHT;0\r\nMHT;1\r\n"
            "DWGWIDTH;0\r\nDWGHEIGHT;0\r\n");
}

TEST_F(ConversionFile, JunkLongLinesAndOddValuesLoad) {
  const std::string longFolder(5000, 'f');
  WriteFile(File(),
            "garbage without separator\n"
            "\xff\xfe;;\x01\n"
            "htm;0\n"                 // keys are case-sensitive
            "JPEG;;1\r\n"             // empty pieces are skipped, as strtok does
            ";TXT;1\r\r\n"
            "WORD\n"                  // no value: 0
            "EXCEL;12abc\n"           // atoi
            "HTMLZOOM;  85.5mm\n"     // atof
            "HTMLWIDTH;-3e400\n"      // out of range
            "HTMLMARGINS;nonsense\n"
            "PDFDIR;" + longFolder + "\n"
            "TIFFWIDTH;99999999999999\n"
            "MHT;0\n");
  ConversionOptions o;
  o.WORD = 1;
  ASSERT_EQ(LoadConversionSettings(o, File()), 0);
  EXPECT_EQ(o.HTM, 1);
  EXPECT_EQ(o.JPEG, 1);
  EXPECT_EQ(o.TXT, 1);
  EXPECT_EQ(o.WORD, 0);
  EXPECT_EQ(o.EXCEL, 12);
  EXPECT_EQ(o.HTMLZOOM, 85.5);
  EXPECT_EQ(o.HTMLWIDTH, 0);
  EXPECT_EQ(o.HTMLMARGINS, 0);
  // A line is read 254 characters at a time; the rest is read as lines of
  // its own, and junk.
  EXPECT_EQ(o.PDFDIR, std::string(254 - 7, 'f'));
  EXPECT_EQ(o.TIFFWIDTH, 2147483647);
  EXPECT_EQ(o.MHT, 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ConversionFile, WritesOffWritesNothing) {
  g_NoConfigs = 1;
  EXPECT_EQ(SaveConversionSettings(GoldenRecord(), File()), 0);
  struct stat st {};
  EXPECT_NE(stat(File().c_str(), &st), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(ConversionFile, ReadOnlyFolderKeepsTheOldFileAndShowsTheMessage) {
  const std::string old = "HTM;0\r\nWORD;1\r\n";
  WriteFile(File(), old);
  chmod(File().c_str(), 0644);
  chmod(env().Settings().c_str(), 0555);
  chmod(env().Root().c_str(), 0755);
  for (int service : {0, 1}) {
    const int rc = test::RunAsOtherUser([&] {
      int shown = 0;
      ui::SetResponder([&](const ui::MessageRequest& r) {
        if (r.text == "Can't open conversion.ini file.") ++shown;
        return ui::Answer::Ok;
      });
      g_ServiceMode = static_cast<unsigned char>(service);
      ConversionOptions o;
      if (LoadConversionSettings(o, File()) != 0 || o.WORD != 1) return 10;
      o.TXT = 1;
      if (SaveConversionSettings(o, File()) != -2) return 11;
      return shown;
    });
    EXPECT_EQ(rc, service ? 0 : 1) << "service " << service;
    EXPECT_EQ(ReadFile(File()), old);
  }
}

TEST(ConversionNumbers, WrittenInShortestFormAndReadWhateverTheLocale) {
  EXPECT_EQ(ConversionNumberText(100), "100");
  EXPECT_EQ(ConversionNumberText(215.9), "215.9");
  EXPECT_EQ(ConversionNumberText(0), "0");
  EXPECT_EQ(ConversionNumberText(1234567), "1.23457e+06");
  EXPECT_EQ(ConversionNumberText(0.5), "0.5");
  EXPECT_EQ(ConversionNumber("297"), 297);
  EXPECT_EQ(ConversionNumber(" +12.5x"), 12.5);
  EXPECT_EQ(ConversionNumber("-4"), -4);
  EXPECT_EQ(ConversionNumber(""), 0);
  EXPECT_EQ(ConversionNumber("12,5"), 12);
}

TEST(ConversionDialogRules, SizeNamesFromStoredSizes) {
  struct Case {
    int height, width;
    const char* name;
  };
  for (const Case& c : {Case{842, 595, "A4"}, Case{595, 842, "A4"}, Case{612, 792, "US Letter"},
                        Case{792, 1224, "Tabloid"}, Case{1224, 792, "Ledger"}, Case{0, 0, "Custom"},
                        Case{843, 595, "Custom"}}) {
    SCOPED_TRACE(c.name);
    ConversionOptions o;
    o.IMAGEHEIGHT = o.TIFFHEIGHT = o.TXTHEIGHT = o.DOCHEIGHT = o.DWGHEIGHT = c.height;
    o.IMAGEWIDTH = o.TIFFWIDTH = o.TXTWIDTH = o.DOCWIDTH = o.DWGWIDTH = c.width;
    DeriveSizeNames(o);
    for (const std::string& name : {o.ImageSizeName, o.TiffSizeName, o.TxtSizeName, o.DocSizeName, o.DwgSizeName})
      EXPECT_EQ(name, c.name);
  }
  ConversionOptions web;
  web.HTMLHEIGHT = 210;
  web.HTMLWIDTH = 297;
  DeriveSizeNames(web);
  EXPECT_EQ(web.HtmlSizeName, "A4");
}

TEST(ConversionDialogRules, ChoosingASizeFillsTheRowInItsUnit) {
  ConversionOptions o;
  o.DOCHEIGHT = 1;
  o.DOCWIDTH = 2;
  EXPECT_TRUE(ChoosePageSize(o, ConversionRow::Word, "Custom"));
  EXPECT_EQ(o.DOCHEIGHT, 1);
  EXPECT_EQ(o.DOCWIDTH, 2);
  EXPECT_FALSE(ChoosePageSize(o, ConversionRow::Word, "A4"));
  EXPECT_EQ(o.DOCHEIGHT, 842);
  EXPECT_EQ(o.DOCWIDTH, 595);
  EXPECT_EQ(o.DocSizeName, "A4");
  EXPECT_EQ(o.IMAGEHEIGHT, 0);  // other rows untouched

  EXPECT_FALSE(ChoosePageSize(o, ConversionRow::Web, "A4"));
  EXPECT_EQ(o.HTMLHEIGHT, 297);
  EXPECT_EQ(o.HTMLWIDTH, 210);
  // Written as 297 and 210, read back to the same doubles, shown as A4 again.
  const std::string text = ConversionSettingsText(o);
  EXPECT_NE(text.find("HTMLWIDTH;210\r\nHTMLHEIGHT;297\r\n"), std::string::npos);

  EXPECT_FALSE(ChoosePageSize(o, ConversionRow::Drawing, "Ledger"));
  EXPECT_EQ(o.DWGHEIGHT, 1224);
  EXPECT_EQ(o.DWGWIDTH, 792);
  EXPECT_FALSE(ChoosePageSize(o, ConversionRow::Image, "Statement, Half Letter"));
  DeriveSizeNames(o);
  EXPECT_EQ(o.ImageSizeName, "Statement, Half Letter");
  EXPECT_EQ(o.DwgSizeName, "Ledger");
  EXPECT_EQ(o.HtmlSizeName, "A4");
}

TEST(ConversionDialogRules, FitAndStretchClearTheirPartnerOnEveryClick) {
  ConversionOptions o;
  o.IMAGESTRETCHTOPAGE = 1;
  o.IMAGEFITTOPAGE = 1;  // the click turned Fit on
  ClearFitPartner(o, FitBox::ImageFit);
  EXPECT_EQ(o.IMAGESTRETCHTOPAGE, 0);
  EXPECT_EQ(o.IMAGEFITTOPAGE, 1);
  o.IMAGEFITTOPAGE = 0;  // a second click turned it off
  ClearFitPartner(o, FitBox::ImageFit);
  EXPECT_EQ(o.IMAGESTRETCHTOPAGE + o.IMAGEFITTOPAGE, 0);
  o.TIFFFITTOPAGE = o.TIFFSTRETCHTOPAGE = 1;
  ClearFitPartner(o, FitBox::TiffStretch);
  EXPECT_EQ(o.TIFFFITTOPAGE, 0);
  EXPECT_EQ(o.TIFFSTRETCHTOPAGE, 1);
  EXPECT_EQ(o.IMAGEFITTOPAGE, 0);
}

}  // namespace
}  // namespace tkr
