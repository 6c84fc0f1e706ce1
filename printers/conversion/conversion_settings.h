#pragma once
// conversion.ini: the conversion options record on disk, 28 lines of
// "KEY;value" in a fixed order, and the rules of the options dialog that work
// on the record alone (page-size names, the Fit / Stretch pairs).
#include <string>

#include "printers/printer_services.h"

namespace tkr {

inline constexpr const char* kConversionSettingsFile = "conversion.ini";

// The values a load starts from: every kind off but web pages, MHT and
// drawings, no sizes, zoom 100. Fit, Stretch and Auto rotate are left as
// they are. Returns 0.
int SetConversionDefaults(ConversionOptions& options);

// Sets the defaults, then reads the file. -2 when it cannot be opened (the
// defaults stay), else 0.
int LoadConversionSettings(ConversionOptions& options, const std::string& path);

// The file's bytes for the record.
std::string ConversionSettingsText(const ConversionOptions& options);

// Writes the file atomically. 0 without writing while settings writes are
// off; -2 when it cannot be written (the old file stays, "Can't open
// conversion.ini file." is shown unless the program runs as a service).
int SaveConversionSettings(const ConversionOptions& options, const std::string& path);

// A web page size or zoom as the file holds it ("%g": 100, 215.9).
std::string ConversionNumberText(double value);
// A web page size or zoom read as atof reads it, whatever the locale.
double ConversionNumber(const std::string& text);

// The rows of the dialog that have a page-size list.
enum class ConversionRow { Web, Image, Tiff, Text, Word, Drawing };

// The row's size name field.
std::string& SizeName(ConversionOptions& options, ConversionRow row);

// The names that match the stored sizes, height first, then once more with
// the pair exchanged ("Custom" when neither matches).
void DeriveSizeNames(ConversionOptions& options);

// A name chosen in a row's list: its size goes into the row's fields (the web
// page row in millimetres, the others in points); "Custom" keeps the numbers.
// The name becomes the row's size name. True when the row's edits are to be
// enabled (Custom).
bool ChoosePageSize(ConversionOptions& options, ConversionRow row, const std::string& name);

// The Fit to page and Stretch boxes of the image and TIFF rows: a click on
// either clears its partner, whether the clicked box went on or off.
enum class FitBox { ImageFit, ImageStretch, TiffFit, TiffStretch };
void ClearFitPartner(ConversionOptions& options, FitBox clicked);

}  // namespace tkr
