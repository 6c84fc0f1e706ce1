#include "documents/pdf/pdf_print_settings.h"

#include "core/string_table.h"
#include "core/settings_folder.h"
#include "platform/registry/registry_store.h"
#include "settings/settings_file.h"

namespace tkr {

namespace {

constexpr const char* kFileName = "pdfprintsettings.ini";

// The registry returns at most this much of a value name or its data; a
// value that does not fit counts as not found.
constexpr size_t kMaxRegistryText = 254;

// The first value of a key: false when the key is missing; `found` false when
// the key holds no value that fits.
bool FirstValue(registry::RegistryStore& store, registry::Hive hive, const char* key, bool& found,
                std::string& data) {
  found = false;
  if (!store.Ok() || !store.KeyExists(hive, key)) return false;
  auto values = store.Values(hive, key);
  if (!values.empty() && values[0].name.size() <= kMaxRegistryText && values[0].data.size() <= kMaxRegistryText) {
    found = true;
    data = values[0].data;
  }
  return true;
}

std::string CleanCommand(std::string text) {
  std::string noQuotes;
  for (char c : text) {
    if (c != '"') noQuotes.push_back(c);
  }
  std::string out;
  for (size_t i = 0; i < noQuotes.size();) {
    if (noQuotes.compare(i, 3, " %1") == 0) {
      i += 3;
    } else {
      out.push_back(noQuotes[i++]);
    }
  }
  return out;
}

}  // namespace

std::string PdfPrintSettings::DefaultFilePath() { return SettingsFile(kFileName); }

void PdfPrintSettings::SavePdfPrintSettings(const std::string& path) {
  if (settings::SettingsWritesOff()) return;
  const std::string file = path.empty() ? DefaultFilePath() : path;

  settings::SettingsWriter w;
  w.Flag("DONTUSEINTPRINTINGPDF", dontUseInternalPrinting != 0);
  w.Flag("DONTPDFAUTOROTATE", dontAutoRotate != 0);
  w.Flag("ROTATEANTICLOCK", rotateAnticlockwise != 0);
  w.Flag("PDFRENDERER", alternateRenderer != 0);
  w.Flag("CLEANPDF", cleanFirst != 0);
  w.Flag("FORCEADOBEPRINTPDF", forceAdobe != 0);
  w.Flag("PDFFITTOPAPER", fitToPaper != 0);
  w.Flag("DONTPDFSHRINKLARGE", dontShrinkLarge != 0);
  w.Secret("USEOPENPASSWORD", openPassword, keptPassword_);
  w.Int("ENABLEROTATION", enableRotation);
  w.Int("ROTATEALLPAGES", rotateAllPages);
  w.Value("ROTATEALLPAGESVAL", allPagesAngle);
  w.Int("ROTATEODDPAGES", rotateOddPages);
  w.Value("ROTATEODDPAGESVAL", oddPagesAngle);
  w.Int("ROTATEEVENPAGES", rotateEvenPages);
  w.Value("ROTATEEVENPAGESVAL", evenPagesAngle);

  // The path goes in whole, however long it is.
  std::string message = LoadString(str::kCantSavePdfPrintSettings);
  if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, file);
  settings::SaveSettingsFile(file, w, message);
}

std::string PdfPrintSettings::LoadPdfPrintSettings(const std::string& path) {
  const std::string file = path.empty() ? DefaultFilePath() : path;
  // Lines are read whole up to the large limit, so that a long protected
  // password is never cut. A ".pfs" file is read before anything is cleared:
  // one that cannot be read must not leave the settings emptied (no password,
  // internal printing back on) for the documents that follow.
  settings::SettingsText text = settings::ReadSettingsFile(file, settings::kLineLimitLarge);
  if (!path.empty() && !text.Read())
    return "cannot read the PDF print settings file " + path + (text.error.empty() ? "" : ": " + text.error);
  if (!path.empty()) {
    dontUseInternalPrinting = dontAutoRotate = rotateAnticlockwise = alternateRenderer = 0;
    cleanFirst = forceAdobe = fitToPaper = dontShrinkLarge = 0;
    openPassword.clear();
    keptPassword_ = {};
  }
  enableRotation = rotateAllPages = rotateOddPages = rotateEvenPages = 0;
  allPagesAngle = oddPagesAngle = evenPagesAngle = "0";
  passwordError_.clear();
  if (!text.Read()) return {};
  for (const std::string& raw : text.lines) {
    if (raw.empty()) continue;
    settings::SettingsLine line = settings::ParseLine(raw);
    const std::string& key = line.key;
    if (key == "DONTUSEINTPRINTINGPDF") {
      dontUseInternalPrinting = 1;
    } else if (key == "DONTPDFAUTOROTATE") {
      dontAutoRotate = 1;
    } else if (key == "ROTATEANTICLOCK") {
      rotateAnticlockwise = 1;
    } else if (key == "PDFRENDERER") {
      alternateRenderer = 1;
    } else if (key == "CLEANPDF") {
      cleanFirst = 1;
    } else if (key == "FORCEADOBEPRINTPDF") {
      forceAdobe = 1;
    } else if (key == "PDFFITTOPAPER") {
      fitToPaper = 1;
    } else if (key == "DONTPDFSHRINKLARGE") {
      dontShrinkLarge = 1;
    } else if (key == "USEOPENPASSWORD") {
      if (!line.HasValue()) continue;  // an empty value leaves the password as it is
      passwordError_ = settings::ReadSecret(file, line.Value(), openPassword, keptPassword_);
    } else if (key == "ENABLEROTATION") {
      enableRotation = line.IntValue();
    } else if (key == "ROTATEALLPAGES") {
      rotateAllPages = line.IntValue();
    } else if (key == "ROTATEODDPAGES") {
      rotateOddPages = line.IntValue();
    } else if (key == "ROTATEEVENPAGES") {
      rotateEvenPages = line.IntValue();
    } else if (key == "ROTATEALLPAGESVAL") {
      allPagesAngle = line.Value();
    } else if (key == "ROTATEODDPAGESVAL") {
      oddPagesAngle = line.Value();
    } else if (key == "ROTATEEVENPAGESVAL") {
      evenPagesAngle = line.Value();
    }
  }
  return {};
}

std::string PdfPrintSettingsInForce::UseFolderFile(const std::string& path) {
  // The values the file does not hold (the zero-page rule, the reader
  // program) stay as saved; LoadPdfPrintSettings clears the rest first.
  PdfPrintSettings snapshot = saved_;
  if (std::string why = snapshot.LoadPdfPrintSettings(path); !why.empty()) return why;
  folderFile_ = std::move(snapshot);
  folderPath_ = path;
  return {};
}

void PdfPrintSettingsInForce::UseSavedSettings() {
  folderFile_.reset();
  folderPath_.clear();
}

void PdfPrintSettingsInForce::ReloadSavedSettings() {
  PdfPrintSettings fresh;
  fresh.adobeReaderCommand = saved_.adobeReaderCommand;
  fresh.skipZeroPagePdf = saved_.skipZeroPagePdf;
  saved_ = fresh;
  saved_.LoadPdfPrintSettings("");
  loadedFrom_.clear();
  UseSavedSettings();
}

std::string PdfPrintSettingsInForce::LoadIntoSavedSettings(const std::string& path) {
  if (std::string why = saved_.LoadPdfPrintSettings(path); !why.empty()) return why;
  loadedFrom_ = path;
  UseSavedSettings();
  return {};
}

std::string FindAcrobatReaderCommand() {
  // HKEY_CLASSES_ROOT is the local machine's "SOFTWARE\Classes" here.
  static const char kReadCommand[] = "SOFTWARE\\Classes\\Applications\\AcroRD32.exe\\shell\\Read\\command";
  static const char kOpenCommand[] = "SOFTWARE\\Classes\\AcroExch.Document\\shell\\open\\command";
  registry::RegistryStore store;
  bool found = false;
  std::string data;
  if (FirstValue(store, registry::Hive::LocalMachine, kReadCommand, found, data)) {
    if (found) return CleanCommand(data);
  } else if (FirstValue(store, registry::Hive::LocalMachine, kOpenCommand, found, data) && found) {
    return CleanCommand(data);
  }
  if (FirstValue(store, registry::Hive::CurrentUser, kReadCommand, found, data)) {
    return found ? CleanCommand(data) : std::string();
  }
  return std::string();
}

}  // namespace tkr
