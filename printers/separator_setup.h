#pragma once
// The separator page setup's file (separator_setup.ini in the settings
// folder) and the checks its dialog makes before it saves.
//
// The file has one line per setting that is on or set ("KEY" for a flag,
// "KEY;path" for a file), each ending "\r\n"; a setup with nothing on and
// nothing set is an empty file.
#include <string>
#include <vector>

#include "printers/printer_services.h"

namespace tkr {

inline constexpr const char* kSeparatorSetupFile = "separator_setup.ini";

// The file's bytes for a setup.
std::string SeparatorSetupText(const SeparatorSetup& setup);
// Reads the file's bytes into a setup: every flag is cleared first and set by
// its key; a file key takes the text after its ";". Texts the file does not
// name keep their values. Unknown lines are skipped.
void ReadSeparatorSetupText(const std::string& bytes, SeparatorSetup& setup);

// A flag of the setup by its key in the file ("USENEXTFILEPATHINFO", ...):
// 1 or 0; 0 for a key that names no flag.
int SeparatorSetupValue(const SeparatorSetup& setup, const std::string& key);

// 0 when read; -2 when the file cannot be opened (the flags are cleared all
// the same, the texts kept).
int LoadSeparatorSetup(SeparatorSetup& setup);
// 0 when written or while settings writes are off; -1 when it cannot be
// written ("Can't save to separator_setup.ini file." shown unless the program
// runs as a service), the old file then left as it was.
int SaveSeparatorSetup(const SeparatorSetup& setup);

// What "Save / Exit" of the dialog decides for a setup (before it saves).
struct SeparatorSaveCheck {
  bool stay = false;                  // a side that generates its page has no template: stay open
  std::vector<std::string> messages;  // to show, in order
  bool fieldsChanged = false;         // a dummy page was set: the dialog shows the fields again
};
// A side that generates its page needs a template (more than one
// character); without a page of its own it gets a dummy page in the settings
// folder's "Temp" with the template's ending. `settingsFolder` is "" or ends
// in "/"; its "Temp" is made when missing.
SeparatorSaveCheck CheckSeparatorSetupForSave(SeparatorSetup& setup, const std::string& settingsFolder);

// The dummy page name for a template (in `settingsFolder`'s "Temp").
std::string DummySeparatorFile(const std::string& settingsFolder, const std::string& templateFile, bool after);

}  // namespace tkr
