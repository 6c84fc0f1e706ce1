/*
 * Derives the dialog's enabled options from two facts, and settles conflicting settings in the
 * record before saving.
 */
#include "documents/pdf/pdf_print_settings_rules.h"

namespace tkr {

PdfGeneralPageState GeneralPageState(bool dontUseInternalPrinting, bool readerInstalled) {
  PdfGeneralPageState state;
  state.engineOptionsEnabled = !dontUseInternalPrinting;
  state.forceAdobeEnabled = dontUseInternalPrinting && readerInstalled;
  state.forceAdobeText = readerInstalled ? kForceAdobeText : kForceAdobeMissingText;
  return state;
}

void SettleBeforeSave(PdfPrintSettings& record) {
  // An open password counts only with internal printing; otherwise skipZeroPagePdf stays as it was
  // set.
  if (record.dontUseInternalPrinting == 0 && !record.openPassword.empty()) record.skipZeroPagePdf = 0;
  if (record.dontAutoRotate == 0 && record.enableRotation == 1) record.dontAutoRotate = 1;
}

}  // namespace tkr
