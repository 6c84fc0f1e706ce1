#pragma once
// printfile.ini, printpdf.ini and printxps.ini: how the program answers the
// save window of a print-to-file, PDF or XPS printer driver.
#include <string>

#include "printengine/windows/save_target.h"
#include "printers/printer_services.h"

namespace tkr {

enum class PrintToKind { File, Pdf, Xps };

struct PrintToTraits {
  const char* fileName;            // "printfile.ini"
  const char* defaultExtension;    // ".ps"
  const char* defaultWindowName;   // "Print to File"
  bool hasSourcePath;              // the "Use file source path" box
  const char* cantOpenMessage;     // shown when the file cannot be written
};
const PrintToTraits& TraitsOf(PrintToKind kind);

// The user's home folder, where the saved files go by default.
std::string DefaultPrintToFolder();

// Assigns the defaults: the kind's extension and window name, the home
// folder, overwrite, no source path. Returns 0.
int SetPrintToDefaults(PrintToOutputOptions& options, PrintToKind kind);

// Sets the defaults, then reads the file. -2 when it cannot be opened (the
// defaults stay), else 0.
int LoadPrintToSettings(PrintToOutputOptions& options, PrintToKind kind, const std::string& path);

// The file's bytes for the record.
std::string PrintToSettingsText(const PrintToOutputOptions& options, PrintToKind kind);

// Writes the file atomically. 0 without writing while settings writes are
// off; -2 when it cannot be written (the old file stays, the kind's message
// is shown unless the program runs as a service).
int SavePrintToSettings(const PrintToOutputOptions& options, PrintToKind kind, const std::string& path);

// The record as the window answering reads it.
PrintToSetup AnswerSetupOf(const PrintToOutputOptions& options);

}  // namespace tkr
