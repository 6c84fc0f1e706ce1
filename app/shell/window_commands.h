#pragma once
// The main window's own commands of the menus and keys: clearing the logs,
// marking rows selected, opening rows, separators and duplicates, the help
// and web pages, the support mail, the ".job" association, the service's
// reload marker, the printer choice, the debug trace key and the window's
// maximize and close commands. InstallWindowCommands registers them with the
// window's command registry.
#include <string>
#include <string_view>

#include "filelist/job_association.h"

namespace tkr {

class MainDialog;
class SystemInfo;

// The outside programs these commands start, by absolute path (tests point
// them at recording stand-ins).
struct WindowCommandPrograms {
  std::string opener = "/usr/bin/xdg-open";  // files, folders, web and mail links
  std::string systemctl = "/usr/bin/systemctl";
  JobAssociationTools association;
};
WindowCommandPrograms& CommandPrograms();

void InstallWindowCommands(MainDialog& window);

// "Total Items:" and the "Print pdf's as one file" offer after the rows changed.
void RefreshItemCount(MainDialog& window);

// The support mail link: the machine's facts in the body, line breaks as "%0d".
std::string BugReportMailLink(const SystemInfo& info, const std::string& version, const std::string& workingPath,
                              const std::string& mailbox);

// Starts the desktop's opener on one target, as one argument. Waits a
// moment for the opener's verdict: false, with the reason, when it could not
// start or said it failed.
bool OpenOnDesktop(const std::string& target, std::string* why);

}  // namespace tkr
