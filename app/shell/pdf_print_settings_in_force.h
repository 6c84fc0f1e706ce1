#pragma once
// The PDF print settings in force for the rows a monitored folder inserts:
// the saved settings, or that folder's own ".pfs" file in their place.
#include <string>

namespace tkr {

class MainDialog;

// At a row's insertion: the saved settings are in force; then, while the
// directory monitor runs (in a print worker: always) and `pfsPath` is not
// empty, that file stands in for them.
void ApplyPdfPrintSettings(MainDialog& window, const std::string& pfsPath);
// A monitored folder's ".pfs" file in force, every file value cleared first;
// a file that cannot be read leaves the cleared values.
void LoadInForcePdfPrintSettings(MainDialog& window, const std::string& pfsPath);

}  // namespace tkr
