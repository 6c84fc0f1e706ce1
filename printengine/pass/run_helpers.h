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

// The files a process keeps in the private work folder for the length of a
// run carry its process id: "<prefix>[...-]<pid><suffix>". The id a name
// carries, 0 for a name of another shape.
long WorkFileOwner(std::string_view name, std::string_view prefix, std::string_view suffix);
// Removes the plain files of that shape in `folder` whose process has ended
// (it was stopped from outside before it could). Returns how many went.
int RemoveWorkFilesOfEndedProcesses(const std::string& folder, std::string_view prefix, std::string_view suffix);
// Every kind of such file a print run leaves when its process is killed: the
// printer settings of the run's start and the copy file-name profiling puts
// back.
int RemoveStalePassFiles(const std::string& folder);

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
