#pragma once
// The PDF print settings: how a PDF file is printed when the print engine
// prints it itself, kept in "pdfprintsettings.ini" in the settings folder and
// in ".pfs" files of the user's choice (the same text).
//
// The main window holds two records: the saved settings (read at start-up,
// edited by the PDF print settings dialog, loaded from and saved to ".pfs"
// files) and the working copy the print engine refreshes before each PDF
// row. The dialog's General page edits the first ten values, its Advanced
// page the rotation values.
//
// The open password is held in the clear in memory only; the file carries it
// protected, and a plain value from an older file is accepted and protected
// at the next save. A stored password this run cannot decrypt is reported,
// kept, and written back unchanged by the next save.
#include <string>

#include "settings/settings_file.h"

namespace tkr {

class PdfPrintSettings {
 public:
  // --- General page (key in the comment) ---
  int dontAutoRotate = 0;           // DONTPDFAUTOROTATE
  int fitToPaper = 0;               // PDFFITTOPAPER
  int dontShrinkLarge = 0;          // DONTPDFSHRINKLARGE
  int rotateAnticlockwise = 0;      // ROTATEANTICLOCK
  int dontUseInternalPrinting = 0;  // DONTUSEINTPRINTINGPDF
  std::string openPassword;         // USEOPENPASSWORD (protected in the file)
  int skipZeroPagePdf = 0;          // copy of the general setting DONTPRINTPDFIFZEROCOUNT; not in the file
  int alternateRenderer = 0;        // PDFRENDERER
  int cleanFirst = 0;               // CLEANPDF
  int forceAdobe = 0;               // FORCEADOBEPRINTPDF
  // The reader program FindAcrobatReaderCommand found (for the General page).
  std::string adobeReaderCommand;

  // --- Advanced page ---
  int enableRotation = 0;      // ENABLEROTATION
  std::string allPagesAngle;   // ROTATEALLPAGESVAL (degrees as text; "0" after a load)
  std::string evenPagesAngle;  // ROTATEEVENPAGESVAL
  std::string oddPagesAngle;   // ROTATEODDPAGESVAL
  int rotateAllPages = 0;      // ROTATEALLPAGES
  int rotateEvenPages = 0;     // ROTATEEVENPAGES
  int rotateOddPages = 0;      // ROTATEODDPAGES

  // Writes the record; an empty path means "pdfprintsettings.ini" in the
  // settings folder. Nothing is written while settings writes are off. A file
  // that cannot be written is left as it was and "Can't save <path> file." is
  // shown unless the program runs as a service.
  void SavePdfPrintSettings(const std::string& path);

  // Reads a file into the record. With a path (a ".pfs" file) the eight flags
  // and the password are cleared first; with an empty path (the settings
  // file) they keep their values unless the file sets them. The rotation
  // values are always reset first. A file that cannot be read leaves those
  // reset values.
  void LoadPdfPrintSettings(const std::string& path);

  // Why the last load could not take the stored password ("" when it could).
  const std::string& PasswordError() const { return passwordError_; }

  static std::string DefaultFilePath();

 private:
  std::string passwordError_;
  settings::KeptSecret keptPassword_;
};

// The full path of the Adobe Reader program as the registry names it (its
// quotes and " %1" removed), or "" when none is registered.
std::string FindAcrobatReaderCommand();

}  // namespace tkr
