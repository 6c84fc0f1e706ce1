#pragma once
// One print request of the PDF printing library: the document is opened with
// qpdf, changed in a private copy only when the request needs it (decryption,
// a page range, added rotation, pages turned to the paper, another renderer),
// and submitted to the spooler with the scaling and rotation options the
// spooler's PDF filter reads.
#include <string>

namespace tkr::glimmerjet {

// Results: 1 printed; otherwise the library's error numbers.
inline constexpr int kPrinted = 1;
inline constexpr int kNoPrinter = -4;
inline constexpr int kSpoolerRefused = -3;
inline constexpr int kCannotOpen = -404;
inline constexpr int kCannotWrite = -406;
inline constexpr int kBadPassword = -407;
inline constexpr int kDamaged = -412;
inline constexpr int kNotFound = -414;
inline constexpr int kBadRange = -415;

// A last page of this value means the end of the document.
inline constexpr int kToLastPage = 99999;

struct PdfJob {
  std::string file;
  int scaleMode = 1;  // 1 fit, 0 none, 2 shrink only larger pages
  bool autoRotate = true;
  std::string password;
  std::string printer;  // empty: the user's default destination
  int firstPage = 0;    // 0 and 0: every page
  int lastPage = 0;
  bool anticlockwise = false;
  bool alternateRenderer = false;
  int oddAngle = 0;  // degrees added to /Rotate of odd, even and all pages
  int evenAngle = 0;
  int allAngle = 0;
};

int PrintPdfJob(const PdfJob& job);

// The spooler option for a scale mode.
const char* ScalingOption(int scaleMode);

}  // namespace tkr::glimmerjet
