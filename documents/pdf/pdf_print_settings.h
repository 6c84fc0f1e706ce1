#pragma once
// The PDF print settings: how a PDF file is printed when the print engine
// prints it itself, kept in "pdfprintsettings.ini" in the settings folder and
// in ".pfs" files of the user's choice (the same text).
//
// The main window holds one record, the saved settings: read at start-up and
// at a reload, edited by the PDF print settings dialog and the General Setup,
// loaded from and saved to ".pfs" files, replaced in memory by a ".pfs"
// directive row. Whoever prints reads it through PdfPrintSettingsInForce
// (below) at the moment it prints. The dialog's General page edits the first
// ten values, its Advanced page the rotation values.
//
// The open password is held in the clear in memory only; the file carries it
// protected, and a plain value from an older file is accepted and protected
// at the next save. A stored password this run cannot decrypt is reported,
// kept, and written back unchanged by the next save.
#include <optional>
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
  // values are reset first. A ".pfs" file that cannot be read changes
  // nothing, and the result says why ("" when it was read); a settings file
  // that is not there leaves the reset rotation values.
  std::string LoadPdfPrintSettings(const std::string& path);

  // Why the last load could not take the stored password ("" when it could).
  const std::string& PasswordError() const { return passwordError_; }

  static std::string DefaultFilePath();

 private:
  std::string passwordError_;
  settings::KeptSecret keptPassword_;
};

// What a PDF printed now prints with: the saved settings, or, while a
// monitored folder's rows are inserted, that folder's own settings file in
// their place. It holds no copy of the saved settings: every reader asks
// Current() when it prints, so whatever changes the saved settings (a
// dialog's OK, the General Setup, a load, a ".pfs" row, a reload) is in force
// for the next PDF at once.
class PdfPrintSettingsInForce {
 public:
  explicit PdfPrintSettingsInForce(PdfPrintSettings& saved) : saved_(saved) {}
  PdfPrintSettingsInForce(const PdfPrintSettingsInForce&) = delete;
  PdfPrintSettingsInForce& operator=(const PdfPrintSettingsInForce&) = delete;

  const PdfPrintSettings& Current() const { return folderFile_ ? *folderFile_ : saved_; }
  PdfPrintSettings& Saved() { return saved_; }

  // A monitored folder's own ".pfs" file stands in for the saved settings:
  // its file values, every one cleared first, the others as saved. The file
  // is read now: this is a snapshot of it, as the folder's rows came in. A
  // file that cannot be read changes nothing; the result says why.
  std::string UseFolderFile(const std::string& path);
  // The saved settings are in force again.
  void UseSavedSettings();
  bool FolderFileInForce() const { return folderFile_.has_value(); }
  const std::string& FolderFilePath() const { return folderPath_; }

  // A ".pfs" file (a directive row, a profile rule) read into the saved
  // settings, in memory only; the folder file gives way to it. The saved
  // settings are in force from the next PDF on. A file that cannot be read
  // changes nothing; the result says why.
  std::string LoadIntoSavedSettings(const std::string& path);
  // The ".pfs" file the saved settings were last read from in memory; ""
  // while they are what pdfprintsettings.ini holds.
  const std::string& SavedSettingsLoadedFrom() const { return loadedFrom_; }
  // The saved settings were just read from or written to
  // pdfprintsettings.ini: nothing held in memory only any longer.
  void SavedSettingsStored() { loadedFrom_.clear(); }
  // The saved settings read afresh from pdfprintsettings.ini, as at the
  // start: a value the file does not hold is off (the values no file holds
  // are kept), and what was read in memory only is gone.
  void ReloadSavedSettings();

  // The settings file a process that prints a row of this one reads to print
  // with what is in force here: the folder's file, the ".pfs" loaded in
  // memory, or "" (pdfprintsettings.ini itself).
  std::string FileInForce() const { return folderFile_ ? folderPath_ : loadedFrom_; }

 private:
  PdfPrintSettings& saved_;
  std::optional<PdfPrintSettings> folderFile_;  // a snapshot of the folder's file
  std::string folderPath_;
  std::string loadedFrom_;
};

// The full path of the Adobe Reader program as the registry names it (its
// quotes and " %1" removed), or "" when none is registered.
std::string FindAcrobatReaderCommand();

}  // namespace tkr
