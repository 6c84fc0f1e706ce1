#pragma once
// TIFF files that img2pdf refuses (more than 8 bits a sample, an alpha
// channel, colour models it cannot embed) rewritten as a plain 8-bit TIFF it
// takes: every page read through libtiff as RGBA, its transparency laid onto
// white paper, written as RGB, or as grey when every page is grey.
#include <string>

namespace tkr::converters {

// True when a page of `file` has more than 8 bits a sample or an alpha
// channel; false when it cannot be read (img2pdf then says why).
bool TiffNeedsNormalising(const std::string& file);

// Writes `target` from `source` page by page, keeping each page's resolution
// so that its page size stays the same. False with the reason on failure;
// `target` is then removed.
bool NormaliseTiff(const std::string& source, const std::string& target, std::string& why);

}  // namespace tkr::converters
