// What a printer with a PDF driver receives, rendered: the scheduler's own
// PDF filter runs on the private CUPS queue, and the pages that come out show
// the scaling asked for and the turn of a landscape page.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "documents/pdf/pdf_print_threaded.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

namespace tkr {
namespace {

constexpr const char* kGenericPdfPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// One page of width × height points with a black rectangle (x, y from the
// bottom-left corner, as PDF places it).
void WritePage(const std::string& path, int width, int height, int x, int y, int w, int h) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
      "] /Resources << >> >>"));
  page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "0 g " + std::to_string(x) + " " +
                                                                     std::to_string(y) + " " + std::to_string(w) +
                                                                     " " + std::to_string(h) + " re f\n"));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
  QPDFWriter writer(pdf, path.c_str());
  writer.write();
}

// The dark part of a rendered page, as fractions of the page's width and
// height from its top-left corner.
struct Dark {
  double left = 1, top = 1, right = 0, bottom = 0;
  double area = 0;  // the dark share of the page
  bool landscape = false;
};

std::ostream& operator<<(std::ostream& out, const Dark& d) {
  return out << "dark [" << d.left << ", " << d.top << " - " << d.right << ", " << d.bottom << "] area " << d.area
             << (d.landscape ? " landscape" : " portrait");
}

::testing::AssertionResult Render(const std::string& pdfBytes, const std::string& folder, Dark& dark) {
  const std::string pdf = folder + "/received.pdf";
  std::ofstream(pdf, std::ios::binary) << pdfBytes;
  test::ProgramRun run = test::RunProgram({"/usr/bin/pdftoppm", "-r", "20", "-gray", "-singlefile", "-f", "1", "-l",
                                           "1", pdf, folder + "/page"});
  if (run.exitCode != 0) return ::testing::AssertionFailure() << "pdftoppm: " << run.err;
  std::ifstream in(folder + "/page.pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  if (magic != "P5" || width <= 0 || height <= 0 || maxValue != 255)
    return ::testing::AssertionFailure() << "not a grey image";
  std::string pixels(static_cast<size_t>(width) * height, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  long darkCount = 0;
  int minX = width, minY = height, maxX = -1, maxY = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]) < 128) {
        ++darkCount;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  dark = Dark{};
  dark.landscape = width > height;
  dark.area = static_cast<double>(darkCount) / (static_cast<double>(width) * height);
  if (darkCount > 0) {
    dark.left = static_cast<double>(minX) / width;
    dark.right = static_cast<double>(maxX + 1) / width;
    dark.top = static_cast<double>(minY) / height;
    dark.bottom = static_cast<double>(maxY + 1) / height;
  }
  return ::testing::AssertionSuccess();
}

class PdfPrintRendered : public test::IsolatedTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kGenericPdfPpd)) GTEST_SKIP() << "no " << kGenericPdfPpd;
    ASSERT_TRUE(cups_.Start());
    ASSERT_TRUE(cups_.AddPpdQueue("genericpdf", kGenericPdfPpd));
    ASSERT_TRUE(worker_.Library().Loaded()) << worker_.Library().LoadError();
  }
  // Prints the file on the PDF driver's queue and renders the page that
  // arrives.
  Dark PrintAndRender(PdfPrintRequest request) {
    request.printer = "genericpdf";
    PdfPrintOutcome outcome = worker_.PrintFile(request);
    EXPECT_TRUE(outcome.ok()) << outcome.code << " " << outcome.text;
    Dark dark;
    EXPECT_TRUE(cups_.Listener().WaitForJobs(++jobs_, std::chrono::seconds(60))) << cups_.ErrorLog();
    auto received = cups_.Listener().Jobs();
    if (received.size() < jobs_) return dark;
    // The driver puts its job language (paper choice) before the PDF.
    const size_t start = received.back().find("%PDF-");
    EXPECT_NE(start, std::string::npos) << received.back().substr(0, 200);
    if (start == std::string::npos) return dark;
    EXPECT_TRUE(Render(received.back().substr(start), env().Work(), dark));
    return dark;
  }

  test::PrivateCups cups_{env()};
  CPrintPDFThreaded worker_;
  size_t jobs_ = 0;
};

TEST_F(PdfPrintRendered, ScalingFitNoShrinkAndShrinkLarge) {
  // A small page, black all over: fitted to the paper it fills the printable area.
  const std::string small = env().Work() + "/small.pdf";
  WritePage(small, 144, 144, 0, 0, 144, 144);
  // A page twice the paper's size with a black paper-sized middle.
  const std::string large = env().Work() + "/large.pdf";
  WritePage(large, 1224, 1584, 306, 396, 612, 792);

  PdfPrintRequest fit;
  fit.file = small;
  fit.fitToPaper = true;
  Dark fitted = PrintAndRender(fit);
  EXPECT_GT(fitted.right - fitted.left, 0.85) << fitted;  // 144 pt grown to the printable width

  PdfPrintRequest noShrink;
  noShrink.file = large;
  noShrink.dontShrinkLarge = true;
  Dark actual = PrintAndRender(noShrink);
  EXPECT_GT(actual.area, 0.85) << actual;  // the middle at its own size covers the paper

  PdfPrintRequest shrink;  // the default: only pages too large shrink
  shrink.file = large;
  Dark shrunk = PrintAndRender(shrink);
  EXPECT_GT(shrunk.area, 0.15) << shrunk;
  EXPECT_LT(shrunk.area, 0.35) << shrunk;  // half the size each way: a quarter of the paper
  EXPECT_NEAR((shrunk.left + shrunk.right) / 2, 0.5, 0.05) << shrunk;
  EXPECT_NEAR((shrunk.top + shrunk.bottom) / 2, 0.5, 0.05) << shrunk;

  PdfPrintRequest notGrown;  // a small page is not grown by the default
  notGrown.file = small;
  Dark same = PrintAndRender(notGrown);
  EXPECT_LT(same.right - same.left, 0.35) << same;
}

TEST_F(PdfPrintRendered, ALandscapePagesTopLeftMarkEndsTopRightOrBottomLeftAnticlockwise) {
  // Landscape, a mark in its top-left corner.
  const std::string landscape = env().Work() + "/landscape.pdf";
  WritePage(landscape, 792, 612, 0, 512, 100, 100);
  struct Case {
    bool anticlockwise;
    bool right;
    bool bottom;
  } cases[] = {{false, true, false}, {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anticlockwise ? "anticlockwise" : "clockwise");
    PdfPrintRequest r;
    r.file = landscape;
    r.rotateAnticlockwise = c.anticlockwise;
    Dark mark = PrintAndRender(r);
    EXPECT_FALSE(mark.landscape) << mark;
    EXPECT_GT(mark.area, 0.0) << mark;
    const double x = (mark.left + mark.right) / 2, y = (mark.top + mark.bottom) / 2;
    EXPECT_EQ(x > 0.5, c.right) << mark;
    EXPECT_EQ(y > 0.5, c.bottom) << mark;
  }
}

}  // namespace
}  // namespace tkr
