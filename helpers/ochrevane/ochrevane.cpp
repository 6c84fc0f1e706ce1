// Ochrevane.so: tells the colour pages of a PDF from its grey and
// black-and-white pages and splits the document accordingly (pages rendered
// with poppler, the parts written with qpdf).
//
// A page is colour when one of its rendered pixels has channels that differ
// by more than kTolerance and whose value is not on the grey list. The grey
// list ("PDFPageColorGray.csv", in the folder the program names through
// SetGrayListFile; its format is the program's grey list) holds one "R,G,B"
// value a line; AddPageToGrayList adds the colour values of a page to it, so
// that they count as grey from then on.
//
// Every entry runs on one thread at a time; GetProcessingStatus may be read
// from another thread while a split runs.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "documents/pdf/grey_list.h"


#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Channels further apart than this make a pixel colour (of 255).
constexpr int kTolerance = 16;
// Rendering resolution: enough for a one-point coloured line to show.
constexpr double kDpi = 72.0;

std::atomic<int> g_status{0};  // the page being looked at, from 1
std::atomic<int> g_page{0};
std::atomic<int> g_bwCount{0};
std::atomic<int> g_colorCount{0};
std::string g_grayListFile = "PDFPageColorGray.csv";

using Rgb = std::uint32_t;  // 0x00RRGGBB

// False when the list exists but cannot be read: a split or a training on a
// damaged list would go against what the user trained.
bool ReadGrayList(std::unordered_set<Rgb>& values) {
  std::vector<tkr::GreyColour> colours;
  std::string error;
  if (!tkr::ReadGreyList(g_grayListFile, colours, error)) return false;
  values.insert(colours.begin(), colours.end());
  return true;
}

std::unique_ptr<poppler::document> OpenDocument(const char* path) {
  // poppler's message function is left alone: the program shares poppler,
  // and would keep a pointer into this library after it is unloaded.
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc || doc->is_locked()) return nullptr;
  return doc;
}

// Calls `colour` for every pixel of the page that counts as colour; it
// returns false to stop looking. False when the page could not be rendered.
template <typename Fn>
bool ScanPage(poppler::document& doc, int index, const std::unordered_set<Rgb>& grey, Fn colour) {
  std::unique_ptr<poppler::page> page(doc.create_page(index));
  if (!page) return false;
  poppler::page_renderer renderer;
  // Without smoothing the pixels carry the document's own values, so a value
  // put on the grey list matches the same tint on every page.
  renderer.set_render_hint(poppler::page_renderer::antialiasing, false);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, false);
  renderer.set_image_format(poppler::image::format_argb32);
  poppler::image image = renderer.render_page(page.get(), kDpi, kDpi);
  if (!image.is_valid()) return false;
  const int width = image.width(), height = image.height(), stride = image.bytes_per_row();
  const auto* data = reinterpret_cast<const unsigned char*>(image.const_data());
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      // 32-bit pixels 0xAARRGGBB in the machine's byte order, on opaque paper.
      Rgb v;
      std::memcpy(&v, row + 4 * x, 4);
      v &= 0xFFFFFF;
      const int r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
      const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
      if (hi - lo <= kTolerance || grey.count(v)) continue;
      if (!colour(v)) return true;
    }
  }
  return true;
}

bool WritePart(QPDF& source, const std::vector<QPDFPageObjectHelper>& pages, const char* path) {
  QPDF part;
  part.emptyPDF();
  QPDFPageDocumentHelper doc(part);
  for (const QPDFPageObjectHelper& page : pages) doc.addPage(page, false);
  QPDFWriter writer(part, path);
  writer.write();
  return true;
}

}  // namespace

// Where the grey list is kept (the program's settings folder).
EXPORT void SetGrayListFile(const char* path) {
  if (path && *path) g_grayListFile = path;
}

// Writes the pages without colour to `bwPath` and those with colour to
// `colorPath` (a part without pages is not written). Returns the number of
// pages looked at; -1 the document cannot be read, -2 a part cannot be
// written, -3 the grey list cannot be read, -4 no paths. The counts are 0
// after a failure.
EXPORT int SplitOnColor(const char* source, char* bwPath, char* colorPath) {
  g_bwCount = 0;
  g_colorCount = 0;
  g_status = 0;
  if (!source || !bwPath || !colorPath) return -4;
  std::unique_ptr<poppler::document> doc = OpenDocument(source);
  if (!doc) return -1;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(source);
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (static_cast<int>(pages.size()) != doc->pages()) return -1;
    std::unordered_set<Rgb> grey;
    if (!ReadGrayList(grey)) return -3;
    std::vector<QPDFPageObjectHelper> bw, colour;
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
      g_status = i + 1;
      g_page = i + 1;
      bool found = false;
      if (!ScanPage(*doc, i, grey, [&found](Rgb) { return !(found = true); })) return -1;
      (found ? colour : bw).push_back(pages[i]);
    }
    if (!bw.empty()) WritePart(pdf, bw, bwPath);
    if (!colour.empty()) WritePart(pdf, colour, colorPath);
    g_bwCount = static_cast<int>(bw.size());
    g_colorCount = static_cast<int>(colour.size());
    return static_cast<int>(pages.size());
  } catch (const std::exception&) {
    g_bwCount = 0;
    g_colorCount = 0;
    return -2;
  }
}

EXPORT int GetBWCount() { return g_bwCount; }
EXPORT int GetColorCount() { return g_colorCount; }
EXPORT int GetProcessingStatus() { return g_status; }
EXPORT int GetProcessingPage() { return g_page; }

// Adds the colour values of page `page` (from 1) to the grey list. Returns
// how many values were added (0: the page has none left to add); -1 the
// document cannot be read, -2 no such page, -3 the list cannot be written.
EXPORT int AddPageToGrayList(char* pdf, int page) {
  if (!pdf) return -1;
  std::unique_ptr<poppler::document> doc = OpenDocument(pdf);
  if (!doc) return -1;
  if (page < 1 || page > doc->pages()) return -2;
  std::unordered_set<Rgb> grey;
  if (!ReadGrayList(grey)) return -3;
  std::vector<tkr::GreyColour> found;
  std::unordered_set<Rgb> seen;
  if (!ScanPage(*doc, page - 1, grey, [&](Rgb v) {
        if (seen.insert(v).second) found.push_back(v);
        return true;
      }))
    return -1;
  if (found.empty()) return 0;
  std::string error;
  const int added = tkr::AddToGreyList(g_grayListFile, found, error);
  return added < 0 ? -3 : added;
}
