// The converter programs on documents made at test time: the PDF holds the
// document's text or picture at the size asked for; what cannot be converted
// fails and leaves no output file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "documents/conversion/pdf_conversion.h"
#include "filelist/filelist_services.h"
#include "platform/core/paths.h"
#include "tests/support/isolated_env.h"
#include "tests/support/run_program.h"

namespace tkr {
namespace {

namespace fs = std::filesystem;

// Most tests here make a source document, run one converter program on it and let the poppler
// tools describe the resulting PDF; the last one calls the conversion class directly through a
// small host. Sources go under "in" or "site" of the test's own folder, and the programs' results
// go under "out". Checks search the tools' printed text, so the expected strings copy its column
// spacing. Failure cases look at the exit code, the error text and what is left in the output
// folder.
std::string Bin(const std::string& program) { return test::BinaryDir() + "/bin/" + program; }

// The default text serves the picture kinds, whose callers check sizes and pixels instead of
// words. A failed ASSERT in here ends just this helper, not the calling test.
void MakeFixture(const std::string& kind, const std::string& path, const std::string& text = "HELLO") {
  test::ProgramRun r = test::RunProgram(
      {"/usr/bin/python3", test::SourceDir() + "/tests/converters/make_fixture.py", kind, path, text});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Holds what the three tools print, unparsed: page count and size, the words, and the table of
// embedded pictures.
struct Pdf {
  std::string info, text, images;
};

// Exit codes are not looked at. A PDF that a tool cannot read shows up as expected text that is
// missing from its output. The "-" makes pdftotext write to standard output.
Pdf Read(const std::string& file) {
  return {test::RunProgram({"pdfinfo", file}).out, test::RunProgram({"pdftotext", file, "-"}).out,
          test::RunProgram({"pdfimages", "-list", file}).out};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs a converter; its output goes into a folder of the test's own.
test::ProgramRun Convert(const std::vector<std::string>& argv) {
  test::ProgramOptions options;
  options.timeout = std::chrono::seconds(400);
  return test::RunProgram(argv, options);
}

class Converters : public test::IsolatedTest {
 protected:
  // Builds a path and creates nothing, unlike Out, which makes its folder on every call so that a
  // converter can write there and ExpectOnly can list it.
  std::string In(const std::string& name) { return env().Path("in/" + name); }
  std::string Out(const std::string& name) {
    fs::create_directories(env().Path("out"));
    return env().Path("out/" + name);
  }
  // Nothing but the asked-for file stays in the output folder.
  void ExpectOnly(const std::vector<std::string>& names) {
    // Needs an earlier call of Out, since listing a missing folder throws.
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(env().Path("out"))) found.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted by byte value. Callers must
    // pass theirs in that order: "-rgb16...", "alpha...", "grey16...", because '-' comes before
    // the letters.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
  }
};

TEST_F(Converters, PicturesThroughImg2pdf) {
  fs::create_directories(env().Path("in"));
  // size is the page asked for in points, width first. With -a1 a wide picture turns the page, so
  // 595x842 becomes 842 x 595, while a tall one leaves it upright; with -a0 the page stays as
  // asked. 0x0 asks for no page size, and the PDF takes the picture's own 600 x 300 points.
  struct Case {
    const char* fixture;
    const char* name;
    std::string program, size, rotate;
    std::string wantSize;
    int pages;
  } table[] = {
      {"landscape", "wide.png", "Pellucine", "595x842", "-a1-f1", "842 x 595 pts", 1},
      {"landscape", "wide2.png", "Pellucine", "595x842", "-a0", "595 x 842 pts", 1},
      {"landscape", "wide.jpg", "Pellucine", "595x842", "-a1-f0", "842 x 595 pts", 1},
      {"portrait", "tall.gif", "Pellucine", "595x842", "-a1", "595 x 842 pts", 1},
      {"portrait", "tall.bmp", "Pellucine", "595x842", "-a0-f1", "595 x 842 pts", 1},
      {"landscape", "own.png", "Pellucine", "0x0", "-a0", "600 x 300 pts", 1},
      {"tiff2", "two.tif", "Fennick", "595x842", "-a0", "595 x 842 pts", 2},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    MakeFixture(c.fixture, In(c.name));
    // For "595x842" the x is at index 3, which gives w = "595" and h = "842".
    const std::string w = c.size.substr(0, c.size.find('x')), h = c.size.substr(c.size.find('x') + 1);
    test::ProgramRun run =
        Convert({Bin(c.program), "-i" + In(c.name), "-o" + Out(std::string(c.name) + ".pdf"), "-w" + w, "-h" + h, c.rotate});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Pdf pdf = Read(Out(std::string(c.name) + ".pdf"));
    EXPECT_TRUE(Has(pdf.info, "Page size:       " + c.wantSize)) << pdf.info;
    EXPECT_TRUE(Has(pdf.info, "Pages:           " + std::to_string(c.pages))) << pdf.info;
    EXPECT_TRUE(Has(pdf.images, "image")) << pdf.images;
  }
}

// The colour of one pixel of the first page drawn at 72 dpi; empty when the
// page cannot be drawn.
std::vector<int> PixelAt(const std::string& pdf, int x, int y) {
  // At 72 dpi one pixel is one point, so x and y are points from the page's top left corner. The 1
  // by 1 crop makes the output a PPM header followed by a single pixel.
  test::ProgramRun r = test::RunProgram({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-x", std::to_string(x), "-y",
                                         std::to_string(y), "-W", "1", "-H", "1", pdf});
  // The size check keeps the n - 3 below from wrapping around.
  if (r.exitCode != 0 || r.out.size() < 3 || r.out.rfind("P6", 0) != 0) return {};
  const std::size_t n = r.out.size();
  // The pixel is the last three bytes, so the header need not be parsed. Without the cast, 255
  // would come out as -1 where char is signed.
  return {static_cast<unsigned char>(r.out[n - 3]), static_cast<unsigned char>(r.out[n - 2]),
          static_cast<unsigned char>(r.out[n - 1])};
}

// TIFF pictures that img2pdf refuses as they are (16 bits a sample, an alpha
// channel) are rewritten first: every page comes at its own resolution, grey
// stays grey, and what is transparent shows white paper.
TEST_F(Converters, DeepAndTransparentTiffsAreRewrittenFirst) {
  fs::create_directories(env().Path("in"));
  struct Pixel {
    int x, y;
    std::vector<int> rgb;
  };
  // The names are part of the test: one starts with a dash and holds a blank and characters a
  // shell would expand, another has its extension in capitals. For the alpha picture, the point at
  // x = 10 is transparent and must be white, and the one at x = 90 must be red.
  struct Case {
    const char* fixture;
    std::string name;
    std::string wantSize;
    int pages;
    std::string colour;
    std::vector<Pixel> pixels;
  } table[] = {
      {"tiff16grey", "grey16.tif", "144 x 72 pts", 1, "gray", {{70, 30, {128, 128, 128}}}},
      {"tiff16rgb", "-rgb16 $(x).tif", "96 x 48 pts", 2, "rgb", {{40, 20, {255, 0, 0}}}},
      {"tiffrgba", "alpha.TIFF", "100 x 100 pts", 1, "rgb", {{10, 50, {255, 255, 255}}, {90, 50, {255, 0, 0}}}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    MakeFixture(c.fixture, In(c.name));
    const std::string pdf = Out(c.name + ".pdf");
    test::ProgramRun run = Convert({Bin("Fennick"), "-i" + In(c.name), "-o" + pdf, "-w0", "-h0", "-a0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Pdf read = Read(pdf);
    EXPECT_TRUE(Has(read.info, "Page size:       " + c.wantSize)) << read.info;
    EXPECT_TRUE(Has(read.info, "Pages:           " + std::to_string(c.pages))) << read.info;
    int pictures = 0;
    // Counts the rows of the picture table with the wanted colour space. The two-page file must
    // give exactly two "rgb" rows, and a grey picture turned into RGB would give no "gray" row.
    for (std::size_t at = 0; (at = read.images.find(" " + c.colour + " ", at)) != std::string::npos; ++at) ++pictures;
    EXPECT_EQ(pictures, c.pages) << read.images;
    for (const Pixel& p : c.pixels) {
      const std::vector<int> got = PixelAt(pdf, p.x, p.y);
      // PixelAt returns an empty vector when the page cannot be drawn; stopping here keeps the
      // loop from indexing into it.
      ASSERT_EQ(got.size(), 3u);
      // Drawing may round a sample, so 126 to 130 pass for 128.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], p.rgb[i], 2) << "at " << p.x << "," << p.y;
    }
  }
  ExpectOnly({"-rgb16 $(x).tif.pdf", "alpha.TIFF.pdf", "grey16.tif.pdf"});
}

TEST_F(Converters, WhatCannotBeConvertedFailsWithoutOutput) {
  fs::create_directories(env().Path("in"));
  test::WriteFile(In("junk.tif"), "II*\0 this is no picture");
  test::WriteFile(In("junk.dwg"), "AC1027 this is no drawing");
  test::WriteFile(In("junk.png"), "not a picture");
  test::WriteFile(In("a.doc.pdf"), "%PDF-1.4");
  // An empty reason is found in any text, so the junk PNG row checks nothing but the exit code. In
  // the last row the picture is junk as well, yet the error must name the fit setting.
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string reason;
  } table[] = {
      {"junk TIFF", {Bin("Fennick"), "-i" + In("junk.tif"), "-o" + Out("junk.tif.pdf"), "-w0", "-h0", "-a0"},
       "Cannot read TIFF header"},
      {"junk DWG", {Bin("Cobbleward"), In("junk.dwg"), Out("junk.pdf"), "0", "0"}, "DWG drawings cannot be converted"},
      {"junk PNG", {Bin("Pellucine"), "-i" + In("junk.png"), "-o" + Out("junk2.pdf"), "-w0", "-h0", "-a0"}, ""},
      {"missing source", {Bin("Tallowmere"), In("none.xlsx"), Out("none.pdf")}, "cannot open"},
      {"unknown type", {Bin("Pellucine"), "-i" + In("a.doc.pdf"), "-o" + Out("a.pdf"), "-w0", "-h0", "-a0"},
       "cannot convert files of type"},
      {"bad fit setting", {Bin("Pellucine"), "-i" + In("junk.png"), "-o" + Out("b.pdf"), "-w0", "-h0", "-a1-f7"},
       "unknown fit setting"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    test::ProgramRun run = Convert(c.argv);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(Has(run.err, c.reason)) << run.err;
  }
  // Building the table called Out, so the folder exists, and it must still be empty after all the
  // failed runs.
  ExpectOnly({});
}

TEST_F(Converters, MetafileThroughLibreOfficeDraw) {
  MakeFixture("wmf", In("pic.wmf"), "HELLOWMF");
  test::ProgramRun run = Convert({Bin("Pellucine"), "-i" + In("pic.wmf"), "-o" + Out("pic.pdf"), "-w595", "-h842", "-a0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Pdf pdf = Read(Out("pic.pdf"));
  // Finding the word shows that the metafile's text arrives as text and not as part of a bitmap.
  EXPECT_TRUE(Has(pdf.text, "HELLOWMF")) << pdf.text;
  EXPECT_TRUE(Has(pdf.info, "595 x 842 pts")) << pdf.info;
  ExpectOnly({"pic.pdf"});
}

TEST_F(Converters, TextAndListFilesScaledIntoThePage) {
  // The two escaped bytes are an accented e in UTF-8; finding them again in the PDF shows that the
  // encoding was read correctly.
  test::WriteFile(In("notes.txt"), "HELLOTEXT caf\xC3\xA9\n");
  test::WriteFile(In("run.lst"), "HELLOLIST\n");
  // Both at once: each run has its own LibreOffice profile.
  std::map<std::string, std::future<test::ProgramRun>> runs;
  for (const char* name : {"notes.txt", "run.lst"}) {
    const std::string out = Out(std::string(name) + ".pdf");
    // The async policy is needed: a deferred task would start only at get(), one after the other.
    // name and out are captured by value because the loop's variables are gone before the task
    // ends. If an ASSERT below returns early, the futures' destructors wait for their tasks, so
    // the captured fixture outlives them.
    runs[name] = std::async(std::launch::async, [this, name, out] {
      return Convert({Bin("Brindlecast"), "-i" + In(name), "-o" + out, "-w842", "-h595"});
    });
  }
  for (const char* name : {"notes.txt", "run.lst"}) {
    SCOPED_TRACE(name);
    test::ProgramRun run = runs[name].get();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Pdf pdf = Read(Out(std::string(name) + ".pdf"));
    EXPECT_TRUE(Has(pdf.text, std::string(name) == "run.lst" ? "HELLOLIST" : "HELLOTEXT caf\xC3\xA9")) << pdf.text;
    EXPECT_TRUE(Has(pdf.info, "842 x 595 pts")) << pdf.info;
  }
}

TEST_F(Converters, WordDocument) {
  MakeFixture("docx", In("letter.docx"), "HELLODOCX");
  test::ProgramRun run = Convert({Bin("Brindlecast"), "-i" + In("letter.docx"), "-o" + Out("letter.pdf"), "-w0", "-h0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Has(Read(Out("letter.pdf")).text, "HELLODOCX"));
  ExpectOnly({"letter.pdf"});
}

TEST_F(Converters, CsvWorkbook) {
  test::WriteFile(In("sheet.csv"), "name,amount\nHELLOCSV,42\n");
  test::ProgramRun run = Convert({Bin("Tallowmere"), In("sheet.csv"), Out("sheet.pdf")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string text = Read(Out("sheet.pdf")).text;
  EXPECT_TRUE(Has(text, "HELLOCSV")) << text;
  EXPECT_TRUE(Has(text, "42")) << text;
}

TEST_F(Converters, DxfDrawingScaledIntoThePage) {
  MakeFixture("dxf", In("plan.dxf"), "HELLODXF");
  // This program takes plain arguments in a fixed order: source, PDF, width, height.
  test::ProgramRun run = Convert({Bin("Cobbleward"), In("plan.dxf"), Out("plan.pdf"), "842", "595"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Pdf pdf = Read(Out("plan.pdf"));
  EXPECT_TRUE(Has(pdf.text, "HELLODXF")) << pdf.text;
  EXPECT_TRUE(Has(pdf.info, "842 x 595 pts")) << pdf.info;
}

// The archive's picture is unpacked and shown; the page's name for it (an
// address) never becomes a file name.
TEST_F(Converters, MhtArchiveWithItsPicture) {
  MakeFixture("mht", In("saved.mht"), "HELLOMHT");
  test::ProgramRun run = Convert({Bin("Marlstave"), In("saved.mht"), Out("saved.pdf")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Pdf pdf = Read(Out("saved.pdf"));
  EXPECT_TRUE(Has(pdf.text, "HELLOMHT")) << pdf.text;
  // These are the width and height columns of the picture table, so the picture must be embedded
  // at 120 by 80 pixels.
  EXPECT_TRUE(Has(pdf.images, " 120    80 ")) << pdf.images;
  ExpectOnly({"saved.pdf"});
}

// Stands in for the file list. The selected column reads "Yes" and the others read empty; of what
// is written back, just the latest status text is kept, to explain a failed conversion in the
// assertion.
class HostForWeb final : public conversion::ConversionHost {
 public:
  std::string Cell(int, int column) override { return column == col::kSelected ? "Yes" : ""; }
  void SetCell(int, int column, const std::string& text) override {
    if (column == col::kStatus) status = text;
  }
  void SetStatusText(const std::string&) override {}
  bool TraceOn() override { return false; }
  void Trace(const std::string&) override {}
  void StopOnErrorCheck(int) override {}
  bool WqxLoaded() override { return false; }
  void SetLastTypeConverted(const std::string&) override {}
  void SetLastExcelExitCode(int) override {}
  void PumpMessages() override {}
  void LogProblem(const std::string&) override {}
  std::string status;
};

// A local page reads the picture of its own folder, at the asked page size.
TEST_F(Converters, WebPageWithLocalPicture) {
  fs::create_directories(env().Path("site"));
  MakeFixture("html", env().Path("site/page.html"), "HELLOHTML");
  HostForWeb host;
  conversion::ConversionSetup setup{test::BinaryDir() + "/bin/", paths::PrivateWorkFolder(), std::chrono::seconds(120)};
  ConversionOptions o;
  o.HTM = 1;
  // The page is given in millimetres: 210 / 25.4 * 72 = 595.3 points and 297 / 25.4 * 72 = 841.9,
  // the values expected below.
  o.HTMLWIDTH = 210, o.HTMLHEIGHT = 297;
  conversion::ConversionResult r = conversion::PdfConversion(host, setup).ConvertItemToPdf(env().Path("site/page.html"), 0, o);
  ASSERT_TRUE(r.converted) << host.status;
  Pdf pdf = Read(r.file);
  EXPECT_TRUE(Has(pdf.text, "HELLOHTML")) << pdf.text;
  EXPECT_TRUE(Has(pdf.images, "image")) << pdf.images;
  double w = 0, h = 0;
  std::size_t at = pdf.info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << pdf.info;
  // A blank in the format matches any run of blanks, so the column padding does not matter here.
  // If the numbers cannot be read, w and h stay 0 and both checks fail.
  std::sscanf(pdf.info.c_str() + at, "Page size: %lf x %lf", &w, &h);
  EXPECT_NEAR(w, 595.3, 1.5) << pdf.info;
  EXPECT_NEAR(h, 841.9, 1.5) << pdf.info;
}

}  // namespace
}  // namespace tkr
