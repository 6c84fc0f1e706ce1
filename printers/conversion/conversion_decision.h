#pragma once
// Whether a list document becomes PDF before it prints. The answer rests on
// the conversion kinds switched on in the conversion options and on the
// document's name alone; nothing is changed.
#include <functional>
#include <string>

#include "printers/printer_services.h"

namespace tkr {

// -1 asks for any kind; 0 to 7 name one converter.
enum ConversionKind : int {
  kConvertAny = -1,
  kConvertWeb = 0,
  kConvertImage = 1,
  kConvertText = 2,
  kConvertWord = 3,
  kConvertExcel = 4,
  kConvertTiff = 5,
  kConvertMht = 6,
  kConvertDrawing = 7,
};

// The file type every caller passes: the last four characters of the
// lower-cased name (the whole name when it is shorter).
std::string ConversionFileType(const std::string& fileName);

// True when the document is to be converted, by `kind` or (kind -1) by any
// kind. fileType is compared exactly, so callers lower-case it
// (ConversionFileType). `trace`, when set, receives one line per call with
// any address password masked.
bool CheckToConvert(const ConversionOptions& options, const std::string& fileType, const std::string& fileName,
                    int kind, const std::function<void(const std::string&)>& trace = {});

// True when the lower-cased name begins with "http:" or "https:".
bool IsWebAddress(const std::string& fileName);

}  // namespace tkr
