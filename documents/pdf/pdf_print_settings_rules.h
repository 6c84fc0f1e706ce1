#pragma once
// The rules of the PDF print settings dialog, apart from its widgets: which
// options can be changed, and what "Save && Exit" adds to what was typed.
#include <string>

#include "documents/pdf/pdf_print_settings.h"

namespace tkr {

struct PdfGeneralPageState {
  bool engineOptionsEnabled = true;  // the six options of the internal print engine
  bool forceAdobeEnabled = false;
  std::string forceAdobeText;
};

inline constexpr const char* kForceAdobeText = "Force Adobe to print pdf's";
inline constexpr const char* kForceAdobeMissingText =
    "Force Adobe to print pdf's. * not available, Adobe Reader not installed.";

// The engine options are for internal printing; forcing Adobe is for the
// other way, and only when a reader is installed.
PdfGeneralPageState GeneralPageState(bool dontUseInternalPrinting, bool readerInstalled);

// What "Save && Exit" settles before the record is written: a password for
// internal printing means zero-page files are not skipped, and turned pages
// are never turned again to the paper.
void SettleBeforeSave(PdfPrintSettings& record);

}  // namespace tkr
