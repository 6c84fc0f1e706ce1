#pragma once
// Small helpers that a print run and the steps of its rows share: which rows
// count as documents, a name's extension, the time a document may take, and
// the option string of a processing settings (".pro") file.
#include <string>
#include <string_view>

namespace tkr {

class ColorListCtrl;

// The text after the last "."; empty when there is none or it is the first
// character. Lower case.
std::string GetFileExtension(std::string_view name);

// False for scripts, settings and directive items and the separator row.
bool IsPrintableDocumentName(std::string_view name);

// A directive or script item: the pause steps and the progress counter leave
// such rows out.
bool IsDirectiveOrScriptName(std::string_view name);

// The merged file of "print as one" (either separator).
bool IsMergedFileName(std::string_view name);

// Rows whose Selected cell is not "No" and whose Filename is a document.
int CountPrintableRows(const ColorListCtrl& list);

// Milliseconds a document may take to print: (MB / 5 + hang minutes) minutes.
// Raises `hangTimer` to 2 when below. 900000 when the file cannot be opened;
// `size` gets the file's size (0 then).
int PrintTimeout(const std::string& path, int& hangTimer, long long& size);

// Reads the sixteen values of a ".pro" file into the processing-parameter
// string. 1 when read, 0 when the file cannot be opened.
int BuildPdfPrintOptionString(const std::string& path, std::string& destination);

// Deletes the maker's PDF printer's temporary settings in `tempFolder`.
void DeletePdfPrinterTempFiles(const std::string& tempFolder);

}  // namespace tkr
