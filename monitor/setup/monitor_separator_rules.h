#pragma once
// The rules of dialog 195 "Monitor Separator (Per directory scanned)": what
// it shows when it opens, what "Save && Exit" checks and sets, and the text
// that holds a profile's separator setup per file.
#include <string>
#include <string_view>
#include <vector>

#include "monitor/monitor_services.h"
#include "printers/printer_services.h"

namespace tkr::monitor {

// On opening: a record with none of its three files names no setup per
// file. True when the "Setup" button shows.
bool OpenMonitorSeparator(MonitorSeparator& record);

// "Save && Exit": a generated page needs a template of more than one
// character (else stay open with "Please specify template file!"); without a
// page of its own it gets a dummy page in the settings folder's "Temp" with
// the template's last three characters as its ending. A file name that the
// profile's packed text cannot keep is refused too.
struct MonitorSeparatorSave {
  bool stay = false;
  std::vector<std::string> messages;  // to show, in order
};
MonitorSeparatorSave SaveMonitorSeparator(MonitorSeparator& record, const std::string& settingsFolder);

// The per-file setup as the profile keeps it (MONPRINTSEPPERFILE):
// "%s |%s | %s |%d |%d |%s |%s |%s |%d |%d |%d | %d| %d".
std::string PerFileSetupTextOf(const SeparatorSetup& setup);
// Reads such a text back into `setup`, value for value; a text that ends
// early leaves the text values it does not reach empty, and the first number
// it does not reach and everything after it as they were. An empty text
// changes nothing.
void ReadPerFileSetup(std::string_view text, SeparatorSetup& setup);
// The setup names a page before, a page after or a template before.
bool PerFileSetupOn(const SeparatorSetup& setup);
// After the per-file setup was edited: the flag and the text.
void TakePerFileSetup(MonitorSeparator& record, const SeparatorSetup& setup);

}  // namespace tkr::monitor
