#pragma once
// The PDF form a form-data file (FDF, XFDF, XDP) belongs to, as the file
// names it: after "/F(" (FDF), else "<pdf href=" or "<f href=" (XDP, XFDF),
// else "/F (". The file is read in pieces, however large it is.
#include <cstdio>
#include <functional>
#include <string>

namespace tkr::printers {

// Longer than any path the system can open: a "name" past this is no name.
inline constexpr std::size_t kFormDataNameLimit = 4096;

// The name as the file writes it (no escapes decoded, no entities resolved),
// or "" when none is named. `trace` gets "FDF found PDF file: <name>" for
// each name taken. The file is read from where it stands to its end.
std::string FindPdfOfFdf(std::FILE* file, const std::function<void(const std::string&)>& trace = {});
std::string FindPdfOfFdf(const std::string& path, const std::function<void(const std::string&)>& trace = {});

// The named PDF as a path beside the form-data file: only the name's last
// component counts ("/" and "\" both end a folder), so a form-data file
// from outside cannot point the run at files elsewhere. "" when the name
// leaves nothing usable (empty, ".", "..", control characters).
std::string FormPdfBeside(const std::string& formDataFile, const std::string& namedPdf);

}  // namespace tkr::printers
