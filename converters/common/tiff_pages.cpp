#include "converters/common/tiff_pages.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace tkr::converters {

namespace {

// A page's raster is width x height words in memory: a page beyond this is
// refused before the memory is asked for.
constexpr std::uint64_t kMostPixels = std::uint64_t{1} << 30;

// libtiff reports through handlers of the process; the converter is one
// program doing one file, so the last error is kept here for its message.
std::string g_lastError;

void KeepError(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  g_lastError = module && *module ? std::string(module) + ": " + text : std::string(text);
}

struct Closer {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffFile = std::unique_ptr<TIFF, Closer>;

TiffFile Open(const std::string& file, const char* mode) {
  TIFFSetErrorHandler(KeepError);
  TIFFSetWarningHandler(nullptr);  // unknown tags and the like change nothing here
  g_lastError.clear();
  return TiffFile(TIFFOpen(file.c_str(), mode));
}

std::string LastError(const std::string& fallback) { return g_lastError.empty() ? fallback : g_lastError; }

struct PageFacts {
  std::uint16_t bitsPerSample = 1;
  std::uint16_t samplesPerPixel = 1;
  std::uint16_t extraSamples = 0;
  std::uint16_t photometric = 0;
  bool hasPhotometric = false;
};

PageFacts FactsOf(TIFF* tif) {
  PageFacts facts;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &facts.bitsPerSample);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &facts.samplesPerPixel);
  std::uint16_t* kinds = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &facts.extraSamples, &kinds);
  facts.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &facts.photometric) == 1;
  return facts;
}

// One colour sample beside any extra ones, and no palette: the page holds
// shades of grey only.
bool IsGrey(const PageFacts& facts) {
  if (facts.hasPhotometric && facts.photometric == PHOTOMETRIC_PALETTE) return false;
  return facts.samplesPerPixel - facts.extraSamples == 1;
}

// A page's resolution as the file gives it; absent fields stay absent.
struct Resolution {
  bool hasX = false, hasY = false, hasUnit = false;
  float x = 0, y = 0;
  std::uint16_t unit = RESUNIT_INCH;
};

Resolution ResolutionOf(TIFF* tif) {
  Resolution r;
  r.hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &r.x) == 1 && r.x > 0;
  r.hasY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &r.y) == 1 && r.y > 0;
  r.hasUnit = TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &r.unit) == 1;
  return r;
}

// A sample of a premultiplied pixel laid onto white: what shows through is
// white in the measure the pixel is transparent.
std::uint8_t OnWhite(std::uint32_t sample, std::uint32_t alpha) {
  const std::uint32_t v = sample + (255 - alpha);
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

bool WritePage(TIFF* in, TIFF* out, bool grey, int page, int pages, std::string& why) {
  std::uint32_t width = 0, height = 0;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
  const std::string which = "page " + std::to_string(page + 1);
  if (width == 0 || height == 0) {
    why = which + " has no pixels";
    return false;
  }
  if (std::uint64_t{width} * height > kMostPixels) {
    why = which + " is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
    return false;
  }
  char refusal[1024] = "";
  if (!TIFFRGBAImageOK(in, refusal)) {
    why = which + " cannot be read: " + refusal;
    return false;
  }
  std::vector<std::uint32_t> raster;
  try {
    raster.resize(static_cast<std::size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    why = which + " does not fit into memory";
    return false;
  }
  // Any bit depth and colour model comes back as 8-bit premultiplied RGBA,
  // top row first.
  if (!TIFFReadRGBAImageOriented(in, width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    why = which + " cannot be read: " + LastError("the picture data is damaged");
    return false;
  }
  const Resolution resolution = ResolutionOf(in);

  TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 3);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
  TIFFSetField(out, TIFFTAG_PAGENUMBER, page, pages);
  if (resolution.hasX) TIFFSetField(out, TIFFTAG_XRESOLUTION, static_cast<double>(resolution.x));
  if (resolution.hasY) TIFFSetField(out, TIFFTAG_YRESOLUTION, static_cast<double>(resolution.y));
  if (resolution.hasUnit) TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, resolution.unit);

  std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * (grey ? 1 : 3));
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t* pixel = raster.data() + static_cast<std::size_t>(y) * width;
    std::uint8_t* to = line.data();
    for (std::uint32_t x = 0; x < width; ++x, ++pixel) {
      const std::uint32_t a = TIFFGetA(*pixel);
      if (grey) {
        // Grey pages come back with equal red, green and blue.
        *to++ = OnWhite(TIFFGetR(*pixel), a);
      } else {
        *to++ = OnWhite(TIFFGetR(*pixel), a);
        *to++ = OnWhite(TIFFGetG(*pixel), a);
        *to++ = OnWhite(TIFFGetB(*pixel), a);
      }
    }
    if (TIFFWriteScanline(out, line.data(), y, 0) != 1) {
      why = "cannot write the normalised picture: " + LastError("write error");
      return false;
    }
  }
  if (!TIFFWriteDirectory(out)) {
    why = "cannot write the normalised picture: " + LastError("write error");
    return false;
  }
  return true;
}

}  // namespace

bool TiffNeedsNormalising(const std::string& file) {
  TiffFile tif = Open(file, "r");
  if (!tif) return false;
  do {
    const PageFacts facts = FactsOf(tif.get());
    if (facts.bitsPerSample > 8 || facts.extraSamples > 0) return true;
  } while (TIFFReadDirectory(tif.get()));
  return false;
}

bool NormaliseTiff(const std::string& source, const std::string& target, std::string& why) {
  TiffFile in = Open(source, "r");
  if (!in) {
    why = "cannot read the TIFF picture: " + LastError("not a TIFF file");
    return false;
  }
  // The colour model of the result: grey only when no page has colour.
  bool grey = true;
  int pages = 0;
  do {
    grey = grey && IsGrey(FactsOf(in.get()));
    ++pages;
  } while (TIFFReadDirectory(in.get()));
  if (!g_lastError.empty()) {
    why = "cannot read page " + std::to_string(pages + 1) + " of the TIFF picture: " + g_lastError;
    return false;
  }
  if (!TIFFSetDirectory(in.get(), 0)) {
    why = "cannot read the TIFF picture: " + LastError("its first page is lost");
    return false;
  }

  TiffFile out(TIFFOpen(target.c_str(), "w"));
  if (!out) {
    why = "cannot write " + target + ": " + LastError("cannot create the file");
    return false;
  }
  bool ok = true;
  for (int page = 0; page < pages && ok; ++page) {
    if (page > 0 && !TIFFReadDirectory(in.get())) {
      why = "cannot read page " + std::to_string(page + 1) + " of the TIFF picture: " + LastError("it is lost");
      ok = false;
      break;
    }
    ok = WritePage(in.get(), out.get(), grey, page, pages, why);
  }
  out.reset();
  if (!ok) ::unlink(target.c_str());
  return ok;
}

}  // namespace tkr::converters
