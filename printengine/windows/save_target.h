#pragma once
// The file name a print-to driver's save dialog is given for the document
// being printed.
#include <string>
#include <string_view>

namespace tkr {

// One print-to record (print to file, to PDF, to XPS).
struct PrintToSetup {
  std::string extension;   // EXTENSION, with its dot (".pdf")
  std::string path;        // PATH: the folder the output goes to
  std::string windowName;  // WINDOWNAME: the title of the driver's save dialog
  int overwrite = 0;       // OVERWRITE (else VERSIONFILE: keep the old output)
  int useSourcePath = 0;   // USESOURCEPATH: the printed document's own folder (PDF, XPS)
};

// The document's file name cut at its first "." that is not its first
// character: "report.final.doc" gives "report", ".profile.txt" ".profile".
std::string SaveTargetBaseName(std::string_view printFile);

// The folder, base name and extension of the target. When that file exists,
// it is removed with `overwrite`, else the name gets the first free version
// "_v0001", "_v0002"... An empty folder means the working folder. Returns ""
// when every version up to 999998 is taken.
std::string BuildSaveTargetName(const PrintToSetup& setup, bool sourcePathAllowed,
                                std::string_view printFile);

}  // namespace tkr
