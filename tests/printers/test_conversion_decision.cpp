// The conversion decision: which list documents become PDF before they print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printers/conversion/conversion_decision.h"

namespace tkr {
namespace {

ConversionOptions AllOn() {
  ConversionOptions o;
  o.HTM = o.JPEG = o.TXT = o.WORD = o.EXCEL = o.TIFF = o.MHT = o.ConvertDwg = 1;
  return o;
}

bool Ask(const ConversionOptions& o, const std::string& name, int kind) {
  return CheckToConvert(o, ConversionFileType(name), name, kind);
}

TEST(ConversionDecision, EachKindMatchesItsOwnTypesOnlyWhenSwitchedOn) {
  struct Case {
    const char* name;
    int kind;          // the kind that converts it; -2: none
    int ConversionOptions::*flag;
  };
  const std::vector<Case> cases = {
      {"/in/a.htm", kConvertWeb, &ConversionOptions::HTM},
      {"/in/a.HTML", kConvertWeb, &ConversionOptions::HTM},
      {"/in/a.xhtml", kConvertWeb, &ConversionOptions::HTM},  // four letters, no dot needed
      {"/in/a.jpg", kConvertImage, &ConversionOptions::JPEG},
      {"/in/a.JPEG", kConvertImage, &ConversionOptions::JPEG},
      {"/in/a.bmp", kConvertImage, &ConversionOptions::JPEG},
      {"/in/a.png", kConvertImage, &ConversionOptions::JPEG},
      {"/in/a.gif", kConvertImage, &ConversionOptions::JPEG},
      {"/in/a.wmf", kConvertImage, &ConversionOptions::JPEG},
      {"/in/a.emf", kConvertImage, &ConversionOptions::JPEG},
      {"/in/a.txt", kConvertText, &ConversionOptions::TXT},
      {"/in/a.lst", kConvertText, &ConversionOptions::TXT},
      {"/in/a.text", kConvertText, &ConversionOptions::TXT},
      {"/in/a.doc", kConvertWord, &ConversionOptions::WORD},
      {"/in/a.docx", kConvertWord, &ConversionOptions::WORD},
      {"/in/a.docm", kConvertWord, &ConversionOptions::WORD},
      {"/in/a.rtf", kConvertWord, &ConversionOptions::WORD},
      {"/in/a.xml", kConvertWord, &ConversionOptions::WORD},
      {"/in/a.csv", kConvertExcel, &ConversionOptions::EXCEL},
      {"/in/a.xls", kConvertExcel, &ConversionOptions::EXCEL},
      {"/in/a.xlsx", kConvertExcel, &ConversionOptions::EXCEL},
      {"/in/a.xlsm", kConvertExcel, &ConversionOptions::EXCEL},
      {"/in/a.tif", kConvertTiff, &ConversionOptions::TIFF},
      {"/in/a.tiff", kConvertTiff, &ConversionOptions::TIFF},
      {"/in/a.mht", kConvertMht, &ConversionOptions::MHT},
      {"/in/a.dwg", kConvertDrawing, &ConversionOptions::ConvertDwg},
      {"/in/a.dxf", kConvertDrawing, &ConversionOptions::ConvertDwg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOptions on = AllOn();
    EXPECT_TRUE(Ask(on, c.name, kConvertAny));
    for (int kind = kConvertWeb; kind <= kConvertDrawing; ++kind) EXPECT_EQ(Ask(on, c.name, kind), kind == c.kind);
    on.*c.flag = 0;
    EXPECT_FALSE(Ask(on, c.name, kConvertAny));
    EXPECT_FALSE(Ask(on, c.name, c.kind));
  }
  for (const char* name : {"/in/a.pdf", "/in/a.ps", "/in/a.mhtml", "/in/a.zip", "/in/a.xl", "/in/noext"}) {
    SCOPED_TRACE(name);
    for (int kind = kConvertAny; kind <= kConvertDrawing; ++kind) EXPECT_FALSE(Ask(AllOn(), name, kind));
  }
}

TEST(ConversionDecision, KindsOutsideTheRangeAndUpperCaseTypesMatchNothing) {
  EXPECT_FALSE(Ask(AllOn(), "/in/a.doc", 8));
  EXPECT_FALSE(Ask(AllOn(), "/in/a.doc", -2));
  EXPECT_FALSE(CheckToConvert(AllOn(), ".DOC", "/in/a.DOC", kConvertAny));
  // A name shorter than four characters is compared whole.
  EXPECT_EQ(ConversionFileType("XML"), "xml");
  EXPECT_FALSE(Ask(AllOn(), "xml", kConvertAny));
  EXPECT_TRUE(CheckToConvert(AllOn(), ".xml", ".xml", kConvertAny));
}

TEST(ConversionDecision, WebAddresses) {
  struct Case {
    const char* address;
    bool page;
  };
  const std::vector<Case> cases = {
      {"http://example.com", true},
      {"https://example.com/", true},
      {"http://host", true},
      {"http://host/a/index.php?x=1&y=2", true},
      {"http://host/a/page.aspx", true},
      {"http://host/a/report.asp", true},
      {"HTTPS://HOST/A/PAGE.HTM", true},
      {"http://host/a.mhtml", true},
      {"http://host/dir/?q=1", true},
      {"http://host/a/b.pdf?download=1", false},
      {"http://host/a/b.rtf?x", false},
      {"http://host/a/b.doc", false},
      {"http://host/a/b.pdfx", false},
      {"http://host/a/b.7z", false},
      {"http://host/a/b.mht", false},
      {"http://host/a/b.dxf", false},
      {"http://host/a/b.mht?x=1", true},   // not tested before the "?"
      {"http://host/a/b.cgi?x=1", true},
      {"http://host/a/b.txt?", false},
  };
  ConversionOptions o = AllOn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(Ask(o, c.address, kConvertAny), c.page);
    EXPECT_EQ(Ask(o, c.address, kConvertWeb), c.page);
  }
  // A web address refused by the web rule is not tried by the other kinds...
  EXPECT_FALSE(Ask(o, "http://host/a/b.doc", kConvertAny));
  // ...unless web pages are off; its own kind converts it in both cases.
  EXPECT_TRUE(Ask(o, "http://host/a/b.doc", kConvertWord));
  o.HTM = 0;
  EXPECT_TRUE(Ask(o, "http://host/a/b.doc", kConvertAny));
  EXPECT_TRUE(Ask(o, "http://host/a/b.doc", kConvertWord));
  EXPECT_FALSE(Ask(o, "http://host/a.mhtml", kConvertAny));
  EXPECT_FALSE(Ask(o, "https://example.com", kConvertAny));
}

TEST(ConversionDecision, TraceLineMasksAddressPasswords) {
  std::vector<std::string> lines;
  auto trace = [&](const std::string& line) { lines.push_back(line); };
  CheckToConvert(AllOn(), ".doc", "ftp://user:p@ss;w$(x)rd@host/r.doc", 3, trace);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "CheckToConvert():  szFileType: .doc, szFilename: ftp://user:********@host/r.doc, type: 3\r\n");
  CheckToConvert(AllOn(), ".doc", "/in/r.doc", -1, {});  // no trace: no call
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace tkr
