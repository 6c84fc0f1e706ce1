// quirebind_bench: merges the given PDF files into one file twice, once
// through the Quirebind exports the way the print engine does (the first file
// as a new file, each further one appended) and once with qpdf's library in a
// single pass, and prints both times.
//
//   quirebind_bench OUTPUT_FOLDER FILE.pdf...
#include "quirebind/quirebind.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "quirebind_bench: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quirebind_bench OUTPUT_FOLDER FILE.pdf...\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  std::vector<std::string> files(argv + 2, argv + argc);
  std::string viaExports = folder + "merged-exports.pdf";
  std::string viaQpdf = folder + "merged-qpdf.pdf";
  std::remove(viaExports.c_str());
  char empty[] = "";

  auto start = Clock::now();
  int rc = getCreatePDFToFilePages(files[0].data(), viaExports.data(), empty, 1, 99999);
  if (rc != 1) return Fail("can't start the merged file from " + files[0] + " (" + std::to_string(rc) + ")");
  for (std::size_t i = 1; i < files.size(); ++i) {
    rc = getQuirebindToFile(files[i].data(), viaExports.data(), empty);
    if (rc != 1) return Fail("can't append " + files[i] + " (" + std::to_string(rc) + ")");
  }
  double exportsTime = Seconds(start);

  long long expected = 0;
  start = Clock::now();
  try {
    QPDF merged;
    merged.emptyPDF();
    QPDFPageDocumentHelper target(merged);
    std::vector<std::unique_ptr<QPDF>> sources;
    for (const auto& f : files) {
      auto src = std::make_unique<QPDF>();
      src->setSuppressWarnings(true);
      src->processFile(f.c_str());
      for (auto& page : QPDFPageDocumentHelper(*src).getAllPages()) {
        target.addPage(page, false);
        ++expected;
      }
      sources.push_back(std::move(src));
    }
    QPDFWriter writer(merged, viaQpdf.c_str());
    writer.write();
  } catch (std::exception& e) {
    return Fail(std::string("qpdf merge failed: ") + e.what());
  }
  double qpdfTime = Seconds(start);

  int pages = getPageCount(viaExports.data(), empty);
  if (pages != expected)
    return Fail("the exports' merged file has " + std::to_string(pages) + " pages, expected " +
                std::to_string(expected));
  std::printf("files: %zu, pages: %lld\n", files.size(), expected);
  std::printf("exports: %.3f s\n", exportsTime);
  std::printf("qpdf library: %.3f s\n", qpdfTime);
  return 0;
}
