// How long a PDF print request takes against the command-line tools doing the
// same on the same private CUPS queue: a request with a page range, rotation
// and fitting within 1.5 times qpdf plus lp; an unchanged PDF within lp's
// time plus 20 ms. Medians of several runs; the figures are printed.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "documents/pdf/pdf_print_threaded.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

namespace tkr {
namespace {

using Clock = std::chrono::steady_clock;

// `pages` A4 pages, each with some text and lines, as a real document has.
void WriteDocument(const std::string& path, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  QPDFPageDocumentHelper doc(pdf);
  for (int i = 1; i <= pages; ++i) {
    std::string content = "BT /F1 11 Tf 50 800 Td 14 TL\n";
    for (int line = 0; line < 50; ++line)
      content += "(Page " + std::to_string(i) + " line " + std::to_string(line) + " of the benchmark text) '\n";
    content += "ET\n";
    for (int line = 0; line < 40; ++line)
      content += "50 " + std::to_string(60 + line * 18) + " m 545 " + std::to_string(60 + line * 18) + " l S\n";
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] /Resources << /Font << >> >> >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    doc.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter w(pdf, path.c_str());
  w.write();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class PdfPrintBench : public test::IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Start());
    ASSERT_TRUE(cups_.AddRawQueue());
    ASSERT_TRUE(worker_.Library().Loaded()) << worker_.Library().LoadError();
    document_ = env().Work() + "/report.pdf";
    WriteDocument(document_, 50);
  }
  // Milliseconds of one run of `what`, which must succeed; waits for the job
  // to arrive before the next run so runs do not queue behind each other.
  double Time(const std::function<bool()>& what) {
    const auto start = Clock::now();
    EXPECT_TRUE(what());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_TRUE(cups_.Listener().WaitForJobs(++jobs_, std::chrono::seconds(60)));
    return ms;
  }
  bool Tool(const std::vector<std::string>& argv) {
    test::ProgramRun run = test::RunProgram(argv);
    if (run.exitCode != 0) ADD_FAILURE() << argv[0] << ": " << run.err;
    return run.exitCode == 0;
  }
  bool Library(const PdfPrintRequest& r) {
    PdfPrintOutcome outcome = worker_.PrintFile(r);
    if (!outcome.ok()) ADD_FAILURE() << outcome.code << " " << outcome.text;
    return outcome.ok();
  }

  static constexpr int kRuns = 7;
  test::PrivateCups cups_{env()};
  CPrintPDFThreaded worker_;
  std::string document_;
  size_t jobs_ = 0;
};

TEST_F(PdfPrintBench, ARequestWithRangeRotationAndFitWithinOneAndAHalfTimesQpdfAndLp) {
  PdfPrintRequest r;
  r.file = document_;
  r.printer = "rawq";
  r.firstPage = 2;
  r.lastPage = 40;
  r.enableRotation = true;
  r.rotateOddPages = true;
  r.oddPagesAngle = "90";
  r.fitToPaper = true;
  const std::string cut = env().Work() + "/cut.pdf";
  std::vector<double> ours, tools;
  for (int i = 0; i < kRuns; ++i) {
    ours.push_back(Time([&] { return Library(r); }));
    tools.push_back(Time([&] {
      return Tool({"/usr/bin/qpdf", document_, "--pages", ".", "2-40", "--", "--rotate=+90:1-z:odd", cut}) &&
             Tool({"/usr/bin/lp", "-d", "rawq", "-o", "print-scaling=fit", cut});
    }));
  }
  const double a = Median(ours), b = Median(tools);
  std::printf("request (range, rotation, fit): %.1f ms; qpdf + lp: %.1f ms; ratio %.2f\n", a, b, a / b);
  RecordProperty("request_ms", std::to_string(a));
  RecordProperty("qpdf_lp_ms", std::to_string(b));
  EXPECT_LE(a, 1.5 * b);
}

TEST_F(PdfPrintBench, AnUnchangedPdfWithinLpPlusTwentyMilliseconds) {
  PdfPrintRequest r;
  r.file = document_;
  r.printer = "rawq";
  std::vector<double> ours, tools;
  for (int i = 0; i < kRuns; ++i) {
    ours.push_back(Time([&] { return Library(r); }));
    tools.push_back(Time([&] { return Tool({"/usr/bin/lp", "-d", "rawq", document_}); }));
  }
  const double a = Median(ours), b = Median(tools);
  std::printf("unchanged PDF: %.1f ms; lp: %.1f ms; difference %.1f ms\n", a, b, a - b);
  RecordProperty("unchanged_ms", std::to_string(a));
  RecordProperty("lp_ms", std::to_string(b));
  EXPECT_LE(a, b + 20.0);
}

}  // namespace
}  // namespace tkr
