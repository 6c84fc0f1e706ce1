#pragma once
// The main window's commands of the logs and reports: the six log viewers,
// the print-log export, the reports, the log options.
#include <list>
#include <string>

namespace tkr {

class MainDialog;
enum class LogKind;

void InstallLogCommands(MainDialog& window);

// "Log File Options..." (33019): behind the settings lock, with the monitor
// tick stopped while the dialog is up and started again after it; a
// print.log that can no longer be appended to is reported.
void OnLogFileOptions(MainDialog& window);

// The report timer's tick: the daily and monthly reports that are due,
// written and mailed.
void OnReportTimer(MainDialog& window);

// Shows a viewer modally as the menu command does (font size from and back
// into the general settings, reprint entries into the main list).
void ShowLogViewer(MainDialog& window, LogKind kind);

// The reprint entries into the main list, in order: a printer directive row
// ("<printer>.printer", selected) first when an entry names a printer, then
// the file's row; the entries are emptied.
void TakeReprintEntries(MainDialog& window, std::list<std::string>& entries);

}  // namespace tkr
