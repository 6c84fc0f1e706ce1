// pdf_pagecount_bench FILE...
//
// Counts the pages of every file the way a list row is counted (the first
// counter, which asks poppler or, for an encrypted file, the own reader's
// decryption; then the own reader when that gives less than 1) and prints
// "<pages>\t<path>" per file on standard output. On standard error it then
// reports the time of that counter, of the own reader alone and of qpdf's
// library on the same files, each measured as whole passes over all files
// (the best of several passes, so that the file cache treats them alike).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "documents/pdf/pdf_page_count.h"

namespace {

long RowCount(const std::string& path) {
  int n = tkr::PdfPageCounter().GetPageCount(path.c_str(), "");
  if (n >= 1) return n;
  // The own reader's page count without its diagnostic line, which would mix
  // with this program's output.
  long own = tkr::PdfDocumentReader().GetPageCount(path.c_str());
  return own < 1 ? 0 : own;
}

long OwnCount(const std::string& path) { return tkr::PdfDocumentReader().GetPageCount(path.c_str()); }

long QpdfCount(const std::string& path) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    return static_cast<long>(QPDFPageDocumentHelper(pdf).getAllPages().size());
  } catch (const std::exception&) {
    return 0;
  }
}

double BestPass(const std::vector<std::string>& files, int passes, const std::function<long(const std::string&)>& count,
                std::vector<long>* results) {
  double best = -1;
  for (int p = 0; p < passes; ++p) {
    std::vector<long> counts;
    counts.reserve(files.size());
    auto t0 = std::chrono::steady_clock::now();
    for (const auto& f : files) counts.push_back(count(f));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (best < 0 || ms < best) best = ms;
    if (results) *results = std::move(counts);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 3;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--passes") == 0 && i + 1 < argc) {
      passes = std::max(1, std::atoi(argv[++i]));
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: pdf_pagecount_bench [--passes N] FILE...\n");
    return 2;
  }

  std::vector<long> counts;
  double row = BestPass(files, passes, RowCount, &counts);
  double own = BestPass(files, passes, OwnCount, nullptr);
  double qpdf = BestPass(files, passes, QpdfCount, nullptr);

  for (size_t i = 0; i < files.size(); ++i) std::printf("%ld\t%s\n", counts[i], files[i].c_str());
  std::fflush(stdout);

  std::fprintf(stderr, "files: %zu, best of %d passes\n", files.size(), passes);
  std::fprintf(stderr, "counter (poppler, then own reader): %.3f ms\n", row);
  std::fprintf(stderr, "own reader alone: %.3f ms\n", own);
  std::fprintf(stderr, "qpdf library: %.3f ms\n", qpdf);
  if (qpdf > 0) {
    std::fprintf(stderr, "ratio counter/qpdf: %.3f\n", row / qpdf);
    std::fprintf(stderr, "ratio own reader/qpdf: %.3f\n", own / qpdf);
  }
  return 0;
}
