#pragma once
// The PDF print settings in force for printing: a copy of the saved record,
// replaced by a monitored folder's own ".pfs" file while the directory
// monitor inserts that folder's rows.
#include <string>

namespace tkr {

class MainDialog;

// The saved record -> the in-force copy; then, while the directory monitor
// runs and `pfsPath` is not empty, that file replaces it.
void ApplyPdfPrintSettings(MainDialog& window, const std::string& pfsPath);
// Reads a ".pfs" file into the in-force copy, every file value cleared first;
// a file that cannot be read leaves the cleared values.
void LoadInForcePdfPrintSettings(MainDialog& window, const std::string& pfsPath);

}  // namespace tkr
